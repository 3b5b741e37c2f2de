/*
 * Collects cell values and merged ranges for a set of worksheets and saves them as an Excel
 * 97-2003 workbook. The setters address cells on the active sheet: each write appends to a
 * per-sheet vector keyed by a packed row/column position, and text goes into the shared string
 * table. workbookStream sorts each sheet's cells and removes duplicates, writes the globals
 * substream and then each sheet, and patches each sheet's start offset into its BoundSheet8
 * record. save wraps that stream in a compound file written through SaveFile.
 */
#include "platform/xls/workbook.h"

#include "platform/exception.h"
#include "platform/savefile.h"
#include "platform/xls/biff8.h"
#include "platform/xls/compoundfile.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace platform::xls {

using namespace biff8;

namespace {

constexpr quint16 kBiffVersion = 0x0600;
constexpr quint16 kGlobalsSubstream = 0x0005;
constexpr quint16 kWorksheetSubstream = 0x0010;
constexpr quint16 kUtf16CodePage = 1200;
constexpr quint16 kCellXf = 15; // the default cell format after the 15 style formats
constexpr int kRowsPerBlock = 32;
constexpr int kMergesPerRecord = 1026;
constexpr int kRowRecordSize = kRecordHeaderSize + 16;

QString number(qint64 n) { return QLocale(QLocale::Italian).toString(n); }

void checkRow(qint64 row)
{
    if (row < 1 || row > kMaxRows)
        throw Exception(QStringLiteral("Riga %1 fuori dai limiti: il formato Excel 97-2003 ammette le righe da 1 a %2")
                            .arg(row)
                            .arg(number(kMaxRows)));
}

void checkColumn(qint64 column)
{
    if (column < 1 || column > kMaxColumns)
        throw Exception(
            QStringLiteral("Colonna %1 fuori dai limiti: il formato Excel 97-2003 ammette le colonne da 1 a %2")
                .arg(column)
                .arg(kMaxColumns));
}

void writeBof(RecordWriter &w, quint16 substream)
{
    w.header(Bof, 16);
    w.u16(kBiffVersion);
    w.u16(substream);
    w.u16(0x0DBB); // build and year of the application that wrote the file
    w.u16(0x07CC);
    w.u32(0);
    w.u32(0x00000006); // lowest BIFF version that can read the file
}

void writeFonts(RecordWriter &w)
{
    // Readers look fonts up by index and the format skips index 4: five records give 0-3 and 5.
    for (int i = 0; i < 5; ++i) {
        w.begin(Font);
        w.u16(200);    // 10 points, in twentieths
        w.u16(0);      // no bold, italic, ...
        w.u16(0x7FFF); // automatic colour
        w.u16(400);    // normal weight
        w.u16(0);      // no super/subscript
        w.u8(0);       // no underline
        w.u8(2);       // swiss family
        w.u8(0);       // ANSI character set
        w.u8(0);
        w.shortString(QStringLiteral("Arial"));
        w.end();
    }
}

void writeXf(RecordWriter &w, quint16 font, quint16 format, bool style, quint8 usedAttributes)
{
    w.header(Xf, 20);
    w.u16(font);
    w.u16(format);
    w.u16(style ? 0xFFF5 : 0x0001); // locked; a style has no parent, a cell has style 0
    w.u8(0x20);                     // general alignment, bottom
    w.u8(0);
    w.u8(0);
    w.u8(usedAttributes);
    w.u32(0);          // no borders
    w.u32(0);
    w.u16(0x20C0);     // automatic pattern colours
}

void writeFormats(RecordWriter &w)
{
    // The layout every reader expects: 15 style formats, the default cell format (15), then the
    // style formats of the built-in number styles.
    for (quint16 i = 0; i < 15; ++i) {
        // Style formats 1-2 use font 1, formats 3-4 use font 2, and the rest use font 0.
        const quint16 font = (i == 1 || i == 2) ? 1 : (i == 3 || i == 4) ? 2 : 0;
        writeXf(w, font, 0, true, i == 0 ? 0x00 : 0xF4);
    }
    writeXf(w, 0, 0, false, 0x00);
    static const quint16 numberFormats[5] = {0x2B, 0x29, 0x2C, 0x2A, 0x09};
    for (quint16 f : numberFormats)
        writeXf(w, 1, f, true, 0xF8);

    struct BuiltinStyle {
        quint16 xf;
        quint8 id;
    };
    // Normal, Comma, Comma [0], Currency, Currency [0], Percent.
    static const BuiltinStyle styles[6] = {{0, 0}, {16, 3}, {17, 6}, {18, 4}, {19, 7}, {20, 5}};
    // The XF index goes in the low bits with 0x8000 set, followed by the style id from the table
    // above.
    for (const BuiltinStyle &s : styles) {
        w.header(Style, 4);
        w.u16(quint16(0x8000 | s.xf));
        w.u8(s.id);
        w.u8(0xFF);
    }
}

bool toRk(double value, quint32 &rk)
{
    // Whole numbers of 30 bits travel in the 4-byte RK form.
    if (value != std::floor(value) || value < -(1 << 29) || value > (1 << 29) - 1)
        return false;
    // The integer takes the upper 30 bits, and 0x2 flags the value as an integer: 5 gives 5 << 2 |
    // 2 = 22, and -1 gives 0xFFFFFFFE.
    rk = (quint32(qint32(value)) << 2) | 0x2;
    return true;
}

} // namespace

