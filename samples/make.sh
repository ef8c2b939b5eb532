#!/bin/sh
# Makes the sample disks: three small floppy images for a first run,
#   TAVO_A='samples/*.img' build/dornavik
# then A and SPACE, SPACE, SPACE. Needs mtools and Debian's arc.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
# Directory entries and labels get the time of making; pin it when we can.
fake() {
  if command -v faketime >/dev/null; then faketime -f "1986-09-06 12:00:00" "$@"; else "$@"; fi
}
trap 'rm -rf "$work"' EXIT

# put IMAGE DOSPATH DATE TEXT: a file with its date
put() {
  printf '%s\n' "$4" > "$work/f"
  touch -d "$3" "$work/f"
  fake mcopy -o -m -i "$1" "$work/f" "::$2"
}

# 1: a labelled 360K disk with subdirectories, an .ARC file and COMMAND.COM.
img=1-UTILS.img
rm -f $img
fake mformat -C -f 360 -v UTILITIES -N 19860906 -i $img ::
put $img COMMAND.COM "1986-03-07 12:00" "not really a shell"
put $img README.TXT "1986-09-06 10:00" "Sample disk for dornavik: try the A option on it."
fake mmd -i $img ::DOCS ::DOCS/OLD ::TOOLS
put $img DOCS/MANUAL.DOC "1986-05-01 09:30" "How to use the tools."
put $img DOCS/OLD/MANUAL.BAK "1985-11-20 16:45" "An older manual."
for n in SORT GREP WC; do
  printf 'The %s tool. %s\n' "$n" "$(printf 'x%.0s' $(seq 1 200))" > "$work/$n.TXT"
  touch -d "1986-04-0${#n} 08:00" "$work/$n.TXT"
done
(cd "$work" && fake arc a TOOLS.ARC SORT.TXT GREP.TXT WC.TXT >/dev/null)
touch -d "1986-04-10 18:00" "$work/TOOLS.ARC"
fake mcopy -o -m -i $img "$work/TOOLS.ARC" ::TOOLS/TOOLS.ARC
put $img TOOLS/INSTALL.BAT "1986-04-10 18:05" "@echo off"

# 2: a labelled 160K disk of games.
img=2-GAMES.img
rm -f $img
fake mformat -C -f 160 -v GAMES -N 19860907 -i $img ::
fake mmd -i $img ::ARCADE ::PUZZLE
put $img ARCADE/INVADERS.EXE "1984-02-14 20:00" "pew pew"
put $img ARCADE/HISCORE.DAT "1986-08-30 23:59" "AAA 9999"
put $img PUZZLE/TOWERS.COM "1985-06-01 11:11" "three pegs"
put $img PLAYME.TXT "1986-09-01 12:00" "Games disk."

# 3: a 160K disk without a label: A asks for one (L writes it, E only names it).
img=3-NOLABEL.img
rm -f $img
fake mformat -C -f 160 -N 19860908 -i $img ::
put $img LETTER.TXT "1986-07-04 15:00" "Dear reader,"
put $img BUDGET.WKS "1986-07-05 09:00" "1,2,3"


# The configuration tools/try starts with: the default settings, .ARC members on.
/usr/bin/python3 - <<'PY'
import sys
sys.path.insert(0, "../tests/e2e")
from harness import configbytes
with open("DORNAVIK.CNF", "wb") as f:
    f.write(configbytes(maxfiles=3000, maxdisks=300, maxsubdirs=600, arc=True))
PY
echo "made $(ls *.img | tr '\n' ' ')and DORNAVIK.CNF"
