"""Disks for the benchmarks and the output check: floppy images made with mtools
and folder trees, built once into a work folder.

images(work, count): count 1.44M FAT12 images, 16 files each in four folders,
  named disk0000.img ...; with check=True a few are special: unlabelled, named
  like an earlier disk, cut short, FAT16 and FAT32, and each holds a ZIP or an LZH.
smallimages(work, count): count 160K images of one file each (sparse copies).
tree(work, disks, files, every=10): folder disks disk00 ... holding files in nested
  folders, a new folder every `every` files.
"""
import os
import shutil
import subprocess

ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC")
DIRS = ("", "UTIL", "GAMES", "GAMES/ARCADE", "DOCS")


def sh(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, env=ENV, **kw).stdout


def packed(src, n, kind):
    """A ZIP or LZH of four members with fixed dates, one in a folder, one of a long name."""
    tree = os.path.join(src, "tree%d" % n)
    os.makedirs(os.path.join(tree, "docs"), exist_ok=True)
    names = ["M0.TXT", "readme.txt", "docs/A long member name.txt", "docs/M3.DAT"]
    for m, name in enumerate(names):
        with open(os.path.join(tree, name), "w") as f:
            f.write("member %d of %d\n" % (m, n) * (5 + 40 * m))
        sh("touch", "-d", "199%d-0%d-2%d 0%d:1%d:4%d" % (m, 1 + m, m, m, m, m),
           os.path.join(tree, name))
    host = os.path.join(src, "PACK%d.%s" % (n, kind))
    if kind == "ZIP":
        sh("zip", "-q", "-r", "-X", host, ".", cwd=tree)
    else:
        sh("lha", "a", host, *names, cwd=tree)
    shutil.rmtree(tree)
    return host


def fill(img, n, src, archives=False):
    """Sixteen files with fixed dates (one an .ARC, kind 0 boots) and the folders;
    with archives, one a ZIP or an LZH too."""
    sh("mmd", "-i", img, *["::/" + d for d in DIRS if d])
    os.makedirs(src, exist_ok=True)
    for i in range(16):
        where = DIRS[i % len(DIRS)]
        name = "F%d_%d.TXT" % (n, i)
        if i == 0 and n % 4 == 0:
            name = "COMMAND.COM"
        host = os.path.join(src, name)
        if i == 5 and n % 2 == 0:
            members = []
            for m in range(3):
                mp = os.path.join(src, "M%d.TXT" % m)
                with open(mp, "w") as f:
                    f.write("member %d\n" % m * (10 + 30 * m))
                members.append(mp)
            host = os.path.join(src, "PACK%d.ARC" % n)
            sh("arc", "a", host, *members)
        elif i == 9 and archives:
            host = packed(src, n, "ZIP" if n % 2 == 0 else "LZH")
        else:
            with open(host, "w") as f:
                f.write("line %d\n" % i * (20 + 97 * ((i * 7 + n) % 23)))
        sh("touch", "-d", "198%d-0%d-1%d 1%d:%d7:%d3" % (6 + i % 4, 1 + i % 9, i % 10, i % 10,
                                                       i % 6, i % 6), host)
        sh("mcopy", "-m", "-i", img, host, "::/" + where + ("/" if where else "") +
           os.path.basename(host).upper())
        os.remove(host)
    if n % 3 == 1:
        sh("mattrib", "-i", img, "+h", "::/F%d_10.TXT" % n)
    if n % 3 == 2:
        sh("mattrib", "-i", img, "+r", "::/UTIL/F%d_6.TXT" % n)


def template(work, n, archives=False):
    img = os.path.join(work, "t%d.img" % n)
    sh("mformat", "-C", "-f", "1440", "-N", "%08X" % (0x1986 + n), "-v", "T%d" % n, "-i", img,
       "::")
    fill(img, n, os.path.join(work, "src%d" % n), archives)
    return img


def relabel(img, label):
    """Writes the 11-byte label over the template's, in the root and the boot sector
    (a 1.44M disk: the root starts at byte 9728 and its first entry is the label)."""
    with open(img, "r+b") as f:
        f.seek(9728)
        entry = bytearray(f.read(32))
        if label is None:
            entry[0] = 0xE5
            name = b"NO NAME    "
        else:
            name = label.encode("latin-1").ljust(11)
            entry[0:11] = name
        f.seek(9728)
        f.write(entry)
        f.seek(43)
        f.write(name)


def special(work, path, kind):
    if kind == "fat16":
        sh("mkfs.fat", "-C", "-n", "BIG16", "-i", "12345678", path, "20000")
    else:
        sh("mkfs.fat", "-F", "32", "-C", "-n", "BIG32", "-i", "12345679", path, "34000")
    fill(path, 7, os.path.join(work, "srcx"))


