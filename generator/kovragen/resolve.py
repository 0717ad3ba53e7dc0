"""The third pass: bases, class-naming texts, element classes, enumerations and facet orders,
resolved against the catalogue of library and module classes."""

from . import names
from .catalogue import LIBRARY_NAMESPACE
from .model import OBJECT, Enum, fail


def resolve(schemas, lib):
    paths = {LIBRARY_NAMESPACE: lib.path}
    order = {LIBRARY_NAMESPACE: 0}
    for schema in schemas:
        known = paths.setdefault(schema.namespace, schema.uri_path)
        order.setdefault(schema.namespace, len(order))
        if known != schema.uri_path:
            fail(f"{schema.path} [schema] path", f"namespace {schema.namespace} already has the path {known}")
    classes = {c.cpp: c for s in schemas for c in s.classes}
    known_classes = set(classes) | {names.cpp_name(LIBRARY_NAMESPACE, n) for n in lib.classes}
    enums = {e.cpp: e for s in schemas for e in s.enums}
    library_enums = {}
    for n, (kind_id, t) in lib.enums.items():
        cpp = names.cpp_name(LIBRARY_NAMESPACE, n)
        library_enums[cpp] = Enum(n, lib.lists[t], LIBRARY_NAMESPACE, cpp, names.enum_stem(n), kind_id, t)

    def class_text(text, where, key):
        check_class_text(text, paths, known_classes, f"{where} {key}")

    for schema in schemas:
        schema.paths = paths
        by_name = {c.name: c for c in schema.classes}
        for cls in schema.classes:
            _resolve_class(cls, by_name, known_classes, order, class_text)
            for f in cls.fields:
                _resolve_field(f, enums, library_enums, class_text, lib)
    for schema in schemas:
        _check_chains(schema, classes)


def _resolve_class(cls, by_name, known_classes, order, class_text):
    where, base = cls.where, cls.base
    if base != OBJECT:
        ns, _, _ = base.rpartition("::")
        if base not in known_classes:
            fail(where, f"base {base!r} is no library class and no class of the module")
        if order[ns] > order[cls.schema.namespace]:
            fail(where, f"base {base!r} is of a namespace later in the module")
    if cls.registered_base is not None:
        class_text(cls.registered_base, where, "registered_base")
    else:  # the base's qualified name; kovra_api::Object registers as the plain "Object"
        cls.registered_base = "Object" if base == OBJECT else base
    if cls.equivalence:
        class_text(cls.equivalence, where, "equivalence")
    if cls.alias_name is not None:
        other = by_name.get(cls.alias_name)
        if other is None or other is cls:
            fail(where, f"alias_of {cls.alias_name!r} is no other class of the schema")
        if other.alias_name is not None:
            fail(where, f"alias_of {other.name!r} is itself an alias; name the class it stands for")
        cls.alias_of = other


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
    kind, where = f.kind_row, f.where
    if f.field_class is not None:
        class_text(f.field_class, where, "class")
    if kind.element:
        if f.field_class is None or " " in f.field_class or "::" not in f.field_class:
            fail(where, "an element field names its one element class as ns::Class")
        f.element_class = f.field_class
    elif f.plural is not None:
        fail(where, "only a list of elements takes plural")
    if kind.fixed_class is not None and f.field_class != kind.fixed_class:
        fail(where, f"a {f.kind} field registers the class {kind.fixed_class!r}")
    if kind.enumerated:
        _resolve_enumeration(f, enums, library_enums, lib)
    if f.default_entry is not None:
        if f.default is not None or f.allowed_values is None or not f.enum.library:
            fail(where, "default_entry picks an entry of a library enumeration's allowed list, instead of default")
        if not 0 <= f.default_entry < len(f.allowed_values):
            fail(where, f"default_entry {f.default_entry} is outside the allowed list "
                        f"of {len(f.allowed_values)} entries")
    if f.acts_on is not None:
        target = next((o for o in f.owner.fields if o.name == f.acts_on), None)
        if target is None or target.kind != f.kind or target is f:
            fail(where, f"acts_on names another field of the same kind, not {f.acts_on!r}")
    f.stored_name = f.acts_on if f.acts_on is not None else f.name


def _resolve_enumeration(f, enums, library_enums, lib):
    where, name = f.where, f.enum_name
    if not name:
        fail(where, "an enumerated field names its enumeration")
    if "::" in name:  # a library enumeration
        f.enum = library_enums.get(name)
        if f.enum is None:
            fail(where, f"enum {name!r} is no library enumeration")
        if f.allowed_list is not None:
            ns, _, table = f.allowed_list.rpartition("::")
            values = lib.lists.get(table) if ns == LIBRARY_NAMESPACE else None
            if values is None:
                fail(where, f"allowed {f.allowed_list!r} is no library list")
            f.allowed_values, f.allowed_table = list(values), f.allowed_list
        elif f.own_allowed is not None:
            f.allowed_values = list(f.own_allowed)
            f.allowed_table = names.allowed_table(f.owner.name, f.name)
        else:
            fail(where, "a library enumeration gives its allowed values")
    else:
        f.enum = enums.get(names.cpp_name(f.owner.schema.namespace, name))
        if f.enum is None:
            fail(where, f"unknown enumeration {name!r}")
        if f.allowed_list is not None or f.own_allowed is not None:
            fail(where, "a module enumeration gives its own value table as allowed values")
        f.allowed_values, f.allowed_table = list(f.enum.values), f.enum.table
        if f.default is not None and f.default not in f.enum.values:
            fail(where, f"default {f.default!r} is not a value of {name}")
    if f.field_class != f.enum.stem:
        fail(where, f"an enumerated field registers its enumeration's name {f.enum.stem!r} as class")


def _check_chains(schema, classes):
    for cls in schema.classes:
        seen, current = set(), cls
        while current.base in classes:
            if current.cpp in seen:
                fail(cls.where, "the class derives from itself")
            seen.add(current.cpp)
            current = classes[current.base]
