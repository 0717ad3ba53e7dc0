"""The first pass: loading each description and checking its shape, before any name is resolved. What a
description states goes into the model here; the rows are read nowhere else."""

import tomllib
import unicodedata
from pathlib import Path

from . import families, names
from .model import Class, DescriptionError, Enum, Field, Schema, fail
from .names import check_identifier

SCHEMA_KEYS = {"name", "cpp_namespace", "version", "path", "prefix", "element_keys",
               "abstract_default", "link_order", "exports"}
ENUM_KEYS = {"name", "values"}
CLASS_KEYS = {"name", "xml_type", "base", "registered_base", "equivalence", "abstract",
              "deprecated", "exports", "fields", "alias_of"}
FIELD_KEYS = {"name", "kind", "class", "enum", "allowed", "required", "default", "default_entry",
              "deprecated", "facet_order", "acts_on", "plural"}


def _type(value):
    return {str: "a text", bool: "a boolean", int: "a whole number", float: "a decimal number", list: "an array",
            dict: "a table"}.get(type(value), type(value).__name__)


def _check_keys(where, row, allowed, required=()):
    if not isinstance(row, dict):
        fail(where, f"must be a table, not {_type(row)}")
    unknown = sorted(set(row) - allowed)
    if unknown:
        fail(where, f"unknown key(s) {', '.join(unknown)}")
    missing = [k for k in required if k not in row]
    if missing:
        fail(where, f"missing key(s) {', '.join(missing)}")


def expect(where, row, key, types, what):
    """A present key holds a value of one of the types (a boolean is no number here)."""
    if key not in row:
        return
    value = row[key]
    if not isinstance(value, types) or (isinstance(value, bool) and bool not in types):
        fail(where, f"{key} must be {what}, not {_type(value)}")


def _texts(where, row, key):
    value = row.get(key, [])
    if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
        fail(where, f"{key} must be an array of texts")
    return value


def text_fault(text):
    """What keeps a text from going into the generated C++ as written, in a literal or a comment, or
    None: the one rule for every text the emitter writes. A control character (C0, DEL or C1) would
    break the source or cut the registered text; a format character (the bidirectional controls
    among them, which the compilers' bidi warnings refuse) would make the source read otherwise
    than it compiles; "??" would begin a trigraph, which the module's warnings refuse in a literal
    and in a comment alike."""
    control = next((c for c in text if unicodedata.category(c) in ("Cc", "Cf")), None)
    if control is not None:
        what = "control" if unicodedata.category(control) == "Cc" else "format (or bidirectional control)"
        return f"the {what} character U+{ord(control):04X}"
    if "??" in text:
        return '"??" (a trigraph would begin there)'
    return None


def _plain_texts(where, row):
    """Every text of a row (in arrays too) goes into the generated C++ as written."""
    for key, value in row.items():
        for text in value if isinstance(value, list) else [value]:
            fault = text_fault(text) if isinstance(text, str) else None
            if fault is not None:
                fail(where, f"{key} holds {fault} ({text!r}); texts are registered as written "
                            f"and hold none")


def load(paths, lib):
    """The schemas of the given files, in the given order, each checked for its shape."""
    schemas = [_load_one(Path(p), lib) for p in paths]
    seen = {}
    for schema in schemas:
        if schema.name in seen:
            fail(f"{schema.path} [schema] name", f"schema {schema.name!r} is also described by {seen[schema.name]}")
        seen[schema.name] = schema.path
    return schemas


def _read(path):
    """The description's tables."""
    fault = text_fault(str(path))
    if fault is not None:  # the generated files name their description
        raise DescriptionError(f"{str(path)!r}: the file's path holds {fault}")
    try:
        text = path.read_bytes().decode("utf-8")
        if text.startswith("\ufeff"):
            raise DescriptionError(f"{path}: begins with a byte-order mark; write the file as UTF-8 without one")
        data = tomllib.loads(text)
    except UnicodeDecodeError as error:
        raise DescriptionError(f"{path}: not UTF-8 text ({error.reason} at byte {error.start})") from error
    except RecursionError as error:
        raise DescriptionError(f"{path}: arrays or tables nested too deeply to read") from error
    except (OSError, tomllib.TOMLDecodeError) as error:
        raise DescriptionError(f"{path}: {error}") from error
    _check_keys(str(path), data, {"schema", "enum", "class"}, ("schema",))
    for key in ("enum", "class"):
        if not isinstance(data.get(key, []), list):
            fail(str(path), f"{key} must be an array of tables ([[{key}]])")
    return data


def _load_one(path, lib):
    data = _read(path)
    schema, abstract_default = _schema(path, data["schema"], lib)
    for index, erow in enumerate(data.get("enum", []), 1):
        schema.enums.append(_enum(schema, index, erow, lib))
    for index, crow in enumerate(data.get("class", []), 1):
        schema.classes.append(_class(schema, index, crow, abstract_default, lib))
    seen = set()
    for cls in schema.classes:
        if cls.name in seen:
            fail(cls.where, "the class is described twice")
        seen.add(cls.name)
    order = schema.link_order
    if sorted(order) != sorted(seen) or len(set(order)) != len(order):
        missing = sorted(seen - set(order))
        extra = sorted(set(order) - seen)
        fail(f"{path} [schema] link_order", f"must list each class once (missing {missing}, unknown {extra})")
    return schema


