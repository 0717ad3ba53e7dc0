#!/usr/bin/env python3
"""Writes the randomized test's catalogue: every class of the described schemas with its factory and,
per field (its own and its module bases'), the family and the member-function pointers of its typed
members, in the order the generator declares them. Names, literals and member types come from the
generator's own model and rules (names, emit's literals and its placeholder filler), so a new schema
or field joins the test by itself.

Each schema's classes go into one or more files of their own (catalogue_SCHEMA_N.cpp, in link
order), and catalogue.cpp assembles them in the schemas' order, so that no unit compiles for long.

    catalogue.py --out DIR SCHEMA.toml...       writes catalogue.cpp and the schemas' files
    catalogue.py --list-outputs SCHEMA.toml...  names them, one a line
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "generator"))

from kovragen import emit, families, files, loader, model, names  # noqa: E402

# The adaptor of families.h that checks a family's members, per family of the generator.
ADAPTORS = {
    "int": "Int", "double": "Double", "string": "Text", "int_list": "IntList", "double_list": "DoubleList",
    "double_triple": "DoubleTriple", "vector": "Vector", "enum": "Enum", "id_ref": "IdRef", "id_refs": "IdRefs",
    "uri_ref": "UriRef", "uri_refs": "UriRefs", "element": "Element", "elements": "Elements",
}


def check_adaptors():
    """Every family of the generator has its adaptor, and every adaptor its family."""
    missing, unknown = set(families.FAMILIES) - set(ADAPTORS), set(ADAPTORS) - set(families.FAMILIES)
    if missing or unknown:
        raise SystemExit(f"catalogue.py: families without an adaptor {sorted(missing)}, "
                         f"adaptors of no family {sorted(unknown)}")


def pointer(member, declaring, values):
    """The member-function pointer of a typed member, its types filled as the generator fills them."""
    params = ", ".join(emit.fill(t, values) for t, _ in member.params)
    const = " const" if member.const else ""
    kind = f"{emit.fill(member.result, values)} ({declaring}::*)({params}){const}"
    return f"static_cast<{kind}>(&{declaring}::{member.name})"


def field_entry(field, declaring):
    """The field's adaptor type and the expression that makes it."""
    facts = field.kind_row  # the family table's row of the field's kind
    values = emit.placeholders(field)
    pointers = ",\n        ".join(pointer(m, declaring, values) for m in field.members)
    name = values["N"]  # the field the members store into
    adaptor = ADAPTORS[facts.family]
    if facts.enumerated:
        texts = ", ".join(emit.c_string(v) for v in dict.fromkeys(field.enum.values + field.allowed_values))
        kind = f"{adaptor}<{declaring}, {field.enum.cpp}>"
        args = f"{name}, std::vector<std::string>{{{texts}}},\n        {pointers}"
    elif facts.element:
        kind = f"{adaptor}<{declaring}, {field.element_class}>"
        args = f"{name}, {emit.c_string(field.element_class)},\n        {pointers}"
    else:
        kind = f"{adaptor}<{declaring}>"
        args = f"{name},\n        {pointers}"
    return kind, f"std::make_shared<{kind}>({args})"


# A unit's compile time goes mostly into the adaptor types it instantiates (each with its Step and
# Check), so a schema's classes are written in runs of at most this many distinct adaptor types.
TYPES_PER_UNIT = 20


class Part:
    def __init__(self, schema, number):
        self.number = number
        self.file = f"catalogue_{schema.name}_{number}.cpp"  # schema names are unique identifiers
        self.classes = []  # (C++ name, entries)
        self.types = set()


def parts(schemas):
    """Each schema's classes in link order with their entries, cut into runs, and the library
    classes that serve as element classes."""
    by_cpp = {c.cpp: c for s in schemas for c in s.classes}
    result, library_elements = [], []
    for schema in schemas:
        part = None
        for cls in schema.linked_classes():
            chain, link = [], cls
            while link is not None:
                chain.insert(0, link)
                link = by_cpp.get(link.base)
            entries = [field_entry(f, c.cpp) for c in chain for f in c.fields]
            for c in chain:
                for f in c.fields:
                    if f.element_class and f.element_class not in by_cpp:
                        library_elements.append(f.element_class)
            types = {kind for kind, _ in entries}
            if part is None or (part.classes and len(part.types | types) > TYPES_PER_UNIT):
                part = Part(schema, 1 if part is None else part.number + 1)
                result.append(part)
            part.classes.append((cls.cpp, [e for _, e in entries]))
            part.types |= types
    return result, list(dict.fromkeys(library_elements))


HEADER = ["// Written by tests/random/catalogue.py from the schema descriptions; not to be edited.",
          "", '#include "tests/random/families.h"', ""]


def main(args):
    listing = args[:1] == ["--list-outputs"]
    if not listing and (len(args) < 2 or args[0] != "--out"):
        sys.stderr.write(__doc__)
        return 2
    descriptions = args[1:] if listing else args[2:]
    check_adaptors()
    try:
        schemas = loader.load([Path(d) for d in descriptions])
        cut, library_elements = parts(schemas)
    except (model.DescriptionError, emit.EmitError) as error:
        print(f"catalogue.py: {error}", file=sys.stderr)
        return 1
    if listing:
        print("\n".join(["catalogue.cpp"] + [part.file for part in cut]))
        return 0
    written = {}
    namespaces = dict.fromkeys(s.namespace for s in schemas)
    includes = [f"#include <{names.public_include(ns)}>" for ns in namespaces]
    for n, part in enumerate(cut):
        lines = HEADER + includes + ["", "namespace kovra_random {", "", "namespace {"]
        # One function per class: the optimizer takes far longer over one function of them all.
        for c, (cls, entries) in enumerate(part.classes):
            lines += ["", f"[[gnu::noinline]] ClassEntry Entry{c}() {{",
                      f"  return Class<{cls}>({emit.c_string(cls)}, {{"]
            lines += [f"      {e}," for e in entries]
            lines += ["  });", "}"]
        lines += ["", "}  // namespace", "",
                  f"void AddClasses{n}(std::vector<ClassEntry>& classes) {{"]
        lines += [f"  classes.push_back(Entry{c}());" for c in range(len(part.classes))]
        lines += ["}", "", "}  // namespace kovra_random", ""]
        written[part.file] = "\n".join(lines)
    lines = HEADER + ["namespace kovra_random {", ""]
    lines += [f"void AddClasses{n}(std::vector<ClassEntry>& classes);  // {part.file}"
              for n, part in enumerate(cut)]
    lines += ["", "std::vector<ClassEntry> MakeCatalogue() {", "  std::vector<ClassEntry> classes;"]
    lines += [f"  AddClasses{n}(classes);" for n in range(len(cut))]
    # Library classes that serve as element classes: no typed members of the module.
    for name in library_elements:
        lines.append(f"  classes.push_back(Class<{name}>({emit.c_string(name)}, {{}}));")
    lines += ["  return classes;", "}", "", "}  // namespace kovra_random", ""]
    written["catalogue.cpp"] = "\n".join(lines)
    # Only changed files are written (an unchanged file is not rebuilt), and the files of a schema
    # taken out are removed.
    files.write(Path(args[1]), written)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
