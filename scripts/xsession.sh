# Sourced by scripts: starts a private Xvfb with openbox and stops both on exit.
# After start_x_session, DISPLAY names the new server.

stop_x_session() {
    [[ -n "${TESSORA_WM_PID:-}" ]] && kill "$TESSORA_WM_PID" 2>/dev/null || true
    [[ -n "${TESSORA_XVFB_PID:-}" ]] && kill "$TESSORA_XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
}

# Starts Xvfb on the first display number from 100 on that it can take. Xvfb writes the number to
# -displayfd only once it listens, and only its own, so two scripts starting servers at the same
# moment can never end up talking to the same server, nor to a stray one.
start_xvfb() {
    local size=$1 n ready deadline
    ready=$(mktemp)
    for ((n = 100; n < 300; n++)); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        : >"$ready"
        Xvfb ":$n" -displayfd 9 -screen 0 "$size" -noreset -nolisten tcp \
            9>"$ready" >/tmp/tessora-xvfb-$n.log 2>&1 &
        TESSORA_XVFB_PID=$!
        deadline=$((SECONDS + 30))
        while kill -0 "$TESSORA_XVFB_PID" 2>/dev/null && [[ ! -s "$ready" ]]; do
            ((SECONDS < deadline)) || break
            sleep 0.05
        done
        if [[ "$(tr -d '[:space:]' <"$ready")" == "$n" ]] && kill -0 "$TESSORA_XVFB_PID" 2>/dev/null; then
            rm -f "$ready"
            export DISPLAY=":$n"
            return 0
        fi
        kill "$TESSORA_XVFB_PID" 2>/dev/null || true
        wait "$TESSORA_XVFB_PID" 2>/dev/null || true
    done
    rm -f "$ready"
    echo "no X display could be started" >&2
    return 1
}

start_x_session() {
    local size=${1:-1920x1080x24} deadline
    start_xvfb "$size" || return 1
    deadline=$((SECONDS + 30))
    openbox >/tmp/tessora-openbox-${DISPLAY#:}.log 2>&1 &
    TESSORA_WM_PID=$!
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        ((SECONDS < deadline)) || { echo "openbox did not start on $DISPLAY" >&2; return 1; }
        sleep 0.1
    done
}
