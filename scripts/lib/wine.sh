# Wine for the tests and the demo of the Windows build. A prefix is made fresh
# for each run, with the X11 driver's "Managed" set to N: without it every
# unmap of a window waits 2 s for a window manager that a bare X server does
# not have. Wine's own messages are off. Wine's helper processes keep the
# descriptors they are given open, so standard output and error always go
# to files here, never to a pipe someone waits on.
# Sourced by scripts/test and scripts/demo.
#
#   wine_prefix_create DIR   makes a prefix at DIR
#   wine_prefix_copy FROM TO a prefix of its own for one program, made in an
#                            instant from one made before
#   wine_prefix_stop DIR     ends the prefix's wineserver and its processes

wine_environment() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
}

wine_prefix_create() {
  local dir=$1
  wine_environment
  mkdir -p "$(dirname "$dir")"
  if ! WINEPREFIX="$dir" wineboot -i >"$dir.log" 2>&1 </dev/null ||
    ! WINEPREFIX="$dir" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
      >>"$dir.log" 2>&1 </dev/null; then
    echo "wine: the prefix $dir could not be made; see $dir.log" >&2
    return 1
  fi
  # The registry reaches its files when the server ends.
  WINEPREFIX="$dir" wineserver -k >>"$dir.log" 2>&1 </dev/null || true
  WINEPREFIX="$dir" wineserver -w >>"$dir.log" 2>&1 </dev/null || true
}

wine_prefix_copy() {
  local from=$1 to=$2
  cp -al "$from" "$to" || return 1
  # Hard links for the read-only bulk; real copies of what Wine writes into
  # (the registry and the ini files), so that no prefix changes another.
  (cd "$from" && find . -type f \( -name '*.reg' -o -name '*.ini' \) -exec cp --remove-destination {} "$to/{}" \;)
}

wine_prefix_stop() {
  WINEPREFIX=$1 wineserver -k >/dev/null 2>&1 </dev/null || true
}
