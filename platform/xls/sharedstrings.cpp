/*
 * Gives each distinct text an index in order of first use and keeps the byte size the strings will
 * take in the SST. Lookup goes through an open-addressed table of indexes whose size is a power of
 * two; the table is rebuilt at double size before it becomes more than half full.
 */
#include "platform/xls/sharedstrings.h"

#include "platform/xls/biff8.h"

#include <cstring>

namespace platform::xls {

namespace {

// A fast hash over the UTF-16 units, eight bytes at a time; the table compares the strings
// themselves, so the hash needs spread, not strength.
quint32 hashText(const QString &text)
{
    // The raw UTF-16 bytes are hashed: 5 characters are 10 bytes, mixed as one 8-byte word and
    // then a 2-byte tail padded with zeros.
    const char *p = reinterpret_cast<const char *>(text.constData());
    size_t bytes = size_t(text.size()) * 2;
    quint64 h = 0x9E3779B97F4A7C15ULL ^ bytes;
    auto mix = [&h](quint64 w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 29;
    };
    for (; bytes >= 8; bytes -= 8, p += 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    if (bytes) {
        quint64 w = 0;
        std::memcpy(&w, p, bytes);
        mix(w);
    }
    h *= 0x94D049BB133111EBULL;
    return quint32(h >> 32);
}

} // namespace

quint32 SharedStrings::intern(const QString &text)
{
    const quint32 hash = hashText(text);
    // At most half the slots are ever used, so probing always reaches an empty slot. The first
    // call grows the empty table to 1024 slots.
    if ((m_strings.size() + 1) * 2 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    size_t slot = hash & mask;
    for (; m_slots[slot]; slot = (slot + 1) & mask) {
        const quint32 index = m_slots[slot] - 1;
        if (m_hashes[index] == hash && m_strings[index] == text)
            return index;
    }
    const quint32 index = quint32(m_strings.size());
    const bool small = biff8::isCompressible(text);
    m_strings.push_back(text);
    m_compressed.push_back(small);
    m_hashes.push_back(hash);
    m_slots[slot] = index + 1;
    m_bytes += biff8::sstEntrySize(text, small);
    return index;
}

void SharedStrings::grow()
{
    // Doubling from 1024 keeps the size a power of two, which the mask needs. Entries are placed
    // again from their stored hashes, so no text is hashed twice.
    std::vector<quint32> table(qMax<size_t>(1024, m_slots.size() * 2), 0);
    const size_t mask = table.size() - 1;
    for (quint32 index = 0; index < m_strings.size(); ++index) {
        size_t slot = m_hashes[index] & mask;
        while (table[slot])
            slot = (slot + 1) & mask;
        table[slot] = index + 1;
    }
    m_slots.swap(table);
}

} // namespace platform::xls
