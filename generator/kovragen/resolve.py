"""The third pass: every name a description gives resolved once, against the catalogue of library and
module classes, into the links of the model: the module's namespaces with their paths, each class to
its base, each element field to its element class, each field to its enumeration, each class text to
the words it registers; and the facet orders and acts_on checked against what the field states."""

from . import names
from .catalogue import LIBRARY_FIELDS, LIBRARY_NAMESPACE
from .model import OBJECT, ClassText, Enum, LibraryClass, Module, Namespace, fail


def resolve(schemas, lib):
    """The module of the schemas, every link resolved."""
    module = Module(schemas)
    module.paths = {LIBRARY_NAMESPACE: lib.path}
    namespaces = {}
    for schema in schemas:
        schema.module = module
        ns = namespaces.get(schema.namespace)
        if ns is None:
            ns = namespaces[schema.namespace] = Namespace(schema.namespace, schema.uri_path)
            known = module.paths.setdefault(ns.name, ns.path)
            if known != ns.path:
                fail(f"{schema.path} [schema] path", f"namespace {ns.name} already has the path {known}")
        elif ns.path != schema.uri_path:
            fail(f"{schema.path} [schema] path", f"namespace {ns.name} already has the path {ns.path}")
        ns.schemas.append(schema)
    # One URI per namespace: the library registers its classes under its own, and two namespaces
    # of one URI would register each class name twice.
    owners = {}
    for ns, path in module.paths.items():
        other = owners.setdefault(path, ns)
        if other != ns:
            schema = namespaces[ns].schemas[0]
            whose = "the library's" if other == LIBRARY_NAMESPACE else f"namespace {other}'s"
            fail(f"{schema.path} [schema] path", f"the path {path} of namespace {ns} is {whose} too")
    module.namespaces = list(namespaces.values())
    order = {LIBRARY_NAMESPACE: 0, **{ns.name: i + 1 for i, ns in enumerate(module.namespaces)}}

    known = _library_classes(lib)
    known.update({c.cpp: c for s in schemas for c in s.classes})
    enums = {e.cpp: e for s in schemas for e in s.enums}
    library_enums = {}
    for n, (kind_id, t) in lib.enums.items():
        cpp = names.cpp_name(LIBRARY_NAMESPACE, n)
        library_enums[cpp] = Enum(n, lib.lists[t], LIBRARY_NAMESPACE, cpp, names.enum_stem(n), kind_id, t)

    def class_text(text, where):
        return resolve_class_text(text, module.paths, known, where)

    for schema in schemas:
        by_name = {c.name: c for c in schema.classes}
        for cls in schema.classes:
            _resolve_class(cls, by_name, known, order, class_text)
    for schema in schemas:
        _check_chains(schema)
    facets = {constant: key for key, constant in lib.facets.items()}
    for schema in schemas:
        schema.enum_schemas = []
        for cls in schema.classes:
            for f in cls.fields:
                _resolve_field(f, known, enums, library_enums, class_text, lib, facets)
                other = f.enum.schema if f.enum is not None else None
                if other is not None and other is not schema and other not in schema.enum_schemas:
                    schema.enum_schemas.append(other)
    for ns in module.namespaces:
        _order_namespace(ns, module.namespaces)
    return module


def _library_classes(lib):
    """{C++ name: LibraryClass} of kovra_api::Object and the library's classes, linked to their
    bases."""
    root = LibraryClass("Object", OBJECT, "kovra_api", None, {}, frozenset(lib.object_members))
    classes = {OBJECT: root}
    for name, base in lib.classes.items():
        cpp = names.cpp_name(LIBRARY_NAMESPACE, name)
        parent = classes[base if base == OBJECT else names.cpp_name(LIBRARY_NAMESPACE, base)]
        classes[cpp] = LibraryClass(name, cpp, LIBRARY_NAMESPACE, parent, dict(LIBRARY_FIELDS.get(name, {})))
    return classes


