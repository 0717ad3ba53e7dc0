#!/usr/bin/env python3
"""Generates the module's C++ from the schema descriptions.

    generate.py --out DIR SCHEMA.toml...     write the sources (only files whose text changed)
    generate.py --list-outputs SCHEMA.toml... print the files it would write, one per line
    generate.py --list-inputs                 print the library's and the frame's files it reads

The schemas are given in start-up order. The outputs are written all or nothing, and the files of an
earlier run that are no longer outputs (a schema taken out) are removed (kovragen/files.py).
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from kovragen import catalogue, emit, files, loader, model, names  # noqa: E402


def outputs(module):
    texts = {names.public_header(ns.name): emit.header(ns, module) for ns in module.namespaces}
    for schema in module.schemas:
        texts[names.source_file(schema.name)] = emit.source(schema)
        texts[names.internal_header(schema.name)] = emit.internal_header(schema)
    texts[names.startup_file()] = emit.startup(module)
    texts[names.version_script()] = emit.version_script(module)
    texts[names.facts_header()] = emit.facts(module.schemas)
    return texts


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--out", type=Path)
    group.add_argument("--list-outputs", action="store_true")
    group.add_argument("--list-inputs", action="store_true")
    parser.add_argument("schemas", nargs="*")
    args = parser.parse_args(argv)
    if args.list_inputs:
        print("\n".join(str(p) for p in catalogue.inputs()))
        return 0
    if not args.schemas:
        parser.error("the schemas are missing")
    try:
        written = outputs(loader.load_module(args.schemas))
    except (model.DescriptionError, emit.EmitError) as error:
        print(f"generate.py: {error}", file=sys.stderr)
        return 1
    if args.list_outputs:
        print("\n".join(written))
        return 0
    try:
        files.write(args.out, written)
    except OSError as error:
        print(f"generate.py: cannot write the outputs to {args.out}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
