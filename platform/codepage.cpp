#include "platform/codepage.h"

#include <QMutex>
#include <cerrno>
#include <iconv.h>

namespace platform {
namespace {

// One iconv conversion; a character the target lacks is written as '?'.
QByteArray convert(const char *to, const char *from, const QByteArray &in, int unitSize, char replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return {};
    QByteArray out;
    out.resize(in.size() * (unitSize == 1 ? 4 : 1) + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
        } else if (errno == EILSEQ || errno == EINVAL) {
            // Skip one source unit (a surrogate pair counts as two) and write the replacement.
            size_t skip = size_t(unitSize);
            if (unitSize == 2 && srcLeft >= 4) {
                const auto hi = quint16(quint8(src[0]) | (quint8(src[1]) << 8));
                if (hi >= 0xD800 && hi < 0xDC00)
                    skip = 4;
            }
            skip = std::min(skip, srcLeft);
            src += skip;
            srcLeft -= skip;
            if (dstLeft < 4) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
            }
            if (unitSize == 2) {
                *dst++ = replacement;
                --dstLeft;
            } else {
                *dst++ = replacement;
                *dst++ = 0;
                dstLeft -= 2;
            }
        } else {
            break;
        }
    }
    out.resize(dst - out.data());
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray toWindows1252(const QString &text)
{
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return convert("WINDOWS-1252", "UTF-16LE", utf16, 2, '?');
}

QString fromWindows1252(const QByteArray &bytes)
{
    // The five codes that Windows-1252 leaves undefined map to U+FFFD-free '?' replacements.
    const QByteArray utf16 = convert("UTF-16LE", "WINDOWS-1252", bytes, 1, '?');
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(utf16.constData()), utf16.size() / 2);
}

QString fromLatin1Bytes(const QByteArray &bytes) { return QString::fromLatin1(bytes); }

namespace {

// What one UTF-16 unit becomes after a trip through Windows-1252: the character itself, another
// one, or '?' for the characters the code page lacks. Built once through iconv, so that it agrees
// with toWindows1252/fromWindows1252; fitting then costs no iconv call (it runs per dataset field).
struct Windows1252RoundTrip {
    char16_t unit[0x10000];

    Windows1252RoundTrip()
    {
        QByteArray bytes(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            bytes[b] = char(b);
        const QString decoded = fromWindows1252(bytes);
        char16_t byteToUnit[256];
        for (int b = 0; b < 256; ++b)
            byteToUnit[b] = b < decoded.size() ? decoded.at(b).unicode() : u'?';

        QString all(0x10000, Qt::Uninitialized);
        for (int u = 0; u < 0x10000; ++u)
            all[u] = QChar(char16_t(u >= 0xD800 && u < 0xE000 ? 0 : u)); // surrogates handled apart
        const QByteArray encoded = toWindows1252(all);
        for (int u = 0; u < 0x10000; ++u)
            unit[u] = encoded.size() == 0x10000 ? byteToUnit[quint8(encoded.at(u))] : u'?';
        for (int u = 0xD800; u < 0xE000; ++u)
            unit[u] = u'?';
    }
};

const Windows1252RoundTrip &roundTrip()
{
    static const Windows1252RoundTrip table;
    return table;
}

} // namespace

QString fitWindows1252(const QString &text, int maxBytes)
{
    if (maxBytes < 0)
        maxBytes = 0;
    const char16_t *map = roundTrip().unit;
    const qsizetype n = text.size();
    const char16_t *src = reinterpret_cast<const char16_t *>(text.utf16());

    // Usual case: short enough and every character survives the trip; share the text as it is.
    if (n <= maxBytes) {
        qsizetype i = 0;
        while (i < n && map[src[i]] == src[i])
            ++i;
        if (i == n)
            return text;
    }

    QString out;
    out.reserve(std::min<qsizetype>(n, maxBytes));
    for (qsizetype i = 0; i < n && out.size() < maxBytes; ++i) {
        const char16_t c = src[i];
        // A surrogate pair is one character: one '?'.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000)
            ++i;
        out.append(QChar(map[c]));
    }
    return out;
}

} // namespace platform
