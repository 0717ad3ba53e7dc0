"""Loading and checking the schema descriptions, and naming every typed member.

The passes run in this order: load every description and check its shape (every key of its type;
unknown keys, missing keys and bad kinds are errors), claim the names of every namespace, resolve
bases, class texts, element classes and enumerations against the catalogue of library and module
classes, then name the members of each class in one pass that sees the whole class. Every fault is
a DescriptionError whose message names the file, the class and the field.
"""

import tomllib
from dataclasses import dataclass, field
from pathlib import Path

from . import catalogue, families, names


class DescriptionError(Exception):
    """A fault in a schema description; the message names the file, class and field."""


LIBRARY_NAMESPACE = catalogue.LIBRARY_NAMESPACE
LIBRARY_PATH = "/Schemas/KOVRASchema"
OBJECT = "kovra_api::Object"

SCHEMA_KEYS = {"name", "cpp_namespace", "version", "path", "prefix", "element_keys",
               "abstract_default", "link_order", "exports"}
ENUM_KEYS = {"name", "values"}
CLASS_KEYS = {"name", "xml_type", "base", "registered_base", "equivalence", "abstract",
              "deprecated", "exports", "fields", "alias_of"}
FIELD_KEYS = {"name", "kind", "class", "enum", "allowed", "required", "default", "default_entry",
              "deprecated", "facet_order", "acts_on", "plural"}
FACETS = ("class", "allowed", "length", "required", "default", "deprecated")

_library = None


def library():
    """The catalogue of the library, read once; its table of families is checked with it."""
    global _library
    if _library is None:
        try:
            _library = catalogue.load()
            families.check(_library.field_kinds)
        except (catalogue.CatalogueError, ValueError) as error:
            raise DescriptionError(f"generator: {error}") from error
    return _library


@dataclass
class Enum:
    name: str
    values: list
    namespace: str
    schema: "Schema" = None    # None: a library enumeration
    library_table: str = None  # a library enumeration's value list

    @property
    def library(self):
        return self.schema is None

    @property
    def cpp(self):
        return f"{self.namespace}::{self.name}"

    @property
    def stem(self):
        return names.enum_stem(self.name)

    @property
    def kind_id(self):
        return names.field_kind_id(self.name)

    @property
    def table(self):
        return self.library_table or names.value_table(self.name)

    def value_object(self, value):
        return names.value_object(self.name, value)


@dataclass
class Field:
    name: str
    kind: str
    row: dict
    owner: "Class" = None
    element_class: str = None  # C++ name of the element class (element kinds)
    enum: Enum = None
    allowed_values: list = None  # an enumerated field's allowed values
    members: list = field(default_factory=list)

    @property
    def where(self):
        return f"{self.owner.where} field {self.name}"


@dataclass
class Class:
    name: str
    row: dict
    schema: "Schema"
    fields: list = field(default_factory=list)
    base: str = None            # C++ name of the direct base
    alias_of: "Class" = None    # the class whose factory and id a deprecated alias uses
    members: list = field(default_factory=list)

    @property
    def cpp(self):
        return f"{self.schema.namespace}::{self.name}"

    @property
    def where(self):
        return f"{self.schema.path} class {self.name}"


@dataclass
class Schema:
    name: str
    path: Path
    row: dict
    enums: list = field(default_factory=list)
    classes: list = field(default_factory=list)
    paths: dict = None

    @property
    def namespace(self):
        return self.row["cpp_namespace"]

    def linked_classes(self):
        by_name = {c.name: c for c in self.classes}
        return [by_name[n] for n in self.row["link_order"]]


def _fail(where, message):
    raise DescriptionError(f"{where}: {message}")


def _type(value):
    return {str: "a text", bool: "a boolean", int: "a number", float: "a number", list: "an array",
            dict: "a table"}.get(type(value), type(value).__name__)


def _check_keys(where, row, allowed, required=()):
    if not isinstance(row, dict):
        _fail(where, f"must be a table, not {_type(row)}")
    unknown = sorted(set(row) - allowed)
    if unknown:
        _fail(where, f"unknown key(s) {', '.join(unknown)}")
    missing = [k for k in required if k not in row]
    if missing:
        _fail(where, f"missing key(s) {', '.join(missing)}")


