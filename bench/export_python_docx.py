#!/usr/bin/python3
"""The same Word document built with python-docx, as a yardstick for olvenpress_v3.

Usage: export_python_docx.py REQUEST.json OUTPUT.docx [ITEMS]

Reads an export request ({"data": document, "template": template}, e.g. one written by
bench_export_request) and lays out comparable content: landscape A4, the title, the document
information table, a heading per group and child group, one table per group with a header row and
one row per item, item tables with captions and figures with captions. Only the first ITEMS items
(all when omitted) are laid out. Meant to be timed from the outside, e.g. with /usr/bin/time.

python-docx must read an image's header to place it; a figure whose bytes it cannot read (the
benchmark corpus carries random bytes behind a PNG signature) is replaced by a one-pixel PNG shown
at the figure's size, so the run still places every figure.
"""

import base64
import io
import json
import struct
import sys
import zlib

import docx
from docx.enum.section import WD_ORIENT
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml.ns import qn
from docx.shared import Cm, Emu, Pt

ALIGN = {"center": WD_ALIGN_PARAGRAPH.CENTER, "e": WD_ALIGN_PARAGRAPH.RIGHT}


def one_pixel_png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\0\xff\xff\xff"))
            + chunk(b"IEND", b""))


FALLBACK_IMAGE = one_pixel_png()


def text_of(value):
    return value if isinstance(value, str) else "" if value is None else str(value)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        request = json.load(f)
    budget = int(argv[3]) if len(argv) > 3 else None
    document, templ = request["data"], request["template"]

    out = docx.Document()
    section = out.sections[0]
    section.orientation = WD_ORIENT.LANDSCAPE
    section.page_width, section.page_height = Cm(29.7), Cm(21.0)
    for side in ("left_margin", "right_margin"):
        setattr(section, side, Cm(1.5))
    text_width = section.page_width - section.left_margin - section.right_margin
    normal = out.styles["Normal"]
    normal.font.size = Pt(10)
    normal.font.name = "Arial"  # creates w:rFonts, which then takes the East Asian family too
    normal.element.rPr.rFonts.set(qn("w:eastAsia"), "Yu Gothic")

    we = templ.get("word_export", {})
    title = document.get("report_title") or document.get("doc_meta", {}).get(we.get("title_field") or "", "") \
        or templ.get("name", "")
    out.add_heading(title, level=0)

    fields = templ.get("doc_meta_fields", [])
    info = out.add_table(rows=0, cols=2)
    info.style = "Table Grid"
    for f in fields:
        cells = info.add_row().cells
        cells[0].text = f.get("label", f["key"])
        cells[1].text = text_of(document.get("doc_meta", {}).get(f["key"]))

    columns = [f for f in templ.get("item_fields", []) if f.get("word_show")]
    overrides = document.get("label_overrides", {}).get("item_fields", {})
    total_cm = sum(f.get("word_width_cm", 3) for f in columns) or 1
    widths = [Emu(int(text_width * f.get("word_width_cm", 3) / total_cm)) for f in columns]
    name_key = templ.get("group_label_field", "major_category")
    sep = document.get("numbering_separator") or templ.get("auto_numbering", {}).get("separator") or "-"

    def items_table(items):
        nonlocal budget
        table = None
        for item in items:
            if budget is not None:
                if budget == 0:
                    return
                budget -= 1
            if table is None:
                table = out.add_table(rows=1, cols=len(columns))
                table.style = "Table Grid"
                for cell, f, w in zip(table.rows[0].cells, columns, widths):
                    cell.text = overrides.get(f["key"]) or f.get("word_label") or f["key"]
                    cell.width = w
            cells = table.add_row().cells
            for cell, f, w in zip(cells, columns, widths):
                cell.text = text_of(item.get(f["key"]))
                cell.width = w
                cell.paragraphs[0].alignment = ALIGN.get(f.get("word_align"))
            if item.get("tables") or item.get("figures"):
                table = None
                for t in item.get("tables", []):
                    out.add_paragraph(f"表 {t.get('table_no', '')} {t.get('table_name', '')}")
                    cols = t.get("columns", [])
                    sub = out.add_table(rows=1, cols=max(1, len(cols)))
                    sub.style = "Table Grid"
                    for cell, c in zip(sub.rows[0].cells, cols):
                        cell.text = text_of(c.get("label"))
                    for row in t.get("rows", []):
                        for cell, value in zip(sub.add_row().cells, row):
                            cell.text = text_of(value)
                for fig in item.get("figures", []):
                    width = min(Emu(int(fig.get("intrinsic_w", 100)) * 9525), text_width)
                    height = Emu(int(width * int(fig.get("intrinsic_h", 75)) / int(fig.get("intrinsic_w", 100))))
                    try:
                        out.add_picture(io.BytesIO(base64.b64decode(fig.get("data", ""))), width=width)
                    except Exception:
                        out.add_picture(io.BytesIO(FALLBACK_IMAGE), width=width, height=height)
                    out.add_paragraph(f"図 {fig.get('figure_no', '')} {fig.get('caption', '')}")

    for group in document.get("groups", []):
        if budget == 0:
            break
        number = group.get("category_no")
        prefix = f"{number}\u3000" if number else ""
        out.add_heading(we.get("section_header_format", "■  {cat_prefix}{name}")
                        .replace("{cat_prefix}", prefix).replace("{name}", text_of(group.get(name_key))), level=1)
        items_table(group.get("items", []))
        for i, child in enumerate(group.get("children", [])):
            if budget == 0:
                break
            sub = f"{number}{sep}{child.get('sub_no', i + 1)}\u3000" if number else ""
            out.add_heading(sub + text_of(child.get(name_key)), level=2)
            items_table(child.get("items", []))

    out.save(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
