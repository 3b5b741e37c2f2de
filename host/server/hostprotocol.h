#pragma once
// Texts of the host server protocol: record keys in hex form and filters of "carica".
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace hostserver {

// Each character as two upper-case hexadecimal digits ("AB1" -> "414231").
QString toHexKey(const QString &id);
// The inverse; nullopt-like: *ok false when the text is not an even run of hexadecimal digits
// or names a character above U+00FF.
QString fromHexKey(const QString &key, bool *ok);

// A filter: items joined by "|", each "key=value" or a bare flag. Keys are matched without regard
// to case; values are kept as sent.
class Filter {
public:
    // Raises platform::AutomationError on an item with an empty key.
    static Filter parse(const QString &text);

    bool has(const QString &key) const { return m_values.contains(key); }
    QString value(const QString &key) const { return m_values.value(key); }
    bool flag(const QString &name) const { return m_flags.contains(name); }
    // Raises when an item is neither one of `keys` nor one of `flags`.
    void requireOnly(const QStringList &keys, const QStringList &flags) const;
    // The value of a date item, checked to be "yyyy-mm-dd"; raises otherwise. Empty when absent.
    QString date(const QString &key) const;
    // The record id named by "codice": empty for "%" (every record); raises on a malformed key.
    QString recordId(bool *all) const;

private:
    QHash<QString, QString> m_values; // lower-case keys
    QSet<QString> m_flags;            // lower-case flags
};

} // namespace hostserver