def _expect(where, row, key, types, what):
    """A present key holds a value of one of the types (a boolean is no number here)."""
    if key not in row:
        return
    value = row[key]
    if not isinstance(value, types) or (isinstance(value, bool) and bool not in types):
        _fail(where, f"{key} must be {what}, not {_type(value)}")


def _texts(where, row, key):
    value = row.get(key, [])
    if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
        _fail(where, f"{key} must be an array of texts")
    return value


def _plain_texts(where, row):
    """Every text of a row (in arrays too) goes into the generated C++ as written, in literals and
    comments: a control character there would break the source or cut the registered text."""
    for key, value in row.items():
        for text in value if isinstance(value, list) else [value]:
            if isinstance(text, str):
                control = next((c for c in text if ord(c) < 0x20 or ord(c) == 0x7F), None)
                if control is not None:
                    _fail(where, f"{key} holds the control character U+{ord(control):04X} "
                                 f"({text!r}); texts are registered as written and hold none")


def _identifier(where, what, name):
    if not names.is_identifier(name):
        _fail(where, f"{what} {name!r} is no C++ identifier (or is a keyword)")


def load(paths):
    """Loads, checks and names the schemas of the given files, in the given (start-up) order."""
    lib = library()
    schemas = [_load_one(Path(p)) for p in paths]
    seen = {}
    for schema in schemas:
        if schema.name in seen:
            _fail(f"{schema.path} [schema] name", f"schema {schema.name!r} is also described by {seen[schema.name]}")
        seen[schema.name] = schema.path
    _claim_names(schemas, lib)
    _resolve(schemas, lib)
    for schema in schemas:
        for cls in schema.classes:
            _name_members(cls, lib)
        _check_schema_exports(schema)
    return schemas


def _check_schema_exports(schema):
    """The schema's stated total: its classes' function names and twelve per enumeration class."""
    if "exports" not in schema.row:
        return
    where = f"{schema.path} [schema] exports"
    _expect(f"{schema.path} [schema]", schema.row, "exports", (int,), "a number")
    actual = sum(c.row["exports"] for c in schema.classes) + families.ENUM_MEMBERS * len(schema.enums)
    if actual != schema.row["exports"]:
        _fail(where, f"the classes and enumerations give {actual} exported names, the description "
                     f"states {schema.row['exports']}")


