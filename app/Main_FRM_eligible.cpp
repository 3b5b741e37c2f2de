// The main window: the search for the doctor's patients eligible for vaccination ("Vaccinabili").
#include "app/Main_FRM.h"

#include "app/application.h"
#include "app/exceptiontext.h"
#include "app/hostobject.h"
#include "app/recapiti.h"
#include "app/user.h"
#include "app/walkguard.h"
#include "bridge/tools.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/ClientDataSetModel.h"
#include "platform/oledate.h"
#include "platform/ui.h"
#include "ui_Main_FRM.h"

#include <QDateTime>
#include <QPushButton>
#include <cmath>

namespace {

// Date format handed to tools::string2date for the birth dates and problem start dates read from
// the host.
const QString kFormatoData = QStringLiteral("yyyy-mm-dd");

} // namespace

// When either the period or the cohort check fails, the handler returns before the search runs, so
// the earlier result and its export buttons stay as they were.
void TfrmMain::btn_vaccinabiliClick()
{
    if (!PeriodoAccettato() || !CoortiAccettate())
        return;
    // An error ends the search and is shown like any other error reaching the message loop.
    if (!runShowingError([this] { CercaVaccinabili(); }))
        AggiornaEsportazioni();
    // Reached both after a successful search and after a shown error; on error the export buttons
    // were refreshed just before, because CercaVaccinabili ended before its own refresh.
    FDSPazienti->showLoaded();
}

// The order matters: the campaign state and grid are reset first, then the host loads the
// patients, the set is emptied, and only then does the walk append one row per eligible patient.
void TfrmMain::CercaVaccinabili()
{
    // The band decoder must know the campaign before AggiungiVaccinabile calls DecodeFascia for
    // each row.
    FFascia->SetTipo(FTipo);
    // Resets both load states to Nulla, so nothing counts as exportable until the walk below
    // completes.
    InizializzaCampagna();
    // false shows GridPazienti with the print and save buttons for eligible patients.
    MostraGriglia(false);

    // Ages and trimesters are judged at the moment of the search, while the host filter below uses
    // the date of edt_Al.
    const double dataRiferimento = platform::toAutomationDateTime(application::Now());
    // The filter pieces are separated by '|': this doctor's patients at edt_Al's date, convention
    // type S, neither deceased nor revoked.
    const QString filtro = QStringLiteral("titolare=") + User()->CodiceMedico() + QStringLiteral("|alla_data=")
        + m_ui->edt_Al->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("|tipo_di_convenzione=S")
        + QStringLiteral("|non_deceduti") + QStringLiteral("|non_revocati");
    // Called before the load so that VerificaCaricamento reads the error of this load.
    AzzeraErroreHost();
    // A doctor code containing '|' would add pieces to the filter; such a code loads nothing, n is
    // 0 and the walk does not run.
    const qint32 nPazienti =
        IsIdPerFiltro(User()->CodiceMedico()) ? FQuenbrik->carica(filtro, QStringLiteral("alfabetico")) : 0;

    FPazientiDS->setFiltered(false);
    // Emptied at once: row by row, a large earlier result cost a grid update per row.
    FPazientiDS->emptyDataSet();
    // Counts only the patients added to the grid, not the ones examined.
    FnVaccinabili = 0;
    // Throws when the host reported an error for the load; the set is already empty by then, so no
    // earlier result survives the error.
    VerificaCaricamento();

    // Built after the set was emptied; progress returns false when the walk must stop, and
    // stopRequested tells afterwards why it stopped.
    WalkGuard cammino(this, m_ui->btn_vaccinabili, ControlliDelCammino(), FPazientiDS, m_ui->GridPazienti);
    // Host rows count from 1; the current patient moves forward only through skip at the end of
    // each pass.
    for (qint32 i = 1; i <= nPazienti; ++i) {
        if (!cammino.progress(i, nPazienti))
            break;
        // Only patients whose convention_ssn reads S, in either case, and who have no death event
        // date are examined; the others are still skipped past.
        if (FQuenbrik->leggi_attributo(QStringLiteral("convenzione_ssn")).toUpper() == u"S"
            && tools::is_blank(FQuenbrik->leggi_attributo(QStringLiteral("decesso\\data_evento"))))
            EsaminaPaziente(dataRiferimento);
        // A false skip ends the walk even when i has not reached nPazienti.
        if (!FQuenbrik->skip())
            break;
    }
    cammino.finish();

    // Puts the grid on the first added patient; an inactive set is left alone.
    if (FPazientiDS->active())
        FPazientiDS->first();
    // A walk stopped by closing the window loaded only part of the patients.
    if (!cammino.stopRequested())
        FCaricati = Caricati::Vaccinabili;
    // Runs after a stopped walk too, and then shows that no complete eligible list is loaded.
    AggiornaEsportazioni();
}