def sparsecopy(src, dst):
    """A copy that writes only the blocks holding something (a 160K floppy is
    mostly zeros): thousands of images take little room."""
    with open(src, "rb") as f:
        data = f.read()
    with open(dst, "wb") as f:
        for at in range(0, len(data), 4096):
            block = data[at:at + 4096]
            if block.count(0) != len(block):
                f.seek(at)
                f.write(block)
        f.truncate(len(data))


def smallimages(work, count):
    """count 160K images of one file each, named disk00000.img ... (sparse copies)."""
    img = os.path.join(work, "small.img")
    sh("mformat", "-C", "-f", "160", "-N", "1986ABCD", "-v", "S", "-i", img, "::")
    host = os.path.join(work, "ONE.TXT")
    with open(host, "w") as f:
        f.write("one file\n" * 50)
    sh("touch", "-d", "1987-06-05 04:03:02", host)
    sh("mcopy", "-m", "-i", img, host, "::/ONE.TXT")
    os.remove(host)
    paths = []
    for i in range(count):
        p = os.path.join(work, "disk%05d.img" % i)
        sparsecopy(img, p)
        with open(p, "r+b") as f:  # the label: the root's first entry (byte 1536) and the boot sector
            name = (b"S%05d" % i).ljust(11)
            f.seek(1536)
            f.write(name)
            f.seek(43)
            f.write(name)
        paths.append(p)
    os.remove(img)
    return paths


def images(work, count, check=False):
    """The images, in name order; returns their paths and what the A option is
    asked at each (None, "replace", "name")."""
    kinds = [template(work, n, check) for n in range(8)]
    paths, asks = [], []
    for i in range(count):
        img = os.path.join(work, "disk%04d.img" % i)
        ask = None
        if check and i == 300:
            special(work, img, "fat16")
        elif check and i == 301:
            special(work, img, "fat32")
        else:
            shutil.copyfile(kinds[i % len(kinds)], img)
            label = "D%04d" % i
            if check and i % 101 == 100:
                label, ask = "D%04d" % (i - 7), "replace"
            if check and i % 250 == 17:
                label, ask = None, "name"
            relabel(img, label)
            if check and i == 500:
                os.truncate(img, 512 + 4000)  # inside the first FAT: no root, no label
                ask = "name"
            if check and i == 501:
                os.truncate(img, 40000)  # inside the data
        paths.append(img)
        asks.append(ask)
    for k in kinds:
        os.remove(k)
    return paths, asks


def tree(work, disks, files, check=False, every=10):
    """Folder disks disk00 ...: files spread over nested folders, ten to a folder
    on average; with check=True also long, odd and hidden names, and labels."""
    paths = []
    n = 0
    for d in range(disks):
        top = os.path.join(work, "disk%02d" % d)
        paths.append(top)
        os.makedirs(top)
        if not check or d % 3 != 2:
            with open(os.path.join(top, ".dornavik-label"), "w") as f:
                f.write("TREE %d\n" % d)
        per = files // disks + (1 if d < files % disks else 0)
        folders = [top]
        for i in range(per):
            if i % every == every - 1:
                parent = folders[(len(folders) - 1) // 8]  # a shallow tree, eight to a folder
                sub = os.path.join(parent, "sub%d" % i if not check or i % 4 else "Long Folder %d" % i)
                os.makedirs(sub)
                os.utime(sub, (500000000 + i * 1000, 500000000 + i * 1000))
                folders.append(sub)
            where = folders[(i * 13) % len(folders)]
            name = "f%d.dat" % i
            if check and i % 17 == 3:
                name = "A long name %d.text" % i
            if check and i % 29 == 5:
                name = ".hidden%d" % i
            p = os.path.join(where, name)
            with open(p, "w") as f:
                f.write("x" * ((i * 37 + n) % 3000))
            if check and i % 23 == 7:
                os.chmod(p, 0o444)
            os.utime(p, (600000000 + n * 977, 600000000 + n * 977))
            n += 1
        if check and d < 2:
            # Links inside and out, one back up the tree, a dangling one, UTF-8 names.
            os.symlink("f0.dat", os.path.join(top, "alias.dat"))
            os.symlink(os.path.basename(folders[1]), os.path.join(top, "linked"))
            os.symlink("/etc", os.path.join(top, "outside"))
            os.symlink("..", os.path.join(folders[1], "up"))
            os.symlink("nothing", os.path.join(top, "dangling"))
            with open(os.path.join(folders[-1], "caf\u00e9 cr\u00e8me.txt"), "w") as f:
                f.write("utf-8")
            os.makedirs(os.path.join(top, "\u00fcber"))
        for f in folders[::-1]:
            os.utime(f, (550000000 + d, 550000000 + d))
    return paths
