# shellcheck shell=bash
# Sourced by the scripts that build or run Tessora's Windows programs (windows-check,
# build-windows, windows-e2e): the toolchain's folder, the build machine's tools a cross build
# runs, a program's folder as Windows programs carry it, and Wine on a private X session.
# Needs $root (the repository).

# The toolchain's folder in $prefix; exits 77 (skipped) when scripts/windows-toolchain has not
# completed a build there.
windows_toolchain_or_skip() {
    prefix=${TESSORA_MINGW_PREFIX:-$("$root/scripts/windows-toolchain" --prefix)}
    if [[ ! -f $prefix/toolchain.stamp ]]; then
        echo "$(basename "$0"): no complete toolchain in $prefix (run scripts/windows-toolchain)" >&2
        exit 77
    fi
}

# build_host_tools FOLDER: builds packaging/host-tools for the build machine into FOLDER and sets
# $render_icon to the icon renderer.
build_host_tools() {
    cmake -G Ninja -S "$root/packaging/host-tools" -B "$1" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$1" --parallel "${TESSORA_MINGW_JOBS:-2}" >/dev/null
    # shellcheck disable=SC2034 # read by the caller
    render_icon=$1/render_icon
}

# deploy_windows_program EXE FOLDER: FOLDER becomes what a Windows program of ours carries: its
# DLLs beside it, Qt's plugins in folders of their own kind, where Qt looks for them relative to
# the program.
deploy_windows_program() {
    rm -rf "$2"
    mkdir -p "$2"
    cp "$1" "$prefix"/bin/*.dll "$2/"
    local kind
    for kind in platforms imageformats styles; do
        [[ -d $prefix/plugins/$kind ]] && cp -r "$prefix/plugins/$kind" "$2/"
    done
    return 0
}

windows_path() { echo "Z:${1//\//\\}"; } # Wine's Z: drive is the Unix root

# start_wine_session OUT: a private Xvfb + openbox (screen $TESSORA_SCREEN) and a started Wine
# prefix; both are stopped on exit. Sets $wine; the log of the prefix's start goes to OUT.
# Programs started in the background should put their process id into $wine_pid, which the exit
# ends.
start_wine_session() {
    export WINEPREFIX=${TESSORA_WINEPREFIX:-$(dirname "$prefix")/wine}
    # Quiet, but say which DLL a program could not load.
    export WINEDEBUG=${WINEDEBUG:--all,err+module}
    # No Mono or Gecko: their installers would ask in a dialog during the prefix's first start.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    wine=/usr/lib/wine/wine64
    # shellcheck source=xsession.sh
    source "$root/scripts/xsession.sh"
    wine_pid=""
    trap stop_wine_session EXIT
    start_x_session "${TESSORA_SCREEN:-1024x768x24}"
    # A new prefix starts in about a minute; later ones in seconds.
    "$wine" wineboot -i >"$1/wineboot.log" 2>&1
}

stop_wine_session() {
    if [[ -n ${wine_pid:-} ]]; then kill "$wine_pid" 2>/dev/null || true; fi
    /usr/lib/wine/wineserver -k 2>/dev/null || true # the server of our prefix only
    stop_x_session
}
