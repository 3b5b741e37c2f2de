// The main window: the spreadsheets of vaccinations and of eligible patients, and the save dialog
// that every export asks its file name through.
#include "app/Main_FRM.h"

#include "app/application.h"
#include "app/campaign.h"
#include "app/exceptiontext.h"
#include "app/ordinegriglia.h"
#include "app/user.h"
#include "bridge/XLSWrite.h"
#include "bridge/tools.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/oledate.h"
#include "platform/ui.h"
#include "ui_Main_FRM.h"

#include <QDateTime>
#include <QHash>

#include <functional>
#include <optional>

namespace {

// One column of a sheet: its title and the value of the current record (n: its row number).
struct Colonna {
    QString titolo;
    std::function<QString(int n)> valore;
};

const QString kCaptionExport = QStringLiteral("Export vaccinazioni");
const QString kFiltroExcel = QStringLiteral("File excel|*.xls");
const QString kCartellaIniziale = QStringLiteral(".\\");

// A name whose last four characters are not ".xls" in any case gets ".xls" appended.
QString conEstensioneXls(const QString &sNomeFile)
{
    if (sNomeFile.right(4).toLower() == QLatin1String(".xls"))
        return sNomeFile;
    return sNomeFile + QStringLiteral(".xls");
}

// Writes one sheet of the writer's workbook: the title in column 0 of row 1, the column titles
// in row 3 and, from row 4, up to nRighe records of the grid's dataset (all when nRighe is empty)
// in the dataset's current order.
// CloseFile runs however the writing ends, so what was written is saved; the result says whether
// the file was written. An error of OpenFile leaves the workbook unsaved and reaches the caller.
bool scriviFoglio(TXLSWrite &xls, const QString &sNomeFile, const QString &sFoglio, const QString &sTitolo,
                  const QList<Colonna> &colonne, platform::ClientDataSetModel &griglia, std::optional<int> nRighe)
{
    platform::ClientDataSet &ds = *griglia.dataSet();
    xls.setXLSVersion(xls97);
    xls.setFileName(sNomeFile);
    xls.Sheets().clear();
    xls.Sheets().append(sFoglio);
    xls.OpenFile();
    // The rows are read in the grid's order; the grid gets its row back before the workbook is saved.
    OrdineGriglia ordine(griglia);
    try {
        xls.WriteString(0, 1, 0, sTitolo);
        for (int c = 0; c < colonne.size(); ++c)
            xls.WriteString(c, 3, 0, colonne.at(c).titolo);
        ds.first();
        const int nTotale = nRighe.value_or(ds.recordCount());
        for (int n = 1; n <= nTotale && !ds.eof(); ++n) {
            for (int c = 0; c < colonne.size(); ++c)
                xls.WriteString(c, n + 3, 0, colonne.at(c).valore(n));
            ds.next();
        }
    } catch (...) {
        ordine.ripristina();
        xls.CloseFile();
        throw;
    }
    ordine.ripristina();
    return xls.CloseFile();
}

// A column holding a text field as it is.
Colonna campo(const QString &titolo, platform::ClientDataSet &ds, const QString &nomeCampo)
{
    return {titolo, [&ds, nomeCampo](int) { return ds.fieldByName(nomeCampo).asString(); }};
}

// The same, titled with the field's name.
Colonna campo(platform::ClientDataSet &ds, const QString &nomeCampo) { return campo(nomeCampo, ds, nomeCampo); }

// A column holding a date field as "dd-mm-yyyy" (an empty date gives 30-12-1899).
Colonna campoData(platform::ClientDataSet &ds, const QString &nomeCampo)
{
    return {nomeCampo, [&ds, nomeCampo](int) { return TfrmMain::FormattaData(ds.fieldByName(nomeCampo).asDateTime()); }};
}

Colonna numeroRiga() { return {QStringLiteral("Nr."), [](int n) { return tools::int2string(n, 10); }}; }

// The columns that open both layouts of vaccinations: row number, date, the patient and the age.
QList<Colonna> colonneAssistito(platform::ClientDataSet &ds)
{
    return {numeroRiga(),
            campoData(ds, QStringLiteral("Data")),
            campo(ds, QStringLiteral("CodiceFiscale")),
            campo(ds, QStringLiteral("Cognome")),
            campo(ds, QStringLiteral("Nome")),
            campo(ds, QStringLiteral("Sesso")),
            campoData(ds, QStringLiteral("DataNascita")),
            campo(ds, QStringLiteral("Età"))};
}

// The product of a vaccination: code, name, and the lot number and expiry held in "Lotto".
QList<Colonna> colonneFarmaco(platform::ClientDataSet &ds)
{
    const auto lotto = [&ds](bool bScadenza) {
        return [&ds, bScadenza](int) { return TfrmMain::DecodeLotto(ds.fieldByName(QStringLiteral("Lotto")).asString(), bScadenza); };
    };
    return {campo(ds, QStringLiteral("Minsan")), campo(ds, QStringLiteral("Farmaco")), {QStringLiteral("Lotto"), lotto(false)},
            {QStringLiteral("Scadenza"), lotto(true)}};
}

// The contacts that close the rows of vaccinations.
QList<Colonna> colonneRecapiti(platform::ClientDataSet &ds)
{
    return {campo(ds, QStringLiteral("Indirizzo")), campo(ds, QStringLiteral("Telefono")), campo(ds, QStringLiteral("Cellulare")),
            campo(QStringLiteral("Email"), ds, QStringLiteral("EMail"))};
}

// The place of execution, named by the layout's mapping.
Colonna colonnaLuogo(platform::ClientDataSet &ds, QString (*luogo)(const QString &))
{
    return {QStringLiteral("Eseguito"), [&ds, luogo](int) { return luogo(ds.fieldByName(QStringLiteral("luogo_esecuzione")).asString()); }};
}

Colonna colonnaRifiuto(platform::ClientDataSet &ds) { return campo(QStringLiteral("Motivazione rifiuto"), ds, QStringLiteral("no_vax")); }

// The place of execution as the full layout names it.
QString luogoEsteso(const QString &luogo)
{
    if (luogo == QLatin1String("0"))
        return QStringLiteral("NON Eseguito");
    if (luogo == QLatin1String("1"))
        return QStringLiteral("Eseguito in office");
    if (luogo == QLatin1String("2"))
        return QStringLiteral("Eseguito a domicilio");
    if (luogo == QLatin1String("3"))
        return QStringLiteral("Eseguito in RSA");
    return QStringLiteral("Altro");
}

// The place of execution as the list layout names it: "0" and unknown values read as RSA.
QString luogoLista(const QString &luogo)
{
    if (luogo == QLatin1String("1"))
        return QStringLiteral("Eseguito in office");
    if (luogo == QLatin1String("2"))
        return QStringLiteral("Eseguito a domicilio");
    if (luogo == QLatin1String("4"))
        return QStringLiteral("NON Eseguito");
    return QStringLiteral("Eseguito in RSA");
}

} // namespace

