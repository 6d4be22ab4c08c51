"""The Word exporter, run as a separate program on small requests and read back.

The exporter is named by QUILD_EXPORTER. Each fixture under fixtures/ is a request as the editor
writes it ({"data": document, "template": template}); the files it produces are opened with
python-docx and their XML parts are inspected directly where python-docx does not reach.
"""

import base64
import json
import os
import re
import subprocess
import tempfile
import unittest
import zipfile
import xml.etree.ElementTree as ET
from pathlib import Path

import docx

EXPORTER = os.environ.get("QUILD_EXPORTER", "")
FIXTURES = Path(os.environ.get("QUILD_EXPORT_FIXTURES", Path(__file__).parent / "fixtures"))

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
WP = "{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PR = "{http://schemas.openxmlformats.org/package/2006/relationships}"
CT = "{http://schemas.openxmlformats.org/package/2006/content-types}"

JAPANESE = re.compile("[\u3040-\u30ff\u4e00-\u9fff]")
FIXTURE_NAMES = ("design", "issues", "procedure", "prose", "tracker")
# A grey baseline JPEG of 12 x 8 pixels.
JPEG_12X8 = (
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19iZ2hnPk1xeXBkeFxl"
    "Z2P/wAALCAAIAAwBAREA/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJx"
    "FDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZ"
    "mqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/9oACAEBAAA/AMKz0vp8tbEWl/IPlr//2Q==")

_workdir = None
_exported = {}


def setUpModule():
    global _workdir
    if not EXPORTER or not Path(EXPORTER).is_file():
        raise unittest.SkipTest("QUILD_EXPORTER does not name the built exporter")
    _workdir = tempfile.TemporaryDirectory(prefix="export-docx-")


def tearDownModule():
    if _workdir:
        _workdir.cleanup()


def run_exporter(request, output):
    return subprocess.run([EXPORTER, str(request), str(output)], capture_output=True, timeout=60)


def exported(name):
    """The .docx of a fixture, exported once per test run."""
    if name not in _exported:
        out = Path(_workdir.name) / f"{name}.docx"
        done = run_exporter(FIXTURES / f"{name}.json", out)
        if done.returncode != 0:
            raise AssertionError(f"export of {name} failed: {done.stderr.decode('utf-8', 'replace')}")
        _exported[name] = out
    return _exported[name]


def fixture(name):
    return json.loads((FIXTURES / f"{name}.json").read_text(encoding="utf-8"))


def export_request(name, request):
    """Exports a request built by the test; the file and the finished process."""
    path = Path(_workdir.name) / f"{name}.json"
    path.write_text(json.dumps(request, ensure_ascii=False), encoding="utf-8")
    out = Path(_workdir.name) / f"{name}.docx"
    done = run_exporter(path, out)
    if done.returncode != 0:
        raise AssertionError(f"export of {name} failed: {done.stderr.decode('utf-8', 'replace')}")
    return out, done


def part(path, name):
    with zipfile.ZipFile(path) as z:
        return ET.fromstring(z.read(name))


def texts(element):
    """The text of a paragraph or cell as Word shows it: tabs and breaks included."""
    out = []
    for node in element.iter():
        if node.tag == W + "t":
            out.append(node.text or "")
        elif node.tag == W + "tab":
            out.append("\t")
        elif node.tag == W + "br":
            out.append("\n")
    return "".join(out)


def paragraph_style(p):
    style = p.find(f"{W}pPr/{W}pStyle")
    return style.get(W + "val") if style is not None else None


def body_children(path):
    return list(part(path, "word/document.xml").find(W + "body"))


def table_rows(tbl):
    return [table_rows_of(tr) for tr in tbl.findall(W + "tr")]


def table_rows_of(tr):
    return [texts(tc) for tc in tr.findall(W + "tc")]


def style_size(styles, style_id):
    for s in styles.findall(W + "style"):
        if s.get(W + "styleId") == style_id:
            sz = s.find(f"{W}rPr/{W}sz")
            return int(sz.get(W + "val")) if sz is not None else None
    raise AssertionError(f"no style {style_id}")


def grid_widths(tbl):
    return [int(g.get(W + "w")) for g in tbl.find(W + "tblGrid")]


def stacked_tables(children, caption):
    """The tables right after the paragraph `caption`, with only spacers or the headings of
    continued tables ("…（続き）") between them."""
    at = next(i for i, n in enumerate(children) if n.tag == W + "p" and texts(n) == caption)
    tables = []
    for node in children[at + 1:]:
        if node.tag == W + "tbl":
            tables.append(node)
        elif tables and paragraph_style(node) != "Spacer" and not texts(node).endswith("（続き）"):
            break
    return tables


def table_after(children, caption):
    """The first table after the paragraph whose text is `caption` (table of contents aside)."""
    for i, node in enumerate(children):
        if node.tag == W + "p" and texts(node) == caption and not (paragraph_style(node) or "").startswith("TOC"):
            return next(n for n in children[i + 1:] if n.tag == W + "tbl")
    raise AssertionError(f"no paragraph {caption!r}")


class PackageTest(unittest.TestCase):
    def test_every_fixture_gives_a_package_that_opens(self):
        for name in FIXTURE_NAMES:
            with self.subTest(name):
                path = exported(name)
                docx.Document(str(path))
                with zipfile.ZipFile(path) as z:
                    names = set(z.namelist())
                    for n in names:
                        if n.endswith((".xml", ".rels")):
                            ET.fromstring(z.read(n))  # well-formed, or this raises
                    types = ET.fromstring(z.read("[Content_Types].xml"))
                    defaults = {d.get("Extension") for d in types.findall(CT + "Default")}
                    self.assertLessEqual({"png", "jpeg", "jpg", "rels", "xml"}, defaults)
                    # Every relationship of the main part points at a part that is there.
                    rels = ET.fromstring(z.read("word/_rels/document.xml.rels"))
                    for rel in rels.findall(PR + "Relationship"):
                        self.assertIn("word/" + rel.get("Target"), names)
                body = part(path, "word/document.xml").find(W + "body")
                self.assertEqual(body[-1].tag, W + "sectPr")
                ids = [d.get("id") for d in body.iter(WP + "docPr")]
                self.assertEqual(len(ids), len(set(ids)))

    def test_an_existing_output_file_is_replaced(self):
        out = Path(_workdir.name) / "replaced.docx"
        out.write_bytes(b"an older file, not a package")
        done = run_exporter(FIXTURES / "procedure.json", out)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        self.assertEqual(docx.Document(str(out)).paragraphs[0].text, "作業手順書")
        self.assertEqual([p.name for p in out.parent.iterdir() if p.name.startswith("replaced")],
                         ["replaced.docx"])


class LayoutTest(unittest.TestCase):
    def test_title_falls_back_from_report_title_to_title_field_to_template_name(self):
        cases = [
            ("design", "受注管理システム 要件定義書"),  # report_title
            ("issues", "定例会 課題一覧"),  # report_title empty: doc_meta["タイトル"]
            ("procedure", "作業手順書"),  # title_field null: the template's name
        ]
        for name, title in cases:
            with self.subTest(name):
                first = docx.Document(str(exported(name))).paragraphs[0]
                self.assertEqual((first.style.name, first.text), ("Title", title))

    def test_document_information_table_follows_the_template_fields(self):
        info = docx.Document(str(exported("design"))).tables[0]
        self.assertEqual(
            [[c.text for c in row.cells] for row in info.rows],
            [["タイトル", "受注管理システム"], ["概要", "受注から出荷までを一元管理する。\n第1版。"],
             ["対象プロジェクト", "受注刷新"], ["更新日", "2026-04-01"]])
        grid = [int(g.get(W + "w")) for g in info._tbl.find(W + "tblGrid")]
        self.assertEqual(grid, [round(3.5 * 1440 / 2.54), 15138 - round(3.5 * 1440 / 2.54)])

    def test_headings_carry_numbers_and_outline_levels(self):
        cases = [
            ("design", [("Heading1", "■  1　機能要件"), ("Heading2", "1-3　帳票"),
                        ("Heading1", "■  2　非機能要件")]),
            # No headings asked for: the same look without outline levels.
            ("issues", [("GroupHeading", "■  仕様確認"), ("GroupHeading", "■  環境")]),
            # Numbered as the editor shows them (§1, §2), also without stored category numbers; a
            # group without numbering has none.
            ("procedure", [("GroupHeading", "■  1　事前確認"), ("GroupHeading", "■  2　作業手順"),
                           ("GroupHeading", "■  改訂履歴")]),
            ("prose", [("Heading1", "■  1　機能設計"), ("Heading3", "1-1　受注登録")]),
        ]
        for name, expected in cases:
            with self.subTest(name):
                got = [(paragraph_style(p), texts(p)) for p in body_children(exported(name))
                       if p.tag == W + "p" and "Heading" in (paragraph_style(p) or "")]
                self.assertEqual(got, expected)
        levels = {}
        for s in part(exported("design"), "word/styles.xml").findall(W + "style"):
            lvl = s.find(f"{W}pPr/{W}outlineLvl")
            levels[s.get(W + "styleId")] = lvl.get(W + "val") if lvl is not None else None
        self.assertEqual((levels["Heading1"], levels["Heading2"], levels["GroupHeading"]),
                         ("0", "1", None))

    def test_table_of_contents_holds_its_entries(self):
        path = exported("design")
        document = part(path, "word/document.xml")
        instr = [t.text for t in document.iter(W + "instrText")]
        self.assertIn(' TOC \\o "1-2" \\h \\z \\u ', instr)
        entries = [(texts(h), h.get(W + "anchor")) for h in document.iter(W + "hyperlink")]
        # The heading's mark belongs to the page, not to the list of contents.
        self.assertEqual([e[0] for e in entries], ["1　機能要件", "1-3　帳票", "2　非機能要件"])
        bookmarks = {b.get(W + "name") for b in document.iter(W + "bookmarkStart")}
        self.assertTrue(all(anchor in bookmarks for _, anchor in entries))
        self.assertIsNotNone(part(path, "word/settings.xml").find(W + "updateFields"))
        # Templates without a table of contents get neither the field nor the refresh request.
        plain = exported("issues")
        self.assertFalse(any("TOC" in (t.text or "")
                             for t in part(plain, "word/document.xml").iter(W + "instrText")))
        self.assertIsNone(part(plain, "word/settings.xml").find(W + "updateFields"))

    def test_items_form_a_table_with_overridden_labels_and_template_widths(self):
        children = body_children(exported("design"))
        group_table = table_after(children, "利用者が直接使う機能。")
        rows = table_rows(group_table)
        # "title" is overridden in the document; the empty override of "note" counts as none.
        self.assertEqual(rows[0], ["項番", "機能名", "要件内容", "優先度", "受入基準", "承諾", "備考"])
        self.assertEqual(rows[1], ["1-1", "受注登録", "受注を登録できること。\n取消もできること。",
                                   "高", "3 操作以内", "OK", ""])
        self.assertEqual(rows[2], ["1-2", "画面構成", "画面は一覧と詳細の 2 画面。", "中", "", "保留",
                                   "A&B <確認>"])
        header = group_table.find(W + "tr")
        self.assertIsNotNone(header.find(f"{W}trPr/{W}tblHeader"))
        grid = [int(g.get(W + "w")) for g in group_table.find(W + "tblGrid")]
        self.assertEqual(sum(grid), 15138)  # the text width of landscape A4
        self.assertEqual(grid, [int(tc.find(f"{W}tcPr/{W}tcW").get(W + "w"))
                                for tc in header.findall(W + "tc")])
        widths_cm = [1.8, 4.5, 9, 1.6, 5.5, 1.8, 2.5]
        for got, cm in zip(grid, widths_cm):
            self.assertAlmostEqual(got, cm * 15138 / sum(widths_cm), delta=1)
        aligns = [tc.find(f"{W}p/{W}pPr/{W}jc").get(W + "val")
                  for tc in group_table.findall(W + "tr")[1].findall(W + "tc")]
        self.assertEqual(aligns, ["center", "left", "left", "center", "left", "center", "left"])

    def test_item_numbers_are_the_ones_the_editor_shows(self):
        # A group or child group without numbering shows "—" for its items, whatever number they
        # kept from before; its child group keeps the heading number all the same.
        design = fixture("design")
        design["data"]["groups"][0]["children"][0]["no_format"] = ""
        unnumbered_child, _ = export_request("unnumbered-child", design)
        cases = [
            ("procedure", exported("procedure"), "■  1　事前確認", "1"),
            ("group without numbering", exported("procedure"), "■  改訂履歴", "—"),
            ("child group without numbering", unnumbered_child, "1-3　帳票", "—"),
        ]
        for label, path, heading, number in cases:
            with self.subTest(label):
                self.assertEqual(table_rows(table_after(body_children(path), heading))[1][0], number)

    def test_item_rows_stay_on_one_page_unless_taller_than_the_page_body(self):
        # 9 pt table text, estimated at 360 twips a line. Landscape A4: a body of 9638 twips less
        # a one-line header row holds 25 lines; portrait A4 (16838 - 2268 less the header) 39.
        lines = lambda n: "\n".join(f"{k} 行目" for k in range(1, n + 1))
        cases = [
            # Taller than half a page and less than a page: one row, kept whole.
            ("landscape, 20 lines", "landscape", lines(20), ["1-1"], [True]),
            # Taller than the page: cut between lines, each piece kept whole and numbered.
            # The number column (4.7 em) is too narrow for "1-1（続き）" on one line.
            ("landscape, 120 lines", "landscape", lines(120), ["1-1"] + ["1-1\n（続き）"] * 4, [True] * 5),
            ("portrait, 35 lines", "portrait", lines(35), ["1-1"], [True]),
            ("portrait, 120 lines", "portrait", lines(120), ["1-1"] + ["1-1\n（続き）"] * 3, [True] * 4),
            # One line taller than a page is cut between characters.
            ("one endless line", "landscape", "長" * 3000, ["1-1"] + ["1-1\n（続き）"] * 4, [True] * 5),
        ]
        for label, orientation, content, numbers, kept in cases:
            with self.subTest(label):
                design = fixture("design")
                design["data"]["export_layout"] = dict(design["data"].get("export_layout", {}), orientation=orientation)
                design["data"]["groups"][0]["items"][0]["content"] = content
                path, _ = export_request("tall-row", design)
                tables = stacked_tables(body_children(path), "利用者が直接使う機能。")
                rows = tables[0].findall(W + "tr")[1:]
                rows = rows[:next(i for i, r in enumerate(rows) if texts(r.find(W + "tc")) == "1-2")]
                cells = [table_rows_of(r) for r in rows]
                self.assertEqual([c[0] for c in cells], numbers)
                self.assertEqual([r.find(f"{W}trPr/{W}cantSplit") is not None for r in rows], kept)
                # Nothing lost, nothing twice: pieces meet at a line break, or inside the one line.
                self.assertEqual(("\n" if "\n" in content else "").join(c[2] for c in cells), content)
                # The other cells stand in the first piece only.
                self.assertEqual(cells[0][1], "受注登録")
                self.assertTrue(all(c[1] == "" for c in cells[1:]))
        for name in ("procedure", "tracker"):
            with self.subTest(name):
                for tbl in (n for n in body_children(exported(name)) if n.tag == W + "tbl"):
                    for row in tbl.findall(W + "tr"):
                        self.assertIsNotNone(row.find(f"{W}trPr/{W}cantSplit"))

    def test_narrow_columns_fit_their_header_word_and_a_date(self):
        # Issue tracker at A4 landscape, 9 pt: 180 twips to the em, 170 twips of cell margins.
        # Arial draws digits 0.556 em and hyphens 0.333 em wide, the Japanese face 1 em a character.
        request = fixture("tracker")
        tbl = table_after(body_children(exported("tracker")), "■  画面")
        header = table_rows(tbl)[0]
        widths = dict(zip(header, grid_widths(tbl)))
        self.assertEqual(sum(widths.values()), 15138)
        date = (8 * 0.556 + 2 * 0.333) * 180 + 170
        for name in ("記載日", "期限", "完了日"):
            self.assertGreaterEqual(widths[name], date, name)
        self.assertGreaterEqual(widths["ステータス"], 5 * 180 + 170)
        self.assertGreaterEqual(widths["記載者"], 3 * 180 + 170)
        # What the minimums need comes from the widest text columns; the others keep their share.
        shown = [f for f in request["template"]["item_fields"] if f.get("word_show")]
        total_cm = sum(f["word_width_cm"] for f in shown)
        share = {f["word_label"]: f["word_width_cm"] * 15138 / total_cm for f in shown}
        for name in ("課題", "回答"):
            self.assertLess(widths[name], share[name] - 300, name)
        for name in ("対象機器", "タイトル"):
            self.assertAlmostEqual(widths[name], share[name], delta=1, msg=name)
        # A column of 1 cm, below 1.2 cm already, keeps its own width.
        self.assertEqual(widths["No"], round(1.0 * 1440 / 2.54))

    def test_dates_and_short_names_stay_whole_on_any_page(self):
        # A column never gets less than its widest date or short name at the size the table is set
        # in: 9 pt, or 8 pt where that lets every column have its room; otherwise the table is
        # stacked, each part repeating the first column.
        def date_em():
            return 8 * 0.556 + 2 * 0.333

        tracker_portrait = fixture("tracker")
        tracker_portrait["data"]["export_layout"] = {"orientation": "portrait"}
        attached = fixture("design")
        attached["data"]["export_layout"] = {"orientation": "portrait"}
        labels = ["日付", "担当"] + [f"点検項{n}" for n in range(1, 11)]
        attached["data"]["groups"][0]["items"][1]["tables"] = [{
            "table_no": "1-1", "table_name": "点検記録",
            "columns": [{"label": l, "width_cm": 2.5} for l in labels],
            "rows": [["2026-04-01", "田中"] + ["異常なし、記録のとおり"] * 10,
                     ["2026-04-15", "佐藤"] + ["要再点検"] * 10, ["", ""] + [""] * 10]}]
        cases = [
            # label, request, caption, {column: widest em kept whole}, tables, size in half-points
            ("full tracker, landscape", fixture("tracker"), "■  画面",
             {"記載日": date_em(), "期限": date_em(), "完了日": date_em(), "記載者": 4 + 0.278}, 1, 18),
            ("full tracker, portrait", tracker_portrait, "■  画面",
             {"記載日": date_em(), "期限": date_em(), "完了日": date_em(), "記載者": 4 + 0.278, "依頼先": 4 + 0.278},
             2, 18),
            ("attached table of dates and names, portrait", attached, "表 1-1 点検記録",
             {"日付": date_em(), "担当": 2}, 1, 16),
        ]
        for label, request, caption, kept, count, size in cases:
            with self.subTest(label):
                path, _ = export_request("kept-columns", request)
                tables = stacked_tables(body_children(path), caption)
                self.assertEqual(len(tables), count)
                widths = {}
                for tbl in tables:
                    header = table_rows(tbl)[0]
                    widths.update(zip(header, grid_widths(tbl)))
                    self.assertEqual(header[0], table_rows(tables[0])[0][0])
                    styles = {paragraph_style(p) for p in tbl.iter(W + "p")}
                    self.assertIn("TableTextSmall" if size == 16 else "TableText", styles)
                for column, em in kept.items():
                    self.assertGreaterEqual(widths[column], em * size * 10 + 170, column)

    def test_devices_and_work_information_follow_the_document_information(self):
        children = body_children(exported("procedure"))
        first = next(i for i, n in enumerate(children) if n.tag == W + "tbl")
        self.assertEqual(table_rows(children[first])[0], ["対象機器", "SW-01"])
        self.assertEqual(texts(children[first + 1]), "機器情報")
        self.assertEqual(table_rows(children[first + 2]), [
            ["区分", "機器名", "型式", "シリアル番号", "ソフトウェア", "location"],
            ["対象機器", "コアスイッチ", "SW-9300-48P", "FOC2231X0AB", "17.9.4a", ""],
            ["対向機器", "境界ルーター", "RT-4451-X", "FGL2048A1CD", "17.6.5", "3F ラック B-12"]])
        self.assertEqual(texts(children[first + 3]), "作業情報")
        self.assertEqual(table_rows(children[first + 4]), [
            ["作業番号", "CHG-2026-0412"], ["作業時間帯", "22:00〜翌 02:00"], ["連絡先", "運用センター\n内線 4411"]])
        self.assertEqual(texts(children[first + 5]), "■  1　事前確認")

    def test_work_information_keeps_the_authors_order(self):
        # The editor writes the request with sorted keys and the author's order beside it.
        procedure = fixture("procedure")
        order = list(procedure["data"]["work_info"])
        self.assertNotEqual(order, sorted(order))
        cases = [
            ("order beside the request", dict(procedure, work_info_order=order), order),
            ("without it, as the file has them", procedure, sorted(order)),
        ]
        for label, request, rows in cases:
            with self.subTest(label):
                path = Path(_workdir.name) / "work-info.json"
                path.write_text(json.dumps(request, ensure_ascii=False, sort_keys=True), encoding="utf-8")
                out = Path(_workdir.name) / "work-info.docx"
                done = run_exporter(path, out)
                self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
                table = table_after(body_children(out), "作業情報")
                self.assertEqual([r[0] for r in table_rows(table)], rows)

    def test_tables_too_wide_for_the_page_are_stacked_repeating_the_key_column(self):
        # No column narrower than 1.2 cm (680 twips) or its own smaller width: 1.5 cm columns on
        # landscape A4 (15138 twips) go 22 to a table, the first repeated in each (21 new ones).
        def wide_table(count, orientation="landscape"):
            request = fixture("design")
            request["data"]["export_layout"] = {"orientation": orientation}
            request["data"]["groups"][0]["items"][1]["tables"] = [{
                "table_no": "1-1", "table_name": "測定値",
                "columns": [{"label": f"列{n}", "width_cm": 1.5, "align": "w"} for n in range(1, count + 1)],
                "rows": [[f"{r}-{c}" for c in range(1, count + 1)] for r in range(1, 4)]}]
            return request
        wide_items = fixture("design")
        extra = [{"key": f"x{n}", "label": f"追加{n}", "word_show": True, "word_width_cm": 1} for n in range(1, 71)]
        wide_items["template"]["item_extra_fields"] = extra
        for item in wide_items["data"]["groups"][0]["items"]:
            item["extra"] = {f["key"]: f["key"] for f in extra}
        item_header = ["項番", "機能名", "要件内容", "優先度", "受入基準", "承諾", "備考"] + [f"追加{n}" for n in range(1, 71)]
        cases = [
            # label, request, caption, its continuation, header, first cells, tables, least width
            ("17 columns fit", wide_table(17), "表 1-1 測定値", "表 1-1 測定値（続き）",
             [f"列{n}" for n in range(1, 18)], ["1-1", "2-1", "3-1"], 1, 850),
            ("63 columns", wide_table(63), "表 1-1 測定値", "表 1-1 測定値（続き）",
             [f"列{n}" for n in range(1, 64)], ["1-1", "2-1", "3-1"], 3, 680),
            ("70 columns", wide_table(70), "表 1-1 測定値", "表 1-1 測定値（続き）",
             [f"列{n}" for n in range(1, 71)], ["1-1", "2-1", "3-1"], 4, 680),
            # Portrait A4 (10206 twips): 15 columns a table, 14 new ones.
            ("70 columns in portrait", wide_table(70, "portrait"), "表 1-1 測定値", "表 1-1 測定値（続き）",
             [f"列{n}" for n in range(1, 71)], ["1-1", "2-1", "3-1"], 5, 680),
            ("100 columns", wide_table(100), "表 1-1 測定値", "表 1-1 測定値（続き）",
             [f"列{n}" for n in range(1, 101)], ["1-1", "2-1", "3-1"], 5, 680),
            ("77 item fields", wide_items, "利用者が直接使う機能。", "■  1　機能要件（続き）",
             item_header, ["1-1", "1-2"], None, 567),
        ]
        for label, request, caption, continued, header, first_cells, count, least in cases:
            with self.subTest(label):
                path, _ = export_request("wide", request)
                docx.Document(str(path))
                children = body_children(path)
                for tbl in part(path, "word/document.xml").iter(W + "tbl"):
                    self.assertLessEqual(len(grid_widths(tbl)), 63)
                tables = stacked_tables(children, caption)
                if count is not None:
                    self.assertEqual(len(tables), count)
                self.assertEqual(sum(1 for n in children if n.tag == W + "p" and texts(n) == continued),
                                 len(tables) - 1)
                rows = [table_rows(t) for t in tables]
                self.assertEqual(rows[0][0] + [c for r in rows[1:] for c in r[0][1:]], header)
                for tbl, part_rows in zip(tables, rows):
                    self.assertGreaterEqual(min(grid_widths(tbl)), least)
                    self.assertEqual([r[0] for r in part_rows[1:]], first_cells)
                    self.assertTrue(all(len(r) == len(part_rows[0]) for r in part_rows))

    def test_item_table_has_caption_widths_and_alignment(self):
        children = body_children(exported("design"))
        tbl = table_after(children, "表 1-1 画面一覧")
        self.assertEqual(table_rows(tbl), [["画面", "権限", "件数"], ["受注一覧", "全員", "100"],
                                           ["受注詳細", "担当者", "1"]])
        self.assertEqual([int(g.get(W + "w")) for g in tbl.find(W + "tblGrid")], [2268, 1417, 1134])
        body_row = tbl.findall(W + "tr")[1]
        self.assertEqual([tc.find(f"{W}p/{W}pPr/{W}jc").get(W + "val")
                          for tc in body_row.findall(W + "tc")], ["left", "center", "right"])
        self.assertIsNotNone(tbl.find(f"{W}tr/{W}trPr/{W}tblHeader"))

    def test_figure_is_inline_at_its_pixel_size_with_caption_below(self):
        path = exported("design")
        children = body_children(path)
        at = next(i for i, n in enumerate(children) if n.find(f".//{WP}inline") is not None)
        inline = children[at].find(f".//{WP}inline")
        extent = inline.find(WP + "extent")
        self.assertEqual((int(extent.get("cx")), int(extent.get("cy"))), (40 * 9525, 30 * 9525))
        self.assertEqual(inline.find(WP + "docPr").get("descr"), "画面遷移")
        self.assertEqual(texts(children[at + 1]), "図 1-1 画面遷移")
        embed = inline.find(f".//{A}blip").get(R + "embed")
        rels = part(path, "word/_rels/document.xml.rels")
        target = next(r.get("Target") for r in rels.findall(PR + "Relationship") if r.get("Id") == embed)
        with zipfile.ZipFile(path) as z:
            self.assertTrue(z.read("word/" + target).startswith(b"\x89PNG\r\n\x1a\n"))

    def test_figures_are_sized_from_pixels_and_fitted_to_the_text_area(self):
        design = json.loads((FIXTURES / "design.json").read_text(encoding="utf-8"))
        png = design["data"]["groups"][0]["items"][1]["figures"][0]["data"]
        jpeg = JPEG_12X8
        text_w, text_h = 15138 * 635, (11906 - 2 * 1134 - 1134) * 635  # landscape A4, minus caption room
        cases = [
            ("stored size", "image/png", png, (40, 30), (40 * 9525, 30 * 9525), ".png"),
            ("size from the image", "image/jpeg", jpeg, None, (12 * 9525, 8 * 9525), ".jpeg"),
            ("wider than the page", "image/png", png, (4000, 1000), (text_w, int(1000 * text_w / 4000 + 0.5)), ".png"),
            ("taller than the page", "image/png", png, (100, 5000), (int(100 * text_h / 5000 + 0.5), text_h), ".png"),
        ]
        for label, mime, data, size, extent, suffix in cases:
            with self.subTest(label):
                figure = {"figure_no": "1-1", "caption": label, "mime": mime, "data": data}
                if size:
                    figure["intrinsic_w"], figure["intrinsic_h"] = size
                doc = json.loads(json.dumps(design["data"]))
                doc["groups"][0]["items"][1]["figures"] = [figure]
                request = Path(_workdir.name) / "figure.json"
                request.write_text(json.dumps({"data": doc, "template": design["template"]}), encoding="utf-8")
                out = Path(_workdir.name) / "figure.docx"
                done = run_exporter(request, out)
                self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
                document = part(out, "word/document.xml")
                inline = next(document.iter(WP + "inline"))
                e = inline.find(WP + "extent")
                self.assertEqual((int(e.get("cx")), int(e.get("cy"))), extent)
                with zipfile.ZipFile(out) as z:
                    self.assertEqual([n for n in z.namelist() if n.startswith("word/media/")],
                                     ["word/media/image1" + suffix])

    def test_paper_and_orientation(self):
        cases = [
            ("design", ("16838", "11906", "landscape")),  # template default: A4 landscape
            ("issues", ("16838", "23811", None)),  # export_layout: A3 portrait
            ("prose", ("11906", "16838", None)),  # export_layout: A4 portrait
        ]
        for name, expected in cases:
            with self.subTest(name):
                size = part(exported(name), "word/document.xml").find(f"{W}body/{W}sectPr/{W}pgSz")
                self.assertEqual((size.get(W + "w"), size.get(W + "h"), size.get(W + "orient")),
                                 expected)

    def test_font_sizes_follow_export_layout_with_defaults(self):
        # Half-points. The title takes title1 when given, else body + 4 pt; child groups sit between
        # the two heading sizes.
        cases = [
            ("design", {"Title": 28, "Heading1": 28, "Heading2": 26, "Heading3": 24, "Normal": 20,
                        "TableText": 18}),
            ("issues", {"Title": 32, "GroupHeading": 32, "SubgroupHeading": 28, "Normal": 22,
                        "TableText": 16}),
        ]
        for name, expected in cases:
            with self.subTest(name):
                styles = part(exported(name), "word/styles.xml")
                self.assertEqual({k: style_size(styles, k) for k in expected}, expected)

    def test_every_run_names_a_japanese_font(self):
        for name in FIXTURE_NAMES:
            with self.subTest(name):
                document = part(exported(name), "word/document.xml")
                runs = list(document.iter(W + "r"))
                self.assertTrue(runs)
                for r in runs:
                    fonts = r.find(f"{W}rPr/{W}rFonts")
                    self.assertIsNotNone(fonts)
                    self.assertTrue(fonts.get(W + "eastAsia"))
                lang = part(exported(name), "word/styles.xml").find(
                    f"{W}docDefaults/{W}rPrDefault/{W}rPr/{W}lang")
                self.assertEqual(lang.get(W + "eastAsia"), "ja-JP")

    def test_prose_layout_writes_running_text_as_paragraphs(self):
        children = body_children(exported("prose"))
        by_style = {}
        for p in children:
            if p.tag == W + "p":
                by_style.setdefault(paragraph_style(p), []).append(texts(p))
        # The body stands without a label, line by line; a further running-text field gets its label.
        self.assertEqual(by_style["ItemBody"],
                         ["受注画面で入力を受け付ける。", "", "入力は即時に検証する。", "入力誤りを早く知らせるため。"])
        self.assertEqual(by_style["ProseLead"], ["設計根拠・理由"])
        attributes = table_after(children, "1-1　受注登録")
        self.assertEqual(table_rows(attributes), [["レビュー", "OK"], ["備考", ""]])


class FailureTest(unittest.TestCase):
    def write(self, name, text):
        path = Path(_workdir.name) / name
        path.write_text(text, encoding="utf-8")
        return path

    def test_failures_exit_non_zero_with_a_japanese_message_and_keep_the_old_file(self):
        design = json.loads((FIXTURES / "design.json").read_text(encoding="utf-8"))
        other_template = dict(design["template"], template_id="basic_design")
        cases = [
            ("missing request", Path(_workdir.name) / "no-such-request.json", None),
            ("malformed JSON", self.write("broken.json", '{"data": {"groups": [}'), None),
            ("no data", self.write("nodata.json", json.dumps({"template": design["template"]})), None),
            ("no template", self.write("notemplate.json", json.dumps({"data": design["data"]})), None),
            ("template of another document",
             self.write("mismatch.json", json.dumps({"data": design["data"], "template": other_template})),
             None),
            ("output folder missing", FIXTURES / "design.json",
             Path(_workdir.name) / "no-such-folder" / "out.docx"),
            ("output is a folder", FIXTURES / "design.json", Path(_workdir.name)),
        ]
        for label, request, output in cases:
            with self.subTest(label):
                keep = output is None
                if keep:
                    output = Path(_workdir.name) / "kept.docx"
                    output.write_bytes(b"older file")
                done = run_exporter(request, output)
                self.assertNotEqual(done.returncode, 0)
                message = done.stderr.decode("utf-8")  # strict: the message is UTF-8
                self.assertRegex(message, JAPANESE)
                if keep:
                    self.assertEqual(output.read_bytes(), b"older file")
                else:
                    self.assertFalse(output.is_file())
        leftovers = [p.name for p in Path(_workdir.name).iterdir() if ".docx." in p.name]
        self.assertEqual(leftovers, [])

    def test_unreadable_figures_are_warnings_and_the_export_succeeds(self):
        design = fixture("design")
        png = design["data"]["groups"][0]["items"][1]["figures"][0]["data"]
        design["data"]["groups"][0]["items"][1]["figures"] = [
            {"figure_no": "1-1", "caption": "壊れた画像", "mime": "image/png", "data": "@@not base64@@"},
            {"figure_no": "1-2", "caption": "種類違い", "mime": "image/gif", "data": "R0lGODlh"},
            {"figure_no": "1-3", "caption": "", "mime": "image/png", "data": base64.b64encode(b"text").decode()},
            {"figure_no": "1-4", "caption": "読める画像", "mime": "image/png", "data": png},
            # A valid signature and header are not a picture: cut short, or zeros behind the marker.
            {"figure_no": "1-5", "caption": "途中で切れた画像", "mime": "image/png",
             "data": base64.b64encode(base64.b64decode(png)[:-30]).decode()},
            {"figure_no": "1-6", "caption": "ゼロの画像", "mime": "image/jpeg",
             "data": base64.b64encode(b"\xff\xd8\xff\xe0" + bytes(400)).decode()},
            {"figure_no": "1-7", "caption": "読める写真", "mime": "image/jpeg", "data": JPEG_12X8},
        ]
        path, done = export_request("unreadable-figures", design)
        self.assertEqual(done.stderr.decode("utf-8").splitlines(), [
            "警告: 図 1-1「壊れた画像」の画像データを読み取れないため、Word ファイルに含めませんでした。",
            "警告: 図 1-2「種類違い」の画像データを読み取れないため、Word ファイルに含めませんでした。",
            "警告: 図 1-3の画像データを読み取れないため、Word ファイルに含めませんでした。",
            "警告: 図 1-5「途中で切れた画像」の画像データを読み取れないため、Word ファイルに含めませんでした。",
            "警告: 図 1-6「ゼロの画像」の画像データを読み取れないため、Word ファイルに含めませんでした。",
        ])
        document = part(path, "word/document.xml")
        self.assertEqual(texts(document).count("［図を表示できません"), 5)
        self.assertEqual(len(list(document.iter(WP + "inline"))), 2)
        _, clean = export_request("readable-figures", fixture("design"))
        self.assertEqual(clean.stderr, b"")

    def test_odd_values_still_give_a_valid_file(self):
        design = json.loads((FIXTURES / "design.json").read_text(encoding="utf-8"))
        doc, templ = design["data"], dict(design["template"])
        templ["color_palette"] = ["red", 7, "#12345"]
        templ["word_export"] = dict(templ["word_export"], section_header_format=5, meta_label_width_cm="x")
        templ["item_fields"] = templ["item_fields"] + ["not a field", {"key": 3, "word_show": True}]
        item = dict(doc["groups"][0]["items"][1])
        item["content"] = "制御\u0001文字\u000b\ufffe\uffff入り\r\n次の行\t終わり"
        item["priority"] = 42
        item["review"] = {"nested": True}
        item["tables"] = [{"table_no": 1, "columns": "none", "rows": [["a", "b", "c", 4], "row", None]},
                          {"columns": [], "rows": []}]
        item["figures"] = [
            {"figure_no": "1-1", "caption": "壊れた画像", "mime": "image/png", "data": "@@not base64@@"},
            {"figure_no": "1-2", "caption": "種類違い", "mime": "image/gif", "data": "R0lGODlh"},
            {"figure_no": "1-3", "caption": "大きさ不明", "mime": "image/png",
             "data": doc["groups"][0]["items"][1]["figures"][0]["data"], "intrinsic_w": "wide"},
            None,
        ]
        odd = dict(doc, report_title=None, label_overrides={"item_fields": []},
                   export_layout={"paper_size": 3, "font_sizes": {"body": "big", "title1": 500}},
                   groups=["text", None, {"major_category": 5, "items": "none", "children": {}},
                           dict(doc["groups"][0], items=[item, 7, None])])
        request = self.write("odd.json", json.dumps({"data": odd, "template": templ}))
        out = Path(_workdir.name) / "odd.docx"
        done = run_exporter(request, out)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        docx.Document(str(out))
        document = part(out, "word/document.xml")
        all_text = texts(document)
        self.assertIn("制御文字入り\n次の行\t終わり", all_text)
        self.assertIn("42", all_text)
        self.assertEqual(all_text.count("［図を表示できません"), 2)
        extents = [(int(e.get("cx")), int(e.get("cy"))) for e in document.iter(WP + "extent")]
        self.assertEqual(extents, [(40 * 9525, 30 * 9525)])  # size read from the PNG header
        styles = part(out, "word/styles.xml")
        self.assertEqual((style_size(styles, "Heading1"), style_size(styles, "Normal")), (144, 20))


if __name__ == "__main__":
    unittest.main()
