#pragma once
// A signed-in main window on a small generated host whose patients are those a case adds, for the
// suites of the eligible patients and their categories.
#include "app/Main_FRM.h"
#include "app/application.h"
#include "app_test_host.h"
#include "host/server/hostserver.h"
#include "platform/ui.h"
#include "walk_clock.h"

#include <QtTest>
#include <functional>

namespace eligibletest {

// The injected "now": every age and pregnancy window is reckoned from it.
inline const QDateTime kNow(QDate(2025, 11, 15), QTime(10, 30, 15));

inline QString doctorId() { return apptest::doctor().userId; }

// A patient of the test doctor, registered under the national health service.
inline hostdemo::Patient patient(const QString &id, const QString &cognome, const QString &dataNascita,
                                 const QString &sesso = QStringLiteral("M"))
{
    hostdemo::Patient p;
    p.id = id;
    p.codiceFiscale = QStringLiteral("CF") + id;
    p.cognome = cognome;
    p.nome = QStringLiteral("Nome") + id;
    p.sesso = sesso;
    p.dataNascita = dataNascita;
    p.titolare = doctorId();
    p.dataScelta = QStringLiteral("2000-01-01");
    return p;
}

// The scripted dialogs, the clock, the host and the window of one test. The window signs in by
// single sign-on; the host holds the rows that `rows` adds. The search shows every patient's number.
class Fixture {
public:
    explicit Fixture(std::function<void(hostdemo::HostBuilder &)> rows = {}, platform::UiService *ui = nullptr)
    {
        platform::setUi(ui ? ui : &m_scripted);
        application::ResetTerminated();
        application::SetNowSource([] { return kNow; });
        apptest::HostOptions o = apptest::ssoHostOptions();
        o.rows = std::move(rows);
        m_host = std::make_unique<apptest::TestHost>(o);
        window = std::make_unique<TfrmMain>();
        if (application::Terminated())
            qFatal("the test doctor was not signed in");
    }
    ~Fixture()
    {
        window.reset();
        hostserver::TestControl::reset();
        application::SetNowSource(nullptr);
        platform::setUi(nullptr);
    }
    Fixture(const Fixture &) = delete;
    Fixture &operator=(const Fixture &) = delete;

    platform::ScriptedUi &ui() { return m_scripted; }

    std::unique_ptr<TfrmMain> window;

private:
    walktest::SteppingClock m_clock;
    platform::ScriptedUi m_scripted;
    std::unique_ptr<apptest::TestHost> m_host;
};

} // namespace eligibletest
