#pragma once
// BIFF8 record encoding: records appended to one growing stream buffer, and the shared
// string table with its CONTINUE records and EXTSST index.
#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace platform::xls::biff8 {

// Record identifiers used by the workbook writer.
enum RecordId : quint16 {
    Bof = 0x0809, Eof = 0x000A, Continue = 0x003C,
    InterfaceHdr = 0x00E1, Mms = 0x00C1, InterfaceEnd = 0x00E2, CodePage = 0x0042, Dsf = 0x0161,
    WinProtect = 0x0019, Protect = 0x0012, Password = 0x0013, Prot4Rev = 0x01AF, Prot4RevPass = 0x01BC,
    Window1 = 0x003D, Backup = 0x0040, HideObj = 0x008D, Date1904 = 0x0022, CalcPrecision = 0x000E,
    RefreshAll = 0x01B7, BookBool = 0x00DA, Font = 0x0031, Xf = 0x00E0, Style = 0x0293,
    UsesElfs = 0x0160, BoundSheet8 = 0x0085, Country = 0x008C, Sst = 0x00FC, ExtSst = 0x00FF,
    Index = 0x020B, CalcMode = 0x000D, CalcCount = 0x000C, RefMode = 0x000F, Iteration = 0x0011,
    Delta = 0x0010, SaveRecalc = 0x005F, PrintHeaders = 0x002A, PrintGridLines = 0x002B,
    GridSet = 0x0082, Guts = 0x0080, DefaultRowHeight = 0x0225, WsBool = 0x0081,
    DefColWidth = 0x0055, Dimensions = 0x0200, Row = 0x0208, DbCell = 0x00D7, LabelSst = 0x00FD,
    Number = 0x0203, Rk = 0x027E, Blank = 0x0201, Window2 = 0x023E, MergedCells = 0x00E5,
};

// Largest data part of one record.
constexpr int kMaxRecordData = 8224;
constexpr int kRecordHeaderSize = 4;

// Writes little-endian values and whole records into a buffer owned by the caller, through a
// cursor: the buffer grows in large steps and finish() cuts it to what was written.
class RecordWriter {
public:
    explicit RecordWriter(QByteArray &out) : m_out(out), m_size(out.size()) { sync(); }

    qsizetype pos() const { return m_size; }
    // Makes room for `bytes` more bytes in one go.
    void reserve(qsizetype bytes)
    {
        if (m_size + bytes > m_capacity)
            regrow(bytes);
    }
    void finish() { m_out.resize(m_size); }

    // Starts a record whose length is filled in by end().
    void begin(quint16 id)
    {
        m_recordStart = m_size;
        u16(id);
        u16(0);
    }
    void end() { patch16(m_recordStart + 2, quint16(m_size - m_recordStart - kRecordHeaderSize)); }
    // Header of a record whose data length is known in advance.
    void header(quint16 id, quint16 length)
    {
        u16(id);
        u16(length);
    }
    qsizetype recordStart() const { return m_recordStart; }
    qsizetype recordDataSize() const { return m_size - m_recordStart - kRecordHeaderSize; }

    void u8(quint8 v) { *take(1) = char(v); }
    void u16(quint16 v) { qToLittleEndian(v, take(2)); }
    void u32(quint32 v) { qToLittleEndian(v, take(4)); }
    void f64(double v) { qToLittleEndian(v, take(8)); }
    void zeros(qsizetype count) { std::memset(take(count), 0, size_t(count)); }

    void patch16(qsizetype at, quint16 v) { qToLittleEndian(v, m_data + at); }
    void patch32(qsizetype at, quint32 v) { qToLittleEndian(v, m_data + at); }

    // Characters of a string: one byte each when `compressed`, else UTF-16LE.
    void chars(const QChar *data, qsizetype count, bool compressed);
    // ShortXLUnicodeString: 8-bit length, flags, characters.
    void shortString(const QString &text);

    // A record with a 16-bit payload, the most common shape.
    void record16(quint16 id, quint16 value)
    {
        header(id, 2);
        u16(value);
    }

private:
    char *take(qsizetype bytes)
    {
        reserve(bytes);
        char *p = m_data + m_size;
        m_size += bytes;
        return p;
    }
    void regrow(qsizetype bytes)
    {
        m_out.resize(qMax(m_size + bytes, m_capacity + m_capacity / 2 + 4096));
        sync();
    }
    void sync()
    {
        m_data = m_out.data();
        m_capacity = m_out.size();
    }

    QByteArray &m_out;
    char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    qsizetype m_recordStart = 0;
};

// True when every character fits one byte, so the string can be stored compressed.
bool isCompressible(const QString &text);

// Bytes that a string takes in the shared string table, continuation flags aside.
inline qsizetype sstEntrySize(const QString &text, bool compressed)
{
    return 3 + text.size() * (compressed ? 1 : 2);
}

// Writes SST (with CONTINUE records as needed) and EXTSST. `compressed[i]` tells whether
// strings[i] fits one byte a character; `references` is the number of cells that use the table.
void writeSharedStrings(RecordWriter &w, const std::vector<QString> &strings, const std::vector<bool> &compressed,
                        quint32 references);

} // namespace platform::xls::biff8
