// Extraction of the vaccinations and refusals of the campaign and period into ClientDSQuorvel.
#include "app/Main_FRM.h"

#include "app/campaign.h"
#include "app/exceptiontext.h"
#include "app/hostobject.h"
#include "app/recapiti.h"
#include "app/user.h"
#include "app/walkguard.h"
#include "bridge/tools.h"
#include "bridge/zt_wrap_quenbrik.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/ClientDataSetModel.h"
#include "platform/ui.h"
#include "ui_Main_FRM.h"

#include <optional>
#include <span>

namespace {

// Format for the host dates given to tools::string2date and tools::date2string.
const QString kDataHost = QStringLiteral("yyyy-mm-dd");

// Where a grid field of a vaccination row comes from: the current patient or the vaccination.
enum class Fonte { Paziente, Vaccino };
// Which rows carry it.
enum class Quando { Sempre, Rifiuto, Eseguita, NuovoPat };
// How the host's text goes into the field.
enum class Valore { Testo, Esadecimale, Primi60, SoloSeVero };

// One grid field of a vaccination row: its field name, its source, the host attribute that fills
// it, which rows carry it (by default every row) and how the text is stored (by default as it is).
struct Attributo {
    const char16_t *campo;
    Fonte fonte;
    const char16_t *attributo;
    Quando quando = Quando::Sempre;
    Valore valore = Valore::Testo;
};

// The fields of a row in the order the host is asked for them, split where a step of its own
// (the birth date and contacts, the vaccinating user) comes in between.
const Attributo kAnagrafica[] = {
    {u"id", Fonte::Paziente, u"id_paziente_zt", Quando::Sempre, Valore::Esadecimale},
    {u"idrow", Fonte::Vaccino, u"id_vaccino_zt", Quando::Sempre, Valore::Esadecimale},
    {u"CodiceFiscale", Fonte::Paziente, u"codice_fiscale"},
    {u"Cognome", Fonte::Paziente, u"cognome"},
    {u"Nome", Fonte::Paziente, u"nome"},
    {u"Sesso", Fonte::Paziente, u"sesso"},
    {u"comune_residenza", Fonte::Paziente, u"residenza_comune"},
};
// Written after the birth date and contacts: the refusal code only on refusal rows, the drug
// fields only on administered rows, and the health category and condition fields only while the
// newer vaccination object is in use.
const Attributo kSomministrazione[] = {
    {u"no_vax", Fonte::Vaccino, u"codice_no_vax", Quando::Rifiuto},
    {u"Minsan", Fonte::Vaccino, u"codice_minsan", Quando::Eseguita},
    {u"Farmaco", Fonte::Vaccino, u"nome_farmaco", Quando::Eseguita},
    {u"Lotto", Fonte::Vaccino, u"lotto_e_scadenza", Quando::Eseguita},
    {u"Dose", Fonte::Vaccino, u"numero_richiamo", Quando::Eseguita},
    {u"Categoria_Sanitaria", Fonte::Vaccino, u"codice_zt_categoria_rischio_vaccino_sani", Quando::NuovoPat},
    {u"Categoria_Sanitaria_reg", Fonte::Vaccino, u"codice_reg_zt_categoria_rischio_vaccino_sani", Quando::NuovoPat},
    {u"Condizione", Fonte::Vaccino, u"codice_zt_categoria_rischio_vaccino_cond", Quando::NuovoPat},
    {u"Condizione_reg", Fonte::Vaccino, u"codice_reg_zt_categoria_rischio_vaccino_cond", Quando::NuovoPat},
    {u"Categoria Sanitaria Descrizione", Fonte::Vaccino, u"descrizione_zt_categoria_rischio_vaccino_sani", Quando::NuovoPat,
     Valore::Primi60},
    {u"Condizione Descrizione", Fonte::Vaccino, u"descrizione_zt_categoria_rischio_vaccino_cond", Quando::NuovoPat,
     Valore::Primi60},
    {u"Categoria Descrizione", Fonte::Vaccino, u"nome_categoria_rischio_vaccino"},
    {u"Categoria", Fonte::Vaccino, u"codice_zt_categoria_rischio_vaccino"},
    {u"Nota", Fonte::Vaccino, u"breve_nota_vaccino"},
};
// Written after the vaccinating user's fiscal code.
const Attributo kEsecuzione[] = {
    {u"luogo_esecuzione", Fonte::Vaccino, u"luogo_esecuzione"},
    {u"vaccino_fornito_da_asl", Fonte::Vaccino, u"vaccino_fornito_da_asl", Quando::Sempre, Valore::SoloSeVero},
    {u"data_scadenza_lotto", Fonte::Vaccino, u"data_scadenza_lotto"},
    {u"numero_lotto", Fonte::Vaccino, u"lotto"},
};

// Every field name of the tables and lists goes through here to the set's fieldByName.
platform::Field &campoDi(platform::ClientDataSet &ds, const char16_t *nome) { return ds.fieldByName(QString::fromUtf16(nome)); }

// Fills the fields of a table on the row being appended, asking the host in the table's order.
void scriviAttributi(std::span<const Attributo> tabella, platform::ClientDataSet &ds, Tzt_wrap_quenbrik &quenbrik,
                     OggettoHost &vaccini, bool bNoVax, bool bNuovoPat)
{
    // Sempre fields are always written; Rifiuto fields only when bNoVax is set, Eseguita fields
    // only when it is not, and NuovoPat fields only when bNuovoPat is set.
    for (const Attributo &a : tabella) {
        if ((a.quando == Quando::Rifiuto && !bNoVax) || (a.quando == Quando::Eseguita && bNoVax)
            || (a.quando == Quando::NuovoPat && !bNuovoPat))
            continue;
        const QString nome = QString::fromUtf16(a.attributo);
        // Patient attributes come from the host's current patient, selected by select_single in
        // AccettaVaccinazione; vaccination attributes come from the current row of vaccini.
        const QString testo = a.fonte == Fonte::Paziente ? quenbrik.leggi_attributo(nome) : vaccini.attributo(nome);
        platform::Field &campo = campoDi(ds, a.campo);
        switch (a.valore) {
        case Valore::Testo: campo.setAsString(testo); break;
        case Valore::Esadecimale: campo.setAsString(tools::string2hex(testo)); break;
        // Keeps the first 60 characters; a shorter text is kept whole.
        case Valore::Primi60: campo.setAsString(testo.left(60)); break;
        case Valore::SoloSeVero:
            // Writes "1" when the host text reads as true and otherwise leaves the field as it is
            // on the new row.
            if (tools::string2logic(testo))
                campo.setAsString(QStringLiteral("1"));
            break;
        }
    }
}

} // namespace

