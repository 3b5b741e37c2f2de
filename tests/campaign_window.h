#pragma once
// A signed-in main window on a small generated host, for the suites of the campaign choice, the
// age bands and the vaccine code lists.
#include "platform/dataset/ClientDataSet.h"
#include "window_fixture.h"

namespace campaigntest {

inline const QDateTime kNow(QDate(2025, 11, 15), QTime(10, 30, 15));

// Single sign-on of the test doctor, of the given region.
inline apptest::HostOptions ssoHost(const QString &region = QStringLiteral("130"))
{
    hostdemo::User doctor = apptest::doctor();
    doctor.codiceRegione = region;
    return apptest::ssoHostOptions(doctor);
}

// The signed-in window of one test: the host is made at once, the window by start().
class Fixture : public windowtest::SignedInWindow {
public:
    explicit Fixture(const apptest::HostOptions &options = ssoHost()) : SignedInWindow(kNow) { makeHost(options); }

    TfrmMain *start() { return signIn(); }
};

// Appends a record to a dataset with the given field values, as a walk would: also to the fields
// that a walk's end makes read-only for the user.
inline void appendRecord(platform::ClientDataSet *dataSet, const QList<QPair<QString, QString>> &values)
{
    dataSet->append();
    for (const auto &v : values) {
        platform::Field &field = dataSet->fieldByName(v.first);
        const bool readOnly = field.readOnly();
        field.setReadOnly(false);
        field.setAsString(v.second);
        field.setReadOnly(readOnly);
    }
    dataSet->post();
}

// `count` patients over 60 of the test doctor, each vaccinated for influenza in October 2025 with
// "vit. D" in the note, so that the row stays under the vitamin-D view.
inline apptest::HostOptions vaccinatedPatients(int count, const QString &serverVersion = QStringLiteral("13.39.46.128"))
{
    apptest::HostOptions o = ssoHost();
    o.serverVersion = serverVersion;
    o.rows = [count](hostdemo::HostBuilder &b) {
        for (int i = 1; i <= count; ++i) {
            hostdemo::Patient p;
            p.id = QStringLiteral("P%1").arg(i);
            p.codiceFiscale = QStringLiteral("CF") + p.id;
            p.cognome = QStringLiteral("Cognome") + p.id;
            p.nome = QStringLiteral("Nome") + p.id;
            p.sesso = QStringLiteral("F");
            p.dataNascita = QStringLiteral("194%1-03-01").arg(i % 10);
            p.titolare = apptest::doctor().userId;
            p.dataScelta = QStringLiteral("2000-01-01");
            b.addPatient(p);
            const QString day = QStringLiteral("%1").arg((i - 1) % 28 + 1, 2, 10, QLatin1Char('0'));
            hostdemo::Vaccination v = apptest::vaccination(p.id, QStringLiteral("IADV"), QStringLiteral("2025-10-") + day);
            v.nota = QStringLiteral("con vit. D");
            b.addVaccination(v);
        }
    };
    return o;
}

} // namespace campaigntest
