# Sourced by scripts: starts a private Xvfb with openbox and stops both on exit.
# After start_x_session, DISPLAY names the new server.

pick_free_display() {
    local n
    for ((n = 100; n < 200; n++)); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        echo "$n"
        return 0
    done
    return 1
}

stop_x_session() {
    [[ -n "${TESSORA_WM_PID:-}" ]] && kill "$TESSORA_WM_PID" 2>/dev/null || true
    [[ -n "${TESSORA_XVFB_PID:-}" ]] && kill "$TESSORA_XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
}

start_x_session() {
    local size=${1:-1920x1080x24} n deadline
    n=$(pick_free_display) || { echo "no free X display number" >&2; return 1; }
    Xvfb ":$n" -screen 0 "$size" -noreset -nolisten tcp >/tmp/tessora-xvfb-$n.log 2>&1 &
    TESSORA_XVFB_PID=$!
    export DISPLAY=":$n"
    deadline=$((SECONDS + 30))
    until xdpyinfo >/dev/null 2>&1; do
        ((SECONDS < deadline)) || { echo "Xvfb did not start on :$n" >&2; return 1; }
        sleep 0.1
    done
    openbox >/tmp/tessora-openbox-$n.log 2>&1 &
    TESSORA_WM_PID=$!
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        ((SECONDS < deadline)) || { echo "openbox did not start on :$n" >&2; return 1; }
        sleep 0.1
    done
}
