"""Loading and validating the schema descriptions, and naming every typed member.

The passes run in this order: load every description, check it (unknown keys, missing classes, bad
kinds are errors that name the file, the class and the field), resolve bases and field classes
across all schemas, then name the members of each class in one pass that sees the whole class.
"""

import tomllib
from dataclasses import dataclass, field
from pathlib import Path

from . import families


class DescriptionError(Exception):
    """A fault in a schema description; the message names the file, class and field."""


LIBRARY_NAMESPACE = "kovra60"
LIBRARY_PATH = "/Schemas/KOVRASchema"
OBJECT = "kovra_api::Object"

SCHEMA_KEYS = {"name", "cpp_namespace", "version", "path", "prefix", "element_keys",
               "abstract_default", "link_order"}
ENUM_KEYS = {"name", "values"}
CLASS_KEYS = {"name", "xml_type", "base", "registered_base", "equivalence", "abstract",
              "deprecated", "exports", "fields"}
FIELD_KEYS = {"name", "kind", "class", "enum", "allowed", "required", "default", "default_entry",
              "deprecated", "facet_order", "acts_on", "plural"}
FACETS = ("class", "allowed", "length", "required", "default", "deprecated")


@dataclass
class Enum:
    name: str
    values: list
    schema: "Schema" = None

    @property
    def stem(self):  # eRefEntityType -> RefEntityType
        return self.name[1:]

    @property
    def kind_id(self):
        return f"kovraFieldEnum{self.stem}"

    @property
    def table(self):
        return f"k{self.stem}Values"

    def value_object(self, value):
        return f"{self.name}{value[0].upper()}{value[1:]}"


@dataclass
class Field:
    name: str
    kind: str
    row: dict
    owner: "Class" = None
    element_class: str = None  # C++ name of the element class (element kinds)
    enum: object = None        # Enum, or the C++ name of a library enumeration
    members: list = field(default_factory=list)


@dataclass
class Class:
    name: str
    row: dict
    schema: "Schema"
    fields: list = field(default_factory=list)
    base: str = None           # C++ name of the direct base
    members: list = field(default_factory=list)

    @property
    def cpp(self):
        return f"{self.schema.namespace}::{self.name}"


@dataclass
class Schema:
    name: str
    path: Path
    row: dict
    enums: list = field(default_factory=list)
    classes: list = field(default_factory=list)

    @property
    def namespace(self):
        return self.row["cpp_namespace"]

    def linked_classes(self):
        by_name = {c.name: c for c in self.classes}
        return [by_name[n] for n in self.row["link_order"]]


def _fail(where, message):
    raise DescriptionError(f"{where}: {message}")


def _check_keys(where, row, allowed, required=()):
    unknown = sorted(set(row) - allowed)
    if unknown:
        _fail(where, f"unknown key(s) {', '.join(unknown)}")
    missing = [k for k in required if k not in row]
    if missing:
        _fail(where, f"missing key(s) {', '.join(missing)}")


def load(paths):
    """Loads, checks and names the schemas of the given files, in the given (start-up) order."""
    schemas = [_load_one(Path(p)) for p in paths]
    _resolve(schemas)
    for schema in schemas:
        for cls in schema.classes:
            _name_members(cls)
    return schemas


