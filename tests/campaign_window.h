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

} // namespace campaigntest