def _load_one(path):
    try:
        text = path.read_bytes().decode("utf-8")
        data = tomllib.loads(text)
    except UnicodeDecodeError as error:
        raise DescriptionError(f"{path}: not UTF-8 text ({error.reason} at byte {error.start})") from error
    except (OSError, tomllib.TOMLDecodeError) as error:
        raise DescriptionError(f"{path}: {error}") from error
    _check_keys(str(path), data, {"schema", "enum", "class"}, ("schema",))
    where = f"{path} [schema]"
    row = data["schema"]
    _check_keys(where, row, SCHEMA_KEYS,
                ("name", "cpp_namespace", "version", "path", "prefix", "element_keys", "link_order"))
    for key in ("name", "cpp_namespace", "version", "path", "prefix", "element_keys"):
        _expect(where, row, key, (str,), "a text")
    _plain_texts(where, row)
    _identifier(where, "name", row["name"])
    _identifier(where, "cpp_namespace", row["cpp_namespace"])
    if row["element_keys"] not in ("qualified", "bare"):
        _fail(where, f"element_keys must be qualified or bare, not {row['element_keys']!r}")
    if row.get("abstract_default", 0) not in (0, 1) or isinstance(row.get("abstract_default"), bool):
        _fail(where, "abstract_default must be 0 or 1")
    _texts(where, row, "link_order")
    schema = Schema(row["name"], path, row)

    for key in ("enum", "class"):
        if not isinstance(data.get(key, []), list):
            _fail(str(path), f"{key} must be an array of tables ([[{key}]])")
    for index, erow in enumerate(data.get("enum", []), 1):
        name = erow.get("name") if isinstance(erow, dict) else None
        where = f"{path} enum {name if isinstance(name, str) else f'#{index}'}"
        _check_keys(where, erow, ENUM_KEYS, ("name", "values"))
        _expect(where, erow, "name", (str,), "a text")
        values = _texts(where, erow, "values")
        _plain_texts(where, erow)
        if not name.startswith("e") or not values or values[0] != "unset":
            _fail(where, "an enumeration is named e<Enum> and its table starts with \"unset\"")
        _identifier(where, "enumeration", name)
        if len(set(values)) != len(values):
            _fail(where, "the value table repeats a value")
        schema.enums.append(Enum(name, list(values), row["cpp_namespace"], schema))

    for index, crow in enumerate(data.get("class", []), 1):
        name = crow.get("name") if isinstance(crow, dict) else None
        where = f"{path} class {name if isinstance(name, str) else f'#{index}'}"
        _check_keys(where, crow, CLASS_KEYS, ("name", "xml_type", "base", "equivalence", "exports", "fields"))
        for key in ("name", "xml_type", "base", "registered_base", "equivalence", "alias_of"):
            _expect(where, crow, key, (str,), "a text")
        _expect(where, crow, "abstract", (int,), "0 or 1")
        _expect(where, crow, "deprecated", (bool,), "true or false")
        _expect(where, crow, "exports", (int,), "a number")
        _plain_texts(where, crow)
        _identifier(where, "class name", name)
        if not crow["xml_type"]:
            _fail(where, "xml_type must not be empty")
        if not isinstance(crow["fields"], list):
            _fail(where, f"fields must be an array of inline tables, not {_type(crow['fields'])}")
        cls = Class(name, crow, schema)
        for number, frow in enumerate(crow["fields"], 1):
            fname = frow.get("name") if isinstance(frow, dict) else None
            fwhere = f"{where} field {fname if isinstance(fname, str) and fname else f'#{number}'}"
            _check_field_shape(fwhere, frow)
            cls.fields.append(Field(frow["name"], frow["kind"], frow, cls))
        seen = set()
        for f in cls.fields:
            if f.name in seen:
                _fail(f.where, "the field is registered twice")
            seen.add(f.name)
        schema.classes.append(cls)

    seen = set()
    for cls in schema.classes:
        if cls.name in seen:
            _fail(cls.where, "the class is described twice")
        seen.add(cls.name)
    order = row["link_order"]
    if sorted(order) != sorted(seen) or len(set(order)) != len(order):
        missing = sorted(seen - set(order))
        extra = sorted(set(order) - seen)
        _fail(f"{path} [schema] link_order", f"must list each class once (missing {missing}, unknown {extra})")
    return schema


def _check_field_shape(where, frow):
    _check_keys(where, frow, FIELD_KEYS, ("name", "kind"))
    for key in ("name", "kind", "class", "enum", "default", "acts_on", "plural"):
        _expect(where, frow, key, (str,), "a text")
    for key in ("required", "deprecated"):
        _expect(where, frow, key, (bool,), "true or false")
    _expect(where, frow, "default_entry", (int,), "a number")
    _plain_texts(where, frow)
    if not frow["name"]:
        _fail(where, "name must not be empty")
    if frow["kind"] not in families.KINDS:
        _fail(where, f"unknown kind {frow['kind']!r}")
    if "allowed" in frow and not isinstance(frow["allowed"], str):
        _texts(where, frow, "allowed")
    for facet in _texts(where, frow, "facet_order"):
        if facet not in FACETS:
            _fail(where, f"unknown facet {facet!r} in facet_order")


# ---------------------------------------------------------------------------------------------
# Names of each namespace


class _Names:
    """The namespace-scope names of each namespace, with where each was written."""

    def __init__(self):
        self.taken = {}

    def claim(self, namespace, name, where, what, origin):
        _identifier(where, what, name)
        first = self.taken.setdefault((namespace, name), (where, what, origin))
        if first[2] is not origin:
            _fail(where, f"{what} {namespace}::{name} is also the {first[1]} of {first[0]}")


