#!/usr/bin/env bash
# Unsaved work survives the editor being killed, as a user meets it. Under a virtual X server the
# editor opens a copy of the sample project with an application-data folder of its own; the report
# title in the document information gets new text, and once the recovery snapshot is due (6 s) the
# editor is killed with SIGKILL. Started again, it asks about the work left unsaved; Enter restores
# it, Ctrl+S saves it to the original file, which must then hold the typed text.
#
#   recovery_after_kill.sh EDITOR SAMPLE.mlproj
#
# Every wait but the one for the snapshot waits for what the user would see: the window, and its
# title (the "● " of unsaved changes coming and going). The one click is on a header button, which
# stands where it is from the moment the window is shown, and the rest is keys, which the editor
# takes in order: nothing depends on how fast the editor lays out its pages.
set -euo pipefail
editor=$1
sample=$2

# The virtual display first: the script runs itself again inside it.
if [ -z "${QUILD_E2E_DISPLAY:-}" ]; then
    exec env QUILD_E2E_DISPLAY=1 xvfb-run -a -s "-screen 0 1100x720x24 -nolisten tcp" bash "$0" "$@"
fi

work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/editor-*.log; do [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }; done
    exit 1
}

# The user's folders, private to this run: settings, application data (the recovery folder).
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export QT_QPA_PLATFORM=xcb
mkdir -p "$HOME"
plan=$work/plan.mlproj
cp "$sample" "$plan"
recovery=$XDG_DATA_HOME/ORVIK/orvikquild/recovery
typed="zz-recovered-42"
wait_limit=60

# Starts the editor on the plan, its window 1100x720 at the screen's corner from the start, and
# gives that window the keyboard.
start_editor() {
    "$editor" -geometry 1100x720+0+0 "$plan" >"$work/editor-$1.log" 2>&1 &
    pid=$!
    win=$(timeout "$wait_limit" xdotool search --sync --onlyvisible --pid "$pid" | head -1) ||
        fail "the editor's window did not appear"
    xdotool windowfocus --sync "$win"
}

# Until the window's title matches (xdotool polls the window's name itself; --all: the editor's
# window and that title, not either).
wait_title() {
    timeout "$wait_limit" xdotool search --sync --all --pid "$pid" --name "$1" >/dev/null ||
        fail "$2 (title now: $(xdotool getwindowname "$win" 2>/dev/null))"
}

# ---- first run: edit, wait for the snapshot, die
start_editor first
# 文書情報 (the header's information button): the report title has the keyboard, the typed text
# goes after it; Ctrl+Enter applies.
xdotool mousemove --window "$win" --sync 460 21 click 1
xdotool type --delay 50 "$typed"
xdotool key ctrl+Return
wait_title "^● plan.mlproj" "the edit did not make the workspace unsaved"
sleep 6  # the snapshot is due within 5 s of the last change
ls "$recovery"/*.snapshot.json >/dev/null 2>&1 || fail "no snapshot in the recovery folder after 6 s"
grep -q "$typed" "$recovery"/*.snapshot.json || fail "the snapshot does not hold the typed text"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=""
grep -q "$typed" "$plan" && fail "the original file changed before it was saved"

# ---- second run: restore with Enter, save with Ctrl+S
start_editor second
xdotool key Return
wait_title "^● plan.mlproj" "the restored work is not shown as unsaved"
xdotool key ctrl+s
wait_title "^plan.mlproj" "the save did not finish"
grep -q "\"勤怠管理システム刷新 要件定義書$typed\"" "$plan" || fail "the saved file does not hold the typed text"
ls "$recovery"/*.snapshot.json >/dev/null 2>&1 && fail "the snapshot is still there after the save"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "PASS: the typed text came back after SIGKILL and was saved to the original file"
