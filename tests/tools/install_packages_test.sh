#!/bin/sh
# tools/install-packages against stand-ins for dpkg, apt-get, id and sudo: which
# packages it asks apt-get for, as root and not, and when it must stop.
# Usage: install_packages_test.sh [SCRIPT]
set -eu
script=${1:-$(dirname "$0")/../../tools/install-packages}
script=$(cd "$(dirname "$script")" && pwd)/$(basename "$script")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
unset DEBIAN_FRONTEND

# bin/ holds the stand-ins and the few real tools the script may use, so that a
# missing sudo is really missing. STATE names "package status" lines.
mkdir "$work/bin"
for t in sh sed cat env tr grep; do ln -s "$(command -v "$t")" "$work/bin/$t"; done
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for a; do p=$a; done
s=$(sed -n "s/^$p //p" "$STATE")
[ -n "$s" ] || { echo "dpkg-query: no packages found matching $p" >&2; exit 1; }
printf '%s' "$s"
STUB
cat >"$work/bin/dpkg" <<'STUB'
#!/bin/sh
for a; do p=$a; done
grep -q "^$p " "$STATE"
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $* DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}" >>"$LOG"
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo "$FAKEUID"
STUB
# sudo resets the environment, as Debian's does.
cat >"$work/sudo" <<'STUB'
#!/bin/sh
echo "sudo $*" >>"$LOG"
exec env -i PATH="$PATH" LOG="$LOG" "$@"
STUB
chmod +x "$work"/bin/* "$work/sudo"

# check NAME UID SUDO(yes/no) STATUS-LINES LIST-TEXT WANT-STATUS WANT-LOG [OPTION]
check() {
  printf '%b' "$4" >"$work/state"
  printf '%b' "$5" >"$work/list"
  : >"$work/log"
  rm -f "$work/bin/sudo"
  [ "$3" = no ] || ln -s "$work/sudo" "$work/bin/sudo"
  status=0
  PATH="$work/bin" STATE="$work/state" LOG="$work/log" FAKEUID=$2 \
    sh "$script" ${8:-} "$work/list" >"$work/out" 2>&1 || status=$?
  got=$(cat "$work/log")
  want=$(printf '%b' "$7")
  if [ "$status" != "$6" ] || [ "$got" != "$want" ]; then
    echo "FAIL $1: status $status (want $6)"
    echo "  log:  $got"
    echo "  want: $want"
    sed 's/^/  out:  /' "$work/out"
    fails=$((fails + 1))
  fi
}

upd="apt-get update -qq DEBIAN_FRONTEND="
inst="apt-get install -y -qq"
check "all installed" 0 no "a installed\nb installed\n" "a\nb\n" 0 ""
check "comments and blank lines" 0 no "b installed\n" "# build\n\n  a   # the a\n\nb\n" 0 \
  "$upd\n$inst a DEBIAN_FRONTEND=noninteractive"
check "a last line without its newline" 0 no "" "a\nb" 0 \
  "$upd\n$inst a b DEBIAN_FRONTEND=noninteractive"
check "removed, its configuration kept" 0 no "a config-files\nb installed\n" "a\nb\n" 0 \
  "$upd\n$inst a DEBIAN_FRONTEND=noninteractive"
check "not root: through sudo, noninteractive still" 1000 yes "" "a\n" 0 \
  "sudo apt-get update -qq\n$upd\nsudo env DEBIAN_FRONTEND=noninteractive $inst a\n$inst a DEBIAN_FRONTEND=noninteractive"
check "not root and no sudo: stops, says so" 1000 no "" "a\n" 1 ""
check "without recommends" 0 no "b installed\n" "a\nb\n" 0 \
  "$upd\n$inst --no-install-recommends a DEBIAN_FRONTEND=noninteractive" --no-recommends
if PATH="$work/bin" STATE="$work/state" LOG="$work/log" FAKEUID=0 \
    sh "$script" "$work/nosuchlist" >"$work/out" 2>&1; then
  echo "FAIL a list that is not there: status 0"
  fails=$((fails + 1))
fi

[ "$fails" -eq 0 ] && echo "install-packages: all cases pass"
exit "$fails"
