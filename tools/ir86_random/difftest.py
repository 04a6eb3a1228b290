#!/usr/bin/env python3
"""A random-program differential test of the 8086 translator.

    difftest.py --seed S --count N --work DIR [--jobs J] [--tools ...]

Makes N random programs (generate.py) and builds each twice: for the host
(one executable of them all, with AddressSanitizer and
UndefinedBehaviorSanitizer, which keep the generator honest) and through the 8086 pipeline (clang's msp430
IR, opt, ir86). Each program the translator takes is linked with others of
its batch and the output functions, assembled by NASM into one .COM and run
on QEMU; its output must be the host's, byte for byte. Each program ends as
one of:

    right      the 8086 printed the host's bytes
    refused    ir86 said what it does not take, naming the instruction and its line
    internal   ir86 failed without naming an instruction and its line
    nasm       NASM refused the translated assembly
    wrong      the 8086 printed other bytes, or stopped or hung

Prints the counts (refusals by kind) and the programs that were not right
or refused; exits 0 when every program was right or refused, 1 otherwise,
2 when the run itself failed (the generator's program not C++ the host
takes, a tool that does not run), 77 when a tool is missing.
"""

import argparse
import collections
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PROGRAMS = os.path.join(ROOT, "tests", "ir86", "programs")
START = os.path.join(ROOT, "tests", "ir86", "start.asm")
HELPERS = os.path.join(ROOT, "tools", "ir86")
# The hand-written files assembled with the translation: the functions they
# do not name remove their own arguments.
HAND_WRITTEN = ["--assembly", START, "--assembly", os.path.join(HELPERS, "ir86_helpers.asm")]
RUNNER = os.path.join(ROOT, "tools", "qemu", "run-com.sh")

CLANG_FLAGS = ["--target=msp430", "-std=c++17", "-Oz", "-ffreestanding", "-fno-exceptions", "-fno-rtti",
               "-S", "-emit-llvm", "-I", PROGRAMS]
OPT_PASSES = "-passes=lowerswitch,reg2mem,instnamer"


def program_flags(i):
    """-Oz with only calls of a function called once inlined, as RASTIMER.COM is built; for every
    other program -Os: the two give IR of other shapes (-Oz std::max as llvm.smax, small routines
    called instead of inlined)."""
    if i % 2 == 0:
        return CLANG_FLAGS + ["-mllvm", "-inline-threshold=-50"]
    return [flag if flag != "-Oz" else "-Os" for flag in CLANG_FLAGS]
# A .COM is loaded at offset 0x100 of one 64 KiB segment that also holds its
# zeroed storage and a stack of 4 KiB: a batch whose image grows past this
# is split.
IMAGE_BYTES_MAX = 40000
BATCH_PROGRAMS = 16
RUN_TIMEOUT_SECONDS = 120
HOST_TIMEOUT_SECONDS = 300
TOOL_TIMEOUT_SECONDS = 300  # QEMU's own --timeout comes first
HOST_GROUP_PROGRAMS = 200

# "line 12: what it met: the instruction as written"
REFUSAL = re.compile(r": line (\d+): (.*?): ")


class Failure(Exception):
    pass


def run(command):
    """Runs a tool; one that has not ended after TOOL_TIMEOUT_SECONDS fails as if it had stopped."""
    try:
        return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=TOOL_TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(command, -1, "", "did not end within %d s" % TOOL_TIMEOUT_SECONDS)


def checked(command, what):
    r = run(command)
    if r.returncode != 0:
        raise Failure("%s failed (%s):\n%s%s" % (what, " ".join(command), r.stdout, r.stderr))
    return r


def refusal_kind(message):
    """The kind of a refusal, with the values' names and numbers taken out."""
    m = REFUSAL.search(message)
    if m is None:
        return None
    what = m.group(2)
    what = re.sub(r"%[\w.]+", "%v", what)
    what = re.sub(r"'llvm\.([a-z.]+?)\.[ip0-9.]+'", r"'llvm.\1'", what)
    return what


def sections(text):
    """The output of each program: {index: text}, from the '== N' lines."""
    found = {}
    current = None
    for line in text.splitlines(keepends=True):
        m = re.fullmatch(r"== (\d+)\n", line)
        if m:
            current = int(m.group(1))
            found[current] = ""
        elif current is not None:
            found[current] += line
    return found


