"""The second pass: every C++ name the generator will write, claimed where it is written.

Names at namespace scope (classes, enumerations and the names derived from them) are claimed in their
namespace, across the files of the module; the static names of one generated source (its schema
identity, element keys, facet orders, allowed lists) in that source, where they must not meet a name of
the namespace either. Two claims of one name from different origins are refused where the second is
written. No claimed name may be one the compiler sees otherwise (catalogue.Library.reserved) or a
namespace the generated code names (the library's, the frame's, the module's). The generated files
are claimed by their paths, with the module's hand-written public headers beside them.
"""

from . import names
from .catalogue import LIBRARY_NAMESPACE
from .model import fail
from .names import check_identifier


class _Names:
    """The claimed names of each scope, with where each was written."""

    def __init__(self, reserved):
        self.taken = {}  # (namespace, source or None, name) -> (where, what, origin)
        self.reserved = reserved

    def claim(self, namespace, name, where, what, origin, source=None):
        check_identifier(where, what, name, self.reserved)
        first = self.taken.setdefault((namespace, source, name), (where, what, origin))
        if source is not None:  # a static name also meets the names of its namespace
            first = self.taken.get((namespace, None, name), first)
        if first[2] is not origin:
            fail(where, f"{what} {namespace}::{name} is also the {first[1]} of {first[0]}")


def _files(schemas, lib):
    """Each generated file, and each hand-written header beside the namespace headers, claimed by
    its path: a schema named after the start-up file, or a namespace after a hand-written header,
    would overwrite or shadow it."""
    paths = {names.startup_file(): "the start-up file", names.version_script(): "the version script",
             names.facts_header(): "the facts header"}
    paths.update({f"include/kovraExtensions/{h}": "a hand-written header of the module" for h in lib.handwritten})

    def claim_file(path, where, what):
        first = paths.setdefault(path, what)
        if first != what:
            fail(where, f"{what} {path} is also {first}")

    for schema in schemas:
        where = f"{schema.path} [schema]"
        claim_file(names.public_header(schema.namespace), f"{where} cpp_namespace",
                   f"the header of namespace {schema.namespace}")
        claim_file(names.source_file(schema.name), f"{where} name", f"the source of schema {schema.name}")
        claim_file(names.internal_header(schema.name), f"{where} name", f"the internal header of schema {schema.name}")


def claim(schemas, lib):
    _files(schemas, lib)
    # The namespaces the generated code names are names no class, enumeration or table may take.
    reserved = dict(lib.reserved)
    reserved.update({ns: "a namespace of the module" for ns in [LIBRARY_NAMESPACE, *(s.namespace for s in schemas)]})
    taken = _Names(reserved)
    for name in lib.classes:
        taken.claim(LIBRARY_NAMESPACE, name, "the library", "library class", lib)
    for name, (kind_id, _) in lib.enums.items():
        taken.claim(LIBRARY_NAMESPACE, name, "the library", "library enumeration", lib)
        taken.claim(LIBRARY_NAMESPACE, kind_id, "the library", "field-kind id", lib)
    for table in lib.lists:
        taken.claim(LIBRARY_NAMESPACE, table, "the library", "library list", lib)
    for count in lib.list_counts:
        taken.claim(LIBRARY_NAMESPACE, count, "the library", "library list count", lib)
    for schema in schemas:
        ns = schema.namespace
        for e in schema.enums:
            where = f"{schema.path} enum {e.name}"
            taken.claim(ns, e.name, where, "enumeration", e)
            taken.claim(ns, e.kind_id, where, "field-kind id", e)
            taken.claim(ns, e.table, where, "value table", e)
            taken.claim(ns, names.value_texts(e.name), where, "value texts", e)
            for value in e.values:
                taken.claim(ns, names.value_object(e.name, value), f"{where} value {value!r}", "value object",
                            value)
        for cls in schema.classes:
            taken.claim(ns, cls.name, cls.where, "class", cls)
            for rule, what in ((names.class_id, "class id"), (names.factory, "factory"),
                               (names.initializer, "descriptor initializer"), (names.link_node, "link node"),
                               (names.class_row, "class row"), (names.fields_table, "field table")):
                taken.claim(ns, rule(cls.name), cls.where, what, cls)
    # Every name of the namespaces is claimed by now: the static names of each source meet them all.
    for schema in schemas:
        ns, source = schema.namespace, names.source_file(schema.name)
        taken.claim(ns, names.schema_identity(), f"{schema.path} [schema]", "schema identity", schema, source)
        for cls in schema.classes:
            for f in cls.fields:
                if f.kind_row.element:
                    taken.claim(ns, names.element_key_constant(cls.name, f.name), f.where, "element key", f, source)
                if f.own_allowed is not None:
                    taken.claim(ns, names.allowed_table(cls.name, f.name), f.where, "allowed list", f, source)
                if f.facets is not None:
                    taken.claim(ns, names.facet_table(cls.name, f.name), f.where, "facet order", f, source)
