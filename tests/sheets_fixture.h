#pragma once
// A signed-in main window on a small generated host, for the suites of the spreadsheets and the
// regional registry file: the host's rows are added through the builder before start().
#include "app/user.h"
#include "bridge/tools.h"
#include "platform/dataset/ClientDataSet.h"
#include "window_fixture.h"
#include "xlsreadback.h"

#include <QAbstractButton>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace sheetstest {

// The moment the tests run at: the period starts on 31 August 2024.
inline QDateTime now() { return QDateTime(QDate(2024, 11, 15), QTime(10, 30, 15)); }

inline double automationDate(const QDate &day) { return double(QDate(1899, 12, 30).daysTo(day)); }

inline hostdemo::User doctor(const QString &region)
{
    hostdemo::User u = apptest::doctor();
    u.codiceRegione = region;
    u.nome = QStringLiteral("Niccolò");
    u.cognome = QStringLiteral("Rossi");
    u.asl = QStringLiteral("201");
    return u;
}

// A patient of the test doctor, registered long before the period.
inline hostdemo::Patient patient(const QString &id, const QString &cognome, const QString &nome, const QString &nascita)
{
    hostdemo::Patient p;
    p.id = id;
    p.codiceFiscale = QStringLiteral("CF%1").arg(id).leftJustified(16, QLatin1Char('X'));
    p.cognome = cognome;
    p.nome = nome;
    p.sesso = QStringLiteral("F");
    p.dataNascita = nascita;
    p.titolare = apptest::doctor().userId;
    p.dataScelta = QStringLiteral("2000-01-01");
    p.telefono = QStringLiteral("0861 123456");
    p.cellulare = QStringLiteral("333 1234567");
    p.email = QStringLiteral("p%1@example.org").arg(id);
    p.via = QStringLiteral("Via Roma");
    p.civico = QStringLiteral("1");
    p.cap = QStringLiteral("64100");
    p.comune = QStringLiteral("Teramo");
    p.siglaProvincia = QStringLiteral("TE");
    p.residenzaComune = QStringLiteral("Teramo");
    return p;
}

using apptest::vaccination;

using Texts = QList<std::pair<QString, QString>>;

// What every case of these suites holds: the window fixture at today's date, an output folder and,
// once asked for, a host whose rows the case adds through its builder before start().
class Session {
public:
    void init()
    {
        m_window = std::make_unique<windowtest::SignedInWindow>(now());
        m_out = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        m_window.reset();
        m_out.reset();
    }

    // The host of the case, prepared on first use for a doctor of the region, signing in by single
    // sign-on.
    apptest::TestHost &host(const QString &region = QStringLiteral("130"))
    {
        if (!m_window->hasHost())
            m_window->makeHost(apptest::ssoHostOptions(doctor(region)), true);
        return m_window->host();
    }

    // The signed-in window, the test's own; what the start-up showed is forgotten.
    std::unique_ptr<TfrmMain> start(const QString &region = QStringLiteral("130"))
    {
        host(region);
        m_window->signIn();
        ui().clear();
        return std::move(m_window->window);
    }

    platform::ScriptedUi &ui() { return m_window->ui(); }
    QString path(const QString &name) const { return m_out->filePath(name); }

    // Answers the save dialog with the name in the output folder, runs the window's save handler
    // and reads the workbook back.
    xlsreadback::Result saveAndRead(TfrmMain *w, void (TfrmMain::*save)(), const QString &name)
    {
        ui().saveAnswers << path(name);
        (w->*save)();
        return xlsreadback::readWithXlrd(path(name));
    }
    QString outputFolder() const { return m_out->path(); }

private:
    std::unique_ptr<windowtest::SignedInWindow> m_window;
    std::unique_ptr<QTemporaryDir> m_out;
};

// Appends a record to a dataset: text fields by name, date fields as automation dates.
inline void appendRecord(platform::ClientDataSet &ds, const Texts &texts,
                         const QList<std::pair<QString, double>> &dates = {})
{
    ds.append();
    for (const auto &[name, value] : texts)
        ds.fieldByName(name).setAsString(value);
    for (const auto &[name, value] : dates)
        ds.fieldByName(name).setAsDateTime(value);
    ds.post();
}

// Clicks a button of the window (also when it is hidden or disabled, as the handler would run).
inline void click(TfrmMain *w, const char *name) { apptest::child<QAbstractButton>(w, name)->click(); }

// The texts of one row of a sheet read back, by column (empty cells give "").
inline QStringList rowTexts(const QJsonArray &cells, int row)
{
    QStringList texts;
    for (const QJsonValue &v : cells) {
        const QJsonArray c = v.toArray();
        if (c.at(0).toInt() != row)
            continue;
        const int col = c.at(1).toInt();
        while (texts.size() <= col)
            texts << QString();
        texts[col] = c.at(3).toString();
    }
    return texts;
}

// Every cell read back is a text cell.
inline bool allText(const QJsonArray &cells)
{
    for (const QJsonValue &v : cells) {
        if (v.toArray().at(2).toString() != QLatin1String("text"))
            return false;
    }
    return true;
}

// The rows that hold at least one cell.
inline QList<int> usedRows(const QJsonArray &cells)
{
    QList<int> rows;
    for (const QJsonValue &v : cells) {
        const int r = v.toArray().at(0).toInt();
        if (!rows.contains(r))
            rows << r;
    }
    return rows;
}

// The "Salvato in: " boxes shown so far.
inline QList<platform::MessageBoxRequest> savedBoxes(platform::ScriptedUi &ui)
{
    QList<platform::MessageBoxRequest> boxes;
    for (const platform::MessageBoxRequest &b : ui.messageBoxes()) {
        if (b.text.startsWith(QLatin1String("Salvato in: ")))
            boxes << b;
    }
    return boxes;
}

// The save dialogs shown so far.
inline QList<platform::SaveDialogRequest> saveDialogs(platform::ScriptedUi &ui)
{
    QList<platform::SaveDialogRequest> dialogs;
    for (const platform::ScriptedUi::Call &c : ui.calls) {
        if (c.kind == platform::ScriptedUi::Call::Kind::SaveDialog)
            dialogs << c.save;
    }
    return dialogs;
}

} // namespace sheetstest
