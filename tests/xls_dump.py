#!/usr/bin/python3
"""Prints an .xls workbook as JSON, read with xlrd: the sheets in order, each with its
name, its non-empty cells as [row, column, "text" | "number", value] (0-based) and its
merged ranges as [first row, last row + 1, first column, last column + 1].
xlrd's own warnings go to stderr."""
import json
import sys

import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True, ragged_rows=True,
                              logfile=sys.stderr)
    sheets = []
    for sheet in book.sheets():
        cells = []
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    cells.append([r, c, "text", cell.value])
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    cells.append([r, c, "number", cell.value])
                elif cell.ctype != xlrd.XL_CELL_EMPTY and cell.ctype != xlrd.XL_CELL_BLANK:
                    cells.append([r, c, "other", str(cell.value)])
        sheets.append({"name": sheet.name, "cells": cells,
                       "merged": [list(m) for m in sheet.merged_cells]})
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
