#pragma once
// What the benchmark programs share: the screenless Qt platform, the timing of a call, and the
// demo practice with its doctor signed in by single sign-on.
#include "host/demo/demohost.h"
#include "host/demo/hostbuilder.h"
#include "platform/registry.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace benchsupport {

// The offscreen platform unless the caller chose one.
inline void offscreenByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Milliseconds that one run of f takes.
template <typename F>
double millisecondsOf(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Nanoseconds per call, on average, of f(0) ... f(n - 1).
template <typename F>
double nanosPerCall(int n, F &&f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        f(i);
    return double(t.nsecsElapsed()) / n;
}

// The demo practice generated for the day in a temporary folder, with its registry file in use and
// the demo doctor signed in by single sign-on.
class DemoPractice {
public:
    explicit DemoPractice(const QDate &today) : m_folder(m_dir.path() + QStringLiteral("/host/"))
    {
        hostdemo::DemoOptions options;
        options.today = today;
        m_summary = hostdemo::generateDemoHost(m_folder, options);
        hostdemo::useRegistryFile(registryFile());
        appendToRegistry(QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Kelvardine-Fennrow]\r\n"
                                        "\"SSO_attiva\"=\"yes\"\r\n"));
        QFile sso(m_folder + QStringLiteral("sso_reply.txt"));
        if (sso.open(QIODevice::WriteOnly))
            sso.write(QStringLiteral("username=%1\r\npassword=%2\r\nSSOToken=t\r\nuserid=%3")
                          .arg(QString::fromLatin1(hostdemo::kDemoUser), QString::fromLatin1(hostdemo::kDemoPassword),
                               QString::fromLatin1(hostdemo::kDemoDoctorId))
                          .toUtf8());
    }

    const hostdemo::DemoSummary &summary() const { return m_summary; }
    QString folder() const { return m_folder; }
    QString registryFile() const { return m_folder + QStringLiteral("registry.reg"); }

    // A later value of the registry file wins over an earlier one.
    void appendToRegistry(const QString &section)
    {
        QFile f(registryFile());
        if (f.open(QIODevice::Append))
            f.write((QStringLiteral("\r\n") + section).toUtf8());
        platform::registry::invalidateCache();
    }

    // The call log switch.
    void setLog(bool on)
    {
        appendToRegistry(QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow\\zt_gate]\r\n\"log\"=\"%1\"\r\n")
                             .arg(on ? QStringLiteral("yes") : QStringLiteral("no")));
    }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    hostdemo::DemoSummary m_summary;
};

} // namespace benchsupport
