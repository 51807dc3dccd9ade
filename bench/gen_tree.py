#!/usr/bin/env python3
"""Seeded test trees for the benchmark.

  gen_tree.py create DIR [--seed N] [--scale F]
      A tree of 200,000 files x F in about 2,000 x F folders (at least one), sizes mostly
      small with a tail of large files, and one flat folder holding 30,000 x F of the files.
  gen_tree.py create-real DIR [--seed N] [--scale F]
      A tree of 200,000 files x F shaped like a real one: about 5 files in the median folder with
      a long tail (a few folders of thousands), folders up to 12 levels deep where folders that
      hold many get more, names of words, numbers and versions with about one in twelve beyond
      ASCII (some beyond the Basic Multilingual Plane, some decomposed), hidden files, and links
      to files (about 2 % of the files, relative); no links to folders.
  gen_tree.py mutate DIR [--seed N] [--percent P] [--round R] [--half 0|1]
      P % of the files deleted, P % changed (new contents, a size within a factor of 1.25,
      a later stamp) and P % new files in existing folders. --round makes the stamps of a later
      round later still; --half 0/1 restricts the change to one half of the paths (by a hash of
      the path), so that two replicas can be changed without touching the same file.
  gen_tree.py bigfile PATH --size BYTES [--seed N]
      One large file.

The same seed and arguments give the same tree, byte for byte and stamp for stamp. Names are
ones any file system takes: no backslash, no trailing dot or blank, no two names in a folder
that differ only in case. Python standard library only.
"""

import argparse
import hashlib
import os
import random
import sys

FILES_AT_SCALE_1 = 200_000
FOLDERS_AT_SCALE_1 = 2_000
FLAT_AT_SCALE_1 = 30_000

# Stamps: originals lie in 2020-2023; mutations of round R lie after 2024-06-01 + R days.
ORIGINAL_STAMP_FROM = 1_577_836_800  # 2020-01-01
ORIGINAL_STAMP_SPAN = 4 * 365 * 86_400
MUTATION_STAMP_BASE = 1_717_200_000  # 2024-06-01

EXTENSIONS = [".txt", ".c", ".h", ".jpg", ".png", ".pdf", ".doc", ".xml", ".dat", ".log", ".mp3", ""]
WORDS = ["alpha", "Budget", "chart", "data", "Entwurf", "figure", "notes", "report", "scan", "source",
         "Übersicht", "photo", "invoice", "draft", "mail", "backup", "résumé", "plan", "list", "copy of"]

POOL_SIZE = 1 << 20


def file_size(rng):
    """Mostly small files with a tail of large ones: about 5.9 KB on average."""
    r = rng.random()
    if r < 0.70:
        return rng.randrange(0, 2048)
    if r < 0.95:
        return rng.randrange(2048, 16384)
    if r < 0.999:
        return rng.randrange(16384, 65536)
    # log-uniform from 64 KiB to 4 MiB
    return int(65536 * (64 ** rng.random()))


class Contents:
    """Seeded bytes: slices of a random pool behind a header that makes each file unique."""

    def __init__(self, seed):
        self.pool = random.Random(seed * 7919 + 17).randbytes(POOL_SIZE)

    def make(self, rng, header, size):
        head = header.encode("utf-8")[:size]
        out = bytearray(head)
        while len(out) < size:
            offset = rng.randrange(0, POOL_SIZE)
            out += self.pool[offset:offset + min(size - len(out), POOL_SIZE - offset)]
        return bytes(out)


def write_file(path, data, stamp):
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (stamp, stamp))


def make_name(rng, used, index):
    """A file name unique in its folder without regard to case."""
    while True:
        name = "%s %d%s" % (rng.choice(WORDS), index, rng.choice(EXTENSIONS))
        if rng.random() < 0.05:
            name = "." + name  # hidden files
        key = name.casefold()
        if key not in used:
            used.add(key)
            return name
        index += 1_000_003


def folder_layout(rng, count):
    """`count` relative folder paths forming a tree up to five levels deep."""
    folders = []
    for i in range(count):
        parent = "" if i < 12 or rng.random() < 0.05 else rng.choice(folders)
        if parent.count("/") >= 4:
            parent = ""
        # The index keeps sibling names apart.
        name = "%s %d" % (rng.choice(WORDS), i)
        folders.append(parent + "/" + name if parent else name)
    return folders


