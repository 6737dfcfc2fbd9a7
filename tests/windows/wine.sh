#!/usr/bin/env bash
# Runs the Windows checks under Wine, in a private network namespace with no network at all.
#   wine.sh start <prefix>                  a fresh Wine prefix and a server kept for the run
#   wine.sh run <prefix> <program.exe> [args…]
#   wine.sh report <prefix> <program.exe> [args…] <report file>
#   wine.sh stop <prefix>                   ends the server and removes the prefix
# Making a prefix takes Wine tens of seconds, so one prefix and one server serve every check of a
# test run, and a copy of a freshly made prefix (<prefix>.template, made again when Wine's version
# changes) starts the next run's prefix in a few seconds. Without a working Wine this fails and
# says so.
set -euo pipefail

if [ -z "${TAVIK_IN_NAMESPACE:-}" ]; then
  export TAVIK_IN_NAMESPACE=1
  exec unshare -rn "$0" "$@"
fi

wine_dir=/usr/lib/wine
action="$1"
export WINEPREFIX="$2"
shift 2
export WINEDEBUG=-all
# No display: nothing here opens a window, and Wine must not look for one.
unset DISPLAY WAYLAND_DISPLAY
# Neither the .NET nor the HTML engine is needed, and no menu entries are made for the desktop.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"

cannot_start() {
  echo "Wine cannot start: $1 (scripts/install-deps installs wine64)" >&2
  exit 1
}

case "$action" in
  start)
    [ -x "$wine_dir/wine64" ] || cannot_start "$wine_dir/wine64 is missing"
    "$wine_dir/wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    template="$WINEPREFIX.template"
    version=$("$wine_dir/wine64" --version 2>/dev/null) || cannot_start "wine64 --version failed"
    if [ "$(cat "$template/.made-by" 2>/dev/null)" != "$version" ]; then
      rm -rf "$template"
      mkdir -p "$template"
      WINEPREFIX="$template" "$wine_dir/wine64" wineboot --init </dev/null >/dev/null 2>&1 ||
        cannot_start "wineboot failed in $template"
      # The prefix is complete once its server has written it out and ended.
      WINEPREFIX="$template" "$wine_dir/wineserver" -w
      echo "$version" >"$template/.made-by"
    fi
    cp -a "$template" "$WINEPREFIX"
    # The server and Wine's own services outlive this step: none may keep the test's output open.
    "$wine_dir/wineserver" --persistent </dev/null >/dev/null 2>&1 ||
      cannot_start "the Wine server did not start"
    # A first program in the new prefix: it must run before the checks may take its time.
    "$wine_dir/wine64" cmd /c exit 0 </dev/null >/dev/null 2>&1 || cannot_start "no program runs in $WINEPREFIX"
    ;;
  run)
    [ -d "$WINEPREFIX" ] || cannot_start "no prefix at $WINEPREFIX (the start step failed)"
    exec "$wine_dir/wine64" "$@"
    ;;
  report)
    # A graphical program has no console: it writes its report into the file named last, which
    # is shown here.
    [ -d "$WINEPREFIX" ] || cannot_start "no prefix at $WINEPREFIX (the start step failed)"
    report="${!#}"
    rm -f "$report"
    status=0
    "$wine_dir/wine64" "${@:1:$#-1}" "Z:${report//\//\\}" || status=$?
    cat "$report" 2>/dev/null || echo "no report from $1"
    exit "$status"
    ;;
  stop)
    # The prefix is several hundred megabytes and the next run makes a fresh one.
    "$wine_dir/wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
  *)
    echo "usage: wine.sh start|run|stop <prefix> [program args…]" >&2
    exit 2
    ;;
esac
