"""The third pass: bases, class-naming texts, element classes, enumerations and facet orders,
resolved against the catalogue of library and module classes."""

from . import names
from .model import LIBRARY_NAMESPACE, LIBRARY_PATH, OBJECT, Enum, fail


def resolve(schemas, lib):
    paths = {LIBRARY_NAMESPACE: LIBRARY_PATH}
    order = {LIBRARY_NAMESPACE: 0}
    for schema in schemas:
        known = paths.setdefault(schema.namespace, schema.row["path"])
        order.setdefault(schema.namespace, len(order))
        if known != schema.row["path"]:
            fail(f"{schema.path} [schema] path", f"namespace {schema.namespace} already has the path {known}")
    classes = {c.cpp: c for s in schemas for c in s.classes}
    known_classes = set(classes) | {names.cpp_name(LIBRARY_NAMESPACE, n) for n in lib.classes}
    enums = {e.cpp: e for s in schemas for e in s.enums}
    library_enums = {names.cpp_name(LIBRARY_NAMESPACE, n): Enum(n, lib.lists[t], LIBRARY_NAMESPACE, None, t)
                     for n, (_, t) in lib.enums.items()}

    def class_text(text, where, key):
        check_class_text(text, paths, known_classes, f"{where} {key}")

    for schema in schemas:
        schema.paths = paths
        by_name = {c.name: c for c in schema.classes}
        for cls in schema.classes:
            where = cls.where
            base = cls.row["base"]
            if base != OBJECT:
                ns, _, _ = base.rpartition("::")
                if base not in known_classes:
                    fail(where, f"base {base!r} is no library class and no class of the module")
                if order[ns] > order[schema.namespace]:
                    fail(where, f"base {base!r} is of a namespace later in the module")
            cls.base = base
            abstract = cls.row.get("abstract", schema.row.get("abstract_default"))
            if abstract not in (None, 0, 1):
                fail(where, "abstract must be 0 or 1")
            if "registered_base" in cls.row:
                class_text(cls.row["registered_base"], where, "registered_base")
            if cls.row["equivalence"]:
                class_text(cls.row["equivalence"], where, "equivalence")
            if "alias_of" in cls.row:
                other = by_name.get(cls.row["alias_of"])
                if other is None or other is cls:
                    fail(where, f"alias_of {cls.row['alias_of']!r} is no other class of the schema")
                if "alias_of" in other.row:
                    fail(where, f"alias_of {other.name!r} is itself an alias; name the class it stands for")
                cls.alias_of = other
            for f in cls.fields:
                _resolve_field(f, enums, library_enums, class_text, lib)
    for schema in schemas:
        _check_chains(schema, classes)


def check_class_text(text, paths, known, where):
    """A class-naming text names classes of the catalogue in qualified words only, or is one plain
    text (see names.class_words)."""
    words = names.class_words(text)
    for ns, name in words:
        if ns is None:
            if len(words) > 1:
                fail(where, f"{text!r} mixes qualified and plain names")
            continue
        word = names.cpp_name(ns, name)
        if ns not in paths or not name:
            fail(where, f"unknown namespace in {word!r}")
        if word not in known:
            fail(where, f"{word!r} is no library class and no class of the module")


def _resolve_field(f, enums, library_enums, class_text, lib):
    row, kind, where = f.row, f.kind_row, f.where
    if "class" in row:
        class_text(row["class"], where, "class")
    if kind.element:
        if "class" not in row or " " in row["class"] or "::" not in row["class"]:
            fail(where, "an element field names its one element class as ns::Class")
        f.element_class = row["class"]
    elif "plural" in row:
        fail(where, "only a list of elements takes plural")
    if kind.fixed_class is not None and row.get("class") != kind.fixed_class:
        fail(where, f"a {f.kind} field registers the class {kind.fixed_class!r}")
    if kind.enumerated:
        _resolve_enumeration(f, enums, library_enums, lib)
    elif "enum" in row or "allowed" in row:
        fail(where, "only enumerated fields take enum and allowed")
    if "default_entry" in row:
        if "default" in row or f.allowed_values is None or not f.enum.library:
            fail(where, "default_entry picks an entry of a library enumeration's allowed list, instead of default")
        if not 0 <= row["default_entry"] < len(f.allowed_values):
            fail(where, f"default_entry {row['default_entry']} is outside the allowed list "
                        f"of {len(f.allowed_values)} entries")
    if "acts_on" in row:
        others = {o.name: o for o in f.owner.fields}
        target = others.get(row["acts_on"])
        if target is None or target.kind != f.kind or target is f:
            fail(where, f"acts_on names another field of the same kind, not {row['acts_on']!r}")
    if "facet_order" in row:
        f.facets = [lib.facets[facet] for facet in row["facet_order"]]


def _resolve_enumeration(f, enums, library_enums, lib):
    row, where = f.row, f.where
    name = row.get("enum")
    if not name:
        fail(where, "an enumerated field names its enumeration")
    if "::" in name:  # a library enumeration
        f.enum = library_enums.get(name)
        if f.enum is None:
            fail(where, f"enum {name!r} is no library enumeration")
        allowed = row.get("allowed")
        if isinstance(allowed, str):
            ns, _, table = allowed.rpartition("::")
            values = lib.lists.get(table) if ns == LIBRARY_NAMESPACE else None
            if values is None:
                fail(where, f"allowed {allowed!r} is no library list")
            f.allowed_values = list(values)
        elif isinstance(allowed, list):
            if not allowed:
                fail(where, "allowed must list at least one value")
            f.allowed_values = list(allowed)
        else:
            fail(where, "a library enumeration gives its allowed values")
    else:
        f.enum = enums.get(names.cpp_name(f.owner.schema.namespace, name))
        if f.enum is None:
            fail(where, f"unknown enumeration {name!r}")
        if "allowed" in row:
            fail(where, "a module enumeration gives its own value table as allowed values")
        f.allowed_values = list(f.enum.values)
        if "default" in row and row["default"] not in f.enum.values:
            fail(where, f"default {row['default']!r} is not a value of {name}")
    if row.get("class") != f.enum.stem:
        fail(where, f"an enumerated field registers its enumeration's name {f.enum.stem!r} as class")


def _check_chains(schema, classes):
    for cls in schema.classes:
        seen, current = set(), cls
        while current.base in classes:
            if current.cpp in seen:
                fail(cls.where, "the class derives from itself")
            seen.add(current.cpp)
            current = classes[current.base]