def _resolve_class(cls, by_name, known, order, class_text):
    where, base = cls.where, cls.base
    cls.base_class = known.get(base)
    if cls.base_class is None:
        fail(where, f"base {base!r} is no library class and no class of the module")
    if not cls.base_class.library and order[cls.base_class.namespace] > order[cls.namespace]:
        fail(where, f"base {base!r} is of a namespace later in the module")
    if cls.registered_base is not None:
        cls.base_text = class_text(cls.registered_base, f"{where} registered_base")
    elif base == OBJECT:  # kovra_api::Object registers as the plain "Object"
        cls.base_text = ClassText(False, ("Object",))
    else:
        cls.base_text = class_text(base, f"{where} base")
    if cls.equivalence:
        cls.equivalence_text = class_text(cls.equivalence, f"{where} equivalence")
    if cls.alias_name is not None:
        other = by_name.get(cls.alias_name)
        if other is None or other is cls:
            fail(where, f"alias_of {cls.alias_name!r} is no other class of the schema")
        if other.alias_name is not None:
            fail(where, f"alias_of {other.name!r} is itself an alias; name the class it stands for")
        cls.alias_of = other


def resolve_class_text(text, paths, known, where):
    """The registered words of a class-naming text: qualified words ns::Name, each naming a class of
    the catalogue, separated by single blanks; or one plain text (see names.class_words)."""
    words = names.class_words(text)
    if words[0][0] is None and len(words) == 1:
        return ClassText(False, (text,))
    registered = []
    for ns, name in words:
        if ns is None:
            fail(where, f"{text!r} names classes as ns::Name separated by single blanks; {name!r} is no "
                        f"such name (a plain text is one word)")
        word = names.cpp_name(ns, name)
        if ns not in paths or not name:
            fail(where, f"unknown namespace in {word!r}")
        if word not in known:
            fail(where, f"{word!r} is no library class and no class of the module")
        registered.append(names.qualified_name(paths[ns], name))
    return ClassText(True, tuple(registered))


def _resolve_field(f, known, enums, library_enums, class_text, lib, facets):
    kind, where = f.kind_row, f.where
    if f.field_class is not None:
        f.class_text = class_text(f.field_class, f"{where} class")
    if kind.element:
        if f.field_class is None or " " in f.field_class or "::" not in f.field_class:
            fail(where, "an element field names its one element class as ns::Class")
        f.element_class = f.field_class
        f.element = known[f.field_class]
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
        _resolve_acts_on(f)
    f.stored_name = f.acts_on if f.acts_on is not None else f.name
    if f.facets is not None:
        stated = {"class": f.field_class is not None, "allowed": f.allowed_table is not None,
                  "length": kind.length is not None, "required": f.required,
                  "default": f.default is not None or f.default_entry is not None, "deprecated": f.deprecated}
        listed = {facets[c] for c in f.facets}
        left_out = [key for key in lib.facets if stated[key] and key not in listed]
        if left_out:
            fail(where, f"facet_order leaves out {', '.join(left_out)}, which the field states; "
                        f"it lists every facet the field registers")


def _resolve_acts_on(f):
    """acts_on serves the kinds whose members address the field by its name: not the element kinds,
    whose members address children by the field's own element key and element class."""
    where, target = f.where, next((o for o in f.owner.fields if o.name == f.acts_on), None)
    if target is None or target.kind != f.kind or target is f:
        fail(where, f"acts_on names another field of the same kind, not {f.acts_on!r}")
    if f.kind_row.element:
        fail(where, f"acts_on serves no {f.kind} field: its members address the children by its own "
                    f"element key")
    if f.kind_row.enumerated and (f.enum_name != target.enum_name):
        fail(where, f"acts_on names {target.name!r}, a field of another enumeration")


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
    else:  # of this namespace, described by this or another schema of it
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


def _check_chains(schema):
    for cls in schema.classes:
        seen, current = set(), cls
        while not current.library:
            if current.cpp in seen:
                fail(cls.where, "the class derives from itself")
            seen.add(current.cpp)
            current = current.base_class


def _order_namespace(ns, namespaces):
    """The namespace's classes for its header, bases before the classes derived from them (else in
    description order), and the element classes of later namespaces that its fields name."""
    done = set()

    def visit(cls):
        if cls.cpp in done:
            return
        if not cls.base_class.library and cls.base_class.namespace == ns.name:
            visit(cls.base_class)
        done.add(cls.cpp)
        ns.classes.append(cls)

    for schema in ns.schemas:
        for cls in schema.classes:
            visit(cls)
    later = [n.name for n in namespaces[namespaces.index(ns) + 1:]]
    for other in later:
        declared = sorted({f.element.name for c in ns.classes for f in c.fields
                           if f.element is not None and f.element.namespace == other})
        if declared:
            ns.forward[other] = declared
