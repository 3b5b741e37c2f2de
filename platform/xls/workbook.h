#pragma once
// An in-memory Excel 97-2003 workbook: sheets of text and number cells with merged ranges,
// saved as a BIFF8 "Workbook" stream inside an OLE2 compound file.
// Rows, columns and sheets are counted from 1. Every failure raises platform::Exception.
#include <QByteArray>
#include <QString>

#include "platform/xls/sharedstrings.h"

#include <vector>

namespace platform::xls {

namespace biff8 {
class RecordWriter;
}

// Limits of the Excel 97-2003 format.
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr int kMaxSheets = 65531;
constexpr int kMaxSheetNameLength = 31;
constexpr int kMaxTextLength = 32767;

class Workbook {
public:
    // A workbook of `sheetCount` empty sheets named "Sheet1", "Sheet2", ...; sheet 1 active.
    explicit Workbook(int sheetCount = 1);

    int sheetCount() const { return int(m_sheets.size()); }
    int activeSheet() const { return m_active + 1; }
    void setActiveSheet(int sheet);
    QString sheetName(int sheet) const;
    // Renames the active sheet after the format's rules (validSheetName); a name that another
    // sheet already has, in any letter case, is refused.
    void setActiveSheetName(const QString &name);
    // The name as the format allows it: at most 31 characters (a surrogate pair is not cut in two),
    // "/\?[]*" become "_", ":" becomes ".", an empty name becomes " ", an apostrophe at either end
    // becomes "_".
    static QString validSheetName(const QString &name);

    // Cells of the active sheet. An empty text leaves a blank cell.
    void setCellText(qint64 row, qint64 column, const QString &text);
    void setCellNumber(qint64 row, qint64 column, double value);
    // Merges the rectangle; merged ranges that it overlaps become part of it.
    void mergeCells(qint64 firstRow, qint64 firstColumn, qint64 lastRow, qint64 lastColumn);

    // The BIFF8 workbook stream (at least 4,096 bytes, so that it lives in regular sectors).
    QByteArray workbookStream();
    // Writes the compound file, replacing an existing file only once the new one is complete.
    void save(const QString &fileName);

private:
    enum class Kind : quint32 { Text, Number, Blank };
    struct Cell {
        quint32 pos; // 0-based row << 8 | 0-based column: row-major order
        Kind kind;
        union {
            double number;
            quint32 sst;
        };
    };
    struct Range {
        quint16 firstRow, lastRow, firstColumn, lastColumn; // 0-based, inclusive
    };
    struct Sheet {
        QString name;
        std::vector<Cell> cells;
        bool sorted = true;
        std::vector<Range> merges;
    };

    Cell &cellAt(qint64 row, qint64 column);
    void sortCells(Sheet &sheet);
    qsizetype estimatedStreamSize() const;
    void writeGlobals(biff8::RecordWriter &w, quint32 references, std::vector<qsizetype> &sheetOffsets) const;
    static void writeSheet(biff8::RecordWriter &w, const Sheet &sheet, bool active);
    static void writeCell(biff8::RecordWriter &w, const Cell &cell);

    std::vector<Sheet> m_sheets;
    int m_active = 0;
    SharedStrings m_strings;
};

} // namespace platform::xls
