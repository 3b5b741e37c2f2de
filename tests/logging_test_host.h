#pragma once
// A temporary host installation for the logging suites: a host folder (with or without a copy of the
// logging library) named by a temporary registry file that holds the host's diagnostic switches.
#include "platform/registry.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtGlobal>
#include <optional>

class LoggingTestHost {
public:
    static QString zorpaapiLibrary() { return testsupport::runtimeDir() + QStringLiteral("libzorpaapi.so"); }
    static QString zorpaapiWithoutDestroy()
    {
        return QStringLiteral(ZT_BINARY_DIR "/tests/fixtures/zorpaapi_no_destroy/libzorpaapi.so");
    }

    // library: the shared object copied into the host folder as libzorpaapi.so, "" for none.
    explicit LoggingTestHost(const QString &library = zorpaapiLibrary())
    {
        hostDir = m_root.path() + QStringLiteral("/host/");
        QDir().mkpath(hostDir);
        if (!library.isEmpty())
            QFile::copy(library, hostDir + QStringLiteral("libzorpaapi.so"));
        appPath = hostDir;
        registryFile = m_root.path() + QStringLiteral("/registry.reg");
        qputenv("ZT_REGISTRY_FILE", registryFile.toLocal8Bit());
        writeRegistry();
        platform::registry::invalidateCache(); // another test may have used another file
    }
    ~LoggingTestHost() { qunsetenv("ZT_REGISTRY_FILE"); }

    // Values of "SOFTWARE\Kelvardine-Fennrow" ("debug", "debuglog") and of its "zt_gate" key ("log");
    // a value absent from the map is absent from the file.
    void set(const QString &name, const std::optional<QString> &value)
    {
        if (value)
            m_values[name] = *value;
        else
            m_values.remove(name);
        writeRegistry();
    }

    void writeRegistry()
    {
        QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");
        text += QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\ZELTRACO.EXE]\r\n");
        if (appPath)
            text += QStringLiteral("\"Path\"=%1\r\n").arg(quoted(*appPath));
        text += QStringLiteral("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow]\r\n");
        for (const char *name : {"debug", "debuglog"})
            if (m_values.contains(QLatin1String(name)))
                text += QStringLiteral("\"%1\"=%2\r\n").arg(QLatin1String(name), quoted(m_values[QLatin1String(name)]));
        text += QStringLiteral("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvardine-Fennrow\\zt_gate]\r\n");
        if (m_values.contains(QStringLiteral("log")))
            text += QStringLiteral("\"log\"=%1\r\n").arg(quoted(m_values[QStringLiteral("log")]));
        QFile file(registryFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the registry file");
        file.write(text.toUtf8());
        file.close();
        // Every change is seen as a later one, as when a user edits the registry while the program runs.
        m_written = m_written.isValid() ? m_written.addSecs(1) : QDateTime::currentDateTime().addSecs(-3600);
        QFile touched(registryFile);
        touched.open(QIODevice::ReadWrite);
        touched.setFileTime(m_written, QFileDevice::FileModificationTime);
    }

    static QByteArray read(const QString &path) { return testsupport::fileBytes(path); }
    static QList<QByteArray> lines(const QString &path)
    {
        QList<QByteArray> result = read(path).split('\n');
        if (!result.isEmpty() && result.last().isEmpty())
            result.removeLast();
        return result;
    }

    QString hostDir;
    QString registryFile;
    std::optional<QString> appPath; // the App Paths "Path" value; the host folder by default

private:
    static QString quoted(QString value)
    {
        value.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + value + QLatin1Char('"');
    }

    QTemporaryDir m_root;
    QMap<QString, QString> m_values;
    QDateTime m_written;
};
