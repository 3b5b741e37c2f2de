/*
 * Adapts the workbook of platform::xls to TXLSWrite's call style. OpenFile builds a workbook sized
 * from Sheets and names each sheet. The cell writers turn 0-based (column, row) into the
 * workbook's 1-based (row, column) and write to the active sheet, and NextSheet cycles that sheet.
 * CloseFile saves and drops the workbook; until OpenFile has run, every other call does nothing.
 */
#include "bridge/XLSWrite.h"

#include "platform/exception.h"
#include "platform/ui.h"
#include "platform/xls/workbook.h"

#include <QGuiApplication>

namespace {

// Runs one operation on the workbook; an error of the workbook is shown and swallowed.
template <typename Operation> bool shownOnError(Operation &&operation)
{
    // Only platform::Exception is turned into a message box and false; any other exception passes
    // through to the caller.
    try {
        operation();
        return true;
    } catch (const platform::Exception &e) {
        platform::MessageBoxRequest box;
        box.text = e.message();
        box.caption = QGuiApplication::applicationDisplayName();
        box.flags = platform::mb::OK;
        platform::ui().messageBox(box);
        return false;
    }
}

// The workbook counts rows and columns from 1; 64 bits keep the largest int from overflowing.
qint64 oneBased(int zeroBased) { return qint64(zeroBased) + 1; }

} // namespace

TXLSWrite::TXLSWrite(QObject *AOwner) : QObject(AOwner) {}

TXLSWrite::~TXLSWrite() = default;

void TXLSWrite::OpenFile()
{
    // The previous workbook is released unsaved before the new one is built.
    FXls.reset();
    // An empty Sheets list still yields one sheet.
    FXls = std::make_unique<platform::xls::Workbook>(qMax(1, int(FSheets.size())));
    for (int n = 1; n <= FSheets.size(); ++n) {
        // A sheet is named through the active one, so each is activated in turn; a refused name
        // throws out of here with FXls already set.
        FXls->setActiveSheet(n);
        FXls->setActiveSheetName(FSheets.at(n - 1));
    }
    FXls->setActiveSheet(1);
}

bool TXLSWrite::CloseFile()
{
    // On a failed save FXls is kept, so the caller may fix FileName and call CloseFile again.
    if (!FXls || !shownOnError([&] { FXls->save(FFileName); }))
        return false;
    FXls.reset();
    return true;
}

void TXLSWrite::WriteString(int ACol, int ARow, int /*ACellFmt*/, const QString &AValue)
{
    if (FXls)
        shownOnError([&] { FXls->setCellText(oneBased(ARow), oneBased(ACol), AValue); });
}

void TXLSWrite::WriteColumn(int /*AColx*/, int /*AColy*/, int /*ACellFmt*/, int /*ADim*/) {}

void TXLSWrite::WriteNumber(int ACol, int ARow, int /*ACellFmt*/, int AValue)
{
    if (FXls)
        shownOnError([&] { FXls->setCellNumber(oneBased(ARow), oneBased(ACol), AValue); });
}

void TXLSWrite::MergeCells(int FirstCol, int FirstRow, int LastCol, int LastRow)
{
    if (FXls)
        shownOnError([&] {
            FXls->mergeCells(oneBased(FirstRow), oneBased(FirstCol), oneBased(LastRow), oneBased(LastCol));
        });
}

void TXLSWrite::NextSheet()
{
    if (FXls)
        shownOnError([&] {
            const int active = FXls->activeSheet();
            // With 2 sheets, active 2 becomes 1, and active 1 becomes 2.
            FXls->setActiveSheet(active < FXls->sheetCount() ? active + 1 : 1);
        });
}
