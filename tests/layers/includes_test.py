#!/usr/bin/env python3
"""includes.py on small trees: what it must refuse and what it must let pass."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import includes  # noqa: E402


def tree(files):
    """A source tree of the given files (path -> text) in a temporary folder."""
    root = pathlib.Path(tempfile.mkdtemp(prefix="includes."))
    for path, text in files.items():
        p = root / path
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_text(text)
    return root


class Refused(unittest.TestCase):
    CASES = [
        ("an OS header in media/",
         {"media/fat.cc": "#include <unistd.h>\n"}, "media/fat.cc"),
        ("an OS header named in quotes",
         {"media/fat.cc": '#include "unistd.h"\n'}, "media/fat.cc"),
        ("a product file that mentions GoogleTest in a comment",
         {"media/fat.cc": "// no <gtest/gtest.h> here\n#include <sys/stat.h>\n"}, "media/fat.cc"),
        ("a header a product file includes, which includes GoogleTest",
         {"media/fat.cc": '#include "media/fat.h"\n',
          "media/fat.h": "#include <gtest/gtest.h>\n#include <fcntl.h>\n"}, "media/fat.h"),
        ("a header included by its bare name",
         {"media/fat.cc": '#include "fatx.h"\n', "media/fatx.h": "#include <dirent.h>\n"},
         "media/fatx.h"),
        ("a file in a subfolder",
         {"media/fat.cc": '#include "media/imd/imd.h"\n',
          "media/imd/imd.h": "#include <termios.h>\n"}, "media/imd/imd.h"),
        ("threads", {"dos/core.cc": "#include <pthread.h>\n"}, "dos/core.cc"),
        ("the network", {"scan/zipadd.cc": "#include <arpa/inet.h>\n"}, "scan/zipadd.cc"),
        ("std::filesystem", {"reports/output.cc": "#include <filesystem>\n"}, "reports/output.cc"),
        ("an upward include",
         {"console/conio.cc": '#include "catalogue/catalogue.h"\n',
          "catalogue/catalogue.h": ""}, "console/conio.cc"),
        ("host/ below the entry points",
         {"shell/menu.cc": '#include "host/host.h"\n', "host/host.h": ""}, "shell/menu.cc"),
        ("a source the library does not list yet",
         {"media/new.cc": "#include <poll.h>\n"}, "media/new.cc"),
        ("a fake in a product file",
         {"reports/sort.cc": '#include "testing/memfiles.h"\n', "testing/memfiles.h": ""},
         "reports/sort.cc"),
    ]

    def test_cases(self):
        for what, files, culprit in self.CASES:
            with self.subTest(what):
                faults = includes.check(tree(files))
                self.assertTrue(any(f.startswith(culprit + ":") for f in faults), faults)


class Allowed(unittest.TestCase):
    CASES = [
        ("OS headers in host/", {"host/terminal.cc": "#include <termios.h>\n#include <sys/ioctl.h>\n"}),
        ("C and C++ standard headers",
         {"dos/core.cc": "#include <csignal>\n#include <cstdio>\n#include <ctime>\n"
                         "#include <stdint.h>\n#include <string.h>\n#include <chrono>\n"}),
        ("the entry points build the host objects",
         {"shell/main.cc": '#include "host/host.h"\n', "host/host.h": ""}),
        ("a test helper header that only tests include",
         {"scan/testing.h": '#include <gtest/gtest.h>\n#include "testing/memdrive.h"\n',
          "scan/diskadd_test.cc": '#include "scan/testing.h"\n#include <unistd.h>\n',
          "testing/memdrive.h": ""}),
        ("an edge of the table",
         {"scan/diskadd.cc": '#include "config/config.h"\n#include "dos/dos.h"\n',
          "config/config.h": "", "dos/dos.h": ""}),
    ]

    def test_cases(self):
        for what, files in self.CASES:
            with self.subTest(what):
                self.assertEqual(includes.check(tree(files)), [])


class TheTree(unittest.TestCase):
    def test_the_tree_follows_the_table(self):
        root = pathlib.Path(__file__).resolve().parents[2]
        self.assertEqual(includes.check(root), [])


if __name__ == "__main__":
    unittest.main()
