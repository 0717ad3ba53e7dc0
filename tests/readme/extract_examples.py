#!/usr/bin/env python3
"""The C++ examples of a Markdown file, as sources a test compiles.

    extract_examples.py MARKDOWN OUTDIR NAME...

Every ```cpp block must follow a line `<!-- example: NAME -->`, and the names must be exactly the
NAMEs given, so that an example is neither left unbuilt nor built under a stale name. For each,
OUTDIR/NAME.includes.h receives the block's #include lines and OUTDIR/NAME.body.h the rest, to be
included inside a function; #line directives point compiler messages at the Markdown file. A file
is rewritten only when its content changes.
"""

import re
import sys
from pathlib import Path

LABEL = re.compile(r"<!-- example: ([a-z_]+) -->")


def examples(path):
    lines = Path(path).read_text(encoding="utf-8").splitlines()
    found = {}
    label = None
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        match = LABEL.fullmatch(line)
        if match:
            label = match.group(1)
        elif line == "```cpp":
            if label is None:
                sys.exit(f"{path}:{i + 1}: a C++ example without an example label")
            if label in found:
                sys.exit(f"{path}:{i + 1}: a second example named {label}")
            start = i + 1
            end = start
            while end < len(lines) and lines[end].strip() != "```":
                end += 1
            if end == len(lines):
                sys.exit(f"{path}:{i + 1}: the example {label} does not end")
            found[label] = (start + 1, lines[start:end])  # first line, 1-based
            label = None
            i = end
        elif line:
            label = None  # a label names the block right below it
        i += 1
    return found


def write(path, text):
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


def main(markdown, outdir, names):
    found = examples(markdown)
    if sorted(found) != sorted(names):
        sys.exit(f"{markdown}: examples {sorted(found)}, the test builds {sorted(names)}")
    out = Path(outdir)
    out.mkdir(parents=True, exist_ok=True)
    source = Path(markdown).resolve().as_posix()
    for name, (first, lines) in found.items():
        includes, body = [], []
        for number, line in enumerate(lines, first):
            target = includes if line.startswith("#include") else body
            target.append(f'#line {number} "{source}"\n{line}\n')
        write(out / f"{name}.includes.h", "".join(includes))
        write(out / f"{name}.body.h", "".join(body))


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
