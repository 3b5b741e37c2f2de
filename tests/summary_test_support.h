#pragma once
// Shared by the summary suites: a signed-in main window on a small host, rows put straight into
// its two datasets, and independent readers of what the summaries write (xmllint, pdftotext).
#include "platform/automation.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/datepicker.h"
#include "platform/msxmldom.h"
#include "platform/sysenv.h"
#include "platform/ui.h"
#include "tests/scriptedui.h"
#include "platform/xdom.h"
#include "testsupport.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace summarytest {

// "Today" of every summary suite.
inline const QDateTime kNow(QDate(2024, 11, 15), QTime(10, 30, 0));

// What one summary case needs: the signed-in window on the campaign chosen by its radio button, a
// roaming application-data folder of its own and the program's folder at the build's run-time folder.
class Fixture : public windowtest::SignedInWindow {
public:
    // rows: what the generated host holds besides the doctor (patients, vaccinations).
    explicit Fixture(const char *campaignButton = "chk_influenza", std::function<void(hostdemo::HostBuilder &)> rows = {})
        : SignedInWindow(kNow)
    {
        qputenv("XDG_DATA_HOME", m_appData.path().toUtf8());
        platform::setProgramDirectory(testsupport::runtimeDir());
        hostdemo::User doctor = apptest::doctor();
        doctor.nome = QStringLiteral("Niccolò");
        apptest::HostOptions options = apptest::ssoHostOptions(doctor);
        options.rows = std::move(rows);
        makeHost(options);
        signIn();
        apptest::child<platform::DatePicker>(window.get(), "edt_Dal")->setDateTime(QDateTime(QDate(2024, 9, 1), QTime(0, 0)));
        apptest::child<platform::DatePicker>(window.get(), "edt_Al")->setDateTime(QDateTime(QDate(2025, 1, 31), QTime(0, 0)));
        chooseCampaign(campaignButton);
        ui->clear();
    }
    ~Fixture() { window.reset(); } // before the folders go

    void chooseCampaign(const char *button)
    {
        apptest::child<QAbstractButton>(window.get(), button)->click();
        window->Fascia()->SetTipo(window->TipoVaccino());
    }

    QString appData() const { return m_appData.path() + QLatin1Char('/'); }
    QString file(const QString &name) const { return m_work.filePath(name); }

private:
    QTemporaryDir m_appData;
    QTemporaryDir m_work;
};

// Points the roaming application-data folder at a file, where no summary can be saved.
inline void appDataIsAFile(Fixture &f)
{
    const QString notAFolder = f.file(QStringLiteral("dati"));
    QFile file(notAFolder);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(notAFolder));
    qputenv("XDG_DATA_HOME", notAFolder.toUtf8());
}

// Appends one record; values by field name (dates as automation dates through QDate).
inline void append(platform::ClientDataSet &dataSet, const QList<QPair<QString, QVariant>> &values)
{
    dataSet.append();
    for (const auto &[name, value] : values) {
        platform::Field &field = dataSet.fieldByName(name);
        if (value.typeId() == QMetaType::QDate)
            field.setAsDateTime(double(QDate(1899, 12, 30).daysTo(value.toDate())));
        else
            field.setAsString(value.toString());
    }
    dataSet.post();
}

// A vaccination of the counted campaigns.
inline void vaccination(TfrmMain &w, const QString &tipo, const QString &minsan, const QString &categoria, const QString &fascia,
                        const QString &nota = QString())
{
    append(*w.ClientDSQuorvel(), {{"Tipo", tipo},
                                {"Minsan", minsan},
                                {"Farmaco", QStringLiteral("Farmaco ") + minsan},
                                {"Categoria", categoria},
                                {"Categoria Descrizione", QStringLiteral("Descrizione ") + categoria},
                                {"Fascia", fascia},
                                {"Nota", nota},
                                {"Data", QDate(2024, 10, 20)}});
}

// An eligible patient.
inline void eligible(TfrmMain &w, const QString &cat, const QString &fascia, const QString &codiceFiscale)
{
    append(*w.PazientiDS(), {{"Cat", cat}, {"Fascia", fascia}, {"CodiceFiscale", codiceFiscale}, {"Cognome", codiceFiscale}});
}

// xmllint's answer to an XPath expression on a file ("" when xmllint refuses the file).
inline QString xpath(const QString &file, const QString &expression)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file});
    p.waitForFinished(30000);
    QString answer = QString::fromUtf8(p.readAllStandardOutput());
    if (answer.endsWith(QLatin1Char('\n')))
        answer.chop(1);
    return answer;
}