// Shared by both extraction buttons: the flag picks administered doses (false) or refusals (true)
// for the whole walk.
void TfrmMain::AvviaEstrazione(bool bNoVax)
{
    if (!PeriodoAccettato() || !CoortiAccettate())
        return;
    // Read throughout the walk: AccettaVaccinazione keeps only rows whose refusal flag matches it,
    // and PresentaCampiVaccinazioni shows the drug columns or the refusal code by it.
    FNoVax = bNoVax;
    try {
        EstraiVaccinazioni();
    } catch (const std::exception &e) {
        // A failed or half-built result is never exported: the walk's set-up forgot the earlier one.
        FDSQuorvel->showLoaded();
        AggiornaEsportazioni();
        // The exception is shown here and not rethrown, so the click returns normally.
        platform::ui().showException(exceptionText(e));
        return;
    }
    // Success path: the load state is shown after AggiornaEsportazioni already ran at the end of
    // the walk.
    FDSQuorvel->showLoaded();
}

void TfrmMain::btn_CaricaClick() { AvviaEstrazione(false); }

void TfrmMain::btn_EstraiNoVaxClick() { AvviaEstrazione(true); }

// The campaign and grid are reset, the host objects are created and loaded, the set is emptied,
// and then one row is appended for each accepted vaccination; FCaricati is set only when the walk
// was not stopped.
void TfrmMain::EstraiVaccinazioni()
{
    Ui::frmMain &f = *m_ui;
    Tzt_wrap_quenbrik &q = *FQuenbrik;
    platform::ClientDataSet &ds = *FClientDSQuorvel;

    // The band decoder must know the campaign before ScriviVaccinazione writes Fascia on each row.
    FFascia->SetTipo(FTipo);
    InizializzaCampagna();
    MostraGriglia(true);
    // Read once, before the walk, so the whole extraction uses the same choice.
    const bool bSoloAsl = f.chk_solo_asl->isChecked();
    const QString sFiltro = FiltroVaccinazioni();

    // Released after the walk: left open, every press would pile two more loaded objects on the host.
    QString hDosiPrecedenti;
    // CreaOggettiVaccini also fills hDosiPrecedenti, so it must run before dosiPrecedenti is
    // built; the order of these two declarations gives that.
    OggettoHost vaccini(q, CreaOggettiVaccini(hDosiPrecedenti), OggettoHost::Fine::Rilascia);
    OggettoHost dosiPrecedenti(q, hDosiPrecedenti, OggettoHost::Fine::Rilascia);

    // Called before the load so that VerificaCaricamento reads the error of this load.
    AzzeraErroreHost();
    // A doctor code containing '|' would add pieces to the filter; such a code loads nothing and
    // the walk does not run.
    const qint32 n = IsIdPerFiltro(User()->CodiceMedico()) ? vaccini.carica(sFiltro) : 0;
    // Cleared so that the first row looks up its vaccinating user again and does not reuse one
    // from an earlier press.
    sPrevInoculatore.clear();
    sPrevCodiceFiscaleInoculatore.clear();

    WalkGuard cammino(this, f.btn_Carica, ControlliDelCammino(), &ds, f.GridQuorvel);
    // Emptied at once: row by row, a large earlier result cost a grid update per row.
    ds.emptyDataSet();
    FnVac = 0;
    // Throws after the set was emptied, so an error leaves no earlier rows behind; AvviaEstrazione
    // catches it.
    VerificaCaricamento();
    // Unlocks the fields the walk writes and sets which columns show; BloccaCampiVaccinazioni
    // locks them again after the loop.
    PresentaCampiVaccinazioni();

    for (qint32 i = 1; i <= n; ++i) {
        if (!cammino.progress(i, n))
            break;
        vaccini.vaiARiga(i);
        // A rejected row is skipped without being counted or appended.
        const std::optional<RigaVaccinazione> riga = AccettaVaccinazione(vaccini, bSoloAsl);
        if (!riga)
            continue;
        ++FnVac;
        ds.append();
        // Runs between append and post, so every field it sets lands on the new row.
        ScriviVaccinazione(*riga, vaccini, dosiPrecedenti);
        ds.post();
    }

    BloccaCampiVaccinazioni();
    cammino.finish();
    f.btn_save_csv->setVisible(FileRegionale());
    // Applied after all rows are in; the rows kept are decided by ClientDSQuorvelFilterRecord.
    ds.setFiltered(FvitaminaD);
    // A walk stopped by closing the window loaded only part of the rows.
    if (!cammino.stopRequested())
        FCaricati = FNoVax ? Caricati::Rifiuti : Caricati::Vaccinazioni;
    AggiornaEsportazioni();
}

