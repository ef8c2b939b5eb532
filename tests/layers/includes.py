#!/usr/bin/env python3
"""Every include points down the layers, and only tests include the fakes.

The layers, bottom to top, are the folders in LAYERS; a file may include
headers of its own folder and of the folders below it. Test code (a *_test.cc,
or a header that includes GoogleTest) may also include the fakes; nothing that
ships may.
"""
import pathlib
import re
import sys

LAYERS = ["platform", "console", "catalogue", "config", "scan", "reports", "comments", "merge",
          "shell"]
FAKES = {"platform/memdrive.h", "platform/memfiles.h", "platform/faultyfiles.h",
         "platform/scriptconsole.h", "platform/memsource.h", "platform/testdisk.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def check(root):
    faults = []
    for layer in LAYERS:
        for path in sorted((root / layer).glob("*")):
            if path.suffix not in (".h", ".cc"):
                continue
            rel = f"{layer}/{path.name}"
            text = path.read_text(encoding="utf-8", errors="replace")
            test = path.name.endswith("_test.cc") or "<gtest/gtest.h>" in text
            fake = rel in FAKES or rel.replace(".cc", ".h") in FAKES
            for inc in INCLUDE.findall(text):
                top = inc.split("/")[0]
                if top in LAYERS and LAYERS.index(top) > LAYERS.index(layer):
                    faults.append(f"{rel}: includes {inc}, which lies above {layer}/")
                if inc in FAKES and not (test or fake):
                    faults.append(f"{rel}: includes the test fake {inc}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = check(root)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