// Whether xmllint finds the file well-formed.
inline bool wellFormed(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    p.waitForFinished(30000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The text of a PDF as pdftotext reads it (UTF-8, layout kept); "" when it is no PDF.
inline QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

inline QList<platform::ScriptedUi::Call> callsOf(const platform::ScriptedUi &ui, platform::ScriptedUi::Call::Kind kind)
{
    QList<platform::ScriptedUi::Call> result;
    for (const auto &c : ui.calls)
        if (c.kind == kind)
            result.append(c);
    return result;
}

// Cells of a workbook read back ([row, col, kind, value]), in row and column order, so that
// comparisons do not depend on the order the reader lists them in.
inline QList<QJsonArray> inCellOrder(QList<QJsonArray> cells)
{
    std::sort(cells.begin(), cells.end(), [](const QJsonArray &a, const QJsonArray &b) {
        return std::pair(a.at(0).toInt(), a.at(1).toInt()) < std::pair(b.at(0).toInt(), b.at(1).toInt());
    });
    return cells;
}

inline QList<QJsonArray> inCellOrder(const QJsonArray &cells)
{
    QList<QJsonArray> list;
    for (const QJsonValue &v : cells)
        list.append(v.toArray());
    return inCellOrder(list);
}

// A renderer in place of FOP: it raises `error` (a message of several lines, as a renderer's trace
// would be), or, with no error, returns without writing anything.
class RendererDouble : public platform::MethodTableDispatch {
public:
    explicit RendererDouble(const QString &error = QString())
    {
        addMethod(QStringLiteral("RenderToPath"), [error](platform::OleArgs &) -> platform::OleVariant {
            if (!error.isEmpty())
                throw platform::AutomationError(error);
            return platform::OleVariant();
        });
    }
};

// The ways a PDF can fail to come into being, for the tables of the summary suites.
enum class RenderFailure { MissingStylesheet, StylesheetWithoutOutput, RendererRaises, RendererWritesNothing };

// Sets the failure up for the fixture's window; `program` stands for the program's folder. Returns
// the message expected after "Impossibile creare il PDF: ", or "" where FOP's own words follow.
inline QString breakRendering(Fixture &f, RenderFailure failure, const QTemporaryDir &program, const QString &stylesheet,
                              const QString &pdf)
{
    switch (failure) {
    case RenderFailure::MissingStylesheet:
        platform::setProgramDirectory(program.path());
        return QStringLiteral("file xslt non trovato (xslt/") + stylesheet + QStringLiteral(")");
    case RenderFailure::StylesheetWithoutOutput: {
        platform::setProgramDirectory(program.path());
        QDir(program.path()).mkpath(QStringLiteral("xslt"));
        QFile xsl(program.filePath(QStringLiteral("xslt/")) + stylesheet);
        if (!xsl.open(QIODevice::WriteOnly))
            qFatal("cannot write the stylesheet");
        xsl.write(R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)"
                  R"(<xsl:template match="/"><nulla/></xsl:template></xsl:stylesheet>)");
        return QString();
    }
    case RenderFailure::RendererRaises:
        f.window->SetFOEngine(platform::OleVariant(platform::DispatchPtr(std::make_shared<RendererDouble>(
            QStringLiteral("\n  FOEngine.RenderToPath(x.pdf): fop failed: SEVERE: pagina troppo stretta\n\tat org.apache.fop.Render(Render.java:1)\n")))));
        return QStringLiteral("FOEngine.RenderToPath(x.pdf): fop failed: SEVERE: pagina troppo stretta");
    case RenderFailure::RendererWritesNothing:
        f.window->SetFOEngine(platform::OleVariant(platform::DispatchPtr(std::make_shared<RendererDouble>())));
        return QStringLiteral("il programma di stampa non ha scritto il file ") + pdf;
    }
    return QString();
}

using testsupport::fileBytes;

// Where the suites leave copies of the PDFs they render when SUMMARY_PDF_COPIES names a folder
// (scripts/pdf-pages.sh looks at them); nothing otherwise.
inline void keepCopy(const QString &pdf, const QString &name)
{
    const QString folder = qEnvironmentVariable("SUMMARY_PDF_COPIES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile::remove(QDir(folder).filePath(name));
    QFile::copy(pdf, QDir(folder).filePath(name));
}

// The words of a PDF with their boxes and pages (from 1), as pdftotext -bbox gives them.
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
    int page;
};

inline QList<Word> pdfWords(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    QList<Word> words;
    int page = 0;
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("<page ")))
            ++page;
        const QRegularExpressionMatch m = word.match(line);
        if (m.hasMatch())
            words.append({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                          m.captured(4).toDouble(), page});
    }
    return words;
}

inline void registerObjects()
{
    apptest::registerObjects();
    platform::registerXdom();
    platform::registerMsxmlDom();
}

} // namespace summarytest
