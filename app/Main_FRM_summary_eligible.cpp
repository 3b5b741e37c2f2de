// The summary of the eligible patients: the "vaccinabili" XML (patients by category and band
// with a total per band), its PDF and its workbook read back from the file.
#include "app/Main_FRM.h"
#include "app/Main_FRM_summaries.h"

#include "app/application.h"
#include "app/campaign.h"
#include "app/exceptiontext.h"
#include "app/ordinegriglia.h"
#include "app/user.h"
#include "bridge/XLSWrite.h"
#include "bridge/tools.h"
#include "bridge/zt_tools.h"
#include "platform/automation.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/exception.h"
#include "platform/sysenv.h"
#include "platform/ui.h"
#include "platform/xmldocument.h"
#include "ui_Main_FRM.h"

#include <QFileInfo>

QString TfrmMain::EstraiFasceVaccinabili()
{
    const Ui::frmMain &f = *m_ui;
    const QString sParola = QString::fromUtf16(campagna(FTipo).parolaVaccinabili);
    // codici gives the order of the bands in the totals. totali[b] counts the patients whose band
    // equals codici[b].
    const StrArray codici = Fascia()->FaFasceCod;
    QList<int> totali(codici.size(), 0);

    // The walk needs the patients grouped; the grid keeps the order it showed.
    const OrdineGriglia ordine(*FDSPazienti);
    // The switch to PazientiDSIndex2 happens after the grid's order is captured and before the
    // walk starts.
    FPazientiDS->setIndexName(QStringLiteral("PazientiDSIndex2"));
    // root gets the band list, print date, campaign and doctor first. Then come one Categoria per
    // group from the walk, and last the total.
    platform::XmlNode root = NuovoRiepilogoXml(QStringLiteral("vaccinabili"));
    AggiungiFasceXml(root, FTipo);
    root.addChild(QStringLiteral("Stampato"), application::Now().date().toString(QStringLiteral("dd-MM-yyyy")));
    // The campaign is its word followed by the four-digit year of the start date.
    root.addChild(QStringLiteral("Campagna"), sParola + f.edt_Dal->date().toString(QStringLiteral("yyyy")));
    root.addChild(QStringLiteral("MedicoCF"), User()->CodiceFiscale());
    root.addChild(QStringLiteral("MedicoNome"), User()->NomeMedico());
    root.addChild(QStringLiteral("MedicoCognome"), User()->CognomeMedico());

    try {
        // The second index brings the patients grouped by category and, inside one, by band.
        ConteggioCategorie conteggio;
        for (FPazientiDS->first(); !FPazientiDS->eof(); FPazientiDS->next()) {
            const QString rowCategoria = FPazientiDS->fieldByName(QStringLiteral("Cat")).asString();
            const QString rowFascia = FPazientiDS->fieldByName(QStringLiteral("Fascia")).asString();
            // The description lambda is evaluated only when the row opens a new category, so
            // DescrizioneCategoria runs once per group and not once per patient.
            conteggio.conta(root, rowCategoria, [&] { return DescrizioneCategoria(rowCategoria); }, rowFascia);
            // A band that is not in codici still counts under its category's Fascia but adds
            // nothing to the total row.
            const qsizetype b = codici.indexOf(rowFascia);
            if (b >= 0)
                ++totali[b];
        }
    } catch (const std::exception &e) {
        // A failed walk is shown here and gives an empty string. Nothing is saved, and FFileXml
        // and FFilePdf keep their earlier values.
        platform::ui().messageBox({QStringLiteral("eccezione in EstraiFasceVaccinabili\r\n(") + exceptionText(e) + QStringLiteral(")"),
                                   QString::fromLatin1(application::Title), platform::mb::OK, this});
        return QString();
    }

    // The total is appended after every category, with one Fascia per code in codici order, zeros
    // included. With codici {A, B} and rows A, A, B, it holds A = 2 and B = 1.
    platform::XmlNode totale = root.addChild(QStringLiteral("Categoria"));
    totale.setAttribute(QStringLiteral("Nome"), QStringLiteral("Totale"));
    totale.setAttribute(QStringLiteral("Code"), QStringLiteral("TOT"));
    for (qsizetype b = 0; b < codici.size(); ++b) {
        platform::XmlNode fascia = totale.addChild(QStringLiteral("Fascia"));
        fascia.setAttribute(QStringLiteral("Nome"), codici.at(b));
        fascia.setAttribute(QStringLiteral("Value"), QString::number(totali.at(b)));
    }

    const QString sFileXml = PercorsoXmlRiepilogo(User()->CodiceFiscale(), QStringLiteral("_Vaccinabili.xml"));
    try {
        // A save failure is raised again with a prefix naming this summary, so the caller's
        // message says which file could not be made.
        SalvaXmlRiepilogoSuFile(*XMLDoc, sFileXml);
    } catch (const platform::Exception &e) {
        throw platform::Exception(QStringLiteral("Impossibile creare il riepilogo dei vaccinabili: ") + e.message());
    }
    // The text is taken before the document is deactivated.
    const QString sXml = XMLDoc->xml();
    XMLDoc->setActive(false);
    // The paths are set only after a successful save. FFilePdf is the name the print dialog then
    // suggests.
    FFileXml = sFileXml;
    FFilePdf = User()->CodiceFiscale() + QStringLiteral("_") + DammiNomeCampagna() + QStringLiteral("_Vaccinabili.pdf");
    return sXml;
}

