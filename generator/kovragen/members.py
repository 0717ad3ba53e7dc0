"""The last pass: the typed members of every class, named in one pass that sees the whole class and
its base chain, and the stated numbers of exported names checked against them.

Members meet where C++ looks them up: a member name of two fields of one class overloads (a call
may pick the other field's member), a member name of a base is hidden or overloaded, a field of a
base registered again takes the base's members over, and a class named like a member of its own or
of a base (kovra_api::Object's InitData) makes its constructors call itself. Each is refused here,
with the member templates filled in as the emitter fills them.
"""

from . import emit, families, names
from .model import fail


def name(module, lib):
    for schema in module.schemas:
        for cls in schema.classes:
            for f in cls.fields:
                f.members = families.members(f)
                cls.members.extend(f.members)
    for schema in module.schemas:
        for cls in schema.classes:
            _check_members(cls, lib)
        _check_schema_exports(schema)


def _check_members(cls, lib):
    chain = cls.chain()
    inherited = {m: base for base in reversed(chain) for m in _member_names(base)}
    registered = {}
    for base in reversed(chain):
        for field, kind in _field_kinds(base):
            registered[field] = (base, kind)
    signatures, owners = {}, {}
    for f in cls.fields:
        if f.name in registered:
            base, kind = registered[f.name]
            fail(f.where, f"the field {f.name!r} is registered by {base.cpp} already (as {kind}); a class "
                          f"derived from it registers it not again")
        values = emit.placeholders(f)
        for member in f.members:
            names.check_identifier(f.where, "the member name", member.name, lib.reserved)
            if member.name in inherited:
                base = inherited[member.name]
                fail(f.where, f"{member.name} would hide {base.cpp}::{member.name}")
            key = (member.name, tuple(emit.fill(t, values) for t, _ in member.params))
            if key in signatures:
                fail(f.where, f"fields {signatures[key]} and {f.name} both give {member.name}"
                              f"({', '.join(key[1])})")
            signatures[key] = f.name
    for f in cls.fields:  # overloads of one field are its family's; of two fields, a trap
        for member in f.members:
            other = owners.setdefault(member.name, f.name)
            if other != f.name:
                fail(f.where, f"fields {other} and {f.name} both give members named {member.name}: a call "
                              f"could take the other field's")
    own = {m.name for m in cls.members}
    if cls.name in own or cls.name in inherited:
        whose = cls.cpp if cls.name in own else inherited[cls.name].cpp
        fail(cls.where, f"class name {cls.name!r} is also a member of {whose}: in the class it names the "
                        f"member, not the class")
    expected = cls.exports
    actual = len(cls.members) + families.FRAME_MEMBERS
    if actual != expected:
        fail(cls.where, f"the fields give {actual} exported names, the description states {expected}")


def _member_names(cls):
    return cls.members if cls.library else [m.name for m in cls.members]


def _field_kinds(cls):
    return cls.fields.items() if cls.library else [(f.name, f.kind) for f in cls.fields]


def _check_schema_exports(schema):
    """The schema's stated total: its classes' function names and those of each enumeration class."""
    if schema.exports is None:
        return
    where = f"{schema.path} [schema] exports"
    actual = sum(c.exports for c in schema.classes) + families.ENUM_MEMBERS * len(schema.enums)
    if actual != schema.exports:
        fail(where, f"the classes and enumerations give {actual} exported names, the description "
                    f"states {schema.exports}")
