#pragma once
// A signed-in main window on a small generated host, for the suites of the campaign choice, the
// age bands and the vaccine code lists.
#include "app/Main_FRM.h"
#include "app/application.h"
#include "app_test_host.h"
#include "host/server/hostserver.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui.h"

#include <QtTest>

namespace campaigntest {

inline const QDateTime kNow(QDate(2025, 11, 15), QTime(10, 30, 15));

// Single sign-on of the test doctor, of the given region.
inline apptest::HostOptions ssoHost(const QString &region = QStringLiteral("130"))
{
    hostdemo::User doctor = apptest::doctor();
    doctor.codiceRegione = region;
    return apptest::ssoHostOptions(doctor);
}

// The host, the scripted dialogs, the injected clock and the window of one test.
class Fixture {
public:
    explicit Fixture(const apptest::HostOptions &options = ssoHost())
    {
        application::ResetTerminated();
        application::SetNowSource([] { return kNow; });
        m_host = std::make_unique<apptest::TestHost>(options);
    }
    ~Fixture()
    {
        window.reset();
        hostserver::TestControl::reset();
        application::SetNowSource(nullptr);
    }

    // Rows the host database holds before the window signs in (or after: the server reads it live).
    void exec(const QString &sql)
    {
        const QString message = apptest::TestHost::exec(sql);
        QVERIFY2(message.isEmpty(), qPrintable(message));
    }

    TfrmMain *start()
    {
        window = std::make_unique<TfrmMain>();
        if (application::Terminated())
            qFatal("the test doctor was not signed in");
        return window.get();
    }

    platform::ScriptedUi &ui() { return *m_ui; }

    std::unique_ptr<TfrmMain> window;

private:
    platform::ScopedScriptedUi m_ui;
    std::unique_ptr<apptest::TestHost> m_host;
};

// Appends a record to a dataset with the given field values.
inline void appendRecord(platform::ClientDataSet *dataSet, const QList<QPair<QString, QString>> &values)
{
    dataSet->append();
    for (const auto &v : values)
        dataSet->fieldByName(v.first).setAsString(v.second);
    dataSet->post();
}

} // namespace campaigntest
