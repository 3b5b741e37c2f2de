// The main window: campaign choice, vitamin-D view, which grid is shown, sorting by a title click,
// and the doctor and campaign labels.
#include "app/Main_FRM.h"

#include "app/campaign.h"
#include "app/user.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/ClientDataSetModel.h"
#include "ui_Main_FRM.h"

#include <QTableView>

namespace {

// Deletes every record, those the filter hides too, and leaves the filter as it was. At once: row by
// row, each removal made the grid and an accessibility client that had read its cells rework all of
// them.
void emptyDataSet(platform::ClientDataSet *dataSet)
{
    if (dataSet && dataSet->active())
        dataSet->emptyDataSet();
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
    const DatiCampagna &c = campagna(value);
    const bool eligible = c.vaccinabili;
    f.btn_vaccinabili->setVisible(eligible);
    f.btn_vaccinabili->setEnabled(eligible);
    f.btn_StampaVaccinabili->setVisible(eligible);
    f.btn_Salva_Vaccinabili->setVisible(eligible);
    f.btn_Salva->setVisible(true);
    if (c.fileRegionale)
        f.btn_save_csv->setVisible(true);
    if (c.coorti) {
        for (QWidget *w : cohort)
            w->setVisible(true);
        f.edt_coorte1->setEnabled(true);
        f.edt_coorte2->setEnabled(true);
    }
    if (changed) {
        emptyDataSet(FClientDSQuorvel);
        FnVac = 0;
        emptyDataSet(FPazientiDS);
        FCaricati = Caricati::Nulla;
        FCaricatiPeriodoPrecedente = Caricati::Nulla;
    }
    AggiornaEsportazioni();
}

void TfrmMain::SetvitaminaD(bool value)
{
    if (!campagna(FTipo).vistaVitaminaD)
        return;
    FvitaminaD = value;
    if (FClientDSQuorvel)
        FClientDSQuorvel->setFiltered(value);
    m_ui->btn_StampaVaccinabili->setVisible(!value);
    AggiornaEsportazioni();
}

void TfrmMain::InizializzaCampagna()
{
    AggiornaLabelDottore();
    SetCampagna(m_ui->edt_Dal->dateTime().toString(QStringLiteral("yyyy")));
    m_ui->lbl_campagna->setText(QStringLiteral("Campagna vaccinale ") + Campagna());
    m_ui->btn_save_csv->setVisible(false);
    FCaricati = Caricati::Nulla;
    FCaricatiPeriodoPrecedente = Caricati::Nulla;
    AggiornaEsportazioni();
}

void TfrmMain::AggiornaEsportazioni()
{
    Ui::frmMain &f = *m_ui;
    const bool righe = FCaricati == Caricati::Vaccinazioni || FCaricati == Caricati::Rifiuti;
    const bool somministrate = FCaricati == Caricati::Vaccinazioni;
    // The summary and the regional registry take the administered doses, all of them: not the
    // refusals, nor the vitamin-D view's part of the rows.
    const bool tutte = somministrate && !VistaVitaminaD();
    const bool vaccinabili = FCaricati == Caricati::Vaccinabili;
    const Caricati prima = FCaricatiPeriodoPrecedente;
    // A text that is no date in a field leaves the period shown unknown: the rows, of the walk's
    // period, would be written as if they were of it.
    const QString campoRifiutato = CampoPeriodoRifiutato();
    const struct {
        QPushButton *button;
        bool enabled;
        bool loaded;         // the rows it reads were loaded (it may still be off for another reason)
        bool loadedBefore;   // they were loaded, for the period before the change
        const char16_t *walk; // the walk that loads them
    } esportazioni[] = {
        {f.btn_save, righe, righe, prima == Caricati::Vaccinazioni || prima == Caricati::Rifiuti, u"Estrai"},
        {f.btn_Salva, tutte, somministrate, prima == Caricati::Vaccinazioni, u"Estrai"},
        {f.btn_save_csv, tutte && FileRegionale(), somministrate, prima == Caricati::Vaccinazioni, u"Estrai"},
        {f.btn_StampaVaccinabili, vaccinabili, vaccinabili, prima == Caricati::Vaccinabili, u"Vaccinabili"},
        {f.btn_Salva_Vaccinabili, vaccinabili, vaccinabili, prima == Caricati::Vaccinabili, u"Vaccinabili"},
    };
    for (const auto &e : esportazioni) {
        e.button->setEnabled(e.enabled && campoRifiutato.isEmpty());
        // Told without a box: the click that ended the typing of a date may have turned it off.
        const QString walk = QString::fromUtf16(e.walk);
        QString perche;
        if (!e.enabled && e.loadedBefore)
            perche = QStringLiteral("Il periodo è cambiato: premere \"%1\" per aggiornare i dati.").arg(walk);
        else if (!e.enabled && !e.loaded)
            perche = QStringLiteral("Nessun dato da esportare: premere \"%1\".").arg(walk);
        else if (e.enabled && !campoRifiutato.isEmpty())
            perche = QStringLiteral("La data di %1 non è valida: correggerla per esportare i dati.")
                         .arg(campoRifiutato);
        e.button->setToolTip(perche);
    }
}

void TfrmMain::chk_influenzaClick()
{
    SetTipoVaccino(VAC_INFLUENZA);
    SetvitaminaD(false);
}

void TfrmMain::chk_influenza_vit_DClick()
{
    SetTipoVaccino(VAC_INFLUENZA);
    SetvitaminaD(true);
}

void TfrmMain::chk_pneumococcoClick()
{
    SetTipoVaccino(VAC_PNEUMOCOCCO);
    SetvitaminaD(false);
}

void TfrmMain::chk_meningococcoClick()
{
    SetTipoVaccino(VAC_MENINGOCOCCO);
    SetvitaminaD(false);
}

void TfrmMain::chk_tetanoClick()
{
    SetTipoVaccino(VAC_ANTITETANICA);
    SetvitaminaD(false);
}

void TfrmMain::chk_covidClick()
{
    SetTipoVaccino(VAC_COVID);
    SetvitaminaD(false);
}

void TfrmMain::chk_zosterClick()
{
    SetTipoVaccino(VAC_ZOSTER);
    SetvitaminaD(false);
}

bool TfrmMain::VistaVitaminaD() const
{
    return campagna(FTipo).vistaVitaminaD && FvitaminaD;
}

bool TfrmMain::FileRegionale() const
{
    return FRegione == QLatin1String("130") && campagna(FTipo).fileRegionale;
}

void TfrmMain::rbEsecutoreClick() { AggiornaLabelDottore(); }

bool TfrmMain::ClientDSQuorvelFilterRecord(platform::ClientDataSet &dataSet)
{
    if (!VistaVitaminaD())
        return true;
    if (dataSet.fieldByName(QStringLiteral("Fascia")).asString() != QLatin1String("65"))
        return false;
    const QString nota = dataSet.fieldByName(QStringLiteral("Nota")).asString().toUpper();
    const qsizetype vit = nota.indexOf(QLatin1String("VIT"));
    return vit >= 0 && nota.indexOf(QLatin1Char('D'), vit + 3) >= 0;
}

void TfrmMain::MostraGriglia(bool b)
{
    Ui::frmMain &f = *m_ui;
    if (b) {
        f.GridQuorvel->setVisible(true);
        f.GridPazienti->setVisible(false);
        FClientDSQuorvel->fieldByName(QStringLiteral("id")).setVisible(false);
        FClientDSQuorvel->fieldByName(QStringLiteral("idrow")).setVisible(false);
        f.btn_save->setVisible(true);
        f.btn_Salva->setVisible(true);
        f.btn_save_csv->setVisible(FileRegionale());
        f.btn_StampaVaccinabili->setVisible(false);
        f.btn_Salva_Vaccinabili->setVisible(false);
    } else {
        f.GridQuorvel->setVisible(false);
        f.GridPazienti->setVisible(true);
        f.btn_save->setVisible(false);
        f.btn_Salva->setVisible(false);
        f.btn_save_csv->setVisible(false);
        f.btn_StampaVaccinabili->setVisible(true);
        f.btn_Salva_Vaccinabili->setVisible(true);
    }
}

void TfrmMain::GridQuorvelTitleClick(QTableView *grid, int column)
{
    auto *model = grid ? qobject_cast<platform::ClientDataSetModel *>(grid->model()) : nullptr;
    platform::Field *field = model ? model->fieldAt(column) : nullptr;
    if (!model || !model->dataSet() || !field)
        return;
    // One index serves both grids: a column the clicked grid lacks is simply not there to unbold.
    if (FPreviousColumnIndex >= 0)
        model->setTitleBold(FPreviousColumnIndex, false);
    model->setTitleBold(column, true);
    FPreviousColumnIndex = column;
    model->dataSet()->setIndexFieldNames(field->fieldName());
}

QString TfrmMain::DammiNomeCampagna() const
{
    return QString::fromUtf16(campagna(FTipo).nomeFile);
}

void TfrmMain::AggiornaLabelDottore()
{
    const QString inizio = m_ui->rbEsecutore->isChecked() ? QStringLiteral("Vaccinazioni eseguite da ")
                                                           : QStringLiteral("Vaccinazioni dei pazienti di ");
    // A long name gives way; the fiscal code is always shown whole.
    m_ui->lbl_dottore->setParts(inizio + User()->CognomeMedico() + QStringLiteral(" ") + User()->NomeMedico(),
                                QStringLiteral(" cf: ") + User()->CodiceFiscale());
}
