"""Prints what a test needs to know of a workbook as JSON: per sheet its name, cell values
(dates as yyyy-mm-dd), number formats, fills, bold and wrap, frozen cell, autofilter, repeated
rows, page setup and page header."""
import datetime
import json
import sys

import openpyxl


def cell_info(cell):
    value = cell.value
    if isinstance(value, datetime.datetime):
        value = value.strftime("%Y-%m-%d")
    fill = cell.fill.fgColor.rgb if cell.fill and cell.fill.fill_type == "solid" else None
    return {"v": value, "fmt": cell.number_format, "fill": fill, "bold": bool(cell.font.b),
            "wrap": bool(cell.alignment.wrap_text)}


book = openpyxl.load_workbook(sys.argv[1])
sheets = []
for ws in book:
    sheets.append({
        "name": ws.title,
        "rows": [[cell_info(c) for c in row] for row in ws.iter_rows()],
        "freeze": ws.freeze_panes,
        "filter": ws.auto_filter.ref,
        "repeat": ws.print_title_rows,
        "orientation": ws.page_setup.orientation,
        "paper": int(ws.page_setup.paperSize),
        "header": ws.oddHeader.center.text,
        "widths": {k: v.width for k, v in ws.column_dimensions.items()},
    })
json.dump(sheets, sys.stdout, ensure_ascii=False)
