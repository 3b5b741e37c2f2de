/*
 * Screens the text first, then doubles its apostrophes for a quoted query literal.
 */
#include "app/sqltext.h"

#include "platform/codepage.h"

namespace sqltext {

std::optional<QString> literalBody(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    // A round trip that changes the text means a character outside Windows-1252.
    if (platform::fromWindows1252(platform::toWindows1252(text)) != text)
        return std::nullopt;
    QString body = text;
    body.replace(QLatin1Char('\''), QLatin1String("''"));
    return body;
}

} // namespace sqltext