void TfrmMain::btn_StampaVaccinabiliClick()
{
    try {
        // The current folder is set to the program's folder before anything else, so relative
        // paths start from there.
        platform::setCurrentDirectory(zt_tools::appl_directory());
        // A walk that failed has been told and wrote nothing: the file of an earlier summary must
        // not be printed in its place.
        if (EstraiFasceVaccinabili().isEmpty())
            return;

        // The conversion gets the file as the parser reads it back.
        const platform::DispatchPtr dom = platform::automation::createOleObject(QStringLiteral("MSXML2.DOMDocument"));
        // The summary is loaded from FileXml() through the automation parser, and its xml text is
        // what gets converted.
        dom->call(QStringLiteral("Load"), FileXml());
        const QString sXml = dom->call(QStringLiteral("xml")).toString();

        // The current folder is saved before the dialog and set back after it, so the stylesheet's
        // relative path resolves as it did before the user browsed.
        const QString sCartella = platform::currentDirectory();
        QString sFilePdf = FFilePdf;
        if (!ScegliFile(this, QString(), QStringLiteral("File pdf|*.pdf"), QStringLiteral(".\\"), QStringLiteral("Riepilogo per fasce"),
                        sFilePdf))
            return;
        platform::setCurrentDirectory(sCartella);

        QString sNome = QFileInfo(sFilePdf).fileName();
        // The check is a case-sensitive search anywhere in the name. "a" becomes "a.pdf", while
        // "a.PDF" becomes "a.PDF.pdf".
        if (!sNome.contains(QLatin1String(".pdf"))) {
            sFilePdf += QStringLiteral(".pdf");
            sNome += QStringLiteral(".pdf");
        }
        // An empty name has become ".pdf" through the step above, and is refused here.
        if (sNome == QLatin1String(".pdf")) {
            platform::ui().messageBox({QStringLiteral("Inserire un nome per il file PDF. Impossibile salvare!\r\n"), QStringLiteral("Errore"),
                                       platform::mb::OK | platform::mb::ICONERROR, this});
            return;
        }

        // An earlier PDF of that name stays until the new one is complete.
        if (!CreaPdfRiepilogo(FFOEngine, QStringLiteral("xslt/Vaccinabili_to_pdf.xsl"), sXml, sFilePdf, this))
            return;

        // The workbook is offered only after the PDF was made, and only for campaigns whose
        // vaccinabili flag is set.
        if (campagna(FTipo).vaccinabili)
            SaveExcelFasceVaccinabili();

        ApriPdfRiepilogo(sFilePdf, this);
    } catch (const std::exception &e) {
        // The hourglass may still be on when the error arrives, so it is turned off before the box
        // is shown.
        platform::ui().setWaitCursor(false);
        platform::ui().messageBox({exceptionText(e), QString::fromLatin1(application::Title), platform::mb::OK, this});
    }
}

