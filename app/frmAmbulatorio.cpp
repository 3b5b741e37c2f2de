#include "app/frmAmbulatorio.h"

#include "ui_frmAmbulatorio.h"

#include <QEvent>

TfrmDatiAmbulatorio::TfrmDatiAmbulatorio(QWidget *owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::frmDatiAmbulatorio>())
{
    m_ui->setupUi(this);
}

TfrmDatiAmbulatorio::~TfrmDatiAmbulatorio() = default;

bool TfrmDatiAmbulatorio::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

// The dialog's behaviour comes with the regional registry export.
void TfrmDatiAmbulatorio::FormActivate() {}
void TfrmDatiAmbulatorio::edt_ComuneChange() {}
void TfrmDatiAmbulatorio::Button1Click() {}
void TfrmDatiAmbulatorio::Button2Click() { reject(); }
bool TfrmDatiAmbulatorio::IsComuneValorizzato() { return true; }