bool TfrmMain::ScegliFile(QWidget *hWnd, const QString &sDefaultExt, const QString &sFilter,
                          const QString &sInitialDir, const QString &sTitle, QString &sFileName)
{
    // All five every time, so that nothing of the previous export carries over.
    FSaveDialog.title = sTitle;
    FSaveDialog.filter = sFilter;
    FSaveDialog.initialDir = sInitialDir;
    FSaveDialog.defaultExt = sDefaultExt;
    FSaveDialog.fileName = sFileName;
    FSaveDialog.owner = hWnd;
    const std::optional<QString> chosen = platform::ui().saveFileName(FSaveDialog);
    if (!chosen)
        return false;
    sFileName = *chosen;
    return true;
}

QString TfrmMain::DecodeCategoriaRegione(const QString &sCategoria) const
{
    if (FRegione != QLatin1String("090"))
        return {};
    static const QHash<QString, QString> codici{
        {QStringLiteral("A01"), QStringLiteral("1")},   {QStringLiteral("A02"), QStringLiteral("2")},
        {QStringLiteral("A03"), QStringLiteral("6")},   {QStringLiteral("A04"), QStringLiteral("5")},
        {QStringLiteral("A05"), QStringLiteral("8")},   {QStringLiteral("A06"), QStringLiteral("2")},
        {QStringLiteral("A07"), QStringLiteral("3")},   {QStringLiteral("A08"), QStringLiteral("2.l")},
        {QStringLiteral("A09"), QStringLiteral("7")},   {QStringLiteral("A10"), QStringLiteral("8")},
        {QStringLiteral("A11"), QStringLiteral("4")},   {QStringLiteral("A20"), QStringLiteral("2.a")},
        {QStringLiteral("A21"), QStringLiteral("2.b")}, {QStringLiteral("A22"), QStringLiteral("2.c")},
        {QStringLiteral("A23"), QStringLiteral("2.m")}, {QStringLiteral("A24"), QStringLiteral("2.e")},
        {QStringLiteral("A25"), QStringLiteral("2.f")}, {QStringLiteral("A26"), QStringLiteral("2.g")},
        {QStringLiteral("A27"), QStringLiteral("2.h")}, {QStringLiteral("A28"), QStringLiteral("2.i")},
        {QStringLiteral("A29"), QStringLiteral("2.l")},
    };
    return codici.value(sCategoria);
}