namespace {

// An attribute of item i of a node list of the parser.
QString attributoNodo(const platform::DispatchPtr &lista, int i, const QString &nome)
{
    return lista->call(QStringLiteral("item"), qint32(i)).toDispatch()->call(QStringLiteral("GetAttribute"), nome).toString();
}

// The title row and the bands' row of the eligible patients' workbook; the number of bands.
// sStep names what is being done, for the message of a failure.
int scriviIntestazioneVaccinabili(TXLSWrite &xls, const platform::DispatchPtr &root, const platform::OleVariant &oFasce,
                                  QString &sStep)
{
    // Each header value is the text of the single node that the XPath selects from the root.
    auto testo = [&root](const QString &xpath) {
        return root->call(QStringLiteral("selectSingleNode"), xpath).toDispatch()->call(QStringLiteral("text")).toString();
    };
    xls.WriteString(0, 1, 0,
                    QStringLiteral("Eleggibili alla vaccinazione ") + testo(QStringLiteral("/vaccinabili/Campagna"))
                        + QStringLiteral("  Dr ") + testo(QStringLiteral("/vaccinabili/MedicoNome")) + QStringLiteral(" ")
                        + testo(QStringLiteral("/vaccinabili/MedicoCognome")) + QStringLiteral(" CF:  ")
                        + testo(QStringLiteral("/vaccinabili/MedicoCF")));

    // sStep is updated before each risky call, so the catch in SaveExcelFasceVaccinabili can name
    // the step that failed.
    sStep = QStringLiteral("oFasce.length;");
    const platform::DispatchPtr fasce = oFasce.toDispatch();
    const int nFasce = fasce->call(QStringLiteral("length")).toInt();
    // The band descriptions follow in row 3 from column 1, one column per band in list order. Each
    // category's counts are later written under the same columns.
    xls.WriteString(0, 3, 0, QStringLiteral("Categoria"));
    for (int j = 0; j < nFasce; ++j) {
        sStep = QStringLiteral("i=") + QString::number(j) + QStringLiteral(" per ") + QStringLiteral("oFasce.item(i).GetAttribute('Desc')");
        xls.WriteString(j + 1, 3, 0, attributoNodo(fasce, j, QStringLiteral("Desc")));
    }
    return nFasce;
}

// One row per category, the total last after an empty row: the count of each band, "0" where the
// category has none.
void scriviCategorieVaccinabili(TXLSWrite &xls, const platform::DispatchPtr &root, const platform::DispatchPtr &fasce, int nFasce,
                                QString &sStep)
{
    const platform::OleVariant oCategorie = root->call(QStringLiteral("SelectNodes"), QStringLiteral("/vaccinabili/Categoria"));
    // An empty or null selection gives no rows at all, not even the total.
    const int nCategorie =
        oCategorie.isEmpty() || oCategorie.isNull() ? 0 : oCategorie.toDispatch()->call(QStringLiteral("length")).toInt();
    for (int i = 0; i < nCategorie; ++i) {
        // The last category, which is the total that EstraiFasceVaccinabili appends last, goes one
        // row lower, leaving an empty row above it. With three categories the rows are 4, 5 and 7.
        const int riga = i == nCategorie - 1 ? 4 + i + 1 : 4 + i;
        const platform::DispatchPtr categoria = oCategorie.toDispatch()->call(QStringLiteral("item"), qint32(i)).toDispatch();
        const QString sNome = categoria->call(QStringLiteral("GetAttribute"), QStringLiteral("Nome")).toString();
        xls.WriteString(0, riga, 0, sNome);
        for (int j = 0; j < nFasce; ++j) {
            sStep = QStringLiteral("i=") + QString::number(j) + QStringLiteral(" per ") + QStringLiteral(" oFasce.item(i).GetAttribute('Code')");
            const QString sCode = attributoNodo(fasce, j, QStringLiteral("Code"));
            sStep = QStringLiteral("i=") + QString::number(j) + QStringLiteral(" per ") + QStringLiteral(" sCodeFascia=") + sCode;
            // Each category's Fascia is looked up by its Nome against the band's Code, so a band
            // the category lacks keeps the default "0".
            const platform::OleVariant oFascia =
                categoria->call(QStringLiteral("selectNodes"), QStringLiteral("Fascia[@Nome='") + sCode + QStringLiteral("']"));
            QString sValore = QStringLiteral("0");
            if (!oFascia.isEmpty() && !oFascia.isNull() && oFascia.toDispatch()->call(QStringLiteral("length")).toInt() > 0) {
                sStep = QStringLiteral("sValore =") + sNome + QStringLiteral(" oFascia.item(0).GetAttribute('Value')") + QStringLiteral(" per ")
                        + sCode;
                // When several elements match, only the first one's Value is written.
                sValore = attributoNodo(oFascia.toDispatch(), 0, QStringLiteral("Value"));
            }
            xls.WriteString(j + 1, riga, 0, sValore);
        }
    }
}

} // namespace

