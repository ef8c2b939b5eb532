#!/usr/bin/env python3
"""nofakes.py on small programs built here: a fake written wholly in a header is
a fake too, and what a product library shares with the fakes is not."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent

FAKE_H = """#pragma once
#include <vector>
struct Clock { virtual ~Clock() = default; virtual int now() = 0; };
// Wholly inline: only weak symbols (the vtable, now()) wherever it is used.
struct FakeClock : Clock { int now() override { return 42; } };
inline std::vector<int> ticks() { std::vector<int> v; v.push_back(1); return v; }
"""
TESTING_CC = """#include "fake.h"
Clock* newfakeclock() { return new FakeClock; }
int faketicks() { return int(ticks().size()); }
"""
PRODUCT_CC = """#include <vector>
int count() { std::vector<int> v; v.push_back(2); return int(v.size()); }
"""
MAIN_CC = {
    "clean": "int count();\nint main() { return count(); }\n",
    "inline fake": '#include "fake.h"\nint main() { Clock* c = new FakeClock; return c->now(); }\n',
    "strong fake": "struct Clock;\nClock* newfakeclock();\nint main() { return newfakeclock() ? 0 : 1; }\n",
}


def build(d, name, *sources, lib=None):
    objs = []
    for i, text in enumerate(sources):
        src = d / f"{name}{i}.cc"
        src.write_text(text)
        obj = d / f"{name}{i}.o"
        subprocess.run(["c++", "-O0", "-c", "-I", str(d), str(src), "-o", str(obj)], check=True)
        objs.append(str(obj))
    out = d / name
    if lib:
        subprocess.run(["ar", "rcs", str(out)] + objs, check=True)
    else:
        subprocess.run(["c++", "-o", str(out)] + objs, check=True)
    return str(out)


class NoFakes(unittest.TestCase):
    def test_programs(self):
        d = pathlib.Path(tempfile.mkdtemp(prefix="nofakes."))
        (d / "fake.h").write_text(FAKE_H)
        testlib = build(d, "libtesting.a", TESTING_CC, lib=True)
        product = build(d, "libproduct.a", PRODUCT_CC, lib=True)
        want = {"clean": 0, "inline fake": 1, "strong fake": 1}
        for what, main in MAIN_CC.items():
            with self.subTest(what):
                program = build(d, what.replace(" ", "_"), main, PRODUCT_CC, TESTING_CC
                                if what == "strong fake" else "")
                run = subprocess.run([sys.executable, str(HERE / "nofakes.py"), testlib, program,
                                      "--products", product], capture_output=True, text=True)
                self.assertEqual(run.returncode, want[what], run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
