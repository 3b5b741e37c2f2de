#!/usr/bin/python3
"""Anchor of bench_xlswrite: writes the same workbook with xlwt.
Usage: xlwt_anchor.py data.tsv out.xls. The data file holds the text sheet's rows, a line
"#numbers", then the number sheet's rows. Prints "seconds peak_rss_delta_kb"."""
import resource
import sys
import time

import xlwt


def main():
    text_rows, number_rows = [], []
    target = text_rows
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line == "#numbers":
                target = number_rows
                continue
            target.append(line.split("\t"))
    number_rows = [[int(v) for v in row] for row in number_rows]
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss

    start = time.perf_counter()
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Vaccinati")
    for r, row in enumerate(text_rows):
        for c, value in enumerate(row):
            sheet.write(r, c, value)
    numbers = book.add_sheet("Numeri")
    for r, row in enumerate(number_rows):
        for c, value in enumerate(row):
            numbers.write(r, c, value)
    book.save(sys.argv[2])
    seconds = time.perf_counter() - start

    after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(f"{seconds:.3f} {after - before}")


if __name__ == "__main__":
    main()
