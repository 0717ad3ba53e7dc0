#!/usr/bin/env python3
"""The registry tool's refusals: a module it cannot load, a registration the library refuses, a
library that registers no class, an output it cannot write and a bad command line each end with a
clear message and a non-zero status.

    registry_tool_test.py TOOL CLASHING_MODULE
"""

import subprocess
import sys

CASES = [
    # (arguments, status, text the message must hold[, file the output goes to])
    (["--module", "/nonexistent/libnothing.so"], 1, "cannot load /nonexistent/libnothing.so"),
    (["--module", "{clash}"], 1, "/Schemas/KOVRASchema:IdObject is already registered"),
    (["--jsn"], 2, "usage: kovra-registry"),
    (["--module", ""], 1, 'the module "" registered no class'),
    (["--module", "libz.so.1"], 1, 'the module "libz.so.1" registered no class'),
    (["--module", "libkovraSDK.so"], 1, 'the module "libkovraSDK.so" registered no class'),
    ([], 1, "cannot write the listing", "/dev/full"),
    (["--json"], 1, "cannot write the listing", "/dev/full"),
]


def main(tool, clash):
    problems = []
    for arguments, status, text, *output in CASES:
        arguments = [a.replace("{clash}", clash) for a in arguments]
        if output:
            with open(output[0], "w") as out:
                run = subprocess.run([tool, *arguments], stdout=out, stderr=subprocess.PIPE,
                                     text=True)
        else:
            run = subprocess.run([tool, *arguments], capture_output=True, text=True)
        if run.returncode != status or text not in run.stderr or run.stdout:
            problems.append(f"{arguments}: status {run.returncode}, stderr {run.stderr!r}, "
                            f"stdout {run.stdout[:80]!r}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
