/*
 * Builds a version-3 compound file that holds one named stream and writes it to a device in a
 * single pass. The layout is fixed before anything is written: the stream fills sectors from 0,
 * then come one directory sector, the FAT sectors and any DIFAT sectors, so every sector id is
 * known in advance. writeCompoundFile builds the header, directory, FAT and DIFAT in memory and
 * then writes everything in file order.
 */
#include "platform/xls/compoundfile.h"

#include "platform/exception.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace platform::xls {

namespace {

constexpr int kSectorSize = 512;
constexpr quint32 kIdsPerSector = kSectorSize / 4;
constexpr quint32 kHeaderDifatEntries = 109;
constexpr quint32 kDifatEntriesPerSector = kIdsPerSector - 1; // the last one chains to the next

constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;

void put16(char *p, quint16 v) { qToLittleEndian(v, p); }
void put32(char *p, quint32 v) { qToLittleEndian(v, p); }
void put64(char *p, quint64 v) { qToLittleEndian(v, p); }

// Counts the DIFAT sectors needed for the FAT ids that the header cannot hold; e.g. 110 FAT
// sectors leave 1 over the 109 header entries, giving (1 + 126) / 127 = 1 sector.
quint32 difatSectorsFor(quint32 fatSectors)
{
    if (fatSectors <= kHeaderDifatEntries)
        return 0;
    return (fatSectors - kHeaderDifatEntries + kDifatEntriesPerSector - 1) / kDifatEntriesPerSector;
}

void writeDirectoryEntry(char *e, const QString &name, quint8 type, quint32 child, quint32 start, quint64 size)
{
    std::memset(e, 0, 128);
    // The name field is 64 bytes, so at most 31 UTF-16 units leave room for the zero terminator;
    // the length at offset 64 counts that terminator in bytes: "Workbook" gives (8 + 1) * 2 = 18,
    // and an empty name gives 0.
    const qsizetype chars = qMin<qsizetype>(name.size(), 31);
    for (qsizetype i = 0; i < chars; ++i)
        put16(e + 2 * i, name.at(i).unicode());
    put16(e + 64, quint16(chars ? (chars + 1) * 2 : 0));
    e[66] = char(type);
    e[67] = 1; // black: a one-node tree is trivially balanced
    put32(e + 68, kNoStream);
    put32(e + 72, kNoStream);
    put32(e + 76, child);
    put32(e + 116, start);
    put64(e + 120, size);
}

void writeAll(QIODevice &device, const char *data, qint64 size)
{
    // The device words why (a short count counts as a failure too).
    if (device.write(data, size) != size)
        throw Exception(device.errorString());
}

} // namespace

