"""Database files for the end-to-end tests, built field by field."""
import struct


def word(v):
    return struct.pack("<H", v)


def volume(name, files=0, subdirs=0, total=362496, free=1024, date=(6 << 9) | (8 << 5) | 3,
           boot=b"N"):
    name = name if isinstance(name, bytes) else name.encode("latin-1")
    return name.ljust(11) + struct.pack("<IIHHH", total, free, files, subdirs, date) + boot


def subdir(vol, name):
    return word(vol) + (name if isinstance(name, bytes) else name.encode("latin-1")) + b"\n"


def marked(text):
    if text is None:
        return b" "
    return b"C" + (text if isinstance(text, bytes) else text.encode("latin-1")) + b"\n"


def fixed(name, ext, vol, sub, size=1234, date=(5 << 9) | (3 << 5) | 14,
          time=(12 << 11) | (30 << 5) | 7):
    enc = lambda s: s if isinstance(s, bytes) else s.encode("latin-1")
    return (enc(name).ljust(9, b"\0") + enc(ext).ljust(4, b"\0") +
            struct.pack("<HHIHH", date, time, size, vol, sub))


def file(name, ext, vol, sub, comment=None, category=None, release1=False, size=1234):
    out = fixed(name, ext, vol, sub, size) + marked(comment)
    return out if release1 else out + marked(category)


def header(volumes, subdirs, files, version=b"3.0"):
    return b"DORNAVIK\n" + version + b"\n" + word(volumes) + word(subdirs) + word(files)


def database(volumes, subdirs, files, version=b"3.0"):
    """volumes: list of volume() records; subdirs: list of subdir(); files: list of file()."""
    return (header(len(volumes), len(subdirs), len(files), version) + b"".join(volumes) +
            b"".join(subdirs) + b"".join(files))


def sample():
    """Two disks, Root and two subdirectories, five files with texts and an .ARC member."""
    return database(
        [volume("WORK", 3, 1), volume("GAMES", 2, 1)],
        [subdir(0, "Root"), subdir(0, "\\UTIL"), subdir(1, "\\ARCADE")],
        [file("COMMAND", "COM", 0, 0, "the shell", "System"),
         file("PKARC", "EXE", 0, 1, "packer"),
         file("NOTES", "TXT", 0, 1, None, "Docs"),
         file("PACMAN", "ARC", 1, 2, "arcade games", None),
         file("PACMAN", "EXE", 0x8001, 3, "inside the archive", "Games")])


def many(n):
    """One disk BIG with n files F0000.DAT ... in its root: a listing longer
    than any terminal or pipe holds."""
    return database([volume("BIG", n, 0)], [subdir(0, "Root")],
                    [file("F%04d" % k, "DAT", 0, 0) for k in range(n)])
