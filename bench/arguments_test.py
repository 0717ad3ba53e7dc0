#!/usr/bin/env python3
"""The command lines of kovra-bench and bench/callgrind.py: a bad value of one of their own flags
says what was wrong and exits 2 before anything is measured; --help names every flag.

    arguments_test.py KOVRA_BENCH CALLGRIND_PY
"""

import subprocess
import sys

BENCH_NUMBER = "takes =N, N a whole number from 1 up"
BENCH_CASES = [
    # (arguments, what the message says was wrong)
    (["--kovra_iterations=abc"], f'--kovra_iterations {BENCH_NUMBER}, not "--kovra_iterations=abc"'),
    (["--kovra_iterations=0"], f"--kovra_iterations {BENCH_NUMBER}"),
    (["--kovra_iterations=-1"], f"--kovra_iterations {BENCH_NUMBER}"),
    (["--kovra_iterations=5x"], f"--kovra_iterations {BENCH_NUMBER}"),
    (["--kovra_iterations"], f"--kovra_iterations {BENCH_NUMBER}"),
    (["--kovra_registration_iterations=0"], f"--kovra_registration_iterations {BENCH_NUMBER}"),
    (["--kovra_registration_iterations="], f"--kovra_registration_iterations {BENCH_NUMBER}"),
    (["--benchmark_filter=IntGet", "--kovra_registration_iterations=-1"],
     f"--kovra_registration_iterations {BENCH_NUMBER}"),
    (["--kovra_iteration=5"], 'unknown flag "--kovra_iteration=5"'),
]
CALLGRIND_CASES = [
    (["--jobs", "0"], "argument --jobs: '0' is not a whole number from 1 up"),
    (["--jobs", "-2"], "argument --jobs: '-2' is not a whole number from 1 up"),
    (["--jobs", "two"], "argument --jobs: 'two' is not a whole number from 1 up"),
    (["--filter", "NoSuchFamily"], "--filter 'NoSuchFamily' matches no family"),
    (["--filter", "("], "--filter '(': "),
]


def run(command):
    try:  # a flag read wrongly starts the whole benchmark set
        return subprocess.run(command, capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(command, "timeout", "", "still running after 60 s")


def main(bench, callgrind):
    problems = []
    script = [sys.executable, callgrind, "--bench", bench]
    for command, cases in (([bench], BENCH_CASES), (script, CALLGRIND_CASES)):
        for arguments, text in cases:
            done = run(command + arguments)
            if done.returncode != 2 or text not in done.stderr or done.stdout:
                problems.append(f"{arguments}: status {done.returncode}, stdout "
                                f"{done.stdout[:80]!r}, stderr {done.stderr[:160]!r}")
    for command, flags in (([bench], ["--kovra_iterations=N", "--kovra_registration_iterations=N",
                                      "--benchmark_filter"]),
                           (script, ["--bench PROGRAM", "--jobs N", "--filter REGEX", "default: 4"])):
        done = run(command + ["--help"])
        missing = [flag for flag in flags if flag not in done.stdout]
        if done.returncode != 0 or missing:
            problems.append(f"{command[-1]} --help: status {done.returncode}, without {missing}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
