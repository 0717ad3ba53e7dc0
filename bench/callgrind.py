#!/usr/bin/env python3
"""Instruction counts per call of the benchmark pairs, under callgrind.

Each member benchmark runs twice with a fixed iteration count (kovra-bench --kovra_iterations=N);
the difference of the two totals divided by the difference of the counts is the cost of one
iteration, free of start-up, checks and set-up, which both runs share. Registration is counted
with callgrind collecting inside Library::Initialize only, in a process of its own.

    bench/callgrind.py [--bench build/default/bench/kovra-bench] [--jobs 4] [--filter REGEX]
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

FAMILIES = [
    ("IntGet", "int getter"),
    ("IntSet", "int setter"),
    ("Has", "presence test"),
    ("DoubleGet", "double getter"),
    ("DoubleSet", "double setter"),
    ("StringGet", "string getter"),
    ("StringSet", "string setter"),
    ("EnumGet", "enumeration getter"),
    ("EnumSet", "enumeration setter"),
    ("IdRefGet", "ID reference getter"),
    ("IdListGet", "ID-reference list getter"),
    ("UriGet", "URI getter"),
    ("UriListGet", "URI list getter"),
    ("ChildListGet", "child list getter"),
    ("SingleChildGet", "single child getter"),
    ("VectorGet", "vector getter"),
    ("TripleGet", "triple getter"),
    ("DoubleListGet", "double list getter"),
]
VARIANTS = ("_Typed", "_Library", "_LibraryName")
FEW, MANY = 1000, 11000


def total_instructions(command, extra, expect=None):
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        run = subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + extra + command,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            raise RuntimeError("%s failed:\n%s%s" % (" ".join(command), run.stdout, run.stderr))
        if expect is not None and expect not in run.stdout:
            raise RuntimeError("%s ran no benchmark %s" % (" ".join(command), expect))
        with open(out) as f:
            for line in f:
                if line.startswith("summary:") or line.startswith("totals:"):
                    return int(line.split()[1])
    raise RuntimeError("no totals in the callgrind output of " + " ".join(command))


def per_call(bench, name):
    def count(iterations):
        return total_instructions(
            [bench, "--benchmark_filter=^%s(/|$)" % re.escape(name),
             "--benchmark_enable_random_interleaving=false", "--kovra_iterations=%d" % iterations],
            [], name + "/iterations:%d" % iterations)
    return (count(MANY) - count(FEW)) / (MANY - FEW)


def registration(bench):
    # The child form prints its own wall time and the class count; only the count is read.
    command = [bench, "--kovra_registration_child"]
    instructions = total_instructions(command, ["--toggle-collect=kovra_api::Library::Initialize()"])
    line = subprocess.run(command, stdout=subprocess.PIPE, text=True, check=True).stdout.split()
    if len(line) != 4 or line[3] != "1":
        raise RuntimeError("registration failed: " + " ".join(line))
    return instructions, int(line[1])


def positive(text):
    """An argparse type: a whole number from 1 up."""
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number from 1 up")
    return value


def parse_arguments():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n    ")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    bench = os.path.normpath(os.path.join(here, "..", "build", "default", "bench", "kovra-bench"))
    parser.add_argument("--bench", default=bench, metavar="PROGRAM",
                        help="the benchmark program to count (default: %(default)s)")
    parser.add_argument("--jobs", type=positive, default=4, metavar="N",
                        help="callgrind processes run at once (default: %(default)s)")
    parser.add_argument("--filter", default="", metavar="REGEX",
                        help="count only the member families whose benchmark name (IntGet, "
                             "UriListGet, ...) the regular expression matches; registration is "
                             "counted in any case (default: every family)")
    args = parser.parse_args()
    try:
        families = [f for f in FAMILIES if re.search(args.filter, f[0])]
    except re.error as error:
        parser.error(f"--filter {args.filter!r}: {error}")
    if not families:
        parser.error(f"--filter {args.filter!r} matches no family of "
                     f"{', '.join(f[0] for f in FAMILIES)}")
    return args, families


def main():
    args, families = parse_arguments()
    names = [family + variant for family, _ in families for variant in VARIANTS]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        counts = dict(zip(names, pool.map(lambda n: per_call(args.bench, n), names)))
        reg = pool.submit(registration, args.bench)

        print("instructions per call (callgrind; ratio = typed member / (library call + name)):")
        print("  %-26s %9s %9s %9s %12s %10s" %
              ("family", "typed", "library", "lib+name", "typed/(l+n)", "typed/lib"))
        for family, label in families:
            typed, library, named = (counts[family + v] for v in VARIANTS)
            print("  %-26s %9.0f %9.0f %9.0f %12.2f %10.2f" %
                  (label, typed, library, named, typed / named, typed / library))
        instructions, classes = reg.result()
        print("\nregistration (Library::Initialize in a fresh process): %d instructions for %d "
              "classes, %.0f per class" % (instructions, classes, instructions / classes))


if __name__ == "__main__":
    try:
        main()
    except RuntimeError as error:
        sys.exit(str(error))
