#pragma once
// The spreadsheet writer of the exports: one Excel 97-2003 workbook at a time, cells addressed
// by 0-based column and row. Errors of the workbook are shown in a message box and swallowed,
// except while opening a workbook.
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform::xls {
class Workbook;
}

// The version callers state; every workbook is written in the Excel 97-2003 format.
enum TXLSVer { xls97, xls2019 };

class TXLSWrite : public QObject {
public:
    // The owner destroys the writer with itself.
    explicit TXLSWrite(QObject *AOwner = nullptr);
    // A workbook still open is released without being saved.
    ~TXLSWrite() override;

    TXLSVer XLSVersion() const { return FXLSVersion; }
    void setXLSVersion(TXLSVer value) { FXLSVersion = value; }
    QString FileName() const { return FFileName; }
    void setFileName(const QString &value) { FFileName = value; }
    // The sheet names for the next OpenFile, in order; callers fill the list in place.
    QStringList &Sheets() { return FSheets; }
    const QStringList &Sheets() const { return FSheets; }

    // A new workbook with one sheet per entry of Sheets (at least one), the first one active.
    // Raises platform::Exception when a name is refused; the workbook stays open all the same.
    void OpenFile();
    // Saves the open workbook to FileName, replacing an existing file, and releases it.
    // True when the file was written; false when there was no workbook or saving failed
    // (the failure is shown, and the workbook stays open).
    bool CloseFile();
    void WriteString(int ACol, int ARow, int ACellFmt, const QString &AValue);
    void WriteColumn(int AColx, int AColy, int ACellFmt, int ADim);
    void WriteNumber(int ACol, int ARow, int ACellFmt, int AValue);
    void MergeCells(int FirstCol, int FirstRow, int LastCol, int LastRow);
    // The next sheet becomes active; after the last one, the first.
    void NextSheet();

private:
    std::unique_ptr<platform::xls::Workbook> FXls;
    TXLSVer FXLSVersion = xls97;
    QString FFileName;
    QStringList FSheets;
};
