#!/usr/bin/env bash
# Takes screenshots of the program as a user sees it, under a virtual X server:
# the main window on the sample chart at zoom positions 0 and 2, and the frames overlay.
# Usage: scripts/captures.sh [output folder, default docs/]
set -euo pipefail
cd "$(dirname "$0")/.."
sortie=${1:-docs}
mkdir -p "$sortie"
scripts/install-deps.sh run shots
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZELVANE_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -e
    sortie="$1"
    build/zelvane &
    pid=$!
    sleep 4
    import -window root "$sortie/capture-position-0.png"
    # The zoom bar has the focus: two steps to the right.
    xdotool key Right
    sleep 0.5
    xdotool key Right
    sleep 1
    import -window root "$sortie/capture-position-2.png"
    # Click the frames toggle, found from the window'"'"'s place on the screen.
    eval "$(xdotool search --name "^Zelvane" getwindowgeometry --shell | head -5)"
    xdotool mousemove $((X + 248 + 12)) $((Y + HEIGHT - 41 + 8 + 12)) click 1
    sleep 1
    import -window root "$sortie/capture-cadres.png"
    # Back to the zoomed view, then the open dialog through its access key.
    xdotool mousemove $((X + 248 + 12)) $((Y + HEIGHT - 41 + 8 + 12)) click 1
    sleep 0.5
    xdotool key alt+i
    sleep 2
    import -window root "$sortie/capture-ouverture.png"
    xdotool key Escape
    sleep 0.5
    kill $pid
' _ "$sortie"
echo "Screenshots in $sortie/"