def _load_one(path):
    try:
        data = tomllib.loads(path.read_text(encoding="utf-8"))
    except (OSError, tomllib.TOMLDecodeError) as error:
        raise DescriptionError(f"{path}: {error}") from error
    _check_keys(str(path), data, {"schema", "enum", "class"}, ("schema",))
    row = data["schema"]
    _check_keys(f"{path} [schema]", row, SCHEMA_KEYS,
                ("name", "cpp_namespace", "version", "path", "prefix", "element_keys", "link_order"))
    if row["element_keys"] not in ("qualified", "bare"):
        _fail(f"{path} [schema]", f"element_keys must be qualified or bare, not {row['element_keys']!r}")
    schema = Schema(row["name"], path, row)

    for erow in data.get("enum", []):
        where = f"{path} enum {erow.get('name', '?')}"
        _check_keys(where, erow, ENUM_KEYS, ("name", "values"))
        if not erow["name"].startswith("e") or not erow["values"] or erow["values"][0] != "unset":
            _fail(where, "an enumeration is named e<Enum> and its table starts with \"unset\"")
        if len(set(erow["values"])) != len(erow["values"]):
            _fail(where, "the value table repeats a value")
        schema.enums.append(Enum(erow["name"], list(erow["values"]), schema))

    for crow in data.get("class", []):
        where = f"{path} class {crow.get('name', '?')}"
        _check_keys(where, crow, CLASS_KEYS, ("name", "xml_type", "base", "equivalence", "exports", "fields"))
        cls = Class(crow["name"], crow, schema)
        for frow in crow["fields"]:
            fwhere = f"{where} field {frow.get('name', '?')}"
            _check_keys(fwhere, frow, FIELD_KEYS, ("name", "kind"))
            if frow["kind"] not in families.KINDS:
                _fail(fwhere, f"unknown kind {frow['kind']!r}")
            for facet in frow.get("facet_order", []):
                if facet not in FACETS:
                    _fail(fwhere, f"unknown facet {facet!r} in facet_order")
            cls.fields.append(Field(frow["name"], frow["kind"], frow, cls))
        names = [f.name for f in cls.fields]
        if len(set(names)) != len(names):
            _fail(where, "a field is registered twice")
        schema.classes.append(cls)

    names = [c.name for c in schema.classes]
    if len(set(names)) != len(names):
        _fail(str(path), "a class is described twice")
    order = row["link_order"]
    if sorted(order) != sorted(names):
        missing = sorted(set(names) - set(order))
        extra = sorted(set(order) - set(names))
        _fail(f"{path} [schema] link_order", f"must list each class once (missing {missing}, unknown {extra})")
    return schema


def _resolve(schemas):
    """Bases, element classes and enumerations, across all schemas."""
    paths = {LIBRARY_NAMESPACE: LIBRARY_PATH}
    for schema in schemas:
        known = paths.setdefault(schema.namespace, schema.row["path"])
        if known != schema.row["path"]:
            _fail(schema.path, f"namespace {schema.namespace} already has the path {known}")
    classes = {c.cpp: c for s in schemas for c in s.classes}
    enums = {f"{e.schema.namespace}::{e.name}": e for s in schemas for e in s.enums}

    for schema in schemas:
        for cls in schema.classes:
            where = f"{schema.path} class {cls.name}"
            base = cls.row["base"]
            if base != OBJECT:
                ns, _, name = base.rpartition("::")
                if ns not in paths or not name:
                    _fail(where, f"unknown base {base!r}")
                if ns == schema.namespace and base not in classes and ns != LIBRARY_NAMESPACE:
                    _fail(where, f"base {base!r} is not described")
            cls.base = base
            abstract = cls.row.get("abstract", schema.row.get("abstract_default"))
            if abstract not in (None, 0, 1):
                _fail(where, "abstract must be 0 or 1")
            for text in (cls.row.get("registered_base"), cls.row["equivalence"]):
                if text:
                    qualified_text(text, paths, where)
            for f in cls.fields:
                _resolve_field(f, paths, enums, f"{where} field {f.name}")
    for schema in schemas:
        schema.paths = paths
        _check_chains(schema, classes)