// The hidden "Button1" is never shown, so this never runs.
void TfrmMain::Button1Click() {}

void TfrmMain::btn_saveClick()
{
    // What was written is saved already; the error goes to the standard error box.
    runShowingError([this] {
        if (campagna(FTipo).senzaCategoria)
            SalvaExcelLista();
        else
            SalvaExcelVaccinazioni();
    });
}

void TfrmMain::SalvaExcelLista()
{
    QString sNomeFile = FNoVax ? QStringLiteral("VaccinazioniNoVax.xls") : QStringLiteral("Vaccinazioni.xls");
    if (!ScegliFile(this, QString(), kFiltroExcel, kCartellaIniziale, QStringLiteral("Report"), sNomeFile))
        return;
    sNomeFile = conEstensioneXls(sNomeFile);

    platform::ClientDataSet &ds = *FClientDSQuorvel;
    // These campaigns have no age bands: the column "Età" holds the age itself.
    QList<Colonna> colonne = colonneAssistito(ds);
    colonne << campo(ds, QStringLiteral("Nota"));
    if (FNoVax) {
        // A refusal's row ends with its reason, and so does the title row.
        colonne << colonnaRifiuto(ds);
    } else {
        colonne << colonneFarmaco(ds) << colonnaLuogo(ds, luogoLista) << colonneRecapiti(ds);
    }

    const QString sTitolo = TitoloVaccinazioni(false);
    if (scriviFoglio(*XLSWrite, sNomeFile, QStringLiteral("Vaccinazioni"), sTitolo, colonne, *FDSQuorvel, FnVac))
        MostraSalvato();
}

void TfrmMain::SalvaExcelVaccinazioni()
{
    QString sNomeFile = User()->CodiceFiscale() + QStringLiteral("_") + DammiNomeCampagna()
                        + (FNoVax ? QStringLiteral("_pazienti_vaccinatiNoVax_") : QStringLiteral("_pazienti_vaccinati_"))
                        + tools::date2string(platform::toAutomationDate(application::Now().date()), QStringLiteral("yyyy-mm-dd"))
                        + QStringLiteral(".xls");
    if (!ScegliFile(this, QString(), kFiltroExcel, kCartellaIniziale, QStringLiteral("Report"), sNomeFile))
        return;
    sNomeFile = conEstensioneXls(sNomeFile);

    platform::ClientDataSet &ds = *FClientDSQuorvel;
    QList<Colonna> colonne = colonneAssistito(ds);
    // Tetanus, the other campaign with doses, takes the list layout.
    if (campagna(FTipo).dose)
        colonne << campo(ds, QStringLiteral("Dose"));
    colonne << campo(QStringLiteral("Categoria"), ds, QStringLiteral("Categoria Descrizione"));
    if (FRegione == QLatin1String("090"))
        colonne << Colonna{QStringLiteral("Codice cat"), [this, &ds](int) { return DecodeCategoriaRegione(ds.fieldByName(QStringLiteral("Categoria")).asString()); }};
    colonne << campo(ds, QStringLiteral("Nota"));
    if (FNoVax) {
        colonne << colonnaRifiuto(ds);
    } else {
        colonne << colonneFarmaco(ds)
                << Colonna{QStringLiteral("Acquistato"), [&ds](int) {
                       return ds.fieldByName(QStringLiteral("vaccino_fornito_da_asl")).asString() == QLatin1String("1") ? QStringLiteral("NO") : QStringLiteral("SI");
                   }}
                << colonnaLuogo(ds, luogoEsteso) << campo(QStringLiteral("Residenza"), ds, QStringLiteral("comune_residenza"))
                << colonneRecapiti(ds);
        if (FbNuovoPat) {
            for (const char *nome : {"Categoria", "Categoria Descrizione", "Categoria_Sanitaria", "Categoria_Sanitaria_reg",
                                     "Categoria Sanitaria Descrizione", "Condizione", "Condizione_reg", "Condizione Descrizione"})
                colonne << campo(ds, QString::fromLatin1(nome));
        }
    }

    // Every record, counted while the vitamin-D view is on only among those it keeps.
    const QString sTitolo = TitoloVaccinazioni(true);
    if (scriviFoglio(*XLSWrite, sNomeFile, QStringLiteral("Vaccinazioni"), sTitolo, colonne, *FDSQuorvel, std::nullopt))
        MostraSalvato();
}

