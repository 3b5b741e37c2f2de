#include "testsupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {
QString source(const QString &relative) { return QStringLiteral(ZT_SOURCE_DIR "/") + relative; }
QString runtimeDir() { return QStringLiteral(ZT_RUNTIME_DIR "/"); }

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ChildRun runThisProgram(const char *flag, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(flag), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    ChildRun run;
    const bool finished = child.waitForFinished(timeoutMs);
    run.output = child.readAll();
    run.succeeded = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return run;
}

namespace {
// The capabilities of the calling thread (a raw call: the suites need no capability library).
bool threadCapabilities(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3], bool set)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

void setOverride(bool on)
{
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (!threadCapabilities(data, false))
        qFatal("capget failed");
    if (on)
        data[0].effective |= 1u << CAP_DAC_OVERRIDE;
    else
        data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    if (!threadCapabilities(data, true))
        qFatal("capset failed");
}
} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString &path) : m_path(path)
{
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser))
        qFatal("cannot make %s read-only", qPrintable(path));
    if (geteuid() == 0) {
        setOverride(false);
        m_overrideSetAside = true;
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_overrideSetAside)
        setOverride(true);
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                                      | QFile::ExeUser);
}

} // namespace testsupport

void testsupport::verifyDialogFits(QWidget *dialog)
{
    const QRect area = dialog->screen()->availableGeometry();
    const QSize hint = dialog->sizeHint();
    QVERIFY(hint.isValid());
    QCOMPARE(dialog->minimumSize(), hint);
    QCOMPARE(dialog->maximumSize(), hint);
    QCOMPARE(dialog->size(), hint);
    QVERIFY2(hint.width() <= area.width() && hint.height() <= area.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(hint.width()).arg(hint.height()).arg(area.width()).arg(area.height())));
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != dialog || w->parentWidget() != dialog)
            continue;
        QVERIFY2(dialog->rect().contains(w->geometry()), qPrintable(w->objectName()));
    }
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        const bool captioned = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w);
        if (captioned && w->isVisible())
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(w->objectName()));
    }
}
