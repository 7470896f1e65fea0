#!/usr/bin/env python3
"""Writes the line information of the program's own routines into a finished
program (an ELF program on Linux, a PE program on Windows), in the space that
src/rtl/lineinfo.cpp reserves for it; the program reads it there and needs no
debug information at run time, so it may be stripped afterwards.

The rows come from the program's DWARF line table (objdump --dwarf=decodedline);
each row of a routine of the source files under the given folders (relative to
the source tree) is placed by addr2line at the innermost own file on its chain
of inlined calls, with that routine's name. Every other stretch of code becomes
a row without line information, so that no address borrows a line of the
program's own from the code before it."""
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
    """What the table's offsets count from: the PE program's preferred image
    base; an ELF program's own link-time addresses (the loader moves them by
    the load bias, which the reader subtracts)."""
    with open(program, "rb") as f:
        if f.read(4) == b"\x7fELF":
            return 0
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


def ownpath(path, own):
    """The own file's name relative to the source tree, or None. Debug
    information may name files by absolute path or, when the build maps its
    folders away, relative to a folder that stands for the build's."""
    path = path.replace("\\", "/")
    if os.path.isabs(path):
        return own.get(os.path.normpath(path))
    for rel in own.values():
        if path == rel or path.endswith("/" + rel):
            return rel
    return None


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
            current = name if "/" in name else None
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
            rel = ownpath(current, own)
        elif current is None and len(bybase.get(base, [])) == 1:
            rel = bybase[base][0]
        yield address, int(number), rel, False


SYMBOL = re.compile(r"^([0-9a-fA-F]+) (.{7}) (\S+)\s+([0-9a-fA-F]+)\s+(?:\.hidden\s+|\.protected\s+|\.internal\s+)?(.+)$")


def elffunctions(objdump, program):
    """The ELF program's function symbols, (start, end, demangled name), by
    start; empty for a PE program, whose routines addr2line names."""
    with open(program, "rb") as f:
        if f.read(4) != b"\x7fELF":
            return []
    out = subprocess.run([objdump, "-t", "-C", program], check=True, capture_output=True, text=True).stdout
    functions = []
    for line in out.splitlines():
        m = SYMBOL.match(line)
        if m and "F" in m.group(2) and m.group(3) != "*UND*":
            start, size = int(m.group(1), 16), int(m.group(4), 16)
            functions.append((start, start + max(size, 1), m.group(5).strip()))
    functions.sort()
    return functions


def symbolat(functions, address):
    """The name of the function symbol that holds the address, or None."""
    i = bisect.bisect_right(functions, (address, float("inf"), "")) - 1
    if i >= 0 and functions[i][0] <= address < functions[i][1]:
        return functions[i][2]
    return None


def routinename(function):
    """The routine as the source names it: a part or copy that the compiler
    split off (the cold path, a copy for constant arguments) is still the
    routine."""
    if function == "??":
        return ""
    clone = function.find(" [clone ")
    return function if clone < 0 else function[:clone]


def locate(addr2line, program, addresses, own, functions):
    """Per address of a routine written in the program's own files (the
    outermost routine of its chain of inlined calls): (line, file, routine),
    with the innermost place in the own files on that chain, or None. Where
    the routine is written decides, not the unit it was compiled in: a unit of
    the own folders also holds the library templates it uses. The routine is
    named after its symbol where the program has one (addr2line names some
    C++ routines without their scope and arguments)."""
    chains = {}
    addresses = sorted(addresses)
    for start in range(0, len(addresses), 2000):
        chunk = addresses[start:start + 2000]
        out = subprocess.run([addr2line, "-a", "-i", "-f", "-C", "-e", program] + ["%x" % a for a in chunk],
                             check=True, capture_output=True, text=True).stdout.splitlines()
        current = None
        i = 0
        while i < len(out):
            if out[i].startswith("0x"):
                current = int(out[i], 16)
                chains[current] = []
                i += 1
                continue
            function = out[i]
            place = out[i + 1] if i + 1 < len(out) else ""
            i += 2
            if current is None:
                continue
            path, _, number = place.rpartition(":")
            number = number.split(" ")[0]
            rel = ownpath(path, own) if path else None
            chains[current].append((function, rel, int(number) if number.isdigit() else 0))
    found = {}
    for address, chain in chains.items():
        if not chain or chain[-1][1] is None:
            continue
        for _, rel, number in chain:
            if rel and number:
                found[address] = (number, rel, routinename(symbolat(functions, address) or chain[-1][0]))
                break
    return found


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
    # The sequences (runs of rows up to an end) that hold a row of the own
    # files; inside them every row is looked up again through its chain of
    # inlined calls, so that code inlined into an own routine still tells
    # the own routine's line.
    sequences, sequence, mine = [], [], False
    for address, number, rel, end in rows(args.objdump, args.program, own):
        if end:
            if mine:
                sequences.append((sequence, address))
            sequence, mine = [], False
            continue
        sequence.append(address)
        mine = mine or rel is not None
    places = locate(args.addr2line, args.program, {a for seq, _ in sequences for a in seq}, own,
                    elffunctions(args.objdump, args.program))
    # Per address the last row counts; an end of sequence gives way to a row
    # that starts at the same address.
    byaddress = {}
    for seq, endaddress in sequences:
        for address in seq:
            byaddress[address] = places.get(address)
        byaddress.setdefault(endaddress, None)
    table = []
    for address in sorted(byaddress):
        place = byaddress[address]
        if table and table[-1][1] == place or place is None and not table:
            continue  # the same place goes on
        table.append((address, place))

    strings = bytearray()
    offsets = {}

    def intern(s):
        if s not in offsets:
            offsets[s] = len(strings)
            strings.extend(s.encode("utf-8") + b"\0")
        return offsets[s]

    body = bytearray(struct.pack("<I", len(table)))
    for address, place in table:
        if place is None:
            body += struct.pack("<IIII", address - base, 0, NONE, NONE)
        else:
            number, rel, routine = place
            body += struct.pack("<IIII", address - base, number, intern(rel),
                                intern(routine) if routine else NONE)
    body += strings

    with open(args.program, "r+b") as f:
        image = f.read()
        at = image.find(MARK)
        if at < 0 or image.find(MARK, at + 1) >= 0:
            sys.exit("linetable: the reserved table is not found once in " + args.program)
        space = 64 * 1024 - len(MARK)
        if len(body) > space:
            sys.exit("linetable: %d bytes of line information do not fit in %d" % (len(body), space))
        f.seek(at + len(MARK))
        f.write(bytes(body) + bytes(space - len(body)))


if __name__ == "__main__":
    main()
