// The summary of the vaccinations: XML of the counted or the list form, PDF through the
// stylesheets and the renderer, and the optional workbook by band.
#include "app/Main_FRM.h"
#include "app/Main_FRM_summaries.h"

#include "app/application.h"
#include "app/campaign.h"
#include "app/exceptiontext.h"
#include "app/ordinegriglia.h"
#include "app/user.h"
#include "bridge/tools.h"
#include "bridge/zt_tools.h"
#include "platform/automation.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sysenv.h"
#include "platform/ui.h"
#include "platform/xmldocument.h"
#include "ui_Main_FRM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <tuple>

#include <sys/stat.h>

namespace {

// The element of a field of the list form: "à" -> "a", "Categoria Descrizione" ->
// "Categoria_descrizione", blanks -> "_".
QString elementName(const QString &fieldName)
{
    QString name = fieldName;
    name.replace(QChar(0x00E0), QLatin1Char('a'));
    if (name == QLatin1String("Categoria Descrizione"))
        name = QStringLiteral("Categoria_descrizione");
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

QString ddmmyyyy(const QDate &date) { return date.toString(QStringLiteral("dd-MM-yyyy")); }

// The seven header elements that both forms carry.
void appendHeader(platform::XmlNode root, const QString &campagnaAnni, const TUser &user, const QDate &dal, const QDate &al)
{
    root.addChild(QStringLiteral("Stampato"), ddmmyyyy(application::Now().date()));
    root.addChild(QStringLiteral("Campagna"), campagnaAnni);
    root.addChild(QStringLiteral("MedicoCF"), user.CodiceFiscale());
    root.addChild(QStringLiteral("MedicoNome"), user.NomeMedico());
    root.addChild(QStringLiteral("MedicoCognome"), user.CognomeMedico());
    root.addChild(QStringLiteral("Dal"), ddmmyyyy(dal));
    root.addChild(QStringLiteral("Al"), ddmmyyyy(al));
}

// The fields of the vaccinations that the list form carries, in field order.
constexpr int kListFields = 20;

} // namespace

QString DammiCartellaDesktop() { return platform::appDataDirectory() + QStringLiteral("Desktop"); }

QString PercorsoXmlRiepilogo(const QString &codiceFiscale, const QString &suffisso)
{
    QString nome = codiceFiscale;
    for (const QChar c : {QChar(u'/'), QChar(u'\\'), QChar(u'\0')})
        nome.replace(c, QLatin1Char('_'));
    return DammiCartellaDesktop() + nome + suffisso;
}

void SalvaXmlRiepilogoSuFile(platform::XmlDocument &doc, const QString &path)
{
    doc.setDeclaration(QStringLiteral("1.0"), QStringLiteral("UTF-8"), true);
    // The application-data folder exists on every desktop, but not always on a fresh account.
    QDir().mkpath(QFileInfo(path).absolutePath());
    doc.saveToFile(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString PrimaRigaMessaggio(const QString &message)
{
    static const QRegularExpression lineEnd(QStringLiteral("[\\r\\n]"));
    for (const QString &line : message.split(lineEnd)) {
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    }
    return QString();
}

namespace {

// Renders straight to the chosen name: the renderer works in a folder of its own and puts the PDF
// in place only once it is whole, so an earlier PDF of that name stays as it was whatever happens,
// and nothing else ever stands beside it, even when the program is killed meanwhile. Gives the
// reason of a failure, or an empty text.
QString renderizza(const platform::OleVariant &foEngine, const QString &sFo, const QString &pdfPath)
{
    // A renderer that returns without writing leaves the earlier PDF as it was: the same file, not
    // a new one.
    const auto fileId = [&pdfPath] {
        struct stat st {};
        return ::stat(QFile::encodeName(pdfPath).constData(), &st) == 0
            ? std::tuple(st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size)
            : std::tuple(dev_t(0), ino_t(0), time_t(0), long(0), off_t(-1));
    };
    const auto before = fileId();
    try {
        platform::OleArgs args{platform::OleVariant(sFo), platform::OleVariant(pdfPath)};
        foEngine.toDispatch()->invoke(QStringLiteral("RenderToPath"), args);
    } catch (const std::exception &e) {
        const QString motivo = PrimaRigaMessaggio(exceptionText(e));
        return motivo.isEmpty() ? QStringLiteral("errore del programma di stampa") : motivo;
    }
    if (QFileInfo(pdfPath).size() <= 0 || fileId() == before)
        return QStringLiteral("il programma di stampa non ha scritto il file ") + pdfPath;
    return QString();
}

} // namespace

bool CreaPdfRiepilogo(const platform::OleVariant &foEngine, const QString &xsl, const QString &xml, const QString &pdfPath,
                      QWidget *owner, const QString &tralasciato)
{
    QString motivo;
    platform::ui().setWaitCursor(true);
    // The box or dialog that asked for the PDF leaves the screen before the work starts: the window
    // it covered is painted again now, not after the render.
    if (owner && owner->window()->isVisible())
        owner->window()->repaint();
    tools::take_last_error();
    const QString sFo = zt_tools::xslt_converter_string_to_xml_string(xsl, xml);
    if (sFo.trimmed().isEmpty()) {
        // The conversion keeps its reason as the last error, after the name of the operation.
        static const QRegularExpression operation(QStringLiteral("^[\\w.]+\\(\\)\\s*:\\s*"));
        motivo = PrimaRigaMessaggio(tools::take_last_error()).remove(operation);
        if (motivo.isEmpty())
            motivo = QStringLiteral("la conversione con ") + xsl + QStringLiteral(" non ha dato alcun testo");
    } else {
        motivo = renderizza(foEngine, sFo, QFileInfo(pdfPath).absoluteFilePath());
    }
    platform::ui().setWaitCursor(false);
    if (motivo.isEmpty())
        return true;
    if (!tralasciato.isEmpty())
        motivo += (motivo.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ")) + tralasciato;
    platform::ui().messageBox({QStringLiteral("Impossibile creare il PDF: ") + motivo, QString::fromLatin1(application::Title),
                               platform::mb::OK | platform::mb::ICONERROR, owner});
    return false;
}

void ApriPdfRiepilogo(const QString &pdfPath, QWidget *owner)
{
    // Opened by the desktop's viewer, never through a command line built from the name.
    const QString path = QFileInfo(pdfPath).absoluteFilePath();
    if (!platform::ui().openWithDefaultApplication(path))
        platform::ui().messageBox({QStringLiteral("Salvato in: ") + path, QStringLiteral("Export vaccinazioni"), platform::mb::OK, owner});
}

void ConteggioCategorie::conta(platform::XmlNode parent, const QString &categoria, const std::function<QString()> &nome,
                               const QString &fascia)
{
    if (!m_hasCategoria || categoria != m_categoria) {
        m_hasCategoria = true;
        m_categoria = categoria;
        m_categoriaNode = parent.addChild(QStringLiteral("Categoria"));
        m_categoriaNode.setAttribute(QStringLiteral("Nome"), nome());
        m_categoriaNode.setAttribute(QStringLiteral("Code"), categoria);
        m_hasFascia = false;
    }
    if (!m_hasFascia || fascia != m_fascia) {
        m_hasFascia = true;
        m_fascia = fascia;
        m_count = 1;
        m_fasciaNode = m_categoriaNode.addChild(QStringLiteral("Fascia"));
        m_fasciaNode.setAttribute(QStringLiteral("Nome"), fascia);
        m_fasciaNode.setAttribute(QStringLiteral("Value"), QStringLiteral("1"));
    } else {
        ++m_count;
        m_fasciaNode.setAttribute(QStringLiteral("Value"), QString::number(m_count));
    }
}

platform::XmlNode TfrmMain::NuovoRiepilogoXml(const QString &radice)
{
    if (!XMLDoc)
        XMLDoc = std::make_shared<platform::XmlDocument>();
    XMLDoc->setActive(true);
    return XMLDoc->createRoot(radice);
}

void TfrmMain::AggiungiFasceXml(platform::XmlNode element, typeVaccino)
{
    platform::XmlNode fasce = element.addChild(QStringLiteral("Fasce"));
    const TFascia &bands = *Fascia();
    for (qsizetype i = 0; i < bands.FaFasceCod.size(); ++i) {
        platform::XmlNode fascia = fasce.addChild(QStringLiteral("Fascia"));
        fascia.setAttribute(QStringLiteral("Code"), bands.FaFasceCod.at(i));
        fascia.setAttribute(QStringLiteral("Desc"), bands.FaFasceDes.value(i));
    }
}

void TfrmMain::CreaXmlRiepilogo()
{
    try {
        platform::setCurrentDirectory(zt_tools::appl_directory());
        if (campagna(FTipo).riepilogoPerFasce)
            EstraiRiepilogoVaccinazioni();
        else
            EstraiRiepilogoLista();
    } catch (const std::exception &e) {
        // Nothing is written and FileXml keeps its value; the handler tells why.
        tools::set_last_error(exceptionText(e));
    }
}

void TfrmMain::EstraiRiepilogoVaccinazioni()
{
    const Ui::frmMain &f = *m_ui;
    const QString sParola = QString::fromUtf16(campagna(FTipo).parolaRiepilogo);

    const OrdineGriglia ordine(*FDSQuorvel);
    FClientDSQuorvel->setIndexName(QStringLiteral("ClientDSQuorvelIndex2"));
    platform::XmlNode root = NuovoRiepilogoXml(QStringLiteral("vaccinazioni"));
    AggiungiFasceXml(root, FTipo);
    appendHeader(root, sParola + f.edt_Dal->date().toString(QStringLiteral("yyyy")) + QStringLiteral("/")
                           + f.edt_Al->date().toString(QStringLiteral("yyyy")),
                 *User(), f.edt_Dal->date(), f.edt_Al->date());

    // One pass over the grouping index: groups, categories and bands come in adjacent rows.
    QString sTipo, sMinsan;
    int nGruppo = 0;
    platform::XmlNode tipo;
    ConteggioCategorie conteggio;
    FClientDSQuorvel->first();
    while (!FClientDSQuorvel->eof()) {
        const QString rowTipo = FClientDSQuorvel->fieldByName(QStringLiteral("Tipo")).asString();
        const QString rowMinsan = FClientDSQuorvel->fieldByName(QStringLiteral("Minsan")).asString();
        if (rowTipo != sTipo || rowMinsan != sMinsan) {
            ++nGruppo;
            sTipo = rowTipo;
            sMinsan = rowMinsan;
            tipo = root.addChild(QStringLiteral("Tipo"));
            tipo.setAttribute(QStringLiteral("Code"), QString::number(nGruppo));
            tipo.setAttribute(QStringLiteral("Nome"), rowTipo);
            tipo.setAttribute(QStringLiteral("Minsan"), rowMinsan);
            tipo.setAttribute(QStringLiteral("Farmaco"), FClientDSQuorvel->fieldByName(QStringLiteral("Farmaco")).asString());
            conteggio.reset();
        }
        conteggio.conta(
            tipo, FClientDSQuorvel->fieldByName(QStringLiteral("Categoria")).asString(),
            [this] { return FClientDSQuorvel->fieldByName(QStringLiteral("Categoria Descrizione")).asString(); },
            FClientDSQuorvel->fieldByName(QStringLiteral("Fascia")).asString());
        FClientDSQuorvel->next();
    }
    SalvaXmlRiepilogo();
}

void TfrmMain::EstraiRiepilogoLista()
{
    const Ui::frmMain &f = *m_ui;
    const QString sParola = QString::fromUtf16(campagna(FTipo).parolaRiepilogo);
    platform::XmlNode root = NuovoRiepilogoXml(QStringLiteral("vaccinazioni"));
    appendHeader(root, sParola + f.edt_Dal->date().toString(QStringLiteral("yyyy")), *User(), f.edt_Dal->date(),
                 f.edt_Al->date());

    // The rows in the order of the grid. Each field gives the element of its own name: "Fascia"
    // stays "Fascia" and only "Lotto" is followed by the lot pair.
    const OrdineGriglia ordine(*FDSQuorvel);
    const int nRighe = FClientDSQuorvel->recordCount();
    const int nCampi = std::min(kListFields, FClientDSQuorvel->fieldCount());
    FClientDSQuorvel->first();
    for (int i = 0; i < nRighe; ++i) {
        platform::XmlNode vaccino = root.addChild(QStringLiteral("Vaccino"));
        for (int c = 0; c < nCampi; ++c) {
            const platform::Field &field = FClientDSQuorvel->field(c);
            const QString value = field.asString();
            vaccino.addChild(elementName(field.fieldName()), value);
            if (field.fieldName() == QLatin1String("Lotto")) {
                vaccino.addChild(QStringLiteral("numero_lotto"), DecodeLotto(value, false));
                vaccino.addChild(QStringLiteral("data_scadenza_lotto"), DecodeLotto(value, true));
            }
        }
        FClientDSQuorvel->next();
    }
    SalvaXmlRiepilogo();
}

void TfrmMain::SalvaXmlRiepilogo()
{
    const QString sFileXml = PercorsoXmlRiepilogo(User()->CodiceFiscale(), QStringLiteral("_Vaccinazioni.xml"));
    const QString sFilePdf = User()->CodiceFiscale() + QStringLiteral("_") + DammiNomeCampagna() + QStringLiteral("_Vaccinazioni_")
                             + application::Now().date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".pdf");
    SalvaXmlRiepilogoSuFile(*XMLDoc, sFileXml);
    XMLDoc->setActive(false);
    FFileXml = sFileXml;
    FFilePdf = sFilePdf;
}

void TfrmMain::btn_SalvaClick()
{
    // A summary that cannot be written stops here: the file of an earlier summary, of another
    // period or kind, must never be rendered in its place.
    const QString sFileXmlPrima = FFileXml;
    FFileXml.clear();
    tools::take_last_error();
    CreaXmlRiepilogo();
    if (FFileXml.isEmpty()) {
        FFileXml = sFileXmlPrima;
        platform::ui().messageBox({QStringLiteral("Impossibile creare il riepilogo delle vaccinazioni: ")
                                       + PrimaRigaMessaggio(tools::take_last_error()),
                                   QString::fromLatin1(application::Title), platform::mb::OK | platform::mb::ICONERROR, this});
        return;
    }

    // The conversion gets the file as the parser reads it back, not the tree held in memory; a
    // file that cannot be loaded gives an empty text, which the conversion refuses.
    QString sXml;
    if (!runShowingError([&] {
            const platform::DispatchPtr dom = platform::automation::createOleObject(QStringLiteral("MSXML2.DOMDocument"));
            dom->call(QStringLiteral("Load"), FileXml());
            sXml = dom->call(QStringLiteral("xml")).toString();
        }))
        return;

    QString sFilePdf = FFilePdf;
    if (!ScegliFile(this, QString(), QStringLiteral("File pdf|*.pdf"), QStringLiteral(".\\"), QStringLiteral("Riepilogo"), sFilePdf))
        return;
    StampaRiepilogo(sXml, sFilePdf);
}

void TfrmMain::StampaRiepilogo(const QString &sXml, QString sFilePdf)
{
    const bool counted = campagna(FTipo).riepilogoPerFasce;
    try {
        if (sFilePdf.right(4).toLower() != QLatin1String(".pdf"))
            sFilePdf += QStringLiteral(".pdf");
        FFilePdf = sFilePdf;
        platform::setCurrentDirectory(zt_tools::appl_directory());

        bool bExcel = false;
        QString sXsl;
        if (counted) {
            bExcel = platform::ui().messageBox({QStringLiteral("Salvo anche formato excel?"), QStringLiteral("Export vaccinazioni"),
                                                platform::mb::YESNO, this})
                     == platform::IDYES;
            sXsl = QStringLiteral("xslt/Quorvel_to_pdf.xsl");
        } else {
            sXsl = QStringLiteral("xslt/Quorvel_lista_to_pdf.xsl");
        }

        // An earlier PDF of that name stays until the new one is complete.
        // The workbook asked for follows only a PDF that came into being: the doctor is told.
        if (!CreaPdfRiepilogo(FFOEngine, sXsl, sXml, FFilePdf, this,
                              bExcel ? QStringLiteral("Il riepilogo in formato excel non è stato salvato.") : QString()))
            return;
        ApriPdfRiepilogo(FFilePdf, this);

        if (bExcel)
            SalvaRiepilogoExcel();
    } catch (const std::exception &e) {
        platform::ui().setWaitCursor(false);
        platform::ui().showException(exceptionText(e));
    }
}
