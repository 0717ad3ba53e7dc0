#!/usr/bin/env python3
"""The module's export table against the schema descriptions.

Every class exports exactly the number of function names its description states (distinct
demangled signatures: a constructor or destructor has several symbols but one name), every
enumeration class twelve (ten members and its two namespace-scope operators), and the data is
exactly the class ids, field-kind ids, value objects and virtual tables (with the run-time type
information of each class). Nothing else is exported.

    exports_test.py MODULE SCHEMA.toml...
"""

import subprocess
import sys
from collections import Counter
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "generator"))

from kovragen import families, loader, names  # noqa: E402

ENUM_NAMES = families.ENUM_MEMBERS


def exported(module):
    listing = subprocess.run(["nm", "-D", "-C", "--defined-only", module], capture_output=True,
                             text=True, check=True).stdout
    functions, data = set(), set()
    for line in listing.splitlines():
        parts = line.split(" ", 2)
        if len(parts) < 3:
            continue
        kind, name = parts[1], parts[2]
        (functions if kind in "TtWw" else data).add(name)
    return functions, data


def owner(name, classes, enums):
    """The class or enumeration class a function name belongs to."""
    head = name.split("(", 1)[0]
    ns, _, rest = head.partition("::")
    scope = rest.split("::", 1)[0] if "::" in rest else None
    if scope is not None and f"{ns}::{scope}" in classes | enums:
        return f"{ns}::{scope}"
    if rest in ("operator==", "operator!="):  # int operator==(const eX&, const eX&)
        argument = name.split("(", 1)[1].split(" const&", 1)[0]
        if argument in enums:
            return argument
    return None


def main(module, *descriptions):
    schemas = loader.load(descriptions)
    classes = {c.cpp: c for s in schemas for c in s.classes}
    enums = {f"{s.namespace}::{e.name}": e for s in schemas for e in s.enums}
    functions, data = exported(module)

    counts = Counter()
    problems = []
    for name in functions:
        who = owner(name, set(classes), set(enums))
        if who is None:
            problems.append(f"exported but no member of a class: {name}")
        else:
            counts[who] += 1
    for cpp, cls in classes.items():
        if counts[cpp] != cls.exports:
            problems.append(f"{cpp} exports {counts[cpp]} function names, expected {cls.exports}")
    for cpp in enums:
        if counts[cpp] != ENUM_NAMES:
            problems.append(f"{cpp} exports {counts[cpp]} function names, expected {ENUM_NAMES}")

    def type_data(cpp):
        return {f"vtable for {cpp}", f"typeinfo for {cpp}", f"typeinfo name for {cpp}"}

    expected_data = set()
    for schema in schemas:
        ns = schema.namespace
        for cls in schema.classes:
            expected_data |= {f"{ns}::{names.class_id(cls.name)}"} | type_data(cls.cpp)
        for e in schema.enums:
            expected_data |= {f"{ns}::{e.kind_id}"} | type_data(f"{ns}::{e.name}")
            expected_data |= {f"{ns}::{names.value_object(e.name, v)}" for v in e.values}
    for name in sorted(data - expected_data):
        problems.append(f"exported data not of the module's interface: {name}")
    for name in sorted(expected_data - data):
        problems.append(f"not exported: {name}")

    for p in sorted(problems):
        print(p)
    total = sum(counts.values())
    print(f"{len(classes)} classes and {len(enums)} enumeration classes, {total} function names, "
          f"{len(data)} data symbols; {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
