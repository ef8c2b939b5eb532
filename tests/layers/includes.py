#!/usr/bin/env python3
"""Every include follows the dependency tree, and only host/ talks to the OS.

EDGES says which folders each folder's product files may include besides its
own; the build links each library with exactly these. A product file is a
source other than a *_test.cc, or a header one of those includes, however deep;
the rest (the *_test.cc and the fixtures only they include) is test code, linked
with everything, and may include any folder, the fakes of testing/ among them.
A product file outside host/ that includes an operating-system header, in <> or
"", is refused: media parsing and the DOS rules stay pure.
"""
import pathlib
import re
import sys

EDGES = {
    "dos": set(),
    "media": {"dos"},
    "host": {"dos", "media"},
    "testing": {"dos", "media"},
    "console": {"dos"},
    "catalogue": {"dos", "console"},
    "config": {"dos", "console", "catalogue"},
    "scan": {"dos", "console", "catalogue", "config"},
    "reports": {"dos", "console", "catalogue", "config"},
    "comments": {"dos", "console", "catalogue", "config", "scan", "reports"},
    "merge": {"dos", "console", "catalogue"},
    "shell": {"dos", "console", "catalogue", "config", "scan", "reports", "comments"},
    "shelf": {"dos", "media", "host", "console", "catalogue", "scan"},
}
# The two programs' entry points build the host objects and hand them down.
ENTRIES = {"shell/main.cc": {"host"}, "merge/main.cc": {"host"}}
# POSIX and Linux headers, and the two C++ headers that reach the host's files:
# <csignal> and <cstdio> stay allowed (sig_atomic_t, snprintf).
OSHEADERS = re.compile(r"^(unistd|termios|termio|fcntl|dirent|poll|glob|spawn|signal|pwd|grp|"
                       r"langinfo|pthread|sched|semaphore|mqueue|aio|dlfcn|wordexp|ftw|fts|utime|"
                       r"utmp|utmpx|mntent|pty|syslog|netdb)\.h$"
                       r"|^(sys|linux|asm|arpa|netinet|net|scsi)/|^(filesystem|fstream)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ANYINCLUDE = re.compile(r'^\s*#\s*include\s+[<"]([^>"]+)[>"]', re.M)


def products(root):
    """The product files: every source but the *_test.cc, and every project
    header they include, followed to the end."""
    todo = [p.relative_to(root).as_posix() for folder in EDGES
            for p in sorted((root / folder).rglob("*.cc")) if not p.name.endswith("_test.cc")]
    seen = set()
    while todo:
        rel = todo.pop()
        if rel in seen or not (root / rel).is_file():
            continue
        seen.add(rel)
        text = (root / rel).read_text(encoding="utf-8", errors="replace")
        here = pathlib.PurePosixPath(rel).parent
        # "x.h" is looked for beside the file first, as the compiler does.
        todo += [(here / inc).as_posix() if (root / here / inc).is_file() else inc
                 for inc in INCLUDE.findall(text)]
    return seen


def check(root):
    faults = []
    product = products(root)
    for folder, allowed in EDGES.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cc"):
                continue
            rel = path.relative_to(root).as_posix()
            text = path.read_text(encoding="utf-8", errors="replace")
            test = rel not in product
            may = allowed | ENTRIES.get(rel, set()) | (set(EDGES) if test else set())
            for inc in INCLUDE.findall(text):
                top = inc.split("/")[0]
                if top in EDGES and top != folder and top not in may:
                    faults.append(f"{rel}: includes {inc}; {folder}/ may not use {top}/")
            if folder != "host" and not test:
                for inc in ANYINCLUDE.findall(text):
                    if OSHEADERS.search(inc):
                        faults.append(f"{rel}: includes <{inc}>; only host/ talks to the OS")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = check(root)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
