#!/usr/bin/env python3
"""Generates the module's C++ from the schema descriptions.

    generate.py --out DIR SCHEMA.toml...     write the sources (only files whose text changed)
    generate.py --list-outputs SCHEMA.toml... print the files it would write, one per line

The schemas are given in start-up order. The outputs are written all or nothing: each changed file
goes to a temporary file beside it, and the temporary files are renamed only once all are written.
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from kovragen import emit, model, names  # noqa: E402


def outputs(schemas):
    namespaces = list(dict.fromkeys(s.namespace for s in schemas))
    files = {names.public_header(ns): emit.header(ns, schemas, namespaces) for ns in namespaces}
    for schema in schemas:
        files[names.source_file(schema.name)] = emit.source(schema, namespaces)
        files[names.internal_header(schema.name)] = emit.internal_header(schema)
    files[names.startup_file()] = emit.startup(schemas, namespaces)
    files[names.version_script()] = emit.version_script(namespaces)
    files[names.facts_header()] = emit.facts(schemas)
    return files


def write(out, files):
    """Writes the changed files all or nothing; raises OSError after taking back what it wrote."""
    pending = []
    try:
        for relative, text in files.items():
            path = out / relative
            if path.is_file() and path.read_text(encoding="utf-8") == text:
                continue
            path.parent.mkdir(parents=True, exist_ok=True)
            temporary = path.with_name(path.name + ".tmp")
            pending.append((temporary, path))
            temporary.write_text(text, encoding="utf-8")
        for temporary, path in pending:
            if path.is_dir():
                raise IsADirectoryError(f"{path} is a folder")
    except OSError:
        for temporary, _ in pending:
            temporary.unlink(missing_ok=True)
        raise
    for temporary, path in pending:
        temporary.replace(path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--out", type=Path)
    group.add_argument("--list-outputs", action="store_true")
    parser.add_argument("schemas", nargs="+")
    args = parser.parse_args(argv)
    try:
        schemas = model.load(args.schemas)
        files = outputs(schemas)
    except (model.DescriptionError, emit.EmitError) as error:
        print(f"generate.py: {error}", file=sys.stderr)
        return 1
    if args.list_outputs:
        print("\n".join(files))
        return 0
    try:
        write(args.out, files)
    except OSError as error:
        print(f"generate.py: cannot write the outputs to {args.out}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
