#include "platform/codepage.h"

#include <QHash>
#include <QtGlobal>
#include <array>
#include <iconv.h>

namespace platform {
namespace {

// Windows-1252 is a single-byte code page: its 256 characters are asked of iconv once, and every
// conversion is then a table look-up (dataset fields are converted one value at a time).
// The five bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters
// of the same code, as Windows maps them, so that every byte survives a round trip.
struct CodePage {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, char> fromUnicode; // only the characters that are not their own byte

    CodePage()
    {
        iconv_t cd = iconv_open(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE", "WINDOWS-1252");
        if (cd == iconv_t(-1))
            qWarning("iconv knows no WINDOWS-1252: 8-bit texts are read as Latin-1");
        for (int b = 0; b < 256; ++b) {
            char in = char(b);
            char16_t out = char16_t(b);
            char *src = &in;
            size_t srcLeft = 1;
            char *dst = reinterpret_cast<char *>(&out);
            size_t dstLeft = sizeof out;
            if (cd != iconv_t(-1) && iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1))
                out = char16_t(b); // undefined in the code page
            toUnicode[b] = out;
            if (out != char16_t(b))
                fromUnicode.insert(out, char(b));
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }

    char byteFor(char16_t c) const
    {
        if (c < 0x80 || (c >= 0xA0 && c < 0x100))
            return char(c); // shared with Latin-1
        if (c < 0xA0 && toUnicode[c] == c)
            return char(c); // one of the five undefined codes
        return fromUnicode.value(c, '?');
    }
};

const CodePage &codePage()
{
    static const CodePage table;
    return table;
}

bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QByteArray toWindows1252(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    const CodePage &cp = codePage();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character outside the basic plane is one '?', not two.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out.append(c.isSurrogate() ? '?' : cp.byteFor(c.unicode()));
    }
    return out;
}

QString fromWindows1252(const QByteArray &bytes)
{
    const CodePage &cp = codePage();
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (const char b : bytes)
        *dst++ = cp.toUnicode[quint8(b)];
    return out;
}

QString fromLatin1Bytes(const QByteArray &bytes) { return QString::fromLatin1(bytes); }

QString fitWindows1252(const QString &text, int maxBytes)
{
    if (maxBytes < 0)
        maxBytes = 0;
    return fromWindows1252(toWindows1252(text).left(maxBytes));
}

} // namespace platform
