#!/usr/bin/env python3
"""The randomized test's command line: each bad flag or value says what was wrong and prints the
usage to stderr and exits 2; -h and --help print the help (every flag with its default) to stdout
and exit 0; the largest values still run; a report or help text that cannot be written is a
failure.

    arguments_test.py RANDOM_TESTS
"""

import subprocess
import sys

USAGE = "usage: random_tests"
RUNS = "--runs takes a whole number from 1 to 2147483647"
COUNT = "--count takes a whole number from 0 to 9223372036854775807"
REFUSALS = [
    # (arguments, what the message says was wrong)
    (["--bogus"], 'unknown argument "--bogus"'),
    (["--count", "5", "extra"], 'unknown argument "extra"'),
    (["--help", "-x"], 'unknown argument "-x"'),
    (["--count"], "--count needs a value"),
    (["--count", "5", "--seed"], "--seed needs a value"),
    (["--count", "abc"], f'{COUNT}, not "abc"'),
    (["--count", ""], f'{COUNT}, not ""'),
    (["--count", "12x"], f'{COUNT}, not "12x"'),
    (["--count", "-5"], f'{COUNT}, not "-5"'),
    (["--count", "+5"], f'{COUNT}, not "+5"'),
    (["--count", " 5"], f'{COUNT}, not " 5"'),
    (["--count", "9223372036854775808"], f'{COUNT}, not "9223372036854775808"'),
    (["--count", "--seed", "5"], f'{COUNT}, not "--seed"'),
    (["--seed", "-1"], '--seed takes a whole number from 0 to 18446744073709551615, not "-1"'),
    (["--seed", "18446744073709551616"], "--seed takes a whole number from 0 to"),
    (["--runs", "0"], f'{RUNS}, not "0"'),
    (["--runs", "2147483648"], f'{RUNS}, not "2147483648"'),
    (["--runs", "1.5"], f'{RUNS}, not "1.5"'),
    (["--dangling", "2"], '--dangling takes a whole number from 0 to 1, not "2"'),
    (["--dangling", "10"], '--dangling takes a whole number from 0 to 1, not "10"'),
]
RUNS_THAT_PASS = [
    ["--count", "0", "--seed", "18446744073709551615", "--runs", "2", "--dangling", "0"],
    ["--count", "3", "--seed", "007", "--dangling", "1"],
]
# Every flag of the help, with its default.
HELP_LINES = ["--count N", "default 20000", "--seed S", "default 1)", "--runs R",
              "--dangling 0|1", "-h, --help"]


def run(program, arguments, stdout=subprocess.PIPE):
    try:  # a value read wrongly can ask for a run without end
        return subprocess.run([program, *arguments], stdout=stdout, stderr=subprocess.PIPE,
                              text=True, timeout=60)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(arguments, "timeout", "", "still running after 60 s")


def main(program):
    problems = []

    def check(arguments, wrong, done):
        if wrong:
            problems.append(f"{arguments}: status {done.returncode}, stdout {done.stdout[:80]!r}, "
                            f"stderr {done.stderr[:120]!r}")

    for arguments, text in REFUSALS:
        done = run(program, arguments)
        lines = done.stderr.splitlines()
        check(arguments, done.returncode != 2 or done.stdout != "" or len(lines) != 2
              or text not in lines[0] or not lines[1].startswith(USAGE), done)

    help_text = run(program, ["--help"])
    check(["--help"], help_text.returncode != 0 or help_text.stderr != ""
          or not help_text.stdout.startswith(USAGE)
          or any(line not in help_text.stdout for line in HELP_LINES), help_text)
    for arguments in (["-h"], ["--count", "0", "--help"]):
        done = run(program, arguments)
        check(arguments, done.returncode != 0 or done.stdout != help_text.stdout, done)

    for arguments in RUNS_THAT_PASS:
        done = run(program, arguments)
        check(arguments, done.returncode != 0 or "no failure" not in done.stdout
              or USAGE in done.stdout + done.stderr, done)

    # Output to a full device: the run or the help cannot say what it did.
    for arguments in (["--count", "3"], ["--help"]):
        with open("/dev/full", "w") as full:
            done = run(program, arguments, stdout=full)
        check(arguments + [">/dev/full"], done.returncode != 1 or "cannot write" not in done.stderr,
              done)

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