Workbook::Workbook(int sheetCount)
{
    if (sheetCount < 1 || sheetCount > kMaxSheets)
        throw Exception(QStringLiteral("Numero di fogli non valido: %1 (da 1 a %2)").arg(sheetCount).arg(number(kMaxSheets)));
    m_sheets.resize(size_t(sheetCount));
    for (int i = 0; i < sheetCount; ++i)
        m_sheets[size_t(i)].name = QStringLiteral("Sheet%1").arg(i + 1);
}

void Workbook::setActiveSheet(int sheet)
{
    if (sheet < 1 || sheet > sheetCount())
        throw Exception(QStringLiteral("Foglio %1 inesistente: la cartella di lavoro ha %2 fogli").arg(sheet).arg(sheetCount()));
    m_active = sheet - 1;
}

QString Workbook::sheetName(int sheet) const
{
    if (sheet < 1 || sheet > sheetCount())
        throw Exception(QStringLiteral("Foglio %1 inesistente: la cartella di lavoro ha %2 fogli").arg(sheet).arg(sheetCount()));
    return m_sheets[size_t(sheet - 1)].name;
}

QString Workbook::validSheetName(const QString &name)
{
    // The name is cut to kMaxSheetNameLength units and the characters listed below are replaced.
    // An empty result becomes a single space, and an apostrophe at either end becomes '_'.
    QString result = name.left(kMaxSheetNameLength);
    // Not cut between the two halves of a surrogate pair.
    if (result.size() < name.size() && result.back().isHighSurrogate())
        result.chop(1);
    for (QChar &c : result) {
        switch (c.unicode()) {
        case '/': case '\\': case '?': case '[': case ']': case '*':
            c = QLatin1Char('_');
            break;
        case ':':
            c = QLatin1Char('.');
            break;
        default:
            break;
        }
    }
    if (result.isEmpty())
        return QStringLiteral(" ");
    if (result.front() == QLatin1Char('\''))
        result.front() = QLatin1Char('_');
    if (result.back() == QLatin1Char('\''))
        result.back() = QLatin1Char('_');
    return result;
}

