#!/usr/bin/env python3
"""Writes the randomized test's catalogue: every class of the described schemas with its factory and,
per field (its own and its module bases'), the family and the member-function pointers of its typed
members, in the order the generator declares them. Names come from the generator's own model, so a
new schema or field joins the test by itself.

    catalogue.py OUT.cpp SCHEMA.toml...
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "generator"))

from kovragen import families, model  # noqa: E402


def cpp_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def pointer(member, declaring, field):
    def fill(t):
        t = t.replace("{E}", field.element_class or "")
        return t.replace("{ENUM}", field.enum.cpp if field.enum is not None else "")

    params = ", ".join(fill(t) for t, _ in member.params)
    const = " const" if member.const else ""
    kind = f"{fill(member.result)} ({declaring}::*)({params}){const}"
    return f"static_cast<{kind}>(&{declaring}::{member.name})"


def field_entry(field, declaring):
    family = families.KINDS[field.kind].family
    pointers = ",\n        ".join(pointer(m, declaring, field) for m in field.members)
    name = f'u"{field.row.get("acts_on", field.name)}"'  # the field the members store into
    if family == "enum":
        values = list(dict.fromkeys((field.enum.values or []) + (field.allowed_values or [])))
        texts = ", ".join(cpp_text(v) for v in values)
        return (f"std::make_shared<Enum<{declaring}, {field.enum.cpp}>>({name}, "
                f"std::vector<std::string>{{{texts}}},\n        {pointers})")
    if family in ("element", "elements"):
        e = field.element_class
        return (f"std::make_shared<{family.capitalize()}<{declaring}, {e}>>({name}, {cpp_text(e)},"
                f"\n        {pointers})")
    adaptor = "Text" if family == "string" else "".join(w.capitalize() for w in family.split("_"))
    return f"std::make_shared<{adaptor}<{declaring}>>({name},\n        {pointers})"


def main(out, *descriptions):
    schemas = model.load([Path(d) for d in descriptions])
    by_cpp = {c.cpp: c for s in schemas for c in s.classes}
    lines = [
        "// Written by tests/random/catalogue.py from the schema descriptions; not to be edited.",
        "",
        '#include "tests/random/families.h"',
        "",
    ]
    lines += [f"#include <kovraExtensions/{ns}.h>" for ns in dict.fromkeys(s.namespace for s in schemas)]
    lines += ["", "namespace kovra_random {", "", "std::vector<ClassEntry> MakeCatalogue() {",
              "  std::vector<ClassEntry> classes;"]
    library_elements = []
    for schema in schemas:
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
            lines.append(f"  classes.push_back(Class<{cls.cpp}>({cpp_text(cls.cpp)}, {{")
            lines += [f"      {e}," for e in entries]
            lines.append("  }));")
    # Library classes that serve as element classes: no typed members of the module.
    for name in dict.fromkeys(library_elements):
        lines.append(f"  classes.push_back(Class<{name}>({cpp_text(name)}, {{}}));")
    lines += ["  return classes;", "}", "", "}  // namespace kovra_random", ""]
    text = "\n".join(lines)
    path = Path(out)
    if not path.exists() or path.read_text() != text:
        path.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
