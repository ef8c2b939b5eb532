#!/usr/bin/python3
"""Checks that two builds of dornavik behave the same, byte for byte: both add
1000 floppy images (some unlabelled, some replacing an earlier disk, damaged,
FAT16 and FAT32), rename and remove disks, show the statistics (the core left),
save, load and save again; then the same over folder disks. The screen output,
the exit status and every file left behind must be identical.

Usage: sameoutput.py OLD NEW [images]      (SAMEOUTPUT_KEEP=1 keeps the work folder)
  OLD, NEW: a dornavik program, or a git revision of this repository, which is
  then built (Release) in a temporary folder.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
sys.path.insert(0, HERE)
from harness import configbytes  # noqa: E402
import fixtures  # noqa: E402


def program(what, work):
    """A path to a dornavik program: what itself, or what built from a revision."""
    if os.path.isfile(what) and os.access(what, os.X_OK):
        return os.path.abspath(what)
    src = os.path.join(work, "src-" + what.replace("/", "_"))
    os.makedirs(src)
    tar = subprocess.run(["git", "-C", REPO, "archive", what], check=True,
                         capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", src], input=tar, check=True)
    build = os.path.join(src, "build")
    subprocess.run(["cmake", "-S", src, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                    "-DDORNAVIK_TESTS=OFF"], check=True, capture_output=True)
    subprocess.run(["cmake", "--build", build, "-j8", "--target", "dornavik"], check=True,
                   capture_output=True)
    return os.path.join(build, "dornavik")


def keys(asks):
    """A over every disk (answering what each asks), then the rest of the session."""
    k = b"A"
    for i, ask in enumerate(asks):
        k += b" "
        if ask == "replace":
            k += b"Y"
        elif ask == "name":
            k += b"E" + b"TYPED%d\r" % i
    k += b"x" + b"D"
    k += b"N" + b"D0003\r" + b"RENAMED\r"  # rename, then the new name back in use
    k += b"N" + b"D0004\r" + b"RENAMED\r"
    k += b"RE" + b"D0010\r" + b"ED0011\r" + b"ENOSUCH\r" + b"\r"  # removals by name
    k += b"D" + b"W\r" + b"G\r" + b"D" + b"N" + b"D0012\r" + b"D0013\r"
    k += b"RE" + b"D0020\r" + b"\r" + b"W\r" + b"D" + b"QY"
    return k


def session(prog, run, env, keyb, core="3000000"):
    os.makedirs(run)
    with open(os.path.join(run, "CHECK.CNF"), "wb") as f:
        f.write(configbytes(maxfiles=16379, maxdisks=1100, maxsubdirs=8000, arc=True))
    e = dict(fixtures.ENV, TAVOCNF="CHECK.CNF", TAVOCORE=core, **env)
    p = subprocess.run([prog], input=keyb, cwd=run, env=e, capture_output=True, timeout=600)
    if os.environ.get("SAMEOUTPUT_KEEP"):
        with open(run + ".screen", "wb") as f:
            f.write(p.stdout + b"\n--- error output ---\n" + p.stderr)
    files = {}
    for name in sorted(os.listdir(run)):
        with open(os.path.join(run, name), "rb") as f:
            files[name] = f.read()
    return p.returncode, p.stdout, p.stderr, files


def maskfree(db):
    """A folder disk's free space is the host's, which other programs move: the
    free field of each volume record is blanked."""
    b = bytearray(db)
    at = b.index(b"\n", b.index(b"\n") + 1) + 1
    nv = b[at] | b[at + 1] << 8
    at += 6
    for v in range(nv):
        b[at + v * 26 + 15:at + v * 26 + 19] = b"\0\0\0\0"
    return bytes(b)


def compare(what, a, b, mask=False):
    same = True
    for i, part in enumerate(("exit status", "screen output", "error output")):
        if a[i] != b[i]:
            same = False
            print("%s: the %s differs" % (what, part))
            if isinstance(a[i], bytes):
                n = next((j for j in range(min(len(a[i]), len(b[i]))) if a[i][j] != b[i][j]),
                         min(len(a[i]), len(b[i])))
                print("  first difference at byte %d:\n  old %r\n  new %r" %
                      (n, a[i][max(0, n - 80):n + 80], b[i][max(0, n - 80):n + 80]))
    fa, fb = a[3], b[3]
    if sorted(fa) != sorted(fb):
        same = False
        print("%s: the files left differ: %s against %s" % (what, sorted(fa), sorted(fb)))
    for name in sorted(set(fa) & set(fb)):
        x, y = fa[name], fb[name]
        if mask and name.endswith((".DIR", ".BAK")):
            x, y = maskfree(x), maskfree(y)
        if x != y:
            same = False
            print("%s: %s differs" % (what, name))
    screen = a[1]
    print("%s: %s (%d bytes of screen output; files %s; %d disks read)" %
          (what, "identical" if same else "DIFFERENT", len(screen),
           ", ".join("%s %d bytes" % (n, len(fa[n])) for n in sorted(fa)),
           screen.count(b"Volume name: ")))
    return same


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    work = tempfile.mkdtemp(prefix="dornavik-same-")
    try:
        old, new = program(sys.argv[1], work), program(sys.argv[2], work)
        disks = os.path.join(work, "disks")
        os.makedirs(disks)
        _, asks = fixtures.images(disks, count, check=True)
        env = {"TAVO_A": os.path.join(disks, "disk*.img")}
        k = keys(asks)
        ok = compare("images", session(old, os.path.join(work, "a1"), env, k),
                     session(new, os.path.join(work, "b1"), env, k))
        # Again in little core: the warnings and out-of-core stops with their figures.
        ok &= compare("images, little core",
                      session(old, os.path.join(work, "a3"), env, k, core="420000"),
                      session(new, os.path.join(work, "b3"), env, k, core="420000"))
        folders = os.path.join(work, "folders")
        os.makedirs(folders)
        fixtures.tree(folders, 12, 15150, check=True)
        asks = [None if d % 3 != 2 else "name" for d in range(12)]
        env = {"TAVO_A": os.path.join(folders, "disk*")}
        k = keys(asks)
        for disk, tree in ((b"D0003", b"TREE 0"), (b"D0004", b"TREE 1"), (b"D0010", b"TREE 3"),
                           (b"D0011", b"TREE 4"), (b"D0012", b"TREE 6"), (b"D0013", b"TREE 7"),
                           (b"D0020", b"TYPED5")):
            k = k.replace(disk, tree)
        ok &= compare("folders", session(old, os.path.join(work, "a2"), env, k),
                      session(new, os.path.join(work, "b2"), env, k), mask=True)
        return 0 if ok else 1
    finally:
        if os.environ.get("SAMEOUTPUT_KEEP"):
            print("kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
