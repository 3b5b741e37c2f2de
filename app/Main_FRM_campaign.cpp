// The main window: campaign type, vitamin-D view and the doctor and campaign labels that the
// start-up sets.
#include "app/Main_FRM.h"

#include "app/user.h"
#include "platform/dataset/ClientDataSet.h"
#include "ui_Main_FRM.h"

namespace {

// Deletes every record, with the filter off meanwhile so that hidden records go too.
void emptyDataSet(platform::ClientDataSet *dataSet)
{
    if (!dataSet || !dataSet->active())
        return;
    const bool wasFiltered = dataSet->filtered();
    dataSet->setFiltered(false);
    dataSet->first();
    while (!dataSet->isEmpty())
        dataSet->deleteRecord();
    dataSet->setFiltered(wasFiltered);
}

} // namespace

void TfrmMain::SetTipoVaccino(typeVaccino value)
{
    const bool changed = value != FTipo;
    FTipo = value;
    Ui::frmMain &f = *m_ui;
    for (QWidget *w : {static_cast<QWidget *>(f.gb_coorti), static_cast<QWidget *>(f.lb_coorti),
                       static_cast<QWidget *>(f.edt_coorte1), static_cast<QWidget *>(f.edt_coorte2)})
        w->setVisible(false);
    f.edt_coorte1->setEnabled(false);
    f.edt_coorte2->setEnabled(false);
    f.btn_save_csv->setVisible(false);
    f.btn_save_csv->setEnabled(false);
    switch (value) {
    case VAC_INFLUENZA:
        f.btn_vaccinabili->setVisible(true);
        f.btn_vaccinabili->setEnabled(true);
        f.btn_StampaVaccinabili->setVisible(true);
        f.btn_Salva_Vaccinabili->setVisible(true);
        f.btn_Salva->setVisible(true);
        f.btn_Salva->setEnabled(false);
        f.btn_save_csv->setVisible(true);
        f.btn_save_csv->setEnabled(false);
        break;
    case VAC_PNEUMOCOCCO:
        f.btn_vaccinabili->setVisible(true);
        f.btn_vaccinabili->setEnabled(true);
        f.btn_StampaVaccinabili->setVisible(true);
        f.btn_Salva_Vaccinabili->setVisible(true);
        f.btn_Salva->setVisible(true);
        f.btn_Salva->setEnabled(false);
        f.btn_save->setEnabled(false);
        for (QWidget *w : {static_cast<QWidget *>(f.gb_coorti), static_cast<QWidget *>(f.lb_coorti),
                           static_cast<QWidget *>(f.edt_coorte1), static_cast<QWidget *>(f.edt_coorte2)})
            w->setVisible(true);
        f.edt_coorte1->setEnabled(true);
        f.edt_coorte2->setEnabled(true);
        break;
    case VAC_MENINGOCOCCO:
    case VAC_ANTITETANICA:
    case VAC_COVID:
    case VAC_ZOSTER:
        f.btn_vaccinabili->setVisible(false);
        f.btn_vaccinabili->setEnabled(false);
        f.btn_StampaVaccinabili->setVisible(false);
        f.btn_Salva_Vaccinabili->setVisible(false);
        f.btn_Salva->setVisible(true);
        f.btn_Salva->setEnabled(false);
        f.btn_save->setEnabled(false);
        break;
    }
    if (changed) {
        emptyDataSet(ClientDSQuorvel);
        nVac = 0;
        emptyDataSet(PazientiDS);
    }
}

void TfrmMain::SetvitaminaD(bool value)
{
    if (FTipo != VAC_INFLUENZA)
        return;
    FvitaminaD = value;
    if (ClientDSQuorvel)
        ClientDSQuorvel->setFiltered(value);
    m_ui->btn_Salva->setEnabled(!value);
    m_ui->btn_StampaVaccinabili->setVisible(!value);
}

void TfrmMain::InizializzaCampagna()
{
    AggiornaLabelDottore();
    SetCampagna(m_ui->edt_Dal->dateTime().toString(QStringLiteral("yyyy")));
    m_ui->lbl_campagna->setText(QStringLiteral("Campagna vaccinale ") + Campagna());
    m_ui->btn_Salva->setEnabled(false);
    m_ui->btn_save->setEnabled(false);
    m_ui->btn_save_csv->setEnabled(false);
    m_ui->btn_save_csv->setVisible(false);
    m_ui->btn_StampaVaccinabili->setEnabled(false);
    m_ui->btn_Salva_Vaccinabili->setEnabled(false);
}

void TfrmMain::AggiornaLabelDottore()
{
    const QString inizio = m_ui->rbEsecutore->isChecked() ? QStringLiteral("Vaccinazioni eseguite da ")
                                                           : QStringLiteral("Vaccinazioni dei pazienti di ");
    m_ui->lbl_dottore->setText(inizio + User()->CognomeMedico() + QStringLiteral(" ") + User()->NomeMedico()
                               + QStringLiteral(" cf: ") + User()->CodiceFiscale());
}
