# Sourced by scripts: starts a private Xvfb with a desktop on it and stops them all on exit.
# After start_x_session, DISPLAY names the new server.
#
# TESSORA_DESKTOP chooses the desktop (openbox when unset):
#   openbox   openbox alone
#   none      no window manager at all
#   picom     openbox + picom with Debian's sample configuration (shadows, fading, inactive
#             opacity); vsync off, since Xvfb has no vertical blank to wait for
#   xcompmgr  openbox + xcompmgr -c (client-side shadows)
#   picom-blur      openbox + picom blurring what lies behind every window (no configuration
#                   file, so nothing is excluded from the blur): dual_kawase, xrender backend
#   picom-blur-box  the same from a configuration file: box blur, glx backend (Mesa's software
#                   GLX of Xvfb). picom 9 blurs so only with --experimental-backends, the default from 10 on
#   fluxbox   fluxbox alone  } window managers that take no WM_S0 selection and announce
#   awesome   awesome alone  } themselves only by the EWMH check window

stop_x_session() {
    [[ -n "${TESSORA_COMPOSITOR_PID:-}" ]] && kill "$TESSORA_COMPOSITOR_PID" 2>/dev/null || true
    [[ -n "${TESSORA_WM_PID:-}" ]] && kill "$TESSORA_WM_PID" 2>/dev/null || true
    [[ -n "${TESSORA_XVFB_PID:-}" ]] && kill "$TESSORA_XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    [[ -n "${TESSORA_WM_HOME:-}" ]] && rm -rf "$TESSORA_WM_HOME" || true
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
            own_x_server_answers "$size" && return 0
            # Ours, but not the screen asked for: another number would not change that.
            stop_x_session
            unset DISPLAY TESSORA_XVFB_PID
            return 1
        fi
        kill "$TESSORA_XVFB_PID" 2>/dev/null || true
        wait "$TESSORA_XVFB_PID" 2>/dev/null || true
    done
    rm -f "$ready"
    echo "no X display could be started" >&2
    return 1
}

# True when process $1 holds the listening socket of display number $2. Xvfb takes no lock file
# when given -displayfd, so the socket is what tells whose server a display is.
x_server_listens() {
    local inode
    for inode in $(awk -v path="/tmp/.X11-unix/X$2" '$8 == path || $8 == "@" path { print $7 }' /proc/net/unix); do
        ls -l "/proc/$1/fd" 2>/dev/null | grep -q "socket:\\[$inode\\]" && return 0
    done
    return 1
}

# True when $DISPLAY is the Xvfb this script started (alive, listening on the display, answering)
# and its screen is the one asked for: WIDTHxHEIGHT[xDEPTH], depth 24 when left out.
own_x_server_answers() {
    local width height depth info
    IFS=x read -r width height depth <<<"$1"
    depth=${depth:-24}
    if ! kill -0 "${TESSORA_XVFB_PID:-0}" 2>/dev/null; then
        echo "the X server of $DISPLAY is gone" >&2
        return 1
    fi
    if ! x_server_listens "$TESSORA_XVFB_PID" "${DISPLAY#:}"; then
        echo "$DISPLAY is held by another X server" >&2
        return 1
    fi
    if ! info=$(timeout 20 xdpyinfo -display "$DISPLAY" 2>/dev/null); then
        echo "the X server of $DISPLAY does not answer" >&2
        return 1
    fi
    if ! grep -Eq "^ +dimensions: +${width}x${height} pixels" <<<"$info" ||
        ! grep -Eq "^ +depth of root window: +${depth} planes" <<<"$info"; then
        echo "$DISPLAY has not the screen asked for ($1):" >&2
        grep -E "^ +(dimensions|depth of root window):" <<<"$info" >&2
        return 1
    fi
}

# Starts window manager $1 (openbox, fluxbox, awesome). fluxbox writes its configuration into
# the home folder, so the others get a private home, removed again on exit.
start_window_manager() {
    local deadline=$((SECONDS + 30))
    if [[ $1 == openbox ]]; then
        openbox >/tmp/tessora-openbox-${DISPLAY#:}.log 2>&1 &
    else
        TESSORA_WM_HOME=$(mktemp -d)
        HOME=$TESSORA_WM_HOME "$1" >/tmp/tessora-$1-${DISPLAY#:}.log 2>&1 &
    fi
    TESSORA_WM_PID=$!
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        ((SECONDS < deadline)) || { echo "$1 did not start on $DISPLAY" >&2; return 1; }
        sleep 0.1
    done
}

# True while a compositing manager owns the selection of screen 0 (it then paints the screen).
compositor_running() {
    /usr/bin/python3 -c '
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_WM_CM_S0", 0)) else 1)'
}

# A configuration file for picom with a box blur behind every window (start_compositor).
picom_blur_box_config() {
    local config=/tmp/tessora-picom-blur-box-${DISPLAY#:}.conf
    printf 'backend = "%s";\nblur-background = true;\nblur-method = "box";\nblur-size = 9;\nvsync = false;\n' \
        "$1" >"$config"
    echo "$config"
}

start_compositor() {
    local log=/tmp/tessora-$1-${DISPLAY#:}.log deadline=$((SECONDS + 30))
    case $1 in
    picom) picom --config /usr/share/doc/picom/examples/picom.sample.conf --no-vsync >"$log" 2>&1 & ;;
    picom-blur) picom --experimental-backends --config /dev/null --backend xrender \
        --blur-method dual_kawase --blur-background --no-vsync >"$log" 2>&1 & ;;
    picom-blur-box) picom --experimental-backends --config "$(picom_blur_box_config glx)" >"$log" 2>&1 & ;;
    xcompmgr) xcompmgr -c >"$log" 2>&1 & ;;
    esac
    TESSORA_COMPOSITOR_PID=$!
    until compositor_running; do
        ((SECONDS < deadline)) || { echo "$1 did not start on $DISPLAY" >&2; return 1; }
        sleep 0.1
    done
}

start_x_session() {
    local size=${1:-1920x1080x24} desktop=${TESSORA_DESKTOP:-openbox}
    case $desktop in
    openbox | none | picom | picom-blur | picom-blur-box | xcompmgr | fluxbox | awesome) ;;
    *) echo "unknown TESSORA_DESKTOP '$desktop' (openbox, none, picom, picom-blur, picom-blur-box, xcompmgr, fluxbox, awesome)" >&2; return 1 ;;
    esac
    start_xvfb "$size" || return 1
    case $desktop in
    none) ;;
    fluxbox | awesome) start_window_manager "$desktop" || return 1 ;;
    *) start_window_manager openbox || return 1 ;;
    esac
    if [[ $desktop == picom* || $desktop == xcompmgr ]]; then start_compositor "$desktop" || return 1; fi
    # Still ours once the desktop is up: a server that died meanwhile is never handed on.
    own_x_server_answers "$size" || return 1
    # Tests read it to know what they run under.
    export TESSORA_DESKTOP=$desktop
}
