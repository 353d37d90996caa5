#!/usr/bin/env bash
# Desktop smoke test of the GTK backend on a private X server (Xvfb, no window manager):
#   the splash window (600x400) is mapped and drawn, the playback window follows, and closing every
#   window as a user would (WM_DELETE_WINDOW) ends the program with exit code 0.
# Usage: smoke.sh PATH/TO/farnook. The screenshots and the program's output stay in
# <binary dir>/desktop-smoke/ for inspection.
set -uo pipefail

bin="${1:?usage: smoke.sh PATH/TO/farnook}"
here="$(cd "$(dirname "$0")" && pwd)"
out="$(cd "$(dirname "$bin")" && pwd)/desktop-smoke"
rm -rf "$out"
mkdir -p "$out"
work="$(mktemp -d)"
xvfb_pid=""
app_pid=""

fail() {
    echo "desktop smoke: FAILED: $*" >&2
    echo "--- program output ($out/farnook.log, last 40 lines) ---" >&2
    tail -n 40 "$out/farnook.log" >&2 2>/dev/null
    echo "--- windows ---" >&2
    xwininfo -root -tree 2>/dev/null | grep -v 'has no name' | head -n 30 >&2
    exit 1
}

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

for tool in Xvfb xwininfo xprop import convert python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
done
[ -x "$bin" ] || fail "no program at $bin"

# A free display number: Xvfb picks one and writes it to fd 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start (see $out/xvfb.log)"
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not report a display"
export DISPLAY=":$(head -n1 "$work/display")"
echo "desktop smoke: X server on $DISPLAY"

# A home of its own, so no setting or profile of the machine's user is read or written.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" NO_AT_BRIDGE=1
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

"$bin" --backend gtk --profile "$work/profile" >"$out/farnook.log" 2>&1 &
app_pid=$!
echo "desktop smoke: farnook started (pid $app_pid)"

# Lines "ID WIDTH HEIGHT X Y TITLE" for the program's mapped top-level windows.
app_windows() {
    local id pid info
    for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do
        pid="$(xprop -id "$id" _NET_WM_PID 2>/dev/null | awk -F' = ' '{print $2}')"
        [ "$pid" = "$app_pid" ] || continue
        info="$(xwininfo -id "$id" 2>/dev/null)"
        grep -q 'Map State: IsViewable' <<<"$info" || continue
        printf '%s %s %s %s %s %s\n' "$id" \
            "$(awk '/^ +Width:/ {print $2}' <<<"$info")" "$(awk '/^ +Height:/ {print $2}' <<<"$info")" \
            "$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")" \
            "$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")" \
            "$(LC_ALL=C.UTF-8 xprop -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^"]*"\(.*\)"$/\1/p')"
    done
}

alive() { kill -0 "$app_pid" 2>/dev/null; }

# 1. The splash: a 600x400 window, mapped.
splash=""
for _ in $(seq 300); do
    alive || fail "farnook ended before showing a window"
    splash="$(app_windows | awk '$2 == 600 && $3 == 400' | head -n1)"
    [ -n "$splash" ] && break
    sleep 0.1
done
[ -n "$splash" ] || fail "no 600x400 window was mapped within 30 s"
read -r _ sw sh sx sy _ <<<"$splash"
echo "desktop smoke: splash window mapped at ${sx},${sy}"

# 2. It is drawn: more than one colour in its area (a blank web view is one flat colour).
colours=0
for i in $(seq 50); do
    import -window root "$out/splash-$i.png" 2>/dev/null || continue
    colours="$(convert "$out/splash-$i.png" -crop "${sw}x${sh}+${sx}+${sy}" +repage -format '%k' info: 2>/dev/null)"
    if [ "${colours:-0}" -gt 1 ]; then
        mv "$out/splash-$i.png" "$out/splash.png"
        break
    fi
    sleep 0.2
done
rm -f "$out"/splash-*.png
[ "${colours:-0}" -gt 1 ] || fail "the splash window stayed blank (one colour) for 10 s"
echo "desktop smoke: splash drawn ($colours colours), screenshot $out/splash.png"

# 3. The playback window opened by the splash page.
playback_title="Korvane® Cloud Playback"
playback=""
for _ in $(seq 200); do
    alive || fail "farnook ended while waiting for the playback window"
    playback="$(app_windows | grep -F "$playback_title" | head -n1)"
    [ -n "$playback" ] && break
    sleep 0.1
done
[ -n "$playback" ] || fail "no window titled \"$playback_title\" within 20 s"
import -window root "$out/playback.png" 2>/dev/null
echo "desktop smoke: playback window mapped, screenshot $out/playback.png"

# 4. Close every window as a user would; the program must then end by itself, with code 0.
for _ in $(seq 100); do
    alive || break
    ids="$(app_windows | awk '{print $1}')"
    [ -n "$ids" ] && python3 "$here/wm_delete.py" $ids
    sleep 0.2
done
if alive; then
    echo "desktop smoke: windows left open:" >&2
    app_windows >&2
    fail "farnook still runs 20 s after its windows were asked to close"
fi
wait "$app_pid"
code=$?
app_pid=""
[ "$code" -eq 0 ] || fail "farnook ended with exit code $code after its windows were closed"
echo "desktop smoke: passed"