// Creates three host objects and returns the handle of the one to walk; the handle of the one for
// earlier doses goes out through hDosiPrecedenti.
QString TfrmMain::CreaOggettiVaccini(QString &hDosiPrecedenti)
{
    // The vaccinations come from the newer vaccination object when the host has one, which also
    // brings the health categories.
    Tzt_wrap_quenbrik &q = *FQuenbrik;
    QString hVaccini = q.new_object(QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino"));
    hDosiPrecedenti = q.new_object(QStringLiteral("i_hl_dataset"), QStringLiteral("vaccino"));
    const QString hNuovo = q.new_object(QStringLiteral("i_vaccino"), QString());
    // A blank handle means no newer vaccination object exists; then the dataset object is walked,
    // the category columns are hidden and the NuovoPat fields are skipped.
    FbNuovoPat = !tools::is_blank(hNuovo);
    if (FbNuovoPat) {
        // The unused dataset object is destroyed, leaving exactly the two handles that the caller
        // releases.
        q.destroy_object(hVaccini);
        hVaccini = hNuovo;
    }
    return hVaccini;
}

QString TfrmMain::FiltroVaccinazioni() const
{
    const Ui::frmMain &f = *m_ui;
    // "codice=%" selects every patient; the doctor is matched as the one who administered the dose
    // only with FZTExeNew and rbEsecutore checked, and as the patient's own doctor otherwise.
    return QStringLiteral("codice=%")
        + (FZTExeNew && f.rbEsecutore->isChecked() ? QStringLiteral("|esecutore=") : QStringLiteral("|titolare="))
        + User()->CodiceMedico() + QStringLiteral("|dalla_data=") + f.edt_Dal->date().toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral("|alla_data=") + f.edt_Al->date().toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral("|filtro_quorvel_eseguiti");
}

void TfrmMain::PresentaCampiVaccinazioni()
{
    platform::ClientDataSet &ds = *FClientDSQuorvel;
    const DatiCampagna &c = campagna(FTipo);
    auto campo = [&ds](const char16_t *nome) -> platform::Field & { return campoDi(ds, nome); };
    campo(u"id").setVisible(false);
    campo(u"idrow").setVisible(false);
    for (const char16_t *nome : {u"Data", u"Cognome", u"Nome", u"CodiceFiscale", u"Sesso", u"DataNascita", u"Telefono",
                                 u"Cellulare", u"Indirizzo", u"Età", u"EMail", u"Fascia"})
        campo(nome).setReadOnly(false);
    // With the band hidden, the column's title reads Età.
    campo(u"Fascia").setTitle(c.fasciaVisibile ? QStringLiteral("Fascia") : QStringLiteral("Età"));
    campo(u"Fascia").setVisible(c.fasciaVisibile);
    for (const char16_t *nome : {u"Tipo", u"Categoria", u"Categoria Descrizione"})
        campo(nome).setReadOnly(false);
    // With the older object the six category and condition columns are hidden, because their
    // fields are not written.
    if (!FbNuovoPat) {
        for (const char16_t *nome : {u"Categoria_Sanitaria", u"Categoria_Sanitaria_reg", u"Categoria Sanitaria Descrizione",
                                     u"Condizione", u"Condizione_reg", u"Condizione Descrizione"})
            campo(nome).setVisible(false);
    }
    for (const char16_t *nome : {u"Minsan", u"Farmaco", u"Lotto", u"Nota"})
        campo(nome).setReadOnly(false);
    for (const char16_t *nome : {u"Categoria", u"Categoria Descrizione", u"SecondaDose", u"comune_residenza"})
        campo(nome).setVisible(!c.senzaCategoria);
    campo(u"Dose").setVisible(c.dose);
    for (const char16_t *nome : {u"Minsan", u"Farmaco", u"Lotto"})
        campo(nome).setVisible(!FNoVax);
    campo(u"no_vax").setVisible(FNoVax);
}

void TfrmMain::BloccaCampiVaccinazioni()
{
    for (const char16_t *nome : {u"Data", u"Cognome", u"Nome", u"CodiceFiscale", u"Sesso", u"DataNascita", u"Telefono",
                                 u"Cellulare", u"Indirizzo", u"EMail", u"Fascia", u"Tipo"})
        campoDi(*FClientDSQuorvel, nome).setReadOnly(true);
}

// The tests run in order, cheapest first: ASL supply, vaccine type, refusal flag, then the
// doctor's care period; the first that fails returns nullopt.
std::optional<TfrmMain::RigaVaccinazione> TfrmMain::AccettaVaccinazione(OggettoHost &vaccini, bool bSoloAsl)
{
    Tzt_wrap_quenbrik &q = *FQuenbrik;
    if (bSoloAsl && !tools::string2logic(vaccini.attributo(QStringLiteral("vaccino_fornito_da_asl"))))
        return std::nullopt;
    RigaVaccinazione riga;
    riga.codice = vaccini.attributo(QStringLiteral("codice_zt_vaccino"));
    if (!IsVaccinoDelTipoScelto(riga.codice))
        return std::nullopt;
    riga.chiavePaziente = tools::string2hex(vaccini.attributo(QStringLiteral("id_paziente_zt")));
    // Makes this row's patient the host's current one; the patient reads below and in
    // ScriviVaccinazione depend on it.
    q.select_single(riga.chiavePaziente);
    // The refusal flag must match FNoVax: a refusal extraction keeps only "X" rows, the other
    // keeps every other row.
    if (IsRifiuto(vaccini.attributo(QStringLiteral("vaccino_flag_vari"))) != FNoVax)
        return std::nullopt;
    riga.esecuzione = tools::string2date(vaccini.attributo(QStringLiteral("data_esecuzione")), kDataHost);
    if (!m_ui->cbx_anche_non_in_carico->isChecked()) {
        // Only while the patient was in the doctor's care.
        const double dScelta = tools::string2date(q.leggi_attributo(QStringLiteral("data_scelta")), kDataHost);
        const double dRevoca = tools::string2date(q.leggi_attributo(QStringLiteral("data_revoca")), kDataHost);
        // Example: choice on day 100, revocation 0, vaccination on 150 gives kept, since 0 means
        // no revocation; revocation on day 120 gives dropped; a choice on day 160 drops it too.
        if (dScelta > riga.esecuzione || (riga.esecuzione > dRevoca && dRevoca > 0))
            return std::nullopt;
    }
    return riga;
}

// Writes the fields in the tables' order, with its own steps in between; the host's current
// patient must be the row's patient.
void TfrmMain::ScriviVaccinazione(const RigaVaccinazione &riga, OggettoHost &vaccini, OggettoHost &dosiPrecedenti)
{
    platform::ClientDataSet &ds = *FClientDSQuorvel;
    auto campo = [&ds](const char16_t *nome) -> platform::Field & { return campoDi(ds, nome); };
    scriviAttributi(kAnagrafica, ds, *FQuenbrik, vaccini, FNoVax, FbNuovoPat);
    campo(u"Tipo").setAsString(riga.codice);
    campo(u"Data").setAsDateTime(riga.esecuzione);
    const double dNascita = tools::string2date(FQuenbrik->leggi_attributo(QStringLiteral("data_nascita")), kDataHost);
    campo(u"DataNascita").setAsDateTime(dNascita);
    const Recapiti recapiti = leggiRecapiti(*FQuenbrik);
    campo(u"Telefono").setAsString(recapiti.telefono);
    campo(u"Cellulare").setAsString(recapiti.cellulare);
    campo(u"Indirizzo").setAsString(recapiti.indirizzo());
    const qint32 iEta = CalcolaEta(riga.esecuzione, dNascita);
    campo(u"Età").setAsString(QString::number(iEta));
    campo(u"EMail").setAsString(recapiti.email);
    scriviAttributi(kSomministrazione, ds, *FQuenbrik, vaccini, FNoVax, FbNuovoPat);
    // Cleared on every row; filled below only for children under 10.
    campo(u"SecondaDose").setAsString(QString());

    // Consecutive rows with the same vaccinating user reuse the fiscal code read before; only a
    // change asks the host again.
    const QString sInoculatore = vaccini.attributo(QStringLiteral("id_inoculatore_zt"));
    if (sInoculatore != sPrevInoculatore) {
        sPrevCodiceFiscaleInoculatore = LeggiAttributoUtente(sInoculatore, QStringLiteral("codice_fiscale"));
        sPrevInoculatore = sInoculatore;
    }
    campo(u"CodiceFiscalePrescrittore").setAsString(sPrevCodiceFiscaleInoculatore);
    scriviAttributi(kEsecuzione, ds, *FQuenbrik, vaccini, FNoVax, FbNuovoPat);
    campo(u"Fascia").setAsString(FFascia->DecodeFascia(iEta, dNascita));

    // Over the campaign's threshold age a vaccination without a host category counts as given
    // for age.
    const DatiCampagna &c = campagna(FTipo);
    // Example: with a threshold of 65 and an age of 70, a row with no host category gets A01 and
    // the threshold's description, provided the campaign sets categoriaPerEta.
    if (campo(u"Categoria").asString().isEmpty() && c.categoriaPerEta && iEta >= c.etaSoglia) {
        campo(u"Categoria").setAsString(QStringLiteral("A01"));
        campo(u"Categoria Descrizione").setAsString(c.descrizioneEtaSoglia());
    }
    // For age 10 and over the field keeps the empty text set earlier.
    if (iEta < 10)
        campo(u"SecondaDose").setAsString(DosePrecedente(dosiPrecedenti, riga) ? QStringLiteral("1") : QStringLiteral("0"));
}

// Example: a dose on day D looks from D-150 to D-1, so a dose given the same day does not count;
// one host object serves every row.
bool TfrmMain::DosePrecedente(OggettoHost &dosi, const RigaVaccinazione &riga)
{
    // An earlier dose of the campaign in the 150 days before this one; every row is read.
    const QString sFiltroDosi = QStringLiteral("codice=") + riga.chiavePaziente + QStringLiteral("|dalla_data=")
        + tools::date2string(riga.esecuzione - 150, kDataHost) + QStringLiteral("|alla_data=")
        + tools::date2string(riga.esecuzione - 1, kDataHost) + QStringLiteral("|filtro_quorvel_eseguiti");
    const qint32 m = dosi.carica(sFiltroDosi);
    bool trovata = false;
    // Has no early exit: every loaded row is read even after a match.
    for (qint32 j = 1; j <= m; ++j) {
        dosi.vaiARiga(j);
        if (IsVaccinoDelTipoScelto(dosi.attributo(QStringLiteral("codice_zt_vaccino")))
            && !IsRifiuto(dosi.attributo(QStringLiteral("vaccino_flag_vari"))))
            trovata = true;
    }
    return trovata;
}

QString TfrmMain::LeggiAttributoUtente(const QString &sUserId, const QString &sAttributo)
{
    QString risultato;
    // A 7-character id is turned into hex like the patient ids; any other length is used as it is.
    const QString sId = sUserId.size() == 7 ? tools::string2hex(sUserId) : sUserId;
    if (!IsIdPerFiltro(sId))
        return risultato;
    // LasciaAperto: the professional object comes from the host and is not released here.
    OggettoHost professionista(*FQuenbrik, FQuenbrik->get_hl_professionista(), OggettoHost::Fine::LasciaAperto);
    // Takes the attribute of the first loaded row; zero rows give the empty result.
    if (professionista.carica(QStringLiteral("userid=") + sId) > 0)
        risultato = professionista.attributo(sAttributo);
    return risultato;
}

bool TfrmMain::IsRifiuto(const QString &sFlagVari)
{
    // Only the exact text "X" marks a refusal; lowercase or padded text does not.
    return sFlagVari == QLatin1String("X");
}

bool TfrmMain::IsIdPerFiltro(const QString &sId)
{
    // '|' separates the pieces of a host filter, so an id containing it would add pieces of its
    // own.
    return !sId.contains(QLatin1Char('|'));
}

void TfrmMain::AzzeraErroreHost()
{
    // The returned text is discarded; callers run this right before a load whose error
    // VerificaCaricamento then reads.
    FQuenbrik->get_last_error();
}

void TfrmMain::VerificaCaricamento()
{
    // A blank or whitespace-only text counts as no error; anything else throws with the host's
    // text appended.
    const QString sErrore = FQuenbrik->get_last_error();
    if (!tools::is_blank(sErrore))
        throw platform::Exception(QStringLiteral("Errore nel caricamento dei dati: ") + sErrore);
}