// Reads the host's current patient and appends a row only when some category applies; the count
// rises only then.
void TfrmMain::EsaminaPaziente(double dataRiferimento)
{
    Tzt_wrap_quenbrik &q = *FQuenbrik;
    auto leggi = [&q](const char *attributo) { return q.leggi_attributo(QString::fromLatin1(attributo)); };

    // The hex form of the patient id is the key for this patient's exemption, problem and
    // vaccination lookups.
    const QString chiave = tools::string2hex(leggi("id_paziente_zt"));
    const QString sesso = leggi("sesso");
    const Recapiti recapiti = leggiRecapiti(q);
    // Same day scale as dataRiferimento, so the age and the trimester days come from plain
    // differences.
    const double nascita = tools::string2date(leggi("data_nascita"), kFormatoData);
    // Control characters are trimmed so that the three-character prefix test sees the stored text.
    const QString professione = tools::trim_controls(q.risultato_accertamento(QStringLiteral("3550"), QStringLiteral("-1")));

    // nullopt: no category applies, and the patient is neither added nor counted.
    const std::optional<Eleggibilita> motivo = CategoriaPaziente(chiave, sesso, professione, dataRiferimento, nascita);
    if (!motivo)
        return;
    ++FnVaccinabili;
    AggiungiVaccinabile(*motivo, chiave, recapiti, CalcolaEta(dataRiferimento, nascita), nascita);
}

std::optional<TfrmMain::Eleggibilita> TfrmMain::CategoriaPaziente(const QString &chiave, const QString &sesso,
                                                                  const QString &professione, double dataRiferimento,
                                                                  double nascita)
{
    // The first that holds decides: age, a risk exemption, a risk diagnosis or pregnancy, the job.
    if (SuperaEtaSoglia(FTipo, dataRiferimento, nascita))
        return Eleggibilita{QStringLiteral("1"), {}, {}, {}};
    // Each lookup creates its own host object for this patient and releases it on return.
    if (std::optional<Eleggibilita> e = EleggibilePerEsenzione(chiave))
        return e;
    if (std::optional<Eleggibilita> e = EleggibilePerDiagnosi(chiave, sesso == u"F", dataRiferimento))
        return e;
    return EleggibilePerProfessione(professione);
}

// Loads the patient's unexpired exemptions; the first whose code is on a risk list gives category
// 2 with that code, and later ones are not read.
std::optional<TfrmMain::Eleggibilita> TfrmMain::EleggibilePerEsenzione(const QString &chiave)
{
    // Rilascia releases the object when esenzioni goes out of scope, on the early return as well.
    OggettoHost esenzioni(*FQuenbrik, QStringLiteral("i_hl_dataset"), QStringLiteral("esenzione"), OggettoHost::Fine::Rilascia);
    const qint32 n = esenzioni.carica(QStringLiteral("codice=") + chiave + QStringLiteral("|filtro_esenzioni_non_scadute"));
    for (qint32 k = 1; k <= n; ++k) {
        esenzioni.vaiARiga(k);
        if (IsEsenzioneARischio(esenzioni.attributo(QStringLiteral("codice_zt_esenzione"))))
            return Eleggibilita{QStringLiteral("2"), esenzioni.attributo(QStringLiteral("codice_zt_esenzione")), {}, {}};
    }
    return std::nullopt;
}

// Loads the patient's active problems and tests each ICD-9 code: a risk diagnosis returns at once,
// and a pregnancy within the trimester window is held in case a risk diagnosis follows.
std::optional<TfrmMain::Eleggibilita> TfrmMain::EleggibilePerDiagnosi(const QString &chiave, bool donna, double dataRiferimento)
{
    // A risk diagnosis wins over a pregnancy met before it; of the pregnancies the last one counts.
    std::optional<Eleggibilita> gravidanzaInCorso;
    OggettoHost problemi(*FQuenbrik, QStringLiteral("i_hl_dataset"), QStringLiteral("problema"), OggettoHost::Fine::Rilascia);
    const qint32 n = problemi.carica(QStringLiteral("codice=") + chiave + QStringLiteral("|filtro_attivi"));
    for (qint32 k = 1; k <= n; ++k) {
        problemi.vaiARiga(k);
        const QString codice = problemi.attributo(QStringLiteral("codice_icd9_cm"));
        bool gravidanza = false;
        // IsDiagnosiARischio sets gravidanza only for a code that is not a risk diagnosis.
        if (IsDiagnosiARischio(codice, gravidanza))
            return Eleggibilita{QStringLiteral("2"), {}, problemi.attributo(QStringLiteral("nome_problema")), codice};
        if (gravidanza && donna) {
            // Second or third trimester: 91 to 299 whole days from the start, either way round.
            const double inizio = tools::string2date(problemi.attributo(QStringLiteral("data_inizio")), kFormatoData);
            // Example: reference day 45200 and start day 45100 give 100 days, which counts; a
            // start at 45250 gives 50, which does not. fabs makes a start after the reference date
            // count by its distance.
            const double giorni = std::trunc(std::fabs(dataRiferimento - inizio));
            if (giorni > 90 && giorni < 300)
                gravidanzaInCorso = Eleggibilita{QStringLiteral("3"), {}, problemi.attributo(QStringLiteral("nome_problema")), codice};
        }
    }
    // nullopt when neither a risk diagnosis nor a pregnancy inside the window was found.
    return gravidanzaInCorso;
}

