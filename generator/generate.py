#!/usr/bin/env python3
"""Generates the module's C++ from the schema descriptions.

    generate.py --out DIR SCHEMA.toml...     write the sources (only files whose text changed)
    generate.py --list-outputs SCHEMA.toml... print the files it would write, one per line

The schemas are given in start-up order.
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from kovragen import emit, model  # noqa: E402


def outputs(schemas):
    namespaces = list(dict.fromkeys(s.namespace for s in schemas))
    files = {f"include/kovraExtensions/{ns}.h": emit.header(ns, schemas, namespaces) for ns in namespaces}
    for schema in schemas:
        files[f"src/{schema.name}.cpp"] = emit.source(schema, namespaces)
        files[f"internal/{schema.name}.h"] = emit.internal_header(schema)
    files["src/startup.cpp"] = emit.startup(schemas, namespaces)
    files["kovraExtensions.map"] = emit.version_script(namespaces)
    return files


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--out", type=Path)
    group.add_argument("--list-outputs", action="store_true")
    parser.add_argument("schemas", nargs="+")
    args = parser.parse_args(argv)
    try:
        schemas = model.load(args.schemas)
    except model.DescriptionError as error:
        print(f"generate.py: {error}", file=sys.stderr)
        return 1
    files = outputs(schemas)
    if args.list_outputs:
        print("\n".join(files))
        return 0
    for relative, text in files.items():
        path = args.out / relative
        if path.exists() and path.read_text(encoding="utf-8") == text:
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
