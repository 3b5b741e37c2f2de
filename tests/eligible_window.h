#pragma once
// A signed-in main window on a small generated host whose patients are those a case adds, for the
// suites of the eligible patients and their categories.
#include "window_fixture.h"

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

// The window of one test, signed in by single sign-on on a host that holds the rows `rows` adds;
// the search shows every patient's number. `service` stands in for the scripted dialogs when given.
class Fixture : public windowtest::SignedInWindow {
public:
    explicit Fixture(std::function<void(hostdemo::HostBuilder &)> rows = {}, platform::UiService *service = nullptr)
        : SignedInWindow(kNow, service)
    {
        tickEvery();
        apptest::HostOptions o = apptest::ssoHostOptions();
        o.rows = std::move(rows);
        makeHost(o);
        signIn();
    }
};

} // namespace eligibletest