def _claim_names(schemas, lib):
    taken = _Names()
    for name in lib.classes:
        taken.claim(LIBRARY_NAMESPACE, name, "the library", "library class", lib)
    for name, (kind_id, table) in lib.enums.items():
        taken.claim(LIBRARY_NAMESPACE, name, "the library", "library enumeration", lib)
        taken.claim(LIBRARY_NAMESPACE, kind_id, "the library", "field-kind id", lib)
    for table in lib.lists:
        taken.claim(LIBRARY_NAMESPACE, table, "the library", "library list", lib)
    for schema in schemas:
        ns = schema.namespace
        for e in schema.enums:
            where = f"{schema.path} enum {e.name}"
            taken.claim(ns, e.name, where, "enumeration", e)
            taken.claim(ns, e.kind_id, where, "field-kind id", e)
            taken.claim(ns, e.table, where, "value table", e)
            for value in e.values:
                taken.claim(ns, e.value_object(value), f"{where} value {value!r}", "value object", value)
        for cls in schema.classes:
            taken.claim(ns, cls.name, cls.where, "class", cls)
            for rule, what in ((names.class_id, "class id"), (names.factory, "factory"),
                               (names.initializer, "descriptor initializer"), (names.link_node, "link node"),
                               (names.class_row, "class row"), (names.fields_table, "field table")):
                taken.claim(ns, rule(cls.name), cls.where, what, cls)


# ---------------------------------------------------------------------------------------------
# Resolving names of classes and enumerations


def _resolve(schemas, lib):
    paths = {LIBRARY_NAMESPACE: LIBRARY_PATH}
    order = {LIBRARY_NAMESPACE: 0}
    for schema in schemas:
        known = paths.setdefault(schema.namespace, schema.row["path"])
        order.setdefault(schema.namespace, len(order))
        if known != schema.row["path"]:
            _fail(f"{schema.path} [schema] path", f"namespace {schema.namespace} already has the path {known}")
    classes = {c.cpp: c for s in schemas for c in s.classes}
    known_classes = set(classes) | {f"{LIBRARY_NAMESPACE}::{n}" for n in lib.classes}
    enums = {e.cpp: e for s in schemas for e in s.enums}
    library_enums = {f"{LIBRARY_NAMESPACE}::{n}": Enum(n, lib.lists[t], LIBRARY_NAMESPACE, None, t)
                     for n, (_, t) in lib.enums.items()}

    def class_text(text, where, key):
        return qualified_text(text, paths, f"{where} {key}", known_classes)

    for schema in schemas:
        schema.paths = paths
        by_name = {c.name: c for c in schema.classes}
        for cls in schema.classes:
            where = cls.where
            base = cls.row["base"]
            if base != OBJECT:
                ns, _, name = base.rpartition("::")
                if base not in known_classes:
                    _fail(where, f"base {base!r} is no library class and no class of the module")
                if order[ns] > order[schema.namespace]:
                    _fail(where, f"base {base!r} is of a namespace later in the module")
                if base == cls.cpp:
                    _fail(where, "the class derives from itself")
            cls.base = base
            abstract = cls.row.get("abstract", schema.row.get("abstract_default"))
            if abstract not in (None, 0, 1):
                _fail(where, "abstract must be 0 or 1")
            if "registered_base" in cls.row:
                class_text(cls.row["registered_base"], where, "registered_base")
            if cls.row["equivalence"]:
                class_text(cls.row["equivalence"], where, "equivalence")
            if "alias_of" in cls.row:
                other = by_name.get(cls.row["alias_of"])
                if other is None or other is cls:
                    _fail(where, f"alias_of {cls.row['alias_of']!r} is no other class of the schema")
                if "alias_of" in other.row:
                    _fail(where, f"alias_of {other.name!r} is itself an alias; name the class it stands for")
                cls.alias_of = other
            for f in cls.fields:
                _resolve_field(f, enums, library_enums, class_text)
    for schema in schemas:
        _check_chains(schema, classes)


