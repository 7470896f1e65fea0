#!/usr/bin/env python3
"""Writes the line information of the program's own routines into a finished
Windows program, in the space that src/rtl/win32/lineinfo.cpp reserves for it.

The rows come from the program's DWARF line table (objdump --dwarf=decodedline),
the routine names from addr2line. Only rows of source files under the given
folders (relative to the source tree) keep their file and line; every other
stretch of code becomes a row without line information, so that no address
borrows a line of the program's own from the code before it."""
import argparse
import bisect
import os
import re
import struct
import subprocess
import sys

MARK = b"\x7fFENWRIGHTLINES1"
NONE = 0xFFFFFFFF
ROW = re.compile(r"^(\S+)\s+(\d+|-)\s+(0x[0-9a-fA-F]+)(\s|$)")


def imagebase(objdump, program):
    out = subprocess.run([objdump, "-p", program], check=True, capture_output=True, text=True).stdout
    m = re.search(r"^ImageBase\s+([0-9a-fA-F]+)", out, re.M)
    if not m:
        sys.exit("linetable: no ImageBase in " + program)
    return int(m.group(1), 16)


def ownfiles(sourcedir, only):
    files = {}
    for folder in only:
        for dirpath, _, names in os.walk(os.path.join(sourcedir, folder)):
            for name in names:
                full = os.path.normpath(os.path.join(dirpath, name))
                files[full] = os.path.relpath(full, sourcedir).replace(os.sep, "/")
    return files


def rows(objdump, program, own):
    """(address, line, file or None, end of sequence) for every row."""
    out = subprocess.run([objdump, "--dwarf=decodedline", program], check=True, capture_output=True,
                         text=True).stdout
    bybase = {}
    for full, rel in own.items():
        bybase.setdefault(os.path.basename(full), []).append(rel)
    current = None  # the full path of the last file header
    for text in out.splitlines():
        line = text.rstrip()
        if not line:
            continue
        if line.endswith(":") and " " not in line.strip():
            name = line[:-1]
            if name.startswith("CU: "):
                name = name[4:]
            current = os.path.normpath(name) if os.path.isabs(name) else None
            continue
        m = ROW.match(line)
        if not m:
            continue
        base, number, address = m.group(1), m.group(2), int(m.group(3), 16)
        if number == "-":
            yield address, 0, None, True
            continue
        rel = None
        if current and os.path.basename(current) == base:
            rel = own.get(current)
        elif current is None and len(bybase.get(base, [])) == 1:
            rel = bybase[base][0]
        yield address, int(number), rel, False


def routines(addr2line, program, addresses):
    if not addresses:
        return {}
    out = subprocess.run([addr2line, "-f", "-C", "-e", program] + ["%x" % a for a in addresses], check=True,
                         capture_output=True, text=True).stdout.splitlines()
    names = {}
    for i, a in enumerate(addresses):
        name = out[2 * i] if 2 * i < len(out) else "??"
        names[a] = "" if name == "??" else name
    return names


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--objdump", required=True)
    p.add_argument("--addr2line", required=True)
    p.add_argument("--source-dir", required=True)
    p.add_argument("--only", action="append", required=True)
    p.add_argument("program")
    args = p.parse_args()

    base = imagebase(args.objdump, args.program)
    own = ownfiles(os.path.normpath(args.source_dir), args.only)
    # Per address the last row counts; an end of sequence gives way to a row
    # that starts at the same address.
    byaddress = {}
    for address, number, rel, end in rows(args.objdump, args.program, own):
        if end and address in byaddress and byaddress[address][1] is not None:
            continue
        byaddress[address] = (number, rel)
    table = []
    for address in sorted(byaddress):
        number, rel = byaddress[address]
        if rel is None and (not table or table[-1][2] is None):
            continue  # still no line information
        table.append((address, number, rel))
    names = routines(args.addr2line, args.program, [a for a, _, rel in table if rel is not None])

    strings = bytearray()
    offsets = {}

    def intern(s):
        if s not in offsets:
            offsets[s] = len(strings)
            strings.extend(s.encode("utf-8") + b"\0")
        return offsets[s]

    body = bytearray(struct.pack("<I", len(table)))
    for address, number, rel in table:
        if rel is None:
            body += struct.pack("<IIII", address - base, 0, NONE, NONE)
        else:
            routine = names.get(address, "")
            body += struct.pack("<IIII", address - base, number, intern(rel),
                                intern(routine) if routine else NONE)
    body += strings

    with open(args.program, "r+b") as f:
        image = f.read()
        at = image.find(MARK)
        if at < 0 or image.find(MARK, at + 1) >= 0:
            sys.exit("linetable: the reserved table is not found once in " + args.program)
        space = 32 * 1024 - len(MARK)
        if len(body) > space:
            sys.exit("linetable: %d bytes of line information do not fit in %d" % (len(body), space))
        f.seek(at + len(MARK))
        f.write(bytes(body) + bytes(space - len(body)))


if __name__ == "__main__":
    main()