std::optional<TfrmMain::Eleggibilita> TfrmMain::EleggibilePerProfessione(const QString &professione)
{
    // Example: a text starting with "[12" gives category 4, one starting with "[18" gives 5; any
    // other text, the empty one included, gives none.
    const QString prefisso = professione.left(3);
    if (prefisso == u"[12")
        return Eleggibilita{QStringLiteral("4"), {}, QStringLiteral("Insegnante"), {}};
    if (prefisso == u"[18")
        return Eleggibilita{QStringLiteral("5"), {}, QStringLiteral("Militare"), {}};
    return std::nullopt;
}

// The host's current patient must still be the one examined, because several fields are read
// straight from q.
void TfrmMain::AggiungiVaccinabile(const Eleggibilita &motivo, const QString &chiave, const Recapiti &recapiti, qint32 eta,
                                   double nascita)
{
    Tzt_wrap_quenbrik &q = *FQuenbrik;
    platform::ClientDataSet &ds = *FPazientiDS;
    auto campo = [&ds](const char16_t *nome) -> platform::Field & { return ds.fieldByName(QString::fromUtf16(nome)); };
    ds.append();
    campo(u"CodiceFiscale").setAsString(q.leggi_attributo(QStringLiteral("codice_fiscale")));
    campo(u"Cognome").setAsString(q.leggi_attributo(QStringLiteral("cognome")));
    campo(u"Nome").setAsString(q.leggi_attributo(QStringLiteral("nome")));
    campo(u"Sesso").setAsString(q.leggi_attributo(QStringLiteral("sesso")));
    campo(u"DataNascita").setAsDateTime(nascita);
    // Uses the decoder that CercaVaccinabili told the campaign.
    campo(u"Fascia").setAsString(FFascia->DecodeFascia(eta, nascita));
    campo(u"Esenzione").setAsString(motivo.esenzione);
    campo(u"Diagnosi").setAsString(motivo.diagnosi);
    campo(u"ICD9").setAsString(motivo.icd9);
    campo(u"Età").setAsString(tools::int2string(eta, 10));
    campo(u"Cat").setAsString(motivo.categoria);
    campo(u"Telefono").setAsString(recapiti.telefono);
    campo(u"Cellulare").setAsString(recapiti.cellulare);
    campo(u"Indirizzo").setAsString(recapiti.indirizzo());
    campo(u"EMail").setAsString(recapiti.email);
    // One more host lookup for each added patient; empty when no matching vaccination falls in the
    // period.
    campo(u"DataVaccinazione").setAsString(DataUltimaVaccinazione(chiave));
    campo(u"Via").setAsString(recapiti.via);
    campo(u"CAP").setAsString(recapiti.cap);
    campo(u"Comune").setAsString(recapiti.comune);
    ds.post();
}

// Latest administered vaccination, refusals excluded, of the chosen campaign between edt_Dal and
// edt_Al for this patient.
QString TfrmMain::DataUltimaVaccinazione(const QString &chiave)
{
    const QString filtro = QStringLiteral("codice=") + chiave + QStringLiteral("|dalla_data=")
        + m_ui->edt_Dal->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("|alla_data=")
        + m_ui->edt_Al->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("|filtro_quorvel_eseguiti");
    OggettoHost vaccini(*FQuenbrik, QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino"), OggettoHost::Fine::Rilascia);
    const qint32 n = vaccini.carica(filtro);
    QString ultima;
    for (qint32 k = 1; k <= n; ++k) {
        vaccini.vaiARiga(k);
        if (IsVaccinoDelTipoScelto(vaccini.attributo(QStringLiteral("codice_zt_vaccino")))
            && !IsRifiuto(vaccini.attributo(QStringLiteral("vaccino_flag_vari")))) {
            const QString dataEsecuzione = vaccini.attributo(QStringLiteral("data_esecuzione"));
            // Compared as text, with the empty start replaced by the first match; text order
            // equals date order only for a fixed-width, year-first form such as the one in the
            // filter.
            if (ultima.isEmpty() || ultima < dataEsecuzione)
                ultima = dataEsecuzione;
        }
    }
    return ultima;
}
