"""The front matter of the Word file and its look, read back from the package's XML.

Cover page and its section, revision history, the page header's document number and edition,
captions as SEQ fields, the list of figures, and the formal look against the standard one. The
exporter is named by QUILD_EXPORTER; requests are built from the fixtures under fixtures/.
"""

import copy
import json
import os
import re
import subprocess
import tempfile
import unittest
import zipfile
import xml.etree.ElementTree as ET
from pathlib import Path

EXPORTER = os.environ.get("QUILD_EXPORTER", "")
FIXTURES = Path(os.environ.get("QUILD_EXPORT_FIXTURES", Path(__file__).parent / "fixtures"))

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"

ISSUE = {"文書番号": "QD-REQ-001", "版数": "1.2", "作成者": "山田 太郎", "組織名": "オルヴィク株式会社"}
HISTORY = [
    {"version": "1.0", "date": "2026-03-01", "description": "初版作成", "author": "山田"},
    {"version": "1.1", "date": "2026-03-20", "description": "非機能要件を追加", "author": "佐藤"},
]

GROUP_HEADINGS = ("Heading1", "GroupHeading")
CHILD_HEADINGS = ("Heading2", "SubgroupHeading")

_workdir = None


def setUpModule():
    global _workdir
    if not EXPORTER or not Path(EXPORTER).is_file():
        raise unittest.SkipTest("QUILD_EXPORTER does not name the built exporter")
    _workdir = tempfile.TemporaryDirectory(prefix="export-front-")


def tearDownModule():
    if _workdir:
        _workdir.cleanup()


def request(fixture, meta=None, history=None):
    """The fixture's request with doc_meta entries set (None removes one) and a revision history."""
    r = json.loads((FIXTURES / f"{fixture}.json").read_text(encoding="utf-8"))
    doc_meta = r["data"]["doc_meta"]
    for key, value in (meta or {}).items():
        if value is None:
            doc_meta.pop(key, None)
        else:
            doc_meta[key] = value
    if history is not None:
        r["data"]["revision_history"] = history
    return r


_count = 0


