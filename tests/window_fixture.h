#pragma once
// The one fixture of the suites that drive the main window signed in on a generated host, and the
// one teardown that puts the process back as it was, whatever the test did and wherever it stopped
// (a failed QCOMPARE returns from the test function: the fixture's destructor still runs).
#include "app/Main_FRM.h"
#include "app/application.h"
#include "app_test_host.h"
#include "host/server/hostserver.h"
#include "platform/registry.h"
#include "platform/sysenv.h"
#include "platform/ui.h"
#include "tests/scriptedui.h"
#include "walk_clock.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace windowtest {

// What a window test may change in this process, remembered as it was when made and put back when
// destroyed: the host's test controls, the injected date and tick clocks, the user-interface
// service, the program's and the current folder, the terminate request and the environment the
// program reads (the registry file, the application-data folder). The application-data folder is a
// temporary one meanwhile, so that what the window saves there stays out of the user's home.
class ProcessReset {
public:
    ProcessReset() : m_currentDirectory(platform::currentDirectory())
    {
        for (const char *name : kEnvironment)
            m_environment.push_back(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_appData.path()));
        application::ResetTerminated();
    }
    ~ProcessReset()
    {
        hostserver::TestControl::reset();
        application::SetNowSource(nullptr);
        platform::setTickSource(nullptr);
        platform::setUi(nullptr);
        platform::setProgramDirectory(QString());
        platform::setCurrentDirectory(m_currentDirectory);
        application::ResetTerminated();
        for (size_t i = 0; i < std::size(kEnvironment); ++i) {
            if (m_environment[i])
                qputenv(kEnvironment[i], *m_environment[i]);
            else
                qunsetenv(kEnvironment[i]);
        }
        platform::registry::invalidateCache();
    }
    ProcessReset(const ProcessReset &) = delete;
    ProcessReset &operator=(const ProcessReset &) = delete;

private:
    static constexpr const char *kEnvironment[] = {"ZT_REGISTRY_FILE", "XDG_DATA_HOME"};
    QTemporaryDir m_appData;
    QString m_currentDirectory;
    std::vector<std::optional<QByteArray>> m_environment;
};

// The scripted dialogs of one test, installed as the user-interface service while it lives; reached
// as ui(), *ui or ui->.
class ScriptedDialogs {
public:
    ScriptedDialogs() { platform::setUi(&m_ui); }
    ~ScriptedDialogs() { platform::setUi(nullptr); }
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;
    platform::ScriptedUi &operator()() { return m_ui; }
    platform::ScriptedUi &operator*() { return m_ui; }
    platform::ScriptedUi *operator->() { return &m_ui; }

private:
    platform::ScriptedUi m_ui;
};

// One test's main window: the injected "now" (the real clock when `now` is null), the scripted
// dialogs (or the given service), the host made by makeHost() and the window made by signIn().
// Destroyed in reverse: the window, the host, then the process reset.
class SignedInWindow {
public:
    explicit SignedInWindow(const QDateTime &now, platform::UiService *service = nullptr)
    {
        if (service)
            platform::setUi(service);
        if (!now.isNull())
            application::SetNowSource([now] { return now; });
    }
    SignedInWindow(const SignedInWindow &) = delete;
    SignedInWindow &operator=(const SignedInWindow &) = delete;

    // The tick count of the walks' progress steps `step` ms at each reading, so that with the
    // default every row shows.
    void tickEvery(quint32 step = ProgressThrottle::kIntervalMs) { m_clock.emplace(step); }

    // The generated host, written at once and named by this process's registry; with `later`, only
    // prepared: add rows through its builder() and write it with install() (signIn() does).
    apptest::TestHost &makeHost(const apptest::HostOptions &options = apptest::ssoHostOptions(), bool later = false)
    {
        m_host = std::make_unique<apptest::TestHost>(options, later);
        return *m_host;
    }
    bool hasHost() const { return m_host != nullptr; }
    apptest::TestHost &host() const
    {
        if (!m_host)
            qFatal("no host made");
        return *m_host;
    }

    // SQL on the database of the running host (it reads it live).
    void exec(const QString &sql)
    {
        const QString message = apptest::TestHost::exec(sql);
        QVERIFY2(message.isEmpty(), qPrintable(message));
    }

    // The main window on the host (the single sign-on host of the test doctor if none was made);
    // a start-up that did not sign the doctor in ends the test program at once, saying why. A
    // dialog the start-up opens (the sign-in form, when single sign-on is off or its host gone) is
    // closed unanswered: a suite never waits on one.
    TfrmMain *signIn()
    {
        if (!m_host)
            makeHost();
        m_host->install();
        QString dialogOpened;
        QTimer closeDialogs;
        closeDialogs.setInterval(0);
        QObject::connect(&closeDialogs, &QTimer::timeout, [&dialogOpened] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            dialogOpened = QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(" \"")
                + modal->windowTitle() + QLatin1Char('"');
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        closeDialogs.start();
        window = std::make_unique<TfrmMain>();
        closeDialogs.stop();
        if (application::Terminated())
            qFatal("the test doctor was not signed in: %s", qPrintable(signInFailure(dialogOpened)));
        return window.get();
    }

    // The members in the order they are made; destruction undoes them in reverse.
private:
    // What the start-up showed, or what it found missing, when it signed nobody in.
    QString signInFailure(const QString &dialogOpened)
    {
        QStringList said;
        if (!dialogOpened.isEmpty())
            said << QStringLiteral("the start-up opened %1 (single sign-on off?)").arg(dialogOpened);
        for (const platform::MessageBoxRequest &box : ui->messageBoxes())
            said << QStringLiteral("box \"%1\"").arg(box.text);
        for (const QString &error : ui->exceptions())
            said << QStringLiteral("error \"%1\"").arg(error);
        const QString registry = qEnvironmentVariable("ZT_REGISTRY_FILE");
        if (!QFile::exists(registry))
            said << QStringLiteral("the host's registry file %1 is gone").arg(registry);
        if (!QFile::exists(m_host->folder() + QStringLiteral("sso_reply.txt")))
            said << QStringLiteral("the single sign-on reply of %1 is gone").arg(m_host->folder());
        return said.isEmpty() ? QStringLiteral("no reason shown") : said.join(QStringLiteral("; "));
    }

    ProcessReset m_reset;

public:
    ScriptedDialogs ui;

private:
    std::optional<walktest::SteppingClock> m_clock;
    std::unique_ptr<apptest::TestHost> m_host;

public:
    std::unique_ptr<TfrmMain> window;
};

} // namespace windowtest