def _resolve_field(f, paths, enums, where):
    row, kind = f.row, families.KINDS[f.kind]
    if "class" in row:
        qualified_text(row["class"], paths, where)
    if kind.family in ("element", "elements"):
        if "class" not in row or " " in row["class"] or "::" not in row["class"]:
            _fail(where, "an element field names its one element class as ns::Class")
        f.element_class = row["class"]
    if f.kind == "string_element" and row.get("class") != "String":
        _fail(where, "a string element registers the class \"String\"")
    if f.kind == "enum":
        name = row.get("enum")
        if not name:
            _fail(where, "an enumerated field names its enumeration")
        if "::" in name:  # a library enumeration
            if not name.startswith(LIBRARY_NAMESPACE + "::") or "allowed" not in row:
                _fail(where, "a library enumeration is of kovra60 and gives its allowed values")
            f.enum = name
            stem = name.rpartition("::")[2][1:]
        else:
            qualified = f"{f.owner.schema.namespace}::{name}"
            if qualified not in enums:
                _fail(where, f"unknown enumeration {name!r}")
            if "allowed" in row:
                _fail(where, "a module enumeration gives its own value table as allowed values")
            f.enum = enums[qualified]
            stem = f.enum.stem
            if "default" in row and row["default"] not in f.enum.values:
                _fail(where, f"default {row['default']!r} is not a value of {name}")
        if row.get("class") != stem:
            _fail(where, f"an enumerated field registers its enumeration's name {stem!r} as class")
    elif "enum" in row or "allowed" in row:
        _fail(where, "only enumerated fields take enum and allowed")
    if "default_entry" in row:
        if "default" in row or not isinstance(row.get("allowed"), (str, list)):
            _fail(where, "default_entry picks an entry of the allowed list, instead of default")
        if isinstance(row["allowed"], list) and not 0 <= row["default_entry"] < len(row["allowed"]):
            _fail(where, "default_entry is outside the allowed list")
    if "acts_on" in row:
        others = {o.name: o for o in f.owner.fields}
        target = others.get(row["acts_on"])
        if target is None or target.kind != f.kind or target is f:
            _fail(where, f"acts_on names another field of the same kind, not {row['acts_on']!r}")


def _check_chains(schema, classes):
    for cls in schema.classes:
        seen, current = set(), cls
        while current.base in classes:
            if current.cpp in seen:
                _fail(schema.path, f"class {cls.name} derives from itself")
            seen.add(current.cpp)
            current = classes[current.base]


def qualified_text(text, paths, where="?"):
    """The registered text of a class-naming description text: ns::Name words become qualified names."""
    words = []
    for word in text.split(" "):
        if "::" in word:
            ns, _, name = word.rpartition("::")
            if ns not in paths or not name:
                _fail(where, f"unknown namespace in {word!r}")
            words.append((paths[ns], name))
        else:
            if " " in text:
                _fail(where, f"{text!r} mixes qualified and plain names")
            return [(None, text)]
    return words


# ---------------------------------------------------------------------------------------------
# Member names


def stem(f):
    """<Field>: the name with its first letter upper-cased; reference fields lose Ref/Refs."""
    name = f.name
    if families.KINDS[f.kind].reference:
        for ending in ("Refs", "Ref"):
            if name.endswith(ending) and len(name) > len(ending):
                name = name[: -len(ending)]
                break
    return name[0].upper() + name[1:]


def plural(f):
    """<Elem>s by the list-plural rule, unless the description states it."""
    if "plural" in f.row:
        return f.row["plural"]
    name = f.name
    if name.endswith("ss"):
        return name + "es"
    if name.endswith("y"):
        return name[:-1] + "ies"
    if name.endswith("s"):
        return name
    return name + "s"


def _name_members(cls):
    where = f"{cls.schema.path} class {cls.name}"
    signatures = {}
    for f in cls.fields:
        f.members = families.members(f, stem(f), plural(f))
        for member in f.members:
            key = (member.name, tuple(t for t, _ in member.params))
            if key in signatures:
                _fail(where, f"fields {signatures[key]} and {f.name} both give {member.name}"
                              f"({', '.join(key[1])})")
            signatures[key] = f.name
        cls.members.extend(f.members)
    expected = cls.row["exports"]
    actual = len(cls.members) + families.FRAME_MEMBERS
    if actual != expected:
        _fail(where, f"the fields give {actual} exported names, the description states {expected}")