def export(r):
    """The parts of the exported package, by name, parsed."""
    global _count
    _count += 1
    src = Path(_workdir.name) / f"r{_count}.json"
    out = Path(_workdir.name) / f"r{_count}.docx"
    src.write_text(json.dumps(r, ensure_ascii=False), encoding="utf-8")
    done = subprocess.run([EXPORTER, str(src), str(out)], capture_output=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError(done.stderr.decode("utf-8", "replace"))
    with zipfile.ZipFile(out) as z:
        return {n: ET.fromstring(z.read(n)) for n in z.namelist() if n.endswith(".xml")}


def texts(element):
    """The text of the runs: their text and tabs (tab stops of the paragraph are no text)."""
    return "".join(("\t" if n.tag == W + "tab" else n.text or "") for r in element.iter(W + "r") for n in r
                   if n.tag in (W + "t", W + "tab"))


def style(p):
    s = p.find(f"{W}pPr/{W}pStyle")
    return s.get(W + "val") if s is not None else None


def body(parts):
    return list(parts["word/document.xml"].find(W + "body"))


def section_breaks(parts):
    """Index in the body of each paragraph that ends a section, and its section properties."""
    return [(i, n.find(f"{W}pPr/{W}sectPr")) for i, n in enumerate(body(parts))
            if n.tag == W + "p" and n.find(f"{W}pPr/{W}sectPr") is not None]


def rows(tbl):
    return [[texts(tc) for tc in tr.findall(W + "tc")] for tr in tbl.findall(W + "tr")]


def table_after_title(children, title):
    at = next(i for i, n in enumerate(children) if n.tag == W + "p" and texts(n) == title)
    return at, next(n for n in children[at + 1:] if n.tag == W + "tbl")


def instructions(element):
    return [t.text.strip() for t in element.iter(W + "instrText")]


class CoverTest(unittest.TestCase):
    def test_cover_is_a_section_of_its_own_without_header_or_footer(self):
        cases = [
            ("design document by default", "design", {"表紙": None}, True),
            ("design document without", "design", {"表紙": "付けない"}, False),
            ("issue list by default", "issues", {}, False),
            ("issue list asking for one", "issues", {"表紙": "付ける"}, True),
            ("a value the choice does not know", "issues", {"表紙": "たぶん"}, False),
        ]
        for name, fixture, meta, cover in cases:
            with self.subTest(name):
                parts = export(request(fixture, meta))
                breaks = section_breaks(parts)
                final = parts["word/document.xml"].find(f"{W}body/{W}sectPr")
                self.assertEqual(len(breaks), 1 if cover else 0)
                if cover:
                    cover_section = breaks[0][1]
                    self.assertIsNone(cover_section.find(W + "headerReference"))
                    self.assertIsNone(cover_section.find(W + "footerReference"))
                    self.assertEqual(cover_section.find(W + "pgSz").attrib, final.find(W + "pgSz").attrib)
                # The body's first page carries the header after a cover; without one it opens
                # with the title and its header stays empty.
                self.assertEqual(final.find(W + "titlePg") is None, cover)
                self.assertIsNotNone(final.find(W + "headerReference"))

    def test_cover_shows_title_identification_organisation_and_approval_boxes(self):
        cases = [
            ("usual captions", {}, ["承認", "審査", "作成"]),
            ("captions of the document", {"承認欄": "部長 / 課長／担当"}, ["部長", "課長", "担当"]),
            ("not three captions", {"承認欄": "部長/課長"}, ["承認", "審査", "作成"]),
        ]
        for name, meta, captions in cases:
            with self.subTest(name):
                parts = export(request("design", {"表紙": None, **ISSUE, **meta}, HISTORY))
                children = body(parts)
                end = section_breaks(parts)[0][0]
                cover = children[:end + 1]
                paragraphs = [(style(p), texts(p)) for n in cover for p in n.iter(W + "p") if texts(p)]
                self.assertIn(("CoverTitle", "受注管理システム 要件定義書"), paragraphs)
                self.assertIn(("CoverProject", "受注刷新"), paragraphs)
                self.assertIn(("CoverOrganisation", "オルヴィク株式会社"), paragraphs)
                tables = [t for n in cover for t in n.iter(W + "tbl")]
                # The issue date is the latest revision's.
                self.assertIn([["文書番号", "QD-REQ-001"], ["版数", "1.2"], ["発行日", "2026-03-20"]],
                              [rows(t) for t in tables])
                approval = rows(tables[-1])
                self.assertEqual(approval[0], captions)
                self.assertEqual(len(approval), 4)  # caption, seal, name line, date line

    def test_no_cover_keeps_the_title_block_first(self):
        parts = export(request("design", {"表紙": "付けない", **ISSUE}))
        first = body(parts)[0]
        self.assertEqual((style(first), texts(first)), ("Title", "受注管理システム 要件定義書"))


class RevisionHistoryTest(unittest.TestCase):
    def test_revision_table_lists_the_entries_between_cover_and_contents(self):
        cases = [
            ("entries as kept", HISTORY,
             [["版数", "日付", "改訂内容", "作成者"], ["1.0", "2026-03-01", "初版作成", "山田"],
              ["1.1", "2026-03-20", "非機能要件を追加", "佐藤"]]),
            ("numbers read as text, values of other types left out",
             ["初版", {"version": 2, "date": True, "description": ["x"], "author": "鈴木"}],
             [["版数", "日付", "改訂内容", "作成者"], ["2", "", "", "鈴木"]]),
        ]
        for name, history, expected in cases:
            with self.subTest(name):
                parts = export(request("design", {"表紙": None}, history))
                children = body(parts)
                at, table = table_after_title(children, "改訂履歴")
                self.assertEqual(rows(table), expected)
                self.assertGreater(at, section_breaks(parts)[0][0])
                contents = next(i for i, n in enumerate(children) if texts(n) == "目次")
                self.assertLess(at, contents)

    def test_documents_without_history_print_none(self):
        for name, history in [("no key", None), ("empty list", []), ("not a list", {"version": "1.0"})]:
            with self.subTest(name):
                r = request("design")
                if history is not None:
                    r["data"]["revision_history"] = history
                self.assertNotIn("改訂履歴", [texts(n) for n in body(export(r))])


class PageHeaderTest(unittest.TestCase):
    def test_header_names_number_and_edition_left_and_the_title_right(self):
        title = "受注管理システム 要件定義書"
        cases = [
            ("number and edition", {"文書番号": "QD-1", "版数": "2.0"}, "QD-1\u3000第2.0版\t" + title),
            ("edition in words", {"文書番号": "QD-1", "版数": "初版"}, "QD-1\u3000初版\t" + title),
            ("number only", {"文書番号": "QD-1"}, "QD-1\t" + title),
            ("neither: the title alone, as before", {}, title),
        ]
        for name, meta, expected in cases:
            with self.subTest(name):
                parts = export(request("design", meta))
                header = parts["word/header1.xml"]
                self.assertEqual(texts(header), expected)
                tabs = header.findall(f".//{W}tabs/{W}tab")
                self.assertEqual([t.get(W + "val") for t in tabs], ["right"] if "\t" in expected else [])
                self.assertEqual(texts(parts["word/header2.xml"]), "")
                self.assertEqual(instructions(parts["word/footer1.xml"]), ["PAGE", "NUMPAGES"])


class PropertiesTest(unittest.TestCase):
    def test_issue_fields_are_the_package_properties(self):
        DC = "{http://purl.org/dc/elements/1.1/}"
        CP = "{http://schemas.openxmlformats.org/package/2006/metadata/core-properties}"
        EP = "{http://schemas.openxmlformats.org/officeDocument/2006/extended-properties}"
        cases = [
            ("given", ISSUE, {DC + "creator": "山田 太郎", DC + "identifier": "QD-REQ-001", CP + "version": "1.2"},
             "オルヴィク株式会社"),
            ("not given", {}, {DC + "creator": None, DC + "identifier": None, CP + "version": None}, None),
        ]
        for name, meta, core, company in cases:
            with self.subTest(name):
                parts = export(request("design", meta))
                for tag, value in core.items():
                    node = parts["docProps/core.xml"].find(tag)
                    self.assertEqual(node.text if node is not None else None, value, tag)
                node = parts["docProps/app.xml"].find(EP + "Company")
                self.assertEqual(node.text if node is not None else None, company)


class CaptionTest(unittest.TestCase):
    def test_captions_carry_seq_fields_cached_with_the_editor_numbers(self):
        r = request("design")
        item = next(i for i in r["data"]["groups"][0]["items"] if i.get("tables"))
        table = copy.deepcopy(item["tables"][0])
        cases = [
            # number, caption text, instruction (None: plain text)
            ("1-1", "表 1-1 画面一覧", 'SEQ 表 \\r 1 \\* ARABIC'),
            ("12", "表 12 画面一覧", 'SEQ 表 \\r 12 \\* ARABIC'),
            ("2-3-10", "表 2-3-10 画面一覧", 'SEQ 表 \\r 10 \\* ARABIC'),
            ("付録", "表 付録 画面一覧", None),
            ("", "表 画面一覧", None),
        ]
        tables = []
        for number, _, _ in cases:
            t = copy.deepcopy(table)
            t["table_no"] = number
            tables.append(t)
        item["tables"] = tables
        # Loading renumbers; the exporter writes what the request holds.
        captions = [p for p in body(export(r)) if p.tag == W + "p" and style(p) == "Caption"]
        table_captions = [p for p in captions if texts(p).startswith("表")]
        for (number, text, instruction), p in zip(cases, table_captions):
            with self.subTest(number or "blank"):
                self.assertEqual(texts(p), text)
                self.assertEqual(instructions(p), [instruction] if instruction else [])
                if instruction:
                    result = p.findall(f"{W}r/{W}t")
                    self.assertEqual(result[1].text, number.rsplit("-", 1)[-1])
        figure = next(p for p in captions if texts(p).startswith("図"))
        self.assertEqual((texts(figure), instructions(figure)), ("図 1-1 画面遷移", ['SEQ 図 \\r 1 \\* ARABIC']))

    def test_list_of_figures_follows_the_contents_and_links_to_the_captions(self):
        cases = [("asked for", "付ける", True), ("not asked for", None, False)]
        for name, value, listed in cases:
            with self.subTest(name):
                parts = export(request("design", {"図表目次": value}))
                children = body(parts)
                titles = [texts(n) for n in children if n.tag == W + "p" and style(n) == "ContentsTitle"]
                fields = [i for n in children for i in instructions(n) if i.startswith("TOC")]
                if not listed:
                    self.assertEqual(titles, ["目次"])
                    self.assertEqual(fields, ['TOC \\o "1-2" \\h \\z \\u'])
                    continue
                self.assertEqual(titles, ["目次", "図目次", "表目次"])
                self.assertEqual(fields[1:], ['TOC \\h \\z \\c "図"', 'TOC \\h \\z \\c "表"'])
                entries = [n for n in children if n.tag == W + "p" and style(n) == "TableofFigures"]
                self.assertEqual([texts(e) for e in entries], ["図 1-1 画面遷移", "表 1-1 画面一覧"])
                marks = {b.get(W + "name"): texts(p) for p in children for b in p.iter(W + "bookmarkStart")}
                for e in entries:
                    anchor = e.find(W + "hyperlink").get(W + "anchor")
                    self.assertEqual(marks[anchor], texts(e))
                ids = [b.get(W + "id") for b in parts["word/document.xml"].iter(W + "bookmarkStart")]
                self.assertEqual(len(ids), len(set(ids)))
                settings = parts["word/settings.xml"]
                self.assertIsNotNone(settings.find(W + "updateFields"))


class FormalLookTest(unittest.TestCase):
    def look(self, fixture, value):
        parts = export(request(fixture, {"体裁": value}))
        children = body(parts)
        headings = [p for p in children if p.tag == W + "p" and style(p) in GROUP_HEADINGS + CHILD_HEADINGS]
        header_fills = {tc.find(f"{W}tcPr/{W}shd").get(W + "fill")
                        for tr in parts["word/document.xml"].iter(W + "tr") if tr.find(f"{W}trPr/{W}tblHeader") is not None
                        for tc in tr.findall(W + "tc")}
        fonts = [f.attrib for part in parts.values() for f in part.iter(W + "rFonts")]
        cells = [texts(tc) for tc in parts["word/document.xml"].iter(W + "tc")]
        return headings, header_fills, fonts, cells

    def test_formal_look_against_the_standard_one(self):
        for fixture in ("design", "issues"):
            with self.subTest(fixture):
                headings, fills, fonts, cells = self.look(fixture, "書式重視")
                self.assertTrue(headings)
                for h in headings:
                    self.assertNotIn("■", texts(h))
                    self.assertIsNone(h.find(f"{W}pPr/{W}shd"))
                self.assertEqual(fills, {"F2F2F2"})
                for f in fonts:
                    self.assertEqual(f.get(W + "ascii"), f.get(W + "eastAsia"), f)
                    self.assertEqual(f.get(W + "hAnsi"), f.get(W + "eastAsia"), f)
                self.assertFalse([c for c in cells if re.fullmatch(r"\d{4}-\d{2}-\d{2}", c)])
                self.assertTrue([c for c in cells if re.fullmatch(r"\d{4}/\d{2}/\d{2}", c)])

                for standard in ("標準", None):
                    headings, fills, fonts, cells = self.look(fixture, standard)
                    self.assertTrue(any("■" in texts(h) for h in headings))
                    self.assertTrue(all(h.find(f"{W}pPr/{W}shd") is not None
                                        for h in headings if style(h) in GROUP_HEADINGS))
                    self.assertGreater(len(fills), 1)
                    self.assertTrue(any(f.get(W + "ascii") == "Arial" for f in fonts))
                    self.assertTrue([c for c in cells if re.fullmatch(r"\d{4}-\d{2}-\d{2}", c)])

    def test_prose_items_write_their_short_fields_dates_formally_too(self):
        for look, shown in (("書式重視", "2026/12/01"), ("標準", "2026-12-01")):
            with self.subTest(look):
                r = request("prose", {"体裁": look})
                r["data"]["groups"][0]["items"][0]["note"] = "2026-12-01"
                cells = [texts(tc) for tc in export(r)["word/document.xml"].iter(W + "tc")]
                self.assertIn(shown, cells)


if __name__ == "__main__":
    unittest.main()
