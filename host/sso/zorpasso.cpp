/*
 * Serves the ZorpaSSO automation object: its Login method ignores its arguments and returns the
 * text of the reply file, and each creation makes a new object.
 */
#include "host/sso/zorpasso.h"

#include "host/server/hostserver.h"
#include "platform/automation.h"

#include <QFile>

namespace host {
namespace {

// The reply as a Windows service gives it: lines ended by CR LF, no line end after the last line.
QString reply()
{
    const QString folder = hostserver::hostFolder();
    if (folder.isEmpty())
        throw platform::AutomationError(QStringLiteral("ZorpaSSO.Login: host folder not configured"));
    QFile file(folder + QStringLiteral("sso_reply.txt"));
    // A missing or unreadable reply file raises, with the file name in the message.
    if (!file.open(QIODevice::ReadOnly))
        throw platform::AutomationError(QStringLiteral("ZorpaSSO.Login: servizio di single sign-on non disponibile (%1)")
                                            .arg(file.fileName()));
    QString text = QString::fromUtf8(file.readAll());
    // Line ends become LF, trailing ones are dropped, then every LF becomes CR LF, so "a\r\nb\n\n"
    // gives "a\r\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

class ZorpaSso : public platform::MethodTableDispatch {
public:
    ZorpaSso()
    {
        addMethod(QStringLiteral("Login"), [](platform::OleArgs &) { return platform::OleVariant(reply()); });
    }
};

} // namespace

void registerZorpaSso()
{
    platform::automation::registerProgId(QStringLiteral("ZorpaSSO"), [] { return std::make_shared<ZorpaSso>(); });
}

} // namespace host
