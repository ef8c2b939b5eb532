"""What the bench scripts share: timing one whole process, reading the
command line, and a work folder that goes away afterwards."""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time


def timed(args, check=False, **kw):
    """Runs args with its output going to a file (a pipe to this script would
    wake it for every line); returns the time taken and the output. With check,
    a run that fails stops the bench with the end of what it printed."""
    with tempfile.TemporaryFile() as out:
        start = time.perf_counter()
        p = subprocess.run(args, stdout=out, stderr=subprocess.DEVNULL, **kw)
        took = time.perf_counter() - start
        out.seek(0)
        said = out.read()
    if check and p.returncode not in (0, 1):
        sys.exit("%s failed:\n%s" % (args[0], said[-1500:].decode("latin-1")))
    return took, said


def intoption(args, name, default):
    """The number after name on the command line, or default; args are the
    words that do not start with "--", and the number is taken out of them."""
    if name not in sys.argv:
        return default
    value = int(sys.argv[sys.argv.index(name) + 1])
    args.remove(str(value))
    return value


def commandline(doc, programs, sizes, **options):
    """Reads the command line PROGRAM... [size ...] [--NAME N ...]: the paths of
    `programs` programs, the sizes (or the default list) and each option given
    as NAME=default. Without the programs, prints doc and stops with status 2."""
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    values = {name: intoption(args, "--" + name, default) for name, default in options.items()}
    if len(args) < programs:
        print(doc)
        sys.exit(2)
    paths = [os.path.abspath(a) for a in args[:programs]]
    return paths, [int(a) for a in args[programs:]] or sizes, values


@contextlib.contextmanager
def workdir(prefix):
    """A fresh temporary folder, removed however the bench ends."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        yield work
    finally:
        shutil.rmtree(work, ignore_errors=True)