void Workbook::setActiveSheetName(const QString &name)
{
    // The name is made valid first, so the duplicate check compares the name that will actually be
    // stored.
    const QString valid = validSheetName(name);
    for (int i = 0; i < sheetCount(); ++i) {
        // Sheet names are unique regardless of letter case.
        if (i != m_active && m_sheets[size_t(i)].name.compare(valid, Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("Esiste già un foglio di nome \"%1\"").arg(valid));
    }
    m_sheets[size_t(m_active)].name = valid;
}

Workbook::Cell &Workbook::cellAt(qint64 row, qint64 column)
{
    checkRow(row);
    checkColumn(column);
    Sheet &sheet = m_sheets[size_t(m_active)];
    // Row - 1 sits above the low eight bits that hold column - 1, so ordering by pos orders by row
    // and then by column. pos >> 8 is the 0-based row and pos >> 13 its 32-row block. E.g. row 40,
    // column 3 gives 39 << 8 | 2 = 9986, in block 1.
    const quint32 pos = quint32(row - 1) << 8 | quint32(column - 1);
    // A repeated write to the most recent cell reuses that cell. A position below the last one
    // marks the sheet unsorted; other repeats are appended, and sortCells resolves them.
    if (!sheet.cells.empty()) {
        Cell &last = sheet.cells.back();
        if (last.pos == pos)
            return last;
        if (last.pos > pos)
            sheet.sorted = false;
    }
    Cell &cell = sheet.cells.emplace_back();
    cell.pos = pos;
    return cell;
}

void Workbook::setCellText(qint64 row, qint64 column, const QString &text)
{
    if (text.size() > kMaxTextLength)
        throw Exception(QStringLiteral("Testo di %1 caratteri troppo lungo per una cella (al massimo %2)")
                            .arg(number(text.size()))
                            .arg(number(kMaxTextLength)));
    Cell &cell = cellAt(row, column);
    // An empty text turns the cell into a blank and adds nothing to the string table.
    if (text.isEmpty()) {
        cell.kind = Kind::Blank;
        cell.sst = 0;
        return;
    }
    // Interned after the checks, so that a refused cell leaves no string behind.
    cell.kind = Kind::Text;
    cell.sst = m_strings.intern(text);
}

void Workbook::setCellNumber(qint64 row, qint64 column, double value)
{
    // NaN and infinities are refused before cellAt runs, so a refused value creates no cell.
    if (!std::isfinite(value))
        throw Exception(QStringLiteral("Valore numerico non valido per una cella: %1").arg(value));
    Cell &cell = cellAt(row, column);
    cell.kind = Kind::Number;
    cell.number = value;
}

void Workbook::mergeCells(qint64 firstRow, qint64 firstColumn, qint64 lastRow, qint64 lastColumn)
{
    checkRow(firstRow);
    checkRow(lastRow);
    checkColumn(firstColumn);
    checkColumn(lastColumn);
    // The corners may come in any order; they are put in order so that first <= last.
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    if (firstColumn > lastColumn)
        std::swap(firstColumn, lastColumn);
    if (firstRow == lastRow && firstColumn == lastColumn)
        return; // a single cell is merged already
    Range r{quint16(firstRow - 1), quint16(lastRow - 1), quint16(firstColumn - 1), quint16(lastColumn - 1)};
    // Overlapping merged ranges make readers repair the file: absorb them into the new range.
    std::vector<Range> &merges = m_sheets[size_t(m_active)].merges;
    // The scan repeats after any absorption, because the enlarged range may now overlap ranges
    // already passed. E.g. with [row 0, column 4] listed before [rows 0-2, columns 0-3], a new
    // [row 2, columns 3-4] first misses the former. It then absorbs the latter, becoming rows 0-2,
    // columns 0-4, and only the second pass absorbs the former.
    for (bool grown = true; grown;) {
        grown = false;
        for (auto it = merges.begin(); it != merges.end();) {
            const bool overlaps = it->firstRow <= r.lastRow && r.firstRow <= it->lastRow
                && it->firstColumn <= r.lastColumn && r.firstColumn <= it->lastColumn;
            if (!overlaps) {
                ++it;
                continue;
            }
            r = {std::min(r.firstRow, it->firstRow), std::max(r.lastRow, it->lastRow),
                 std::min(r.firstColumn, it->firstColumn), std::max(r.lastColumn, it->lastColumn)};
            it = merges.erase(it);
            grown = true;
        }
    }
    merges.push_back(r);
}

void Workbook::sortCells(Sheet &sheet)
{
    if (sheet.sorted)
        return;
    // A stable sort keeps writes to one cell in call order, so the loop below keeps the last one.
    std::stable_sort(sheet.cells.begin(), sheet.cells.end(), [](const Cell &a, const Cell &b) { return a.pos < b.pos; });
    // Of several writes to one cell the last one counts.
    auto out = sheet.cells.begin();
    for (auto it = sheet.cells.begin(); it != sheet.cells.end(); ++it) {
        if (out != sheet.cells.begin() && std::prev(out)->pos == it->pos)
            *std::prev(out) = *it;
        else
            *out++ = *it;
    }
    sheet.cells.erase(out, sheet.cells.end());
    sheet.sorted = true;
}

qsizetype Workbook::estimatedStreamSize() const
{
    const qsizetype stringBytes = m_strings.byteSize();
    // The estimate only sizes the buffer reserve; the writer still grows on demand, so a low
    // estimate costs copies, not correctness. Strings add 5 bytes at each CONTINUE boundary: a
    // record header plus the restated width flag.
    qsizetype size = 4096 + stringBytes + (stringBytes / kMaxRecordData + 1) * 5 + 1100;
    for (const Sheet &s : m_sheets) {
        size += 512 + qsizetype(s.merges.size()) * 8;
        quint32 lastRow = 0xFFFFFFFF;
        for (const Cell &c : s.cells) {
            // A full number takes 4 header bytes plus 14 of data; RK, string and blank records
            // take at most 14 in all.
            size += c.kind == Kind::Number ? 18 : 14;
            if (c.pos >> 8 != lastRow) {
                lastRow = c.pos >> 8;
                size += kRowRecordSize + 2 + 4; // ROW record, its DBCELL entry, the INDEX entry
            }
        }
        size += qsizetype(s.cells.size() / kRowsPerBlock + 1) * 12;
    }
    return size;
}

void Workbook::writeGlobals(RecordWriter &w, quint32 references, std::vector<qsizetype> &sheetOffsets) const
{
    writeBof(w, kGlobalsSubstream);
    w.record16(InterfaceHdr, kUtf16CodePage);
    w.record16(Mms, 0);
    w.header(InterfaceEnd, 0);
    w.record16(CodePage, kUtf16CodePage);
    w.record16(Dsf, 0);
    w.record16(WinProtect, 0);
    w.record16(Protect, 0);
    w.record16(Password, 0);
    w.record16(Prot4Rev, 0);
    w.record16(Prot4RevPass, 0);
    w.header(Window1, 18);
    w.u16(0);      // position and size of the window, in twips
    w.u16(0);
    w.u16(0x4000);
    w.u16(0x2000);
    w.u16(0x0038); // scroll bars and sheet tabs shown
    w.u16(quint16(m_active));
    w.u16(0);      // first tab shown
    w.u16(1);      // one selected sheet
    w.u16(600);    // tab bar width ratio, in thousandths
    w.record16(Backup, 0);
    w.record16(HideObj, 0);
    w.record16(Date1904, 0);
    w.record16(CalcPrecision, 1);
    w.record16(RefreshAll, 0);
    w.record16(BookBool, 0);
    writeFonts(w);
    writeFormats(w);
    w.record16(UsesElfs, 0);
    for (const Sheet &s : m_sheets) {
        w.begin(BoundSheet8);
        // Records where this sheet's 32-bit stream position goes. workbookStream patches it in
        // m_sheets order once the sheet's BOF offset is known.
        sheetOffsets.push_back(w.pos());
        w.u32(0); // stream position of the sheet's BOF, known once the sheet is written
        w.u8(0);  // visible
        w.u8(0);  // worksheet
        w.shortString(s.name);
        w.end();
    }
    writeSharedStrings(w, m_strings.strings(), m_strings.compressed(), references);
    w.header(Eof, 0);
}

void Workbook::writeCell(RecordWriter &w, const Cell &cell)
{
    // ids is indexed by int(cell.kind), so its order must follow the Kind values. Whole numbers
    // that fit the RK form use an RK record instead of NUMBER.
    static constexpr quint16 ids[3] = {LabelSst, Number, Blank};
    quint32 rk = 0;
    const bool isRk = cell.kind == Kind::Number && toRk(cell.number, rk);
    const quint16 id = isRk ? quint16(Rk) : ids[int(cell.kind)];
    // Row, column and format take 6 bytes; a string index or RK value adds 4, and a full double
    // adds 8.
    const quint16 length = cell.kind == Kind::Blank ? 6 : cell.kind == Kind::Number && !isRk ? 14 : 10;
    w.header(id, length);
    w.u16(quint16(cell.pos >> 8));
    w.u16(quint16(cell.pos & 0xFF));
    w.u16(kCellXf);
    if (cell.kind == Kind::Text)
        w.u32(cell.sst);
    else if (isRk)
        w.u32(rk);
    else if (cell.kind == Kind::Number)
        w.f64(cell.number);
}

void Workbook::writeSheet(RecordWriter &w, const Sheet &sheet, bool active)
{
    const std::vector<Cell> &cells = sheet.cells;
    quint32 firstRow = 0, rowsEnd = 0; // 0-based first row and one past the last
    quint16 firstColumn = 0, columnsEnd = 0;
    int blocks = 0;
    // A first pass finds the used bounds and counts the 32-row blocks, so the INDEX record can
    // reserve one DBCELL slot per block. An empty sheet keeps every bound at 0 and has no blocks.
    if (!cells.empty()) {
        firstRow = cells.front().pos >> 8;
        rowsEnd = (cells.back().pos >> 8) + 1;
        firstColumn = 0xFF;
        quint32 lastBlock = 0xFFFFFFFF;
        for (const Cell &c : cells) {
            firstColumn = std::min<quint16>(firstColumn, c.pos & 0xFF);
            columnsEnd = std::max<quint16>(columnsEnd, (c.pos & 0xFF) + 1);
            if (c.pos >> 13 != lastBlock) {
                lastBlock = c.pos >> 13;
                ++blocks;
            }
        }
    }

    writeBof(w, kWorksheetSubstream);
    w.begin(Index);
    w.u32(0);
    w.u32(firstRow);
    w.u32(rowsEnd);
    // Placeholder for the DEFCOLWIDTH record's offset, patched once that offset is known.
    const qsizetype defColWidthAt = w.pos();
    w.u32(0);
    const qsizetype dbCellsAt = w.pos();
    // Zeroed DBCELL offsets, each filled in as its block is written.
    w.zeros(4 * blocks);
    w.end();
    w.record16(CalcMode, 1);
    w.record16(CalcCount, 100);
    w.record16(RefMode, 1);
    w.record16(Iteration, 0);
    w.header(Delta, 8);
    w.f64(0.001);
    w.record16(SaveRecalc, 1);
    w.record16(PrintHeaders, 0);
    w.record16(PrintGridLines, 0);
    w.record16(GridSet, 1);
    w.header(Guts, 8);
    w.zeros(8);
    w.header(DefaultRowHeight, 4);
    w.u16(0);
    w.u16(0x00FF);
    w.record16(WsBool, 0x04C1);
    // The patch comes just before the DEFCOLWIDTH record is written, so the placeholder receives
    // that record's own stream offset.
    w.patch32(defColWidthAt, quint32(w.pos()));
    w.record16(DefColWidth, 8);
    w.header(Dimensions, 14);
    w.u32(firstRow);
    w.u32(rowsEnd);
    w.u16(firstColumn);
    w.u16(columnsEnd);
    w.u16(0);

    // Row blocks: the ROW records of up to 32 rows, their cells, then a DBCELL that indexes them.
    struct RowSpan {
        size_t begin, end;
        qsizetype firstCellPos;
    };
    std::array<RowSpan, kRowsPerBlock> rows;
    int block = 0;
    // Cells are sorted, so each block is a run of equal pos >> 13 and each row a run of equal pos
    // >> 8. A block therefore has at most 32 rows, the size of rows.
    for (size_t first = 0; first < cells.size();) {
        const quint32 blockId = cells[first].pos >> 13;
        int rowCount = 0;
        size_t next = first;
        while (next < cells.size() && cells[next].pos >> 13 == blockId) {
            const quint32 row = cells[next].pos >> 8;
            size_t end = next;
            while (end < cells.size() && cells[end].pos >> 8 == row)
                ++end;
            rows[size_t(rowCount++)] = {next, end, 0};
            next = end;
        }
        const qsizetype blockStart = w.pos();
        for (int r = 0; r < rowCount; ++r) {
            const RowSpan &span = rows[size_t(r)];
            // The block's ROW records come first; each gives the row, its first column and one
            // past its last column.
            w.header(Row, 16);
            w.u16(quint16(cells[span.begin].pos >> 8));
            w.u16(quint16(cells[span.begin].pos & 0xFF));
            w.u16(quint16((cells[span.end - 1].pos & 0xFF) + 1));
            w.u16(0x00FF); // default height
            w.u16(0);
            w.u16(0);
            w.u32(0x000F0100);
        }
        for (int r = 0; r < rowCount; ++r) {
            RowSpan &span = rows[size_t(r)];
            span.firstCellPos = w.pos();
            for (size_t c = span.begin; c < span.end; ++c)
                writeCell(w, cells[c]);
        }
        const qsizetype dbCell = w.pos();
        w.patch32(dbCellsAt + 4 * block++, quint32(dbCell));
        w.header(DbCell, quint16(4 + 2 * rowCount));
        // The first field is the distance back to the block's first ROW record.
        w.u32(quint32(dbCell - blockStart));
        // The first cell offset counts from the end of the first ROW record; each later one counts
        // from the previous row's first cell. E.g. a block at 1000 with three 20-byte ROW records
        // starts its cells at 1060, giving 1060 - 1020 = 40.
        w.u16(quint16(rows[0].firstCellPos - (blockStart + kRowRecordSize)));
        for (int r = 1; r < rowCount; ++r)
            w.u16(quint16(rows[size_t(r)].firstCellPos - rows[size_t(r - 1)].firstCellPos));
        first = next;
    }

    w.header(Window2, 18);
    w.u16(active ? 0x06B6 : 0x00B6); // grid, headers, zeros, outline symbols; selected when active
    w.u16(0);
    w.u16(0);
    w.u32(0x40); // automatic grid colour
    w.u16(0);
    w.u16(0);
    w.u32(0);

    // At most 1026 ranges go in one record, so its data, 2 + 8 * 1026 = 8210 bytes, stays within
    // the 8224-byte limit.
    for (size_t m = 0; m < sheet.merges.size(); m += kMergesPerRecord) {
        const size_t count = std::min<size_t>(kMergesPerRecord, sheet.merges.size() - m);
        w.header(MergedCells, quint16(2 + 8 * count));
        w.u16(quint16(count));
        for (size_t k = m; k < m + count; ++k) {
            const Range &r = sheet.merges[k];
            w.u16(r.firstRow);
            w.u16(r.lastRow);
            w.u16(r.firstColumn);
            w.u16(r.lastColumn);
        }
    }
    w.header(Eof, 0);
}

QByteArray Workbook::workbookStream()
{
    // Sorting must come before the estimate and the writing, which rely on one cell per position
    // in order. references counts the text cells for the SST header.
    quint32 references = 0;
    for (Sheet &s : m_sheets) {
        sortCells(s);
        for (const Cell &c : s.cells)
            references += c.kind == Kind::Text;
    }

    QByteArray out;
    RecordWriter w(out);
    w.reserve(estimatedStreamSize());
    std::vector<qsizetype> sheetOffsets;
    sheetOffsets.reserve(m_sheets.size());
    writeGlobals(w, references, sheetOffsets);
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        // Just before each sheet is written, its BoundSheet8 entry receives the offset where the
        // sheet's BOF begins.
        w.patch32(sheetOffsets[i], quint32(w.pos()));
        writeSheet(w, m_sheets[i], int(i) == m_active);
    }
    w.finish();

    // writeCompoundFile refuses streams shorter than the cutoff, so zeros pad the stream after the
    // last EOF.
    if (out.size() < kMiniStreamCutoff)
        out.append(kMiniStreamCutoff - out.size(), '\0');
    return out;
}

void Workbook::save(const QString &fileName)
{
    // The stream is built before any file is opened, so a failure while building throws before the
    // target is touched.
    const QByteArray stream = workbookStream();
    SaveFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Impossibile creare il file \"%1\": %2")
                            .arg(fileName, fileName.isEmpty() ? QStringLiteral("nome mancante") : file.errorString()));
    QString error;
    // A write failure is caught rather than passed on, so that discard() runs before the error is
    // raised again with the file name.
    try {
        writeCompoundFile(file, QStringLiteral("Workbook"), stream);
    } catch (const Exception &e) {
        error = e.message();
    }
    // Unless every byte is on disk, the new file is given up and an earlier file stays.
    if (error.isEmpty() && !file.commit())
        error = file.errorString();
    if (!error.isEmpty()) {
        file.discard();
        throw Exception(QStringLiteral("Impossibile salvare il file \"%1\": %2").arg(fileName, error));
    }
}

} // namespace platform::xls
