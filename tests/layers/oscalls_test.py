#!/usr/bin/env python3
"""oscalls.py on objects built here: an OS call declared by a C++ header is
still an OS call; string and memory work is not."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent

CASES = [
    # (what, source, refused)
    ("setenv through <cstdlib>",
     "#include <cstdlib>\nvoid f() { setenv(\"TZ\", \"UTC\", 1); }\n", True),
    ("fileno and popen through <cstdio>",
     "#include <cstdio>\nint f() { return fileno(popen(\"ls\", \"r\")); }\n", True),
    ("std::filesystem",
     "#include <filesystem>\nbool f() { return std::filesystem::exists(\"/etc\"); }\n", True),
    ("an archive opened by name",
     "extern \"C\" int archive_read_open_filename(void*, const char*, unsigned long);\n"
     "int f() { return archive_read_open_filename(nullptr, \"x\", 1); }\n", True),
    ("strings, memory and formatting",
     "#include <cstdio>\n#include <cstdlib>\n#include <cstring>\n#include <string>\n"
     "std::string f(const char* s) { char b[32]; std::snprintf(b, sizeof b, \"%lu\","
     " std::strtoul(s, nullptr, 10)); std::memmove(b, b + 1, std::strlen(b)); return b; }\n",
     False),
]


class OsCalls(unittest.TestCase):
    def test_cases(self):
        d = pathlib.Path(tempfile.mkdtemp(prefix="oscalls."))
        for i, (what, source, refused) in enumerate(CASES):
            with self.subTest(what):
                src, obj, lib = d / f"{i}.cc", d / f"{i}.o", d / f"lib{i}.a"
                src.write_text(source)
                subprocess.run(["c++", "-std=c++20", "-O2", "-c", str(src), "-o", str(obj)],
                               check=True)
                subprocess.run(["ar", "rcs", str(lib), str(obj)], check=True)
                run = subprocess.run([sys.executable, str(HERE / "oscalls.py"), f"media={lib}"],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 1 if refused else 0, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