QString TfrmMain::TitoloVaccinazioni(bool bCompleto) const
{
    const QString dal = tools::date2string(platform::toAutomationDate(m_ui->edt_Dal->date()), QStringLiteral("dd/mm/yyyy"));
    const QString al = tools::date2string(platform::toAutomationDate(m_ui->edt_Al->date()), QStringLiteral("dd/mm/yyyy"));
    QString sTitolo = QStringLiteral("Periodo analizzato: dal ") + dal + QStringLiteral(" al ") + al + QStringLiteral(" - Vaccinazioni");
    if (FNoVax)
        sTitolo += QStringLiteral(" NON EFFETTUATE");
    else if (bCompleto && VistaVitaminaD())
        sTitolo += QStringLiteral(" e consegna delle fiale di vitamina D3");
    return sTitolo + QStringLiteral(" - Dr ") + User()->NomeMedico() + QStringLiteral(" ") + User()->CognomeMedico()
           + QStringLiteral(" CF: ") + User()->CodiceFiscale();
}

void TfrmMain::MostraSalvato()
{
    platform::ui().messageBox({QStringLiteral("Salvato in: ") + XLSWrite->FileName(), kCaptionExport, platform::mb::OK, this});
}

void TfrmMain::btn_Salva_VaccinabiliClick() { SalvaVaccinabiliExcel(); }

void TfrmMain::SalvaVaccinabiliExcel()
{
    try {
        QString sNomeFile = User()->CodiceFiscale() + QStringLiteral("_") + DammiNomeCampagna() + QStringLiteral("_pazienti_vaccinabili.xls");
        if (!ScegliFile(this, QString(), kFiltroExcel, kCartellaIniziale, QStringLiteral("Report"), sNomeFile))
            return;
        sNomeFile = conEstensioneXls(sNomeFile);

        platform::ClientDataSet &ds = *FPazientiDS;
        QList<Colonna> colonne{numeroRiga()};
        for (const char *nome : {"CodiceFiscale", "Cognome", "Nome", "Sesso"})
            colonne << campo(ds, QString::fromLatin1(nome));
        colonne << campoData(ds, QStringLiteral("DataNascita"));
        for (const QString &nome : {QStringLiteral("Età"), QStringLiteral("Telefono"), QStringLiteral("Cellulare")})
            colonne << campo(ds, nome);
        // "Indirizzo" holds the street and number; the full address of the dataset is not exported.
        colonne << campo(QStringLiteral("Email"), ds, QStringLiteral("EMail")) << campo(QStringLiteral("Indirizzo"), ds, QStringLiteral("Via"));
        for (const char *nome : {"Comune", "CAP", "Fascia", "Cat", "Diagnosi", "Esenzione", "DataVaccinazione"})
            colonne << campo(ds, QString::fromLatin1(nome));
        const QString sTitolo = QStringLiteral("Vaccinabili - Dr ") + User()->NomeMedico() + QStringLiteral(" ")
                                + User()->CognomeMedico() + QStringLiteral(" CF: ") + User()->CodiceFiscale();
        if (scriviFoglio(*XLSWrite, sNomeFile, QStringLiteral("Vaccinabili"), sTitolo, colonne, *FDSPazienti, std::nullopt))
            MostraSalvato();
    } catch (const std::exception &e) {
        // What was written is saved already; the error is shown in the plain message box.
        platform::ui().messageBox({exceptionText(e), QString::fromLatin1(application::Title), platform::mb::OK, nullptr});
    }
}
