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
    const QList<QWidget *> cohort{f.gb_coorti, f.lb_coorti, f.edt_coorte1, f.edt_coorte2};
    for (QWidget *w : cohort)
        w->setVisible(false);
    f.edt_coorte1->setEnabled(false);
    f.edt_coorte2->setEnabled(false);
    f.btn_save_csv->setVisible(false);
    f.btn_save_csv->setEnabled(false);
    // Eligible patients are searched for the influenza and pneumococcal campaigns only.
    const bool eligible = value == VAC_INFLUENZA || value == VAC_PNEUMOCOCCO;
    f.btn_vaccinabili->setVisible(eligible);
    f.btn_vaccinabili->setEnabled(eligible);
    f.btn_StampaVaccinabili->setVisible(eligible);
    f.btn_Salva_Vaccinabili->setVisible(eligible);
    f.btn_Salva->setVisible(true);
    f.btn_Salva->setEnabled(false);
    if (value != VAC_INFLUENZA)
        f.btn_save->setEnabled(false);
    if (value == VAC_INFLUENZA) {
        f.btn_save_csv->setVisible(true);
        f.btn_save_csv->setEnabled(false);
    }
    if (value == VAC_PNEUMOCOCCO) {
        for (QWidget *w : cohort)
            w->setVisible(true);
        f.edt_coorte1->setEnabled(true);
        f.edt_coorte2->setEnabled(true);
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
