#!/usr/bin/env python3
"""The registry tool's refusals: a module it cannot load, a registration the library refuses, and
a bad command line each end with a clear message and a non-zero status.

    registry_tool_test.py TOOL CLASHING_MODULE
"""

import subprocess
import sys

CASES = [
    # (arguments, status, text the message must hold)
    (["--module", "/nonexistent/libnothing.so"], 1, "cannot load /nonexistent/libnothing.so"),
    (["--module", "{clash}"], 1, "/Schemas/KOVRASchema:IdObject is already registered"),
    (["--jsn"], 2, "usage: kovra-registry"),
]


def main(tool, clash):
    problems = []
    for arguments, status, text in CASES:
        arguments = [a.replace("{clash}", clash) for a in arguments]
        run = subprocess.run([tool, *arguments], capture_output=True, text=True)
        if run.returncode != status or text not in run.stderr or run.stdout:
            problems.append(f"{arguments}: status {run.returncode}, stderr {run.stderr!r}, "
                            f"stdout {run.stdout[:80]!r}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