def _schema(path, row, lib):
    """The schema of the [schema] table, and its default for abstract."""
    where = f"{path} [schema]"
    _check_keys(where, row, SCHEMA_KEYS,
                ("name", "cpp_namespace", "version", "path", "prefix", "element_keys", "link_order"))
    for key in ("name", "cpp_namespace", "version", "path", "prefix", "element_keys"):
        expect(where, row, key, (str,), "a text")
    expect(where, row, "exports", (int,), "a whole number")
    _plain_texts(where, row)
    check_identifier(where, "name", row["name"], lib.reserved)
    check_identifier(where, "cpp_namespace", row["cpp_namespace"], lib.reserved)
    if row["element_keys"] not in ("qualified", "bare"):
        fail(where, f"element_keys must be qualified or bare, not {row['element_keys']!r}")
    abstract_default = row.get("abstract_default")
    if abstract_default not in (None, 0, 1) or isinstance(abstract_default, bool):
        fail(where, "abstract_default must be 0 or 1")
    schema = Schema(row["name"], path, row["cpp_namespace"], row["version"], row["path"], row["prefix"],
                    row["element_keys"] == "bare", list(_texts(where, row, "link_order")), row.get("exports"))
    return schema, abstract_default


def _enum(schema, index, erow, lib):
    name = erow.get("name") if isinstance(erow, dict) else None
    where = f"{schema.path} enum {name if isinstance(name, str) else f'#{index}'}"
    _check_keys(where, erow, ENUM_KEYS, ("name", "values"))
    expect(where, erow, "name", (str,), "a text")
    values = _texts(where, erow, "values")
    _plain_texts(where, erow)
    if not name.startswith("e") or not values or values[0] != "unset":
        fail(where, "an enumeration is named e<Enum> and its table starts with \"unset\"")
    check_identifier(where, "enumeration", name, lib.reserved)
    if len(set(values)) != len(values):
        fail(where, "the value table repeats a value")
    ns = schema.namespace
    return Enum(name, list(values), ns, names.cpp_name(ns, name), names.enum_stem(name), names.field_kind_id(name),
                names.value_table(name), schema)


def _class(schema, index, crow, abstract_default, lib):
    name = crow.get("name") if isinstance(crow, dict) else None
    where = f"{schema.path} class {name if isinstance(name, str) else f'#{index}'}"
    _check_keys(where, crow, CLASS_KEYS, ("name", "xml_type", "base", "equivalence", "exports", "fields"))
    for key in ("name", "xml_type", "base", "registered_base", "equivalence", "alias_of"):
        expect(where, crow, key, (str,), "a text")
    expect(where, crow, "abstract", (int,), "0 or 1")
    expect(where, crow, "deprecated", (bool,), "true or false")
    expect(where, crow, "exports", (int,), "a whole number")
    _plain_texts(where, crow)
    check_identifier(where, "class name", name, lib.reserved)
    if not crow["xml_type"]:
        fail(where, "xml_type must not be empty")
    if crow.get("abstract", 0) not in (0, 1):
        fail(where, "abstract must be 0 or 1")
    if not isinstance(crow["fields"], list):
        fail(where, f"fields must be an array of inline tables, not {_type(crow['fields'])}")
    cls = Class(name, names.cpp_name(schema.namespace, name), schema, crow["xml_type"], crow["base"],
                crow["equivalence"], crow["exports"], crow.get("abstract", abstract_default),
                bool(crow.get("deprecated")), crow.get("alias_of"))
    cls.registered_base = crow.get("registered_base")
    for number, frow in enumerate(crow["fields"], 1):
        fname = frow.get("name") if isinstance(frow, dict) else None
        fwhere = f"{where} field {fname if isinstance(fname, str) and fname else f'#{number}'}"
        cls.fields.append(_field(fwhere, frow, cls, lib))
    seen = set()
    for f in cls.fields:
        if f.name in seen:
            fail(f.where, "the field is registered twice")
        seen.add(f.name)
    return cls


def _field(where, frow, owner, lib):
    _check_keys(where, frow, FIELD_KEYS, ("name", "kind"))
    for key in ("name", "kind", "class", "enum", "default", "acts_on", "plural"):
        expect(where, frow, key, (str,), "a text")
    for key in ("required", "deprecated"):
        expect(where, frow, key, (bool,), "true or false")
    expect(where, frow, "default_entry", (int,), "a whole number")
    _plain_texts(where, frow)
    if not frow["name"]:
        fail(where, "name must not be empty")
    kind = families.KINDS.get(frow["kind"])
    if kind is None:
        fail(where, f"unknown kind {frow['kind']!r}")
    allowed = frow.get("allowed")
    if not kind.enumerated and ("enum" in frow or "allowed" in frow):
        fail(where, "only enumerated fields take enum and allowed")
    if allowed is not None and not isinstance(allowed, str):
        _texts(where, frow, "allowed")
        if not allowed:
            fail(where, "allowed must list at least one value")
    facets = None
    if "facet_order" in frow:
        facets = []
        for facet in _texts(where, frow, "facet_order"):
            if facet not in lib.facets:
                fail(where, f"unknown facet {facet!r} in facet_order")
            if lib.facets[facet] in facets:
                fail(where, f"facet_order names {facet!r} twice")
            facets.append(lib.facets[facet])
    return Field(frow["name"], frow["kind"], kind, owner, field_class=frow.get("class"), enum_name=frow.get("enum"),
                 allowed_list=allowed if isinstance(allowed, str) else None,
                 own_allowed=list(allowed) if isinstance(allowed, list) else None,
                 required=bool(frow.get("required")), default=frow.get("default"),
                 default_entry=frow.get("default_entry"), deprecated=bool(frow.get("deprecated")), facets=facets,
                 acts_on=frow.get("acts_on"), plural=frow.get("plural"))