def create(args):
    root = args.dir
    if os.path.exists(root) and os.listdir(root):
        sys.exit("gen_tree: %s exists and is not empty" % root)
    os.makedirs(root, exist_ok=True)
    rng = random.Random(args.seed)
    contents = Contents(args.seed)
    total = max(1, round(FILES_AT_SCALE_1 * args.scale))
    folder_count = max(1, round(FOLDERS_AT_SCALE_1 * args.scale))
    flat = min(total, round(FLAT_AT_SCALE_1 * args.scale))

    folders = folder_layout(rng, folder_count)
    for f in folders:
        os.makedirs(os.path.join(root, f), exist_ok=True)
    os.makedirs(os.path.join(root, "flat"), exist_ok=True)

    # Uneven folder sizes: each folder gets a weight, files are dealt out by weight.
    weights = [rng.paretovariate(1.5) for _ in folders]
    placement = ["flat"] * flat + rng.choices(folders, weights=weights, k=total - flat)
    used = {}
    count = 0
    byte_count = 0
    for index, folder in enumerate(placement):
        name = make_name(rng, used.setdefault(folder, set()), index)
        size = file_size(rng)
        stamp = ORIGINAL_STAMP_FROM + rng.randrange(ORIGINAL_STAMP_SPAN)
        rel = folder + "/" + name
        write_file(os.path.join(root, rel), contents.make(rng, rel + "\n", size), stamp)
        count += 1
        byte_count += size
    # Folder stamps last, since creating files changes them.
    for f in folders + ["flat"]:
        stamp = ORIGINAL_STAMP_FROM + rng.randrange(ORIGINAL_STAMP_SPAN)
        os.utime(os.path.join(root, f), (stamp, stamp))
    print("created %s: %d files, %d folders, %d bytes" % (root, count, len(folders) + 1, byte_count))


# The real-shaped tree: folder sizes, depths and names as home, source and system folders have
# them, not the benchmark tree's 100 files a folder.
REAL_MAX_DEPTH = 12
# Most names are plain ASCII; about one in twelve has letters beyond it (accented Latin,
# Greek, Cyrillic, CJK, Hangul, a few beyond the Basic Multilingual Plane and some written
# decomposed, as copies from other systems bring them).
REAL_WORDS = ["src", "include", "lib", "doc", "test", "tests", "build", "README", "Makefile", "config", "index",
              "main", "utils", "assets", "images", "icons", "locale", "man", "share", "data", "cache", "Documents",
              "Pictures", "Music", "Downloads", "Projects", "notes", "report", "invoice", "draft", "photo",
              "IMG", "DSC", "Screenshot", "backup", "old", "new", "v2", "final", "copy", "module", "package",
              "core", "common", "api", "view", "model", "widget", "parser", "theme", "fonts", "x86_64", "arm64"]
REAL_WORDS_BEYOND = ["Übersicht", "résumé", "Fotos März", "naïve café", "smörgåsbord", "ñandú", "Ελληνικά",
                     "Изображения", "Документы", "写真", "資料", "사진", "ファイル", "data \U0001F4C1",
                     "cafe\u0301", "Zu\u0308rich", "Łódź", "İstanbul", "straße", "ǅemal"]
REAL_EXTENSIONS = [".txt", ".md", ".c", ".h", ".cpp", ".py", ".js", ".json", ".xml", ".html", ".css", ".png",
                   ".svg", ".jpg", ".JPG", ".pdf", ".gz", ".mo", ".po", ".desktop", ".conf", ".sh", ".1.gz", ".so",
                   ".ttf", ".mp3", ".docx", ".odt", ".csv", ".log", ""]


def real_word(rng):
    if rng.random() < 0.08:
        return rng.choice(REAL_WORDS_BEYOND)
    word = rng.choice(REAL_WORDS)
    r = rng.random()
    if r < 0.15:
        return word.upper()
    if r < 0.35:
        return word.capitalize()
    return word


def real_name(rng, used, extension):
    """A name unique in its folder under case folding (full and simple)."""
    while True:
        r = rng.random()
        if r < 0.3:
            stem = "%s_%s" % (real_word(rng), real_word(rng))
        elif r < 0.5:
            stem = "%s-%d.%d" % (real_word(rng), rng.randrange(10), rng.randrange(30))
        elif r < 0.7:
            stem = "%s %d" % (real_word(rng), rng.randrange(100_000))
        else:
            stem = real_word(rng) + ("%d" % rng.randrange(1000) if rng.random() < 0.5 else "")
        name = stem + extension
        if rng.random() < 0.04:
            name = "." + name
        keys = (name.casefold(), name.lower())
        if keys[0] not in used and keys[1] not in used:
            used.update(keys)
            return name


