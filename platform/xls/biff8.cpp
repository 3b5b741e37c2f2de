#include "platform/xls/biff8.h"

namespace platform::xls::biff8 {

void RecordWriter::chars(const QChar *data, qsizetype count, bool compressed)
{
    char *p = take(count * (compressed ? 1 : 2));
    if (compressed) {
        for (qsizetype i = 0; i < count; ++i)
            p[i] = char(data[i].unicode());
    } else {
        for (qsizetype i = 0; i < count; ++i)
            qToLittleEndian(data[i].unicode(), p + 2 * i);
    }
}

void RecordWriter::shortString(const QString &text)
{
    const bool compressed = isCompressible(text);
    const qsizetype count = qMin<qsizetype>(text.size(), 255);
    u8(quint8(count));
    u8(compressed ? 0 : 1);
    chars(text.constData(), count, compressed);
}

bool isCompressible(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

void writeSharedStrings(RecordWriter &w, const std::vector<QString> &strings, const std::vector<bool> &compressed,
                        quint32 references)
{
    const quint32 unique = quint32(strings.size());
    // EXTSST must fit one record: at most 128 buckets, each of at least 8 strings.
    const quint32 perBucket = qMax<quint32>(8, (unique + 127) / 128);
    struct Bucket {
        quint32 streamPos;
        quint16 recordOffset;
    };
    std::vector<Bucket> buckets;
    buckets.reserve((unique + perBucket - 1) / perBucket);

    w.begin(Sst);
    w.u32(references);
    w.u32(unique);
    for (quint32 i = 0; i < unique; ++i) {
        const QString &s = strings[i];
        const bool small = compressed[i];
        const int charSize = small ? 1 : 2;
        // The 3-byte string header and its first character (both halves of a surrogate pair)
        // never go apart.
        const int needed = 3 + (s.isEmpty() ? 0 : charSize * (s.front().isHighSurrogate() ? 2 : 1));
        if (kMaxRecordData - w.recordDataSize() < needed) {
            w.end();
            w.begin(Continue);
        }
        if (i % perBucket == 0)
            buckets.push_back({quint32(w.pos()), quint16(w.pos() - w.recordStart())});
        w.u16(quint16(s.size()));
        w.u8(small ? 0 : 1);
        const QChar *p = s.constData();
        qsizetype left = s.size();
        for (;;) {
            qsizetype fit = qMin<qsizetype>(left, (kMaxRecordData - w.recordDataSize()) / charSize);
            // A piece never ends between the two halves of a surrogate pair: readers decode
            // each piece on its own.
            if (fit < left && fit > 0 && p[fit - 1].isHighSurrogate())
                --fit;
            w.chars(p, fit, small);
            p += fit;
            left -= fit;
            if (left == 0)
                break;
            // The rest of the characters goes on in a CONTINUE record that restates their width.
            w.end();
            w.begin(Continue);
            w.u8(small ? 0 : 1);
        }
    }
    w.end();

    w.begin(ExtSst);
    w.u16(quint16(perBucket));
    for (const Bucket &b : buckets) {
        w.u32(b.streamPos);
        w.u16(b.recordOffset);
        w.u16(0);
    }
    w.end();
}

} // namespace platform::xls::biff8
