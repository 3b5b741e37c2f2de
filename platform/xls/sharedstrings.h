#pragma once
// The workbook's shared string table: each distinct text once, in order of first use.
#include <QString>

#include <vector>

namespace platform::xls {

class SharedStrings {
public:
    // The index of `text`, added at the end when it is new.
    quint32 intern(const QString &text);

    const std::vector<QString> &strings() const { return m_strings; }
    // Whether each string fits one byte a character.
    const std::vector<bool> &compressed() const { return m_compressed; }
    // Bytes of all strings in the table, CONTINUE overhead aside.
    qsizetype byteSize() const { return m_bytes; }

private:
    void grow();

    std::vector<QString> m_strings;
    std::vector<bool> m_compressed;
    std::vector<quint32> m_hashes;
    // Open addressing with linear probing: 0 is an empty slot, else index + 1.
    std::vector<quint32> m_slots;
    qsizetype m_bytes = 0;
};

} // namespace platform::xls