def real_folder_sizes(rng, total):
    """Files per folder: median about 5, a long tail (a few folders of thousands), some
    folders holding only folders; the sizes add up to `total`."""
    sizes = []
    left = total
    while left > 0:
        r = rng.random()
        if r < 0.12:
            n = 0
        elif r < 0.995:
            n = max(1, int(rng.lognormvariate(1.8, 1.1)))
        else:
            n = min(20_000, int(200 * rng.paretovariate(1.2)))
        n = min(n, left)
        sizes.append(n)
        left -= n
    return sizes


def real_layout(rng, count):
    """`count` folders as (relative path, depth): each hangs below a folder drawn by its number
    of subfolders plus one (folders that hold many get more), never deeper than
    REAL_MAX_DEPTH."""
    paths, depths, used = [], [], [set()]
    slots = []  # a folder's index once for itself and once per subfolder; -1 is the root
    for i in range(count):
        while True:
            parent = rng.choice(slots) if slots and rng.random() < 0.97 else -1
            if parent < 0 or depths[parent] < REAL_MAX_DEPTH:
                break
        name = real_name(rng, used[parent + 1], "")
        paths.append(name if parent < 0 else paths[parent] + "/" + name)
        depths.append(1 if parent < 0 else depths[parent] + 1)
        used.append(set())
        slots.append(i)
        if parent >= 0:
            slots.append(parent)
    return paths, used[1:], used[0]


