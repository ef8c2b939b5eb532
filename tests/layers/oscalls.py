#!/usr/bin/env python3
"""Below host/ no library calls the operating system, whatever header declared
the call: <cstdlib> declares setenv and <cstdio> popen and fileno without a
POSIX header in sight, so the include check alone cannot tell.

Each library's undefined C symbols must be pure C library work (memory,
strings, formatting into a buffer, allocation), unless REACHES names them for
that library; its C++ ones must not be the standard
library's files, folders, threads or clocks.
usage: oscalls.py NAME=LIBRARY...
"""
import re
import subprocess
import sys

PURE = {
    "memchr", "memcmp", "memcpy", "memmove", "memset", "bcmp",
    "strchr", "strrchr", "strcmp", "strncmp", "strlen", "strnlen", "strstr", "strtoul",
    "strtol", "strtoll", "strtoull", "snprintf", "vsnprintf", "sprintf", "vsprintf", "sscanf",
    "malloc", "calloc", "realloc", "free", "abort", "toupper", "tolower",
    "__libc_single_threaded", "__errno_location",
}
# What sanitizers, coverage and the C++ runtime add.
RUNTIME = re.compile(r"^(__asan|__ubsan|__sanitizer|__sancov|__lsan|__odr_asan|__cxa|__gxx|_Unwind|"
                     r"__stack_chk_fail|__dso_handle|_GLOBAL_OFFSET_TABLE_|__tls_get_addr|"
                     r"__gcc_personality|__cxx_global|__dynamic_cast|__once_proxy|__emutls)")
CXX_OS = re.compile(r"^std::(filesystem::|__cxx11::basic_filebuf|basic_filebuf|basic_[io]?fstream|"
                    r"__cxx11::basic_[io]?fstream|thread|this_thread|random_device|chrono::_V2::"
                    r"(system|steady)_clock::now)")
# Known reaches below host/, each with its reason.
REACHES = {
    # system.cc: the clock, the environment, endrun's message and exit;
    # dostime.cc: the local time of a time_t and the held time zone.
    "dos": {"getenv", "time", "exit", "fflush", "fputs", "stdout", "stderr",
            "localtime_r", "setenv", "tzset"},
    # menu.cc: the end of keyboard input is told on standard error.
    "shell": {"fflush", "fprintf", "fwrite", "fputs", "stdout", "stderr"},
    # The fakes print the script that ran out before they abort.
    "testing": {"fprintf", "stderr"},
}


def undefined(path):
    out = subprocess.run(["nm", "-u", path], capture_output=True, text=True, check=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip() and ":" not in line}


def plain(name):
    # __isoc99_sscanf, __snprintf_chk and the like are their plain functions.
    m = re.match(r"^__(?:isoc\d\d_)?(\w+?)(?:_chk)?$", name)
    return m.group(1) if m and not name.startswith("__libc") and name != "__errno_location" else name


def faults_of(name, path):
    faults = []
    syms = undefined(path)
    cxx = sorted(s for s in syms if s.startswith("_Z"))
    if cxx:
        shown = subprocess.run(["c++filt"] + cxx, capture_output=True, text=True).stdout.split("\n")
        for s in shown:
            if CXX_OS.match(s):
                faults.append(f"{name}: calls {s}")
    allowed = PURE | REACHES.get(name, set())
    for s in sorted(syms):
        if s.startswith("_Z") or RUNTIME.match(s):
            continue
        if s not in allowed and plain(s) not in allowed:
            faults.append(f"{name}: calls {s}; only host/ talks to the OS")
    return faults


def main():
    faults = []
    for arg in sys.argv[1:]:
        name, _, path = arg.partition("=")
        faults += faults_of(name, path)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
