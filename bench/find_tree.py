#!/usr/bin/env python3
"""Makes a tree for measuring notix --find: 10,000 directories (100 at the
top, 99 below each), 100 empty files in each (1,000,000 files) and a
description file with 10 of them described (100,000 descriptions). One
description in a hundred holds the word "invoice" (1,000 in all); one
description file in ten is in code page 437, the others in UTF-8.

    find_tree.py DIR [SCALE]

SCALE (default 1) divides the numbers of directories, files and
descriptions, for a quick run: 10 gives 1,000, 100,000 and 10,000.
"""
import os
import sys

DIRECTORIES = 10_000
FILES = 1_000_000
DESCRIPTIONS = 100_000
WORDS = ["report", "budget", "notes", "letter", "draft", "backup", "setup", "memo",
         "agenda", "photo", "config", "summary", "minutes", "Übersicht", "résumé"]


def directories(top, count):
    """`count` directory paths: a hundredth at the top, the rest below them."""
    tops = max(1, count // 100)
    below = count // tops - 1
    for t in range(tops):
        parent = os.path.join(top, f"d{t:03}")
        yield parent
        for b in range(below):
            yield os.path.join(parent, f"s{b:03}")


def description(number):
    words = " ".join(WORDS[(number * k) % len(WORDS)] for k in (3, 7, 11))
    if number % 100 == 42:
        words += " with the invoice"
    return f"{words} of project {number % 97}"


def main():
    top = sys.argv[1]
    scale = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    dirs = list(directories(top, DIRECTORIES // scale))
    files_each = FILES // DIRECTORIES
    described_each = DESCRIPTIONS // DIRECTORIES
    number = 0
    for index, path in enumerate(dirs):
        os.makedirs(path, exist_ok=True)
        names = [f"file{f:03}.dat" for f in range(files_each)]
        for name in names:
            os.close(os.open(os.path.join(path, name), os.O_CREAT | os.O_WRONLY, 0o644))
        lines = []
        for name in names[:described_each]:
            lines.append(f"{name} {description(number)}\r\n")
            number += 1
        encoding = "cp437" if index % 10 == 9 else "utf-8"
        with open(os.path.join(path, "DESCRIPT.ION"), "wb") as out:
            out.write("".join(lines).encode(encoding))
    print(f"{len(dirs)} directories, {len(dirs) * files_each} files, {number} descriptions")


main()