void TfrmMain::SaveExcelFasceVaccinabili()
{
    QString sStep;
    // aperto is true only while the workbook is open and being written. The catch then closes it,
    // and an error from CloseFile itself is not followed by a second close.
    bool aperto = false;
    try {
        platform::DispatchPtr parser = platform::automation::createOleObject(QStringLiteral("Msxml2.DOMDocument.6.0"));
        // An XML file that cannot be loaded ends the export silently, with no workbook and no
        // message.
        if (!parser->call(QStringLiteral("Load"), FileXml()).toBool())
            return;
        // XPath is selected before the first query, so the absolute paths and the [@Nome=...]
        // predicate work.
        parser->call(QStringLiteral("setProperty"), QStringLiteral("SelectionLanguage"), QStringLiteral("XPath"));
        const platform::DispatchPtr root = parser->call(QStringLiteral("documentElement")).toDispatch();
        sStep = QStringLiteral("root.SelectNodes('/vaccinabili/Fasce/Fascia');");
        const platform::OleVariant oFasce = root->call(QStringLiteral("SelectNodes"), QStringLiteral("/vaccinabili/Fasce/Fascia"));
        sStep = QStringLiteral("dopo root.SelectNodes");
        // Without a band list nothing is asked or written.
        if (oFasce.isEmpty() || oFasce.isNull())
            return;

        QString sFileName = User()->CodiceFiscale() + QStringLiteral("_") + DammiNomeCampagna() + QStringLiteral("_Vaccinabili.xls");
        // Unlike the other exports, this dialog is given ".xls" as its default extension, and the
        // name is used as returned.
        if (!ScegliFile(this, QStringLiteral(".xls"), QStringLiteral("File excel|*.xls"), QStringLiteral(".\\"),
                        QStringLiteral("Riepilogo per fasce"), sFileName))
            return;
        XLSWrite->setFileName(sFileName);
        XLSWrite->Sheets().clear();
        XLSWrite->Sheets().append(QStringLiteral("vaccinabili"));
        XLSWrite->OpenFile();
        aperto = true;

        const int nFasce = scriviIntestazioneVaccinabili(*XLSWrite, root, oFasce, sStep);
        // The bands' node list is passed on so that the category rows read each band's Code in the
        // same order as the header columns.
        scriviCategorieVaccinabili(*XLSWrite, root, oFasce.toDispatch(), nFasce, sStep);
        aperto = false;
        XLSWrite->CloseFile();
    } catch (const std::exception &e) {
        if (aperto)
            XLSWrite->CloseFile();
        // The message names the function, the last step reached and the exception's text. The
        // workbook already holds everything written before the error.
        tools::message_box(QStringLiteral("eccezione in ") + QStringLiteral("SaveExcelFasceVaccinabili") + QStringLiteral("-") + sStep
                               + QStringLiteral("-") + QStringLiteral("\r\n") + QStringLiteral("(") + exceptionText(e) + QStringLiteral(")"),
                           QStringLiteral("SaveExcelFasceVaccinabili"), 0);
    }
}
