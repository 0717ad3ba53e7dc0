#!/usr/bin/env python3
"""The randomized test's command line: each bad flag or value prints the usage to stderr and exits
2, --help prints it to stdout and exits 0, and the largest values still run.

    arguments_test.py RANDOM_TESTS
"""

import subprocess
import sys

USAGE = "usage: "
CASES = [
    # (arguments, status, where the usage goes: "stdout", "stderr" or None for a run)
    (["--bogus"], 2, "stderr"),
    (["--count"], 2, "stderr"),
    (["--count", "5", "--seed"], 2, "stderr"),
    (["--count", "abc"], 2, "stderr"),
    (["--count", ""], 2, "stderr"),
    (["--count", "12x"], 2, "stderr"),
    (["--count", "-5"], 2, "stderr"),
    (["--count", "+5"], 2, "stderr"),
    (["--count", " 5"], 2, "stderr"),
    (["--count", "9223372036854775808"], 2, "stderr"),
    (["--count", "--seed", "5"], 2, "stderr"),
    (["--seed", "-1"], 2, "stderr"),
    (["--seed", "18446744073709551616"], 2, "stderr"),
    (["--runs", "2147483648"], 2, "stderr"),
    (["--runs", "1.5"], 2, "stderr"),
    (["--dangling", "2"], 2, "stderr"),
    (["--dangling", "10"], 2, "stderr"),
    (["extra"], 2, "stderr"),
    (["--count", "5", "extra"], 2, "stderr"),
    (["--help"], 0, "stdout"),
    (["--count", "0", "--help"], 0, "stdout"),
    (["--count", "0", "--seed", "18446744073709551615", "--runs", "2", "--dangling", "0"], 0, None),
    (["--count", "3", "--seed", "007", "--dangling", "1"], 0, None),
]


def main(program):
    problems = []
    for arguments, status, usage in CASES:
        try:  # a value read wrongly can ask for a run without end
            run = subprocess.run([program, *arguments], capture_output=True, text=True, timeout=60)
        except subprocess.TimeoutExpired:
            problems.append(f"{arguments}: still running after 60 s")
            continue
        streams = {"stdout": run.stdout, "stderr": run.stderr}
        wrong = run.returncode != status
        if usage is None:
            wrong |= "no failure" not in run.stdout or USAGE in run.stdout + run.stderr
        else:
            other = "stderr" if usage == "stdout" else "stdout"
            wrong |= not streams[usage].startswith(USAGE) or streams[other] != ""
        if wrong:
            problems.append(f"{arguments}: status {run.returncode}, stdout {run.stdout[:80]!r}, "
                            f"stderr {run.stderr[:80]!r}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
