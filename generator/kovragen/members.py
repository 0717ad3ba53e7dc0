"""The last pass: the typed members of every class, named in one pass that sees the whole class, and
the stated numbers of exported names checked against them."""

from . import families, names
from .model import fail


def name(schemas, lib):
    for schema in schemas:
        for cls in schema.classes:
            _name_members(cls, lib)
        _check_schema_exports(schema)


def _name_members(cls, lib):
    signatures = {}
    for f in cls.fields:
        f.members = families.members(f)
        for member in f.members:
            if not names.is_identifier(member.name):
                fail(f.where, f"the member name {member.name!r} is no C++ identifier (or is a keyword)")
            if member.name in lib.object_members:
                fail(f.where, f"{member.name} would hide kovra_api::Object::{member.name}")
            key = (member.name, tuple(t for t, _ in member.params))
            if key in signatures:
                fail(f.where, f"fields {signatures[key]} and {f.name} both give {member.name}"
                              f"({', '.join(key[1])})")
            signatures[key] = f.name
        cls.members.extend(f.members)
    expected = cls.exports
    actual = len(cls.members) + families.FRAME_MEMBERS
    if actual != expected:
        fail(cls.where, f"the fields give {actual} exported names, the description states {expected}")


def _check_schema_exports(schema):
    """The schema's stated total: its classes' function names and those of each enumeration class."""
    if schema.exports is None:
        return
    where = f"{schema.path} [schema] exports"
    actual = sum(c.exports for c in schema.classes) + families.ENUM_MEMBERS * len(schema.enums)
    if actual != schema.exports:
        fail(where, f"the classes and enumerations give {actual} exported names, the description "
                    f"states {schema.exports}")
