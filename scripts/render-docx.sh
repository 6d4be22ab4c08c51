#!/usr/bin/env bash
# Renders a .docx to PNG pages for looking at the layout: LibreOffice (headless) makes a PDF,
# pdftoppm turns its pages into OUTDIR/page-N.png.
# Usage: scripts/render-docx.sh FILE.docx OUTDIR [DPI]
# Needs: libreoffice-writer (soffice), poppler-utils (pdftoppm), fonts-noto-cjk for Japanese and
# fonts-liberation2 for Arial's metrics (without it Latin text is set wider than in Word).
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 FILE.docx OUTDIR [DPI]" >&2
  exit 2
fi
input=$1
outdir=$2
dpi=${3:-80}

for tool in soffice pdftoppm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "render-docx: $tool is missing (apt-get install libreoffice-writer-nogui poppler-utils fonts-noto-cjk fonts-liberation2)" >&2
    exit 1
  fi
done
if [ ! -f "$input" ]; then
  echo "render-docx: no such file: $input" >&2
  exit 1
fi

mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)
# A profile of its own: a running office instance or a user profile must not take the job over.
profile=$(mktemp -d "${TMPDIR:-/tmp}/render-docx-profile.XXXXXX")
trap 'rm -rf "$profile"' EXIT

base=$(basename "${input%.*}")
rm -f "$outdir/$base.pdf" "$outdir"/page-*.png
soffice -env:UserInstallation="file://$profile" --headless --norestore \
  --convert-to pdf --outdir "$outdir" "$input" >"$profile/soffice.log" 2>&1 || true
# soffice exits with 0 even when the conversion failed: the PDF is the only proof.
if [ ! -s "$outdir/$base.pdf" ]; then
  echo "render-docx: LibreOffice produced no PDF for $input" >&2
  cat "$profile/soffice.log" >&2
  exit 1
fi
pdftoppm -r "$dpi" -png "$outdir/$base.pdf" "$outdir/page"
ls "$outdir"/page-*.png