class DiffTest:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        self.tools = args
        self.outcome = {}  # index -> "right", "refused", "internal", "nasm", "wrong"
        self.detail = {}  # index -> text
        self.kinds = collections.Counter()

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    # --- the host --------------------------------------------------------

    def host_outputs(self, indices, pool):
        """Each program's host output: the programs compiled in groups side by
        side, linked into one executable with the main that runs them all."""
        groups = [indices[k:k + HOST_GROUP_PROGRAMS] for k in range(0, len(indices), HOST_GROUP_PROGRAMS)]
        flags = [self.tools.host_cxx, "-std=c++17", "-O0", "-w", "-fsanitize=address,undefined",
                 "-fno-sanitize-recover=all", "-I", PROGRAMS, "-I", self.work]

        def compile_group(number):
            source = self.path("host_group_%d.cpp" % number)
            with open(source, "w") as f:
                for i in groups[number]:
                    f.write('#include "program_%d.cpp"\n' % i)
            checked(flags + ["-c", source, "-o", source + ".o"], "the host build")
            return source + ".o"

        objects = list(pool.map(compile_group, range(len(groups))))
        main = self.path("host_main_all.cpp")
        with open(main, "w") as f:
            f.write(generate.main_source(indices))
        exe = self.path("host_all")
        checked(flags + [main, os.path.join(PROGRAMS, "test_output.cpp"), os.path.join(PROGRAMS, "host_main.cpp")] +
                objects + ["-o", exe], "the host build")
        try:
            r = subprocess.run([exe], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=HOST_TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure("the host build of the programs did not end within %d s" % HOST_TIMEOUT_SECONDS)
        if r.returncode != 0:
            raise Failure("the host build of the programs failed:\n" + r.stderr.decode(errors="replace"))
        return sections(r.stdout.decode("latin-1"))

    # --- the translator, program by program -------------------------------

    def translate_one(self, i):
        base = self.path("program_%d" % i)
        checked([self.tools.clang] + program_flags(i) + [base + ".cpp", "-o", base + ".ll"], "clang")
        checked([self.tools.opt, "-S", OPT_PASSES, base + ".ll", "-o", base + ".norm.ll"], "opt")
        r = run([self.tools.ir86, base + ".norm.ll", "-o", base + ".asm"] + HAND_WRITTEN)
        if r.returncode == 0:
            return i, "translated", ""
        kind = refusal_kind(r.stderr) if r.returncode == 1 else None
        if kind is None:
            return i, "internal", "ir86 status %d: %s" % (r.returncode, r.stderr.strip())
        return i, "refused", kind

    # --- batches on QEMU ------------------------------------------------

    def build_batch(self, name, indices):
        """The .COM of the programs, or raises Failure with NASM's or a tool's words."""
        d = self.path(name)
        os.makedirs(d, exist_ok=True)
        main = os.path.join(d, "main.cpp")
        with open(main, "w") as f:
            f.write(generate.main_source(indices))
        checked([self.tools.clang] + CLANG_FLAGS + [main, "-o", os.path.join(d, "main.ll")], "clang")
        modules = [self.path("program_%d.ll" % i) for i in indices]
        modules += [self.path("test_output.ll"), os.path.join(d, "main.ll")]
        checked([self.tools.llvm_link, "-S"] + modules + ["-o", os.path.join(d, "linked.ll")], "llvm-link")
        checked([self.tools.opt, "-S", OPT_PASSES, os.path.join(d, "linked.ll"), "-o", os.path.join(d, "program.ll")],
                "opt")
        checked([self.tools.ir86, os.path.join(d, "program.ll"), "-o", os.path.join(d, "translated.asm")]
                + HAND_WRITTEN, "ir86")
        com = os.path.join(d, "batch.com")
        r = run([self.tools.nasm, "-f", "bin", "-w+all", "-Werror", "-i", d + "/", "-i", os.path.dirname(START) + "/",
                 "-i", HELPERS + "/", "-o", com, START])
        if r.returncode != 0:
            raise Failure("nasm: " + r.stderr.strip()[:2000])
        return com

    def run_batch(self, name, indices, host):
        """Runs the batch; returns [(index, outcome, detail)] and the indices still to run."""
        try:
            com = self.build_batch(name, indices)
        except Failure as e:
            if len(indices) == 1:
                kind = "nasm" if str(e).startswith("nasm") else "internal"
                return [(indices[0], kind, str(e))], []
            half = len(indices) // 2
            return [], [indices[:half], indices[half:]]
        if os.path.getsize(com) > IMAGE_BYTES_MAX and len(indices) > 1:
            half = len(indices) // 2
            return [], [indices[:half], indices[half:]]
        out = self.path(name, "run")
        r = run([RUNNER, "--com", com, "--out", out, "--stdout", "file", "--timeout", str(RUN_TIMEOUT_SECONDS)])
        if r.returncode != 0:
            raise Failure("the QEMU runner failed:\n" + r.stderr)
        with open(os.path.join(out, "status")) as f:
            status = int(f.read().strip() or "-1")
        with open(os.path.join(out, "stdout"), "rb") as f:
            got = sections(f.read().decode("latin-1"))
        results = []
        for k, i in enumerate(indices):
            if i not in got:
                # The program before it stopped the machine or never ended
                # (or, for the first, the startup itself).
                if k == 0:
                    results.append((i, "wrong", "QEMU status %d before program %d printed anything" % (status, i)))
                    return results, [indices[1:]]
                return results, [indices[k:]]
            complete = k + 1 < len(indices) and indices[k + 1] in got
            if not complete and status != 0:
                results.append((i, "wrong", "QEMU status %d after program %d's output %r" % (status, i, got[i][-200:])))
                return results, [indices[k + 1:]] if k + 1 < len(indices) else []
            if got[i] == host[i]:
                results.append((i, "right", ""))
            else:
                results.append((i, "wrong", "host: %r\n8086: %r" % (host[i], got[i])))
        return results, []

    # --- the whole run ----------------------------------------------------

    def main(self):
        a = self.args
        os.makedirs(self.work, exist_ok=True)
        indices = list(range(a.first, a.first + a.count))
        for i in indices:
            with open(self.path("program_%d.cpp" % i), "w") as f:
                f.write(generate.program_source(a.seed, i))
        checked([a.clang] + CLANG_FLAGS + [os.path.join(PROGRAMS, "test_output.cpp"), "-o", self.path("test_output.ll")],
                "clang")
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            host = self.host_outputs(indices, pool)
            translated = []
            for i, kind, detail in pool.map(self.translate_one, indices):
                if kind == "translated":
                    translated.append(i)
                elif kind == "refused":
                    self.outcome[i] = "refused"
                    self.kinds[detail] += 1
                else:
                    self.outcome[i] = kind
                    self.detail[i] = detail
            pending = [translated[k:k + BATCH_PROGRAMS] for k in range(0, len(translated), BATCH_PROGRAMS)]
            serial = 0
            while pending:
                futures = []
                for batch in pending:
                    serial += 1
                    futures.append(pool.submit(self.run_batch, "batch_%d" % serial, batch, host))
                pending = []
                for future in futures:
                    results, more = future.result()
                    for i, kind, detail in results:
                        self.outcome[i] = kind
                        self.detail[i] = detail
                    pending += [m for m in more if m]
        return self.report(indices)

    def report(self, indices):
        counts = collections.Counter(self.outcome[i] for i in indices)
        print("programs %d (seed %d, from %d)" % (len(indices), self.args.seed, self.args.first))
        print("translated right %d" % counts["right"])
        print("refused %d" % counts["refused"])
        for kind, n in sorted(self.kinds.items(), key=lambda kv: (-kv[1], kv[0])):
            print("  %5d  %s" % (n, kind))
        print("internal errors %d" % counts["internal"])
        print("assembly NASM refused %d" % counts["nasm"])
        print("wrong %d" % counts["wrong"])
        bad = [i for i in indices if self.outcome[i] in ("internal", "nasm", "wrong")]
        for i in bad:
            print("\nprogram %d (%s): %s\n  %s" % (i, self.outcome[i], self.path("program_%d.cpp" % i),
                                                 self.detail[i].replace("\n", "\n  ")))
        return 1 if bad else 0


def parse_args():
    p = argparse.ArgumentParser(description="Random programs on the host and through the 8086 translator.")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--first", type=int, default=0, help="the first program's number")
    p.add_argument("--count", type=int, default=100)
    p.add_argument("--jobs", type=int, default=2)
    p.add_argument("--work", required=True, help="a directory for the programs and their builds")
    p.add_argument("--ir86", required=True)
    p.add_argument("--clang", default="clang++-14")
    p.add_argument("--llvm-link", dest="llvm_link", default="llvm-link-14")
    p.add_argument("--opt", default="opt-14")
    p.add_argument("--nasm", default="nasm")
    p.add_argument("--host-cxx", dest="host_cxx", default="c++")
    return p.parse_args()


def missing_tools(a):
    missing = [t for t in (a.ir86, a.clang, a.llvm_link, a.opt, a.nasm, a.host_cxx) if shutil.which(t) is None]
    if shutil.which("qemu-system-i386") is None and shutil.which("qemu-system-x86_64") is None:
        missing.append("qemu-system-i386")
    return missing


if __name__ == "__main__":
    arguments = parse_args()
    absent = missing_tools(arguments)
    if absent:
        if os.environ.get("RASTIMER_REQUIRE_EMULATORS") == "1":
            print("missing, but RASTIMER_REQUIRE_EMULATORS=1: " + " ".join(absent), file=sys.stderr)
            sys.exit(1)
        print("skipped: not installed: " + " ".join(absent))
        sys.exit(77)
    try:
        sys.exit(DiffTest(arguments).main())
    except Failure as failure:
        print("difftest: %s" % failure, file=sys.stderr)
        sys.exit(2)
