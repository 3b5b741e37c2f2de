#pragma once
// What the benchmark programs share: the screenless Qt platform, the timing of a call, and the
// demo practice with its doctor signed in by single sign-on.
#include "host/demo/demohost.h"
#include "host/demo/hostbuilder.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "tests/scriptedui.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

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

// The scripted dialogs without the record of every foreground switch: the bridge saves and restores
// the foreground window around each host call, which would keep megabytes of records a walk.
class BenchUi : public platform::ScriptedUi {
public:
    void setForegroundWindow(QWidget *window) override { foreground = window; }
    void setWaitCursor(bool on) override { waitCursorOn = on; }
};

// Shows the window and lets the platform expose it.
inline void showExposed(QWidget &w)
{
    w.show();
    QElapsedTimer t;
    t.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

// The times of one walk of the main window ("Estrai", "Vaccinabili") over rounds, and the rows the
// last one walked and kept.
struct WalkRuns {
    std::vector<double> ms;
    int walked = 0;
    int kept = 0;
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double best() const { return *std::min_element(ms.begin(), ms.end()); }
};

// One walk started by its button, timed. The rows walked are read from the last progress caption
// ("n di n"), which the walk shows at its last row; `kept()` is read after the walk.
template <typename Kept>
void timeWalk(QPushButton *button, WalkRuns &runs, Kept &&kept)
{
    QString last;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&last, button] { last = button->text(); });
    probe.start();
    runs.ms.push_back(millisecondsOf([button] { button->click(); }));
    probe.stop();
    runs.walked = last.section(QStringLiteral(" di "), 1).toInt();
    runs.kept = kept();
}

// Rounds of walk(runs) with the window hidden and shown in turn, so that both meet the same load.
template <typename Walk>
void hiddenAndShown(QWidget &w, int rounds, WalkRuns &hidden, WalkRuns &shown, Walk &&walk)
{
    for (int i = 0; i < rounds; ++i) {
        w.hide();
        QCoreApplication::processEvents();
        walk(hidden);
        showExposed(w);
        walk(shown);
    }
    w.hide();
}

// The demo practice generated for the day in a temporary folder, with its registry file in use and
// the demo doctor signed in by single sign-on.
class DemoPractice {
public:
    explicit DemoPractice(const QDate &today, int patients = hostdemo::DemoOptions().patients)
        : m_folder(m_dir.path() + QStringLiteral("/host/"))
    {
        hostdemo::DemoOptions options;
        options.today = today;
        options.patients = patients;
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
        f.close();
        platform::registry::invalidateCache();
        m_changed.start();
    }

    // Waits until the registry file is older than the two seconds in which a read of a changed
    // file checked by its stamp takes the slow path (a watched one does not), so that timings do
    // not depend on when the file was last written.
    void settle()
    {
        const qint64 left = 2100 - m_changed.elapsed();
        if (m_changed.isValid() && left > 0)
            QThread::msleep(ulong(left));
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
    QElapsedTimer m_changed;
};

} // namespace benchsupport
