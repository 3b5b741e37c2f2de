#pragma once
// Reads .xls files back with independent readers: xlrd (through tests/xls_dump.py) and
// gnumeric's ssconvert. Header-only, shared by the spreadsheet suites.
#include "testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <initializer_list>

namespace xlsreadback {

struct Result {
    bool ok = false;
    QString problem;   // why reading failed, or what the reader complained about
    QJsonObject book;  // {"sheets": [{"name", "cells": [[row, col, type, value]], "merged"}]}
};

// Reads with xlrd; a warning of xlrd counts as a problem.
inline Result readWithXlrd(const QString &path)
{
    Result result;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {testsupport::source(QStringLiteral("tests/xls_dump.py")), path});
    if (!p.waitForFinished(120000)) {
        result.problem = QStringLiteral("xlrd did not finish");
        return result;
    }
    const QByteArray err = p.readAllStandardError();
    if (p.exitCode() != 0 || !err.trimmed().isEmpty()) {
        result.problem = QString::fromUtf8(err);
        return result;
    }
    QJsonParseError parseError;
    result.book = QJsonDocument::fromJson(p.readAllStandardOutput(), &parseError).object();
    result.ok = parseError.error == QJsonParseError::NoError;
    if (!result.ok)
        result.problem = parseError.errorString();
    return result;
}

// Converts with gnumeric; returns what it printed on stderr, or why it failed (empty: clean).
inline QString ssconvertComplaints(const QString &path)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("ssconvert"), {path, dir.filePath(QStringLiteral("out.gnumeric"))});
    if (!p.waitForFinished(120000))
        return QStringLiteral("ssconvert did not finish");
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (p.exitCode() != 0)
        return QStringLiteral("ssconvert exit %1: %2").arg(p.exitCode()).arg(err);
    return err;
}

// The texts of the first sheet's first column, top to bottom, as gnumeric reads them (through
// its text export, one line a row, no quoting; the texts hold no ";"); empty with *problem set when it fails.
inline QStringList ssconvertFirstColumn(const QString &path, QString *problem)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    QProcess p;
    p.start(QStringLiteral("ssconvert"), {QStringLiteral("--export-type=Gnumeric_stf:stf_assistant"),
                                           QStringLiteral("-O"), QStringLiteral("separator=; quoting-mode=never quoting-on-whitespace=false eol=unix"),
                                           path, out});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *problem = QStringLiteral("ssconvert failed: ") + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("ssconvert wrote nothing");
        return {};
    }
    QStringList rows = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    for (QString &row : rows)
        row = row.section(QLatin1Char(';'), 0, 0);
    return rows;
}

inline QJsonArray sheets(const Result &r) { return r.book.value(QStringLiteral("sheets")).toArray(); }
inline QString sheetName(const Result &r, int i) { return sheets(r).at(i).toObject().value(QStringLiteral("name")).toString(); }
inline QJsonArray cells(const Result &r, int i) { return sheets(r).at(i).toObject().value(QStringLiteral("cells")).toArray(); }
inline QJsonArray merged(const Result &r, int i) { return sheets(r).at(i).toObject().value(QStringLiteral("merged")).toArray(); }

// A cell as [row, col, "text" | "number", value], for comparisons.
inline QJsonArray cell(int row, int col, const QString &text) { return {row, col, QStringLiteral("text"), text}; }
inline QJsonArray cell(int row, int col, double number) { return {row, col, QStringLiteral("number"), number}; }

// An array of the given arrays, e.g. a sheet's cells. Written QJsonArray{cell(...)}, an array of one
// array is a copy of that array to one compiler and holds it to another.
inline QJsonArray arrayOf(std::initializer_list<QJsonArray> items)
{
    QJsonArray all;
    for (const QJsonArray &item : items)
        all.append(item);
    return all;
}

} // namespace xlsreadback