def create_real(args):
    root = args.dir
    if os.path.exists(root) and os.listdir(root):
        sys.exit("gen_tree: %s exists and is not empty" % root)
    os.makedirs(root, exist_ok=True)
    rng = random.Random(args.seed * 104_729 + 3)
    contents = Contents(args.seed)
    total = max(1, round(FILES_AT_SCALE_1 * args.scale))
    sizes = real_folder_sizes(rng, total)
    folders, used, root_used = real_layout(rng, len(sizes))
    rng.shuffle(sizes)
    for f in folders:
        os.makedirs(os.path.join(root, f), exist_ok=True)
    files = []
    byte_count = 0
    for folder, n, names in zip(folders, sizes, used):
        for _ in range(n):
            name = real_name(rng, names, rng.choice(REAL_EXTENSIONS))
            size = file_size(rng)
            stamp = ORIGINAL_STAMP_FROM + rng.randrange(ORIGINAL_STAMP_SPAN)
            rel = folder + "/" + name
            write_file(os.path.join(root, rel), contents.make(rng, rel + "\n", size), stamp)
            files.append((folder, rel))
            byte_count += size
    # Links to files, relative, about 2 % of the files: in the same folder or elsewhere.
    links = 0
    for _ in range(len(files) // 50):
        folder, names = rng.choice(list(zip(folders, used)))
        _, target = rng.choice(files)
        name = real_name(rng, names, ".lnk" if rng.random() < 0.1 else "")
        os.symlink(os.path.relpath(target, folder), os.path.join(root, folder, name))
        links += 1
    for f in folders:
        stamp = ORIGINAL_STAMP_FROM + rng.randrange(ORIGINAL_STAMP_SPAN)
        os.utime(os.path.join(root, f), (stamp, stamp))
    print("created %s: %d files, %d links, %d folders (deepest %d), %d bytes"
          % (root, len(files), links, len(folders), max(f.count("/") + 1 for f in folders), byte_count))


def list_files(root):
    """Every file below `root` as a relative path, in a fixed order."""
    out = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        rel = os.path.relpath(dirpath, root)
        for name in sorted(filenames):
            out.append(name if rel == "." else rel + "/" + name)
    return out


def in_half(rel, half):
    if half is None:
        return True
    return hashlib.blake2b(rel.encode("utf-8", "surrogateescape"), digest_size=4).digest()[0] % 2 == half


def mutate(args):
    root = args.dir
    rng = random.Random(args.seed * 1_000_003 + args.round)
    contents = Contents(args.seed + args.round)
    files = [f for f in list_files(root) if in_half(f, args.half)]
    share = args.percent / 100.0
    n = round(len(files) * share)
    chosen = rng.sample(files, min(len(files), 2 * n))
    deleted, changed = chosen[:n], chosen[n:]
    stamp_base = MUTATION_STAMP_BASE + args.round * 86_400

    for rel in deleted:
        os.unlink(os.path.join(root, rel))  # a link goes itself, never the file it points to
    links_kept = 0
    for rel in changed:
        path = os.path.join(root, rel)
        if os.path.islink(path):
            # A link stays a link: its target is a file of the tree that a round changes or
            # deletes on its own (a deleted one leaves the link dangling), so nothing is
            # written through it.
            links_kept += 1
            continue
        old = os.stat(path)
        # Within a factor of 1.25, so that no size-difference check holds the change back; a
        # tiny file keeps its size (from 0 to 1 byte would be an unbounded factor).
        size = old.st_size if old.st_size < 8 else int(old.st_size * rng.uniform(0.8, 1.25))
        # A stamp later than the original and never a whole number of hours away from it,
        # so that no comparison tolerance can take it for the same time.
        stamp = max(stamp_base, int(old.st_mtime) + 86_400) + 1_800 + rng.randrange(1_000)
        tmp = path + ".mutate-tmp"
        # Through a new file: a hard-linked copy of the tree keeps its old contents.
        write_file(tmp, contents.make(rng, "changed %d %s\n" % (args.round, rel), size), stamp)
        os.replace(tmp, path)
    folders = sorted({os.path.dirname(f) for f in files})
    used = {}
    made = 0
    for i in range(n):
        folder = rng.choice(folders) if folders else ""
        names = used.get(folder)
        if names is None:
            full = os.path.join(root, folder)
            names = used[folder] = {e.casefold() for e in os.listdir(full)}
        ext = rng.choice(EXTENSIONS)
        for attempt in range(64):
            name = "new %d-%d-%d%s" % (args.round, i, attempt, ext)
            rel = folder + "/" + name if folder else name
            if name.casefold() not in names and in_half(rel, args.half):
                break
        else:
            continue
        names.add(name.casefold())
        stamp = stamp_base + rng.randrange(3_000)
        write_file(os.path.join(root, rel), contents.make(rng, "new " + rel + "\n", file_size(rng)), stamp)
        made += 1
    print("mutated %s: %d deleted, %d changed, %d new" % (root, len(deleted), len(changed) - links_kept, made))


def bigfile(args):
    rng = random.Random(args.seed)
    block = random.Random(args.seed * 31 + 7).randbytes(POOL_SIZE)
    os.makedirs(os.path.dirname(os.path.abspath(args.path)), exist_ok=True)
    left = args.size
    with open(args.path, "wb") as f:
        while left > 0:
            # Rotate the pool so that no two blocks are the same.
            cut = rng.randrange(POOL_SIZE)
            chunk = (block[cut:] + block[:cut])[:left]
            f.write(chunk)
            left -= len(chunk)
    os.utime(args.path, (ORIGINAL_STAMP_FROM, ORIGINAL_STAMP_FROM))
    print("created %s: %d bytes" % (args.path, args.size))


def main():
    parser = argparse.ArgumentParser(description="Seeded test trees for the benchmark.")
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("create", help="make a tree")
    p.add_argument("dir")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--scale", type=float, default=1.0)
    p.set_defaults(func=create)
    p = sub.add_parser("create-real", help="make a tree shaped like a real one")
    p.add_argument("dir")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--scale", type=float, default=1.0)
    p.set_defaults(func=create_real)
    p = sub.add_parser("mutate", help="delete, change and add a share of the files")
    p.add_argument("dir")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--percent", type=float, default=1.0)
    p.add_argument("--round", type=int, default=1)
    p.add_argument("--half", type=int, choices=[0, 1], default=None)
    p.set_defaults(func=mutate)
    p = sub.add_parser("bigfile", help="make one large file")
    p.add_argument("path")
    p.add_argument("--size", type=int, required=True)
    p.add_argument("--seed", type=int, default=1)
    p.set_defaults(func=bigfile)
    args = parser.parse_args()
    if getattr(args, "scale", 1.0) <= 0:
        sys.exit("gen_tree: --scale must be above 0")
    args.func(args)


if __name__ == "__main__":
    main()
