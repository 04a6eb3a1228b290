#!/usr/bin/env python3
"""Counts the LLVM IR instructions a program executes, by kind.

    count_blocks.py IN.ll OUT.ll

IN.ll must be normalised so that no block starts with a phi
(opt -passes=lowerswitch,reg2mem). At the start of every basic block of every
defined function, OUT.ll adds to 64-bit counters the block's instructions:
all of them, those on i64 and on i32 values, and among the i64 ones the
multiplies and shifts, which an 8086 back end runs as helper routines. The
counters are globals named @ir_count_<kind>, to be read by a driver.
"""
import re
import sys

KINDS = ["all", "i64", "i32", "mul64", "shift64"]
LABEL = re.compile(r"^([\w.$-]+|\d+):")


def kinds_of(instruction):
    text = instruction.strip()
    match = re.match(r"(%\S+ = )?(\w+)", text)
    if match is None:  # the rest of an instruction that spans lines
        return set()
    found = {"all"}
    opcode = match.group(2)
    wide = re.search(r"\bi64\b", text) is not None
    if wide:
        found.add("i64")
        if opcode == "mul":
            found.add("mul64")
        if opcode in ("shl", "lshr", "ashr"):
            found.add("shift64")
    elif re.search(r"\bi32\b", text):
        found.add("i32")
    return found


def counter_code(totals, serial):
    code = []
    for kind in KINDS:
        if totals.get(kind):
            n = next(serial)
            code += [f"  %irc.{n} = load i64, i64* @ir_count_{kind}",
                     f"  %irc.{n}.next = add i64 %irc.{n}, {totals[kind]}",
                     f"  store i64 %irc.{n}.next, i64* @ir_count_{kind}"]
    return code


def main(source, target):
    lines = open(source).read().split("\n")
    serial = iter(range(1 << 30))
    out, block, in_function = [], None, False

    def close_block():
        if block is None:
            return
        head, body = block
        totals = {}
        for instruction in body:
            if not instruction.strip() or instruction.strip().startswith(";"):
                continue
            for kind in kinds_of(instruction):
                totals[kind] = totals.get(kind, 0) + 1
        out.extend([head] + counter_code(totals, serial) + body)

    for line in lines:
        if line.startswith("define "):
            in_function, block = True, (line, [])
        elif in_function and line.startswith("}"):
            close_block()
            block, in_function = None, False
            out.append(line)
        elif in_function and LABEL.match(line):
            close_block()
            block = (line, [])
        elif in_function:
            block[1].append(line)
        else:
            out.append(line)
    out += [f"@ir_count_{kind} = dso_local global i64 0" for kind in KINDS]
    open(target, "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:3])
