/*
 * Converts record keys to and from a two-hex-digits-per-character form, and parses "carica"
 * filters into lower-cased keys and flags whose values are kept as sent. The filter accessors
 * check and convert on demand, raising platform::AutomationError for an unknown item, a malformed
 * date or a malformed key.
 */
#include "host/server/hostprotocol.h"

#include "platform/automation.h"

#include <QDate>

namespace hostserver {

QString toHexKey(const QString &id)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(id.size() * 2);
    for (const QChar c : id) {
        // Only the low byte of each character is used, so the output always has exactly two digits
        // per character.
        const ushort u = c.unicode() & 0xFF;
        out += QLatin1Char(digits[u >> 4]);
        out += QLatin1Char(digits[u & 0xF]);
    }
    return out;
}

QString fromHexKey(const QString &key, bool *ok)
{
    *ok = false;
    // An odd length fails at once; for example, "41423" is refused.
    if (key.size() % 2 != 0)
        return QString();
    QString out;
    out.reserve(key.size() / 2);
    for (qsizetype i = 0; i < key.size(); i += 2) {
        bool good = false;
        const uint code = QStringView(key).mid(i, 2).toUInt(&good, 16);
        if (!good)
            return QString();
        // Each pair gives a code from 0 to 255, and a code of 0 is kept as a NUL character.
        out += QChar(code);
    }
    *ok = true;
    return out;
}

namespace {
[[noreturn]] void fail(const QString &message) { throw platform::AutomationError(message); }
} // namespace

Filter Filter::parse(const QString &text)
{
    Filter f;
    // Blank items, such as the middle one in "a=1||b", are skipped. A bare word becomes a
    // lower-cased flag.
    const QStringList items = text.split(QLatin1Char('|'));
    for (const QString &item : items) {
        if (item.trimmed().isEmpty())
            continue;
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) {
            f.m_flags.insert(item.trimmed().toLower());
            continue;
        }
        // The split is at the first "=", so "X=a=b" gives key "x" and value "a=b".
        const QString key = item.left(eq).trimmed().toLower();
        if (key.isEmpty())
            fail(QStringLiteral("filtro non valido: '%1'").arg(item));
        f.m_values.insert(key, item.mid(eq + 1));
    }
    return f;
}

void Filter::requireOnly(const QStringList &keys, const QStringList &flags) const
{
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        if (!keys.contains(it.key()))
            fail(QStringLiteral("filtro non riconosciuto: '%1'").arg(it.key()));
    for (const QString &f : m_flags)
        if (!flags.contains(f))
            fail(QStringLiteral("filtro non riconosciuto: '%1'").arg(f));
}

QString Filter::date(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return QString();
    const QString v = it.value().trimmed();
    // The trimmed value must be exactly 10 characters and a real date, so "2024-02-30" is refused.
    // The trimmed form is what is returned.
    if (v.size() != 10 || !QDate::fromString(v, QStringLiteral("yyyy-MM-dd")).isValid())
        fail(QStringLiteral("data non valida in %1: '%2'").arg(key, it.value()));
    return v;
}

QString Filter::recordId(bool *all) const
{
    const auto it = m_values.constFind(QStringLiteral("codice"));
    *all = it == m_values.cend() || it.value().trimmed() == QLatin1String("%");
    if (*all)
        return QString();
    bool ok = false;
    const QString id = fromHexKey(it.value().trimmed(), &ok);
    // "codice=" decodes to an empty id and is refused along with malformed hex.
    if (!ok || id.isEmpty())
        fail(QStringLiteral("codice non valido: '%1'").arg(it.value()));
    return id;
}

} // namespace hostserver
