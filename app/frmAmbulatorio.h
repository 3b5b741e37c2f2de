#pragma once
// The clinic data dialog "Dati Ambulatorio": the municipality of the clinic, looked up in the host's
// table of municipalities of the doctor's region and kept as a host option.
#include <QDialog>
#include <memory>

class Tzt_wrap_quenbrik;
namespace Ui {
class frmDatiAmbulatorio;
}

// The caller creates it (owned by its window), sets Quenbrik and Regione, runs exec() and, on
// QDialog::Accepted, reads ISTATAmbulatorio and ComuneAmbulatorio.
class TfrmDatiAmbulatorio : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDatiAmbulatorio(QWidget *owner = nullptr);
    ~TfrmDatiAmbulatorio() override;

    QString ISTATAmbulatorio() const { return FISTATAmbulatorio; }
    void SetISTATAmbulatorio(const QString &value) { FISTATAmbulatorio = value; }
    QString ComuneAmbulatorio() const { return FComuneAmbulatorio; }
    void SetComuneAmbulatorio(const QString &value) { FComuneAmbulatorio = value; }
    QString Regione() const { return FRegione; }
    void SetRegione(const QString &value) { FRegione = value; }
    Tzt_wrap_quenbrik *Quenbrik() const { return FQuenbrik; }
    void SetQuenbrik(Tzt_wrap_quenbrik *value) { FQuenbrik = value; }

    Ui::frmDatiAmbulatorio *ui() const { return m_ui.get(); }

public slots:
    void FormActivate();
    void edt_ComuneChange();
    void Button1Click();
    void Button2Click();

protected:
    bool event(QEvent *event) override;

private:
    bool IsComuneValorizzato();

    std::unique_ptr<Ui::frmDatiAmbulatorio> m_ui;
    QString FISTATAmbulatorio;
    QString FComuneAmbulatorio;
    QString FRegione;
    Tzt_wrap_quenbrik *FQuenbrik = nullptr;
};
