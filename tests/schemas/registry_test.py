#!/usr/bin/env python3
"""The registry against the schema descriptions.

Runs the registry tool on the module and checks, class by class in link order, every descriptor
fact and every field with its facets in registration order, as the descriptions give them.

    registry_test.py TOOL MODULE CONSTANTS_HEADER SCHEMA.toml...
"""

import json
import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "generator"))

from kovragen import loader, names  # noqa: E402


def registered(text, base_uri):
    """The text the library holds for a registered class text (model.ClassText)."""
    return " ".join(base_uri + w if text.qualified else w for w in text.words)


def expected_class(cls, base_uri):
    schema = cls.schema
    text = lambda t: registered(t, base_uri)
    base = text(cls.base_text)  # the stated text, else the base's name ("Object" for the root)
    deprecated = cls.deprecated
    namespace = base_uri + schema.uri_path
    return {
        "module": True,
        "qualified": names.qualified_name(namespace, cls.name),
        "name": cls.name,
        "xml_type": cls.xml_type,
        "version": None if deprecated else schema.version,
        "namespace": namespace,
        "prefix": schema.prefix,
        "base": base,
        "equivalence": text(cls.equivalence_text) if cls.equivalence_text is not None else "",
        "abstract": cls.abstract,
        "deprecated": int(deprecated),
        "fields": [expected_field(f, text) for f in cls.fields],
    }


def expected_field(f, text):
    kind = f.kind_row
    default = f.default
    if f.default_entry is not None:
        default = f.allowed_values[f.default_entry]
    return {
        "name": f.name,
        "kind": kind.code,  # an enumeration's id is checked separately
        "class": text(f.class_text) if f.class_text is not None else None,
        "allowed": f.allowed_values,
        "length": kind.length,
        "required": int(f.required),
        "default": default,
        "deprecated": int(f.deprecated),
    }


def compare(expected, actual, where, problems):
    for key, value in expected.items():
        if key == "fields":
            names = [f["name"] for f in actual["fields"]]
            if names != [f["name"] for f in value]:
                problems.append(f"{where}: fields {names}, expected {[f['name'] for f in value]}")
                continue
            for e, a in zip(value, actual["fields"]):
                compare(e, a, f"{where} field {e['name']}", problems)
        elif key == "kind" and value is None:
            if not isinstance(actual[key], int) or actual[key] < 100:
                problems.append(f"{where}: kind {actual[key]} is not an enumeration's id")
        elif actual.get(key) != value:
            problems.append(f"{where}: {key} is {actual.get(key)!r}, expected {value!r}")


def main(tool, module, constants, *descriptions):
    base_uri = re.search(r'#define KOVRA_SCHEMAS_BASE_URI "([^"]*)"', Path(constants).read_text()).group(1)
    schemas = loader.load(descriptions)
    run = subprocess.run([tool, "--json", "--module", module], capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stderr)
        return 1
    # JSON Lines end each record with "\n" alone: a registered text may hold U+2028 and the like.
    registered = [json.loads(line) for line in run.stdout.split("\n") if line]
    problems = []

    # Library classes first, then the module's classes in link-node order, schema by schema.
    module_classes = [c for c in registered if c["module"]]
    expected_order = [base_uri + names.qualified_name(s.uri_path, c.name)
                      for s in schemas for c in s.linked_classes()]
    if [c["qualified"] for c in module_classes] != expected_order:
        problems.append("the module's classes are not registered in link-node order")
    if any(c["module"] for c in registered[: len(registered) - len(module_classes)]):
        problems.append("library classes are not all registered before the module's")
    ids = [c["id"] for c in registered]
    if len(set(ids)) != len(ids):
        problems.append("two classes share an id")

    by_name = {c["qualified"]: c for c in module_classes}
    enum_ids = {}
    for schema in schemas:
        for cls in schema.linked_classes():
            expected = expected_class(cls, base_uri)
            actual = by_name.get(expected["qualified"])
            if actual is None:
                problems.append(f"{cls.cpp} is not registered")
                continue
            compare(expected, actual, cls.cpp, problems)
            for f, a in zip(cls.fields, actual["fields"]):
                if f.kind_row.enumerated:  # one id per enumeration, whoever registers it
                    name = f.enum.cpp
                    if enum_ids.setdefault(name, a["kind"]) != a["kind"]:
                        problems.append(f"{cls.cpp} field {f.name}: {name} registered with two ids")
    if len(set(enum_ids.values())) != len(enum_ids):
        problems.append("two enumerations share a field-kind id")

    for p in problems:
        print(p)
    print(f"{len(expected_order)} classes checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