void writeCompoundFile(QIODevice &device, const QString &streamName, const QByteArray &stream)
{
    // Shorter streams would have to go in the mini stream, which is never written here, so they
    // are refused.
    if (stream.size() < kMiniStreamCutoff)
        throw Exception(QStringLiteral("Flusso troppo corto per un file composto (%1 byte)").arg(stream.size()));

    const quint64 streamSectors64 = (quint64(stream.size()) + kSectorSize - 1) / kSectorSize;
    if (streamSectors64 > 0x7FFF0000ULL)
        throw Exception(QStringLiteral("Flusso troppo grande per un file composto"));
    const quint32 streamSectors = quint32(streamSectors64);

    // Layout: stream sectors, one directory sector, the FAT sectors, the DIFAT sectors.
    const quint32 dirSector = streamSectors;
    // The FAT must map every sector, including its own sectors and the DIFAT's, so its size
    // depends on itself and grows until fatSectors * 128 ids cover them all. E.g. a 10000-byte
    // stream takes 20 sectors, and one FAT sector covers 20 + 1 + 1 = 22: sectors 0-19 hold the
    // stream, 20 the directory and 21 the FAT.
    quint32 fatSectors = 1;
    while (quint64(fatSectors) * kIdsPerSector < quint64(streamSectors) + 1 + fatSectors + difatSectorsFor(fatSectors))
        ++fatSectors;
    const quint32 difatSectors = difatSectorsFor(fatSectors);
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    std::vector<char> header(kSectorSize, 0);
    char *h = header.data();
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(h, signature, 8);
    put16(h + 24, 0x003E);
    put16(h + 26, 0x0003);
    put16(h + 28, 0xFFFE);
    put16(h + 30, 9); // 512-byte sectors
    put16(h + 32, 6); // 64-byte mini sectors
    put32(h + 44, fatSectors);
    put32(h + 48, dirSector);
    put32(h + 56, quint32(kMiniStreamCutoff));
    put32(h + 60, kEndOfChain);
    put32(h + 68, difatSectors ? firstDifat : kEndOfChain);
    put32(h + 72, difatSectors);
    for (quint32 i = 0; i < kHeaderDifatEntries; ++i)
        put32(h + 76 + 4 * i, i < fatSectors ? firstFat + i : kFreeSect);

    std::vector<char> directory(kSectorSize, 0);
    // The root's only child is the stream entry at index 1; with no mini stream it has no start
    // sector and size 0.
    writeDirectoryEntry(directory.data(), QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    writeDirectoryEntry(directory.data() + 128, streamName, 2, kNoStream, 0, quint64(stream.size()));
    for (int i = 2; i < 4; ++i)
        writeDirectoryEntry(directory.data() + 128 * i, QString(), 0, kNoStream, 0, 0);

    std::vector<char> fat(size_t(fatSectors) * kSectorSize);
    char *f = fat.data();
    quint32 id = 0;
    // Chains the stream sectors 0 -> 1 -> ... -> last. The size cutoff guarantees at least 8 of
    // them, so the end marker always closes a real chain.
    for (; id + 1 < streamSectors; ++id)
        put32(f + 4 * id, id + 1);
    put32(f + 4 * id++, kEndOfChain);
    put32(f + 4 * id++, kEndOfChain); // the directory fits one sector
    for (quint32 i = 0; i < fatSectors; ++i)
        put32(f + 4 * id++, kFatSect);
    for (quint32 i = 0; i < difatSectors; ++i)
        put32(f + 4 * id++, kDifSect);
    for (; id < fatSectors * kIdsPerSector; ++id)
        put32(f + 4 * id, kFreeSect);

    std::vector<char> difat(size_t(difatSectors) * kSectorSize);
    for (quint32 s = 0; s < difatSectors; ++s) {
        char *d = difat.data() + size_t(s) * kSectorSize;
        // Each DIFAT sector lists the next 127 FAT sector ids after the header's 109 and ends with
        // the id of the next DIFAT sector.
        for (quint32 i = 0; i < kDifatEntriesPerSector; ++i) {
            const quint32 fatIndex = kHeaderDifatEntries + s * kDifatEntriesPerSector + i;
            put32(d + 4 * i, fatIndex < fatSectors ? firstFat + fatIndex : kFreeSect);
        }
        put32(d + 4 * kDifatEntriesPerSector, s + 1 < difatSectors ? firstDifat + s + 1 : kEndOfChain);
    }

    writeAll(device, header.data(), kSectorSize);
    writeAll(device, stream.constData(), stream.size());
    // Zero padding rounds the stream up to whole sectors, so the directory lands on sector
    // dirSector at file offset (dirSector + 1) * 512.
    const qint64 tail = qint64(streamSectors) * kSectorSize - stream.size();
    if (tail > 0) {
        const std::vector<char> zeros(size_t(tail), 0);
        writeAll(device, zeros.data(), tail);
    }
    writeAll(device, directory.data(), kSectorSize);
    writeAll(device, fat.data(), qint64(fat.size()));
    if (!difat.empty())
        writeAll(device, difat.data(), qint64(difat.size()));
}

} // namespace platform::xls