def _resolve_field(f, enums, library_enums, class_text):
    row, kind, where = f.row, families.KINDS[f.kind], f.where
    if "class" in row:
        class_text(row["class"], where, "class")
    if kind.family in ("element", "elements"):
        if "class" not in row or " " in row["class"] or "::" not in row["class"]:
            _fail(where, "an element field names its one element class as ns::Class")
        f.element_class = row["class"]
    elif "plural" in row:
        _fail(where, "only a list of elements takes plural")
    if f.kind == "string_element" and row.get("class") != "String":
        _fail(where, "a string element registers the class \"String\"")
    if f.kind == "enum":
        name = row.get("enum")
        if not name:
            _fail(where, "an enumerated field names its enumeration")
        if "::" in name:  # a library enumeration
            f.enum = library_enums.get(name)
            if f.enum is None:
                _fail(where, f"enum {name!r} is no library enumeration")
            allowed = row.get("allowed")
            if isinstance(allowed, str):
                ns, _, table = allowed.rpartition("::")
                values = library().lists.get(table) if ns == LIBRARY_NAMESPACE else None
                if values is None:
                    _fail(where, f"allowed {allowed!r} is no library list")
                f.allowed_values = list(values)
            elif isinstance(allowed, list):
                f.allowed_values = list(allowed)
            else:
                _fail(where, "a library enumeration gives its allowed values")
        else:
            f.enum = enums.get(f"{f.owner.schema.namespace}::{name}")
            if f.enum is None:
                _fail(where, f"unknown enumeration {name!r}")
            if "allowed" in row:
                _fail(where, "a module enumeration gives its own value table as allowed values")
            f.allowed_values = list(f.enum.values)
            if "default" in row and row["default"] not in f.enum.values:
                _fail(where, f"default {row['default']!r} is not a value of {name}")
        if row.get("class") != f.enum.stem:
            _fail(where, f"an enumerated field registers its enumeration's name {f.enum.stem!r} as class")
    elif "enum" in row or "allowed" in row:
        _fail(where, "only enumerated fields take enum and allowed")
    if "default_entry" in row:
        if "default" in row or f.allowed_values is None or not f.enum.library:
            _fail(where, "default_entry picks an entry of a library enumeration's allowed list, instead of default")
        if not 0 <= row["default_entry"] < len(f.allowed_values):
            _fail(where, f"default_entry {row['default_entry']} is outside the allowed list "
                         f"of {len(f.allowed_values)} entries")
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
                _fail(cls.where, "the class derives from itself")
            seen.add(current.cpp)
            current = classes[current.base]


def qualified_text(text, paths, where="?", known=None):
    """The registered text of a class-naming description text: ns::Name words become qualified
    names, as (namespace path, name) pairs; any other text is one (None, text) pair. Given the known
    classes, a qualified word must name one of them."""
    words = []
    for word in text.split(" "):
        if "::" in word:
            ns, _, name = word.rpartition("::")
            if ns not in paths or not name:
                _fail(where, f"unknown namespace in {word!r}")
            if known is not None and word not in known:
                _fail(where, f"{word!r} is no library class and no class of the module")
            words.append((paths[ns], name))
        else:
            if " " in text:
                _fail(where, f"{text!r} mixes qualified and plain names")
            return [(None, text)]
    return words


# ---------------------------------------------------------------------------------------------
# Member names


def stem(f):
    """<Field> of the member names (see names.member_stem)."""
    return names.member_stem(f.name, families.KINDS[f.kind].reference)


def plural(f):
    """<Elem>s of a list of elements (see names.plural)."""
    return names.plural(f.name, f.row.get("plural"))


def _name_members(cls, lib):
    signatures = {}
    for f in cls.fields:
        element = families.KINDS[f.kind].family in ("element", "elements")
        f.members = families.members(f, f.name if element else stem(f), plural(f))
        for member in f.members:
            if not names.is_identifier(member.name):
                _fail(f.where, f"the member name {member.name!r} is no C++ identifier (or is a keyword)")
            if member.name in lib.object_members:
                _fail(f.where, f"{member.name} would hide kovra_api::Object::{member.name}")
            key = (member.name, tuple(t for t, _ in member.params))
            if key in signatures:
                _fail(f.where, f"fields {signatures[key]} and {f.name} both give {member.name}"
                               f"({', '.join(key[1])})")
            signatures[key] = f.name
        cls.members.extend(f.members)
    expected = cls.row["exports"]
    actual = len(cls.members) + families.FRAME_MEMBERS
    if actual != expected:
        _fail(cls.where, f"the fields give {actual} exported names, the description states {expected}")
