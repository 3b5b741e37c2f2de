#pragma once
// A small host installation for the bridge suites: one doctor and two patients in a temporary
// folder, the call log switched on, the server stand-in registered, a scripted UI whose
// foreground window is a widget of ours. Reads back the call log lines written since a mark.
#include "bridge/zt_wrap_quenbrik.h"
#include "host/demo/hostbuilder.h"
#include "host/server/hostserver.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "tests/scriptedui.h"
#include "testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <cstdio>
#include <memory>

class QuenbrikHost {
public:
    static inline const QString kUser = QStringLiteral("mrossi");
    static inline const QString kPassword = QStringLiteral("Segreta.2024");
    static inline const QString kUserId = QStringLiteral("MRSSGPP");
    static inline const QString kPatientId = QStringLiteral("P0001");

    QuenbrikHost()
    {
        const QString folder = m_dir.path() + QStringLiteral("/host/");
        hostdemo::HostBuilder builder(folder);
        hostdemo::User doctor;
        doctor.userId = kUserId;
        doctor.username = kUser;
        doctor.password = kPassword;
        doctor.nome = QStringLiteral("Mario");
        doctor.cognome = QStringLiteral("Rossi");
        doctor.codiceFiscale = QStringLiteral("RSSMRA60A01H501U");
        builder.addUser(doctor);
        hostdemo::Patient first;
        first.id = kPatientId;
        first.cognome = QStringLiteral("Bianchi");
        first.nome = QStringLiteral("Anna");
        first.sesso = QStringLiteral("F");
        first.dataNascita = QStringLiteral("1950-03-04");
        first.titolare = kUserId;
        builder.addPatient(first);
        hostdemo::Patient second = first;
        second.id = QStringLiteral("P0002");
        second.cognome = QStringLiteral("Verdi");
        second.nome = QStringLiteral("Luca");
        second.sesso = QStringLiteral("M");
        builder.addPatient(second);
        builder.setLogSwitch(true);
        builder.writeInstallation();
        m_folder = builder.folder();
        m_registryFile = builder.registryFile();
        qputenv("ZT_REGISTRY_FILE", m_registryFile.toLocal8Bit());
        platform::registry::invalidateCache();
        hostserver::registerServer();
        m_ui->foreground = &m_window;
        m_ui->recordForegroundSwitches = true;
    }

    ~QuenbrikHost() { hostserver::TestControl::reset(); }

    QString folder() const { return m_folder; }
    QString logFile() const { return m_folder + QStringLiteral("Temp/Log/quenbrik.log"); }
    platform::ScriptedUi &ui() { return *m_ui; }
    QWidget *window() { return &m_window; }

    // Every test starts from a running server, no switches, an empty UI record and a log mark.
    void reset()
    {
        hostserver::TestControl::reset();
        m_ui->calls.clear();
        m_ui->foreground = &m_window;
        m_mark = QFileInfo(logFile()).size();
    }

    // The call log lines written since reset(), without the time stamp and the line prefix.
    QStringList logLines() const
    {
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(m_mark);
        QStringList lines;
        // "yyyy-mm-dd hh:mm:ss.zzz " + "QUENBRIK_" + the line, in the ANSI code page.
        static const QRegularExpression prefix(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} QUENBRIK_"));
        const QList<QByteArray> raw = file.readAll().split('\n');
        for (const QByteArray &line : raw) {
            if (line.isEmpty())
                continue;
            QString text = QString::fromLatin1(line);
            const auto match = prefix.match(text);
            lines << (match.hasMatch() ? text.mid(match.capturedLength()) : QStringLiteral("?") + text);
        }
        return lines;
    }

    QByteArray wholeLog() const { return testsupport::fileBytes(logFile()); }

    // Flips the registry switch "log" while the program runs, rewriting the file in place or, as
    // most editors save, writing a new file and renaming it over the old one.
    enum class Save { InPlace, ByRename };
    void setLogSwitch(bool on, Save save = Save::InPlace)
    {
        QFile file(m_registryFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        static const QRegularExpression value(QStringLiteral("\"log\"=\"[^\"]*\""));
        QVERIFY(text.contains(value));
        text.replace(value, on ? QStringLiteral("\"log\"=\"yes\"") : QStringLiteral("\"log\"=\"off\""));
        QFile out(save == Save::InPlace ? m_registryFile : m_registryFile + QStringLiteral(".new"));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
        out.close();
        if (save == Save::ByRename)
            QCOMPARE(::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(m_registryFile).constData()), 0);
    }

    // Every foreground switch went back to our window, and there was at least one.
    bool foregroundRestored()
    {
        int switches = 0;
        for (const auto &call : m_ui->calls) {
            if (call.kind != platform::ScriptedUi::Call::Kind::SetForeground)
                continue;
            if (call.window != &m_window)
                return false;
            ++switches;
        }
        return switches > 0 && m_ui->foreground == &m_window;
    }

    // A bridge signed in as the doctor with the calling-software text given; afterwards the log
    // mark and the call record start anew, recording on.
    void signIn(std::unique_ptr<Tzt_wrap_quenbrik> &bridge, const QString &software = QStringLiteral("Quorvel"))
    {
        bridge = std::make_unique<Tzt_wrap_quenbrik>();
        QVERIFY(bridge->init(software, QString()));
        QVERIFY(bridge->connetti(kUser, kPassword));
        QCOMPARE(bridge->get_last_error(), QString());
        reset();
        hostserver::TestControl::setRecording(true);
    }

    static QStringList recordedMethods()
    {
        QStringList methods;
        for (const auto &call : hostserver::TestControl::calls())
            methods << call.method;
        return methods;
    }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_registryFile;
    platform::ScopedScriptedUi m_ui;
    QWidget m_window;
    qint64 m_mark = 0;
};

// Runs one server operation of the bridge by name; flags read "true"/"false", numbers decimal.
inline QString runOperation(Tzt_wrap_quenbrik &bridge, const QString &operation, const QStringList &a)
{
    const auto at = [&a](int i) { return a.value(i); };
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    if (operation == QLatin1String("select_single")) return flag(bridge.select_single(at(0)));
    if (operation == QLatin1String("carica")) return QString::number(bridge.carica(at(0), at(1)));
    if (operation == QLatin1String("skip")) return flag(bridge.skip());
    if (operation == QLatin1String("leggi_attributo")) return bridge.leggi_attributo(at(0));
    if (operation == QLatin1String("utente_leggi_attributo")) return bridge.utente_leggi_attributo(at(0));
    if (operation == QLatin1String("set_opzione")) return flag(bridge.set_opzione(at(0), at(1), at(2)));
    if (operation == QLatin1String("get_opzione")) return bridge.get_opzione(at(0), at(1));
    if (operation == QLatin1String("new_object")) return bridge.new_object(at(0), at(1));
    if (operation == QLatin1String("call_method_pipe")) return bridge.call_method_pipe(at(0), at(1), at(2));
    if (operation == QLatin1String("risultato_accertamento")) return bridge.risultato_accertamento(at(0), at(1));
    if (operation == QLatin1String("destroy_object")) return bridge.destroy_object(at(0));
    if (operation == QLatin1String("sql_into")) return bridge.sql_into(at(0), at(1));
    if (operation == QLatin1String("get_hl_professionista")) return bridge.get_hl_professionista();
    qFatal("unknown operation %s", qPrintable(operation));
}
