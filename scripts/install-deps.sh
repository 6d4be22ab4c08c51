#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those already present.
# Usage: scripts/install-deps.sh [build|test|bench|fuzz|render]...
set -euo pipefail

# qt6-translations-l10n: Qt's own dialogs (file dialogs, question boxes) in Japanese.
# qt6-image-formats-plugins: WebP (and other) images imported as figures.
# libxxhash-dev: the fingerprint of a file's bytes that tells whether another program changed it.
# libxlsxwriter-dev: the Excel export (.xlsx).
# libexpat1-dev: the XML parts of workbooks read by the Excel import (the package through libzip).
# xvfb, xauth, xdotool: the end-to-end test that drives the editor as a user on a virtual display.
# libpng-dev, libjpeg-dev: the Word export decodes every figure before it places it.
# git (tests): quild merge3 is driven as the merge driver of a real repository.
# libreoffice-writer-nogui (tests): the Word export's field update and PDF are run once for real.
packages=(cmake ninja-build g++ pkg-config libsimdjson-dev libxxhash-dev libzip-dev libexpat1-dev libxlsxwriter-dev libpng-dev libjpeg-dev qt6-base-dev qt6-svg-dev
  qt6-translations-l10n qt6-image-formats-plugins fonts-noto-cjk)
for need in "$@"; do
  case "$need" in
    build) ;;
    test) packages+=(libgtest-dev libgmock-dev python3 python3-docx python3-openpyxl xvfb xauth xdotool git
      libreoffice-writer-nogui) ;;
    bench) packages+=(libbenchmark-dev hyperfine) ;;
    # scripts/render-docx.sh: LibreOffice's Writer lays the Word file out as PDF, poppler turns the
    # pages into pictures, Liberation gives Arial's metrics.
    render) packages+=(libreoffice-writer-nogui poppler-utils fonts-liberation2) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "install-deps: unknown set '$need'" >&2; exit 2 ;;
  esac
done

missing=()
# The icons and fonts come from the npm registry (scripts/fetch-assets.sh): a machine without npm
# gets Debian's.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
