#pragma once
// The log-in dialog: asks for the host user name and password and signs the doctor in.
#include <QDialog>
#include <memory>

class TUser;
class Tzt_wrap_quenbrik;
namespace Ui {
class frmLogin;
}

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *owner = nullptr);
    ~TfrmLogin() override;

    // The record made by the last OK; it outlives the form.
    std::shared_ptr<TUser> User() const { return FUser; }
    void SetQuenbrik(Tzt_wrap_quenbrik *value) { FQuenbrik = value; }
    QString Firmatario() const { return FFirmatario; }
    void SetFirmatario(const QString &value) { FFirmatario = value; }

    Ui::frmLogin *ui() const { return m_ui.get(); }

public slots:
    void FormCreate();
    void ButtonOkClick();
    void ButtonAnnullaClick();

private:
    std::unique_ptr<Ui::frmLogin> m_ui;
    std::shared_ptr<TUser> FUser;
    Tzt_wrap_quenbrik *FQuenbrik = nullptr;
    QString FFirmatario;
};
