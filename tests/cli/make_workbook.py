"""Writes the workbook the import tests read, as another program makes one: openpyxl, with
Japanese headers, a title block, real dates, merged group cells and formulas (which openpyxl
saves without their results)."""
import datetime
import sys

import openpyxl

book = openpyxl.Workbook()
ws = book.active
ws.title = "課題一覧"
ws.append(["販売管理システム 課題一覧"])
ws.append(["タイトル", "販売管理 課題"])
ws.append(["更新日", datetime.date(2024, 4, 1)])
ws.append([])
ws.append(["No", "区分名", "確認事項", "起票者", "対応予定", "対応結果", "対応内容", "工数"])
ws.append([1, "画面", "ログインできない\nことがある", "山田", datetime.date(2024, 4, 5), "対応中", '="調査"&"中"', 3])
ws.append([2, None, "帳票のずれ", "佐藤", datetime.datetime(2024, 12, 1, 10, 30), "完了", "済", "=H6*2"])
ws.append([3, "性能", "応答が遅い", "鈴木", "2025/1/10", None, None, None])
ws.merge_cells("B6:B7")
ws["E6"].number_format = "yyyy/m/d"

other = book.create_sheet("別表")
other.append(["確認事項", "TRUE か FALSE"])
other.append(["別表の項目", True])
book.save(sys.argv[1])
