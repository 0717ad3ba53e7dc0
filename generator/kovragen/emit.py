"""Writing the C++ of the module from the loaded schemas.

Per namespace a public header (declarations, one comment line per field); per schema a source
(member bodies, enumeration members, factories, registration rows) and an internal header for the
start-up file; one start-up file with every field-kind id, value object and link node of all
schemas in start-up order; and the linker version script that lists what the module exports.
"""

import re
from pathlib import Path

from . import families, names
from .catalogue import ROOT

BASE_URI = "KOVRA_SCHEMAS_BASE_URI"


class EmitError(Exception):
    """A fault of the generator itself: a member template the emitter cannot fill."""


def _description(schema):
    path = Path(schema.path).resolve()
    try:
        return str(path.relative_to(ROOT))
    except ValueError:
        return path.name


def banner(schemas):
    """The first line of every generated file: where it came from."""
    described = ", ".join(_description(s) for s in schemas)
    return f"// Generated from {described} by generator/generate.py; do not edit.\n"


def c_string(text):
    """A narrow C++ literal of the text: the one escaping rule of every literal written."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def wide(text):
    return "u" + c_string(text)


def _after_base_uri(text):
    """A narrow literal expression of the base URI followed by the text."""
    return f"{BASE_URI} {c_string(text)}"


def narrow_class_text(text):
    """A registered class-naming text (model.ClassText) as a narrow C++ literal expression."""
    if not text.qualified:
        return c_string(text.words[0])
    return ' " " '.join(_after_base_uri(w) for w in text.words)


def element_key(f):
    """The element key of a field as a 16-bit literal expression."""
    schema = f.owner.schema
    qualified, text = names.element_key(schema.paths[schema.namespace], f.owner.name, f.name, schema.bare_keys)
    return f'u"" {_after_base_uri(text)}' if qualified else wide(text)


def placeholders(f):
    """The values of a field's member placeholders."""
    values = {"N": wide(f.stored_name)}
    if f.kind_row.element:
        values["K"] = names.element_key_constant(f.owner.name, f.name)
        values["C"] = narrow_class_text(f.class_text)
        values["E"] = f.element.cpp
    if f.kind_row.enumerated:
        values["ENUM"] = f.enum.cpp
        values["ENUMTEXTS"] = _enum_texts(f)
    return values


def _enum_texts(f):
    """The enumeration's table of library strings for its setter, or nullptr for one of the
    library's enumerations (the module keeps none for them)."""
    if f.enum.library:
        return "nullptr"
    return f"&{names.cpp_name(f.enum.namespace, names.value_texts(f.enum.name))}"


_PLACEHOLDER = re.compile(r"\{([A-Za-z_]+)\}")


def fill(text, values):
    """The member text with its placeholders filled; a placeholder the field gives no value for
    (or that no family knows) is refused rather than written out."""

    def value(match):
        key = match.group(1)
        if key not in values:
            raise EmitError(f"the placeholder {{{key}}} of {text!r} has no value")
        return values[key]

    return _PLACEHOLDER.sub(value, text)


def _signature(member, values, qualifier=""):
    params = ", ".join(f"{fill(t, values)} {n}" for t, n in member.params)
    const = " const" if member.const else ""
    return f"{fill(member.result, values)} {qualifier}{member.name}({params}){const}"


def _field_comment(f):
    kind = f"{f.kind} {f.enum.cpp}" if f.kind_row.enumerated else f.kind
    if f.element is not None:
        kind += f" of {f.element.cpp}"
    acts = f", acts on \"{f.stored_name}\"" if f.stored_name != f.name else ""
    return f'  // "{f.name}": {kind}{acts}'


# ---------------------------------------------------------------------------------------------
# Public headers


def _enum_declaration(e):
    values = {"ENUM": e.name}
    lines = [f"class KOVRA_EXT_API {e.name} : public kovra_api::EnumBase {{", " public:"]
    lines += [f"  {fill(m, values)}" for m in families.ENUM_CLASS_MEMBERS]
    lines += [f"  friend KOVRA_EXT_API {fill(m, values)}" for m in families.ENUM_OPERATORS]
    lines.append("};")
    lines += [f"KOVRA_EXT_API {fill(m, values)}" for m in families.ENUM_OPERATORS]
    lines.append(f"extern KOVRA_EXT_API int {e.kind_id};")
    lines += [f"extern KOVRA_EXT_API {e.name} {names.value_object(e.name, v)};" for v in e.values]
    return "\n".join(lines)


def _class_declaration(cls):
    n = cls.name
    own = {"CLASS": n}
    lines = [f'// {n}: XML type "{cls.xml_type}"', f"class KOVRA_EXT_API {n} : public {cls.base_class.cpp} {{", " public:"]
    lines += [f"  {fill(m, own)}" for m in families.CLASS_PUBLIC]
    for f in cls.fields:
        values = placeholders(f)
        lines.append("")
        lines.append(_field_comment(f))
        lines += [f"  {_signature(m, values)};" for m in f.members]
    lines += ["", " private:"]
    lines += [f"  {fill(m, own)}" for m in families.CLASS_PRIVATE]
    lines += ["};", f"extern KOVRA_EXT_API short {names.class_id(n)};"]
    return "\n".join(lines)


def header(namespace, module):
    """The public header of a namespace (model.Namespace) of the module."""
    out = [f"#pragma once\n\n{banner(namespace.schemas)}",
           "#include <kovra60/Enumerations.h>",
           "#include <kovra60/LibraryClasses.h>",
           "#include <kovra_api/Array.h>",
           "#include <kovra_api/Constants.h>",
           "#include <kovra_api/EnumBase.h>",
           "#include <kovra_api/Object.h>",
           "#include <kovra_api/Reference.h>",
           "#include <kovra_api/Result.h>",
           "#include <kovra_api/String.h>",
           "",
           '#include "kovraExtensions/Export.h"']
    # Namespaces generated before this one may hold its element classes.
    position = module.namespaces.index(namespace)
    out += [f'#include "{names.public_include(ns.name)}"' for ns in module.namespaces[:position]]
    # The element classes of later namespaces are declared here, so that the module's order of
    # schemas does not limit which class may be an element class.
    for ns, declared in namespace.forward.items():
        out.append(f"\nnamespace {ns} {{\n" + "".join(f"class {c};\n" for c in declared) + "}")
    out.append(f"\nnamespace {namespace.name} {{\n")
    out += [f"class {c.name};" for s in namespace.schemas for c in s.classes]
    for e in namespace.enums:
        out.append("\n" + _enum_declaration(e))
    for cls in namespace.classes:
        out.append("\n" + _class_declaration(cls))
    out.append(f"\n}}  // namespace {namespace.name}\n")
    return "\n".join(out)


# ---------------------------------------------------------------------------------------------
# Schema sources


def _enum_definitions(e):
    n, t = e.name, e.table
    message = c_string(names.enum_message(n))
    return "\n".join([
        f"const char* const {t}[] = {{{', '.join(c_string(v) for v in e.values)}, nullptr}};",
        f"const kovra_frame::EnumTexts {names.value_texts(n)}({t});",
        "",
        f"{n}::{n}() {{ value_ = {t}[0]; }}",
        f"{n}::{n}(const {n}& other) : kovra_api::EnumBase(other) {{}}",
        f"{n}::{n}(const kovra_api::String& text) {{ kovra_frame::EnumFromString(value_, text_, {names.value_texts(n)}, {t}, text); }}",
        f"{n}::{n}(const char* text) {{ kovra_frame::EnumFromText(value_, text_, {t}, text); }}",
        f"{n}::~{n}() {{}}",
        f"const {n}& {n}::operator=(const kovra_api::String& text) {{",
        f"  kovra_frame::EnumAssign(*this, text, {message});",
        "  return *this;",
        "}",
        f"const {n}& {n}::operator=(const char* text) {{",
        f"  kovra_frame::EnumAssign(*this, text, {message});",
        "  return *this;",
        "}",
        f"{n}& {n}::operator=(const {n}& other) {{",
        "  kovra_frame::EnumCopy(value_, text_, other.value_, other.text_);",
        "  return *this;",
        "}",
        f"int {n}::Set(const char* text) {{ return kovra_frame::EnumSet(value_, {t}, text); }}",
        f"int {n}::Set(const kovra_api::String& text) {{ return kovra_frame::EnumSetString(*this, text); }}",
        f"int operator==(const {n}& first, const {n}& second) {{",
        "  return kovra_frame::EnumEqual(first.value_, first.text_, second.value_, second.text_);",
        "}",
        f"int operator!=(const {n}& first, const {n}& second) {{",
        "  return !kovra_frame::EnumEqual(first.value_, first.text_, second.value_, second.text_);",
        "}",
    ])


FIELD_LEGEND = ("// Field rows: name, kind code (0: the enumeration's id follows), enumeration id, class,\n"
                "// allowed values, length, required, default, default entry, deprecated, facet order.")
CLASS_LEGEND = ("// Class row: schema, name, XML type, make function, base class,\n"
                "// equivalence class, abstract (-1: not set), deprecated, field rows, field count.")


def _field_row(f):
    kind = f.kind_row
    if kind.enumerated:
        code, kind_id = "0", f"&{names.cpp_name(f.enum.namespace, f.enum.kind_id)}"
    else:
        code, kind_id = f"kovra_api::{kind.constant}", "nullptr"
    field_class = narrow_class_text(f.class_text) if f.class_text is not None else "nullptr"
    default = c_string(f.default) if f.default is not None else "nullptr"
    order = names.facet_table(f.owner.name, f.name) if f.facets is not None else "nullptr"
    allowed = f.allowed_table if f.allowed_table is not None else "nullptr"
    default_entry = f.default_entry if f.default_entry is not None else -1
    return (f"  {{{c_string(f.name)}, {code}, {kind_id}, {field_class}, {allowed}, "
            f"{kind.length if kind.length is not None else -1}, {int(f.required)}, {default}, "
            f"{default_entry}, {int(f.deprecated)}, {order}}},"
            f"  // {f.owner.name}.{f.name}: {f.kind}")


def _made(cls):
    """The class whose factory and id the objects of a class get: for a deprecated alias, the class
    it stands for."""
    return cls.alias_of.name if cls.alias_of is not None else cls.name


def _class_members(cls):
    """The class id, the frame members and the typed members' bodies."""
    n, made = cls.name, _made(cls)
    out = [f"KOVRA_EXT_API short {names.class_id(n)} = kovra_api::kovraClassUnregistered;\n",
           f"{n}::{n}() {{ InitData({names.class_id(made)}); }}",
           f"{n}::{n}(kovra_api::Object* owner) {{",
           f"  InitData({names.class_id(made)});",
           "  kovra_frame::AttachToOwner(*this, owner);",
           "}",
           f"{n}::{n}(const {n}&) : {cls.base_class.cpp}() {{}}",
           f"{n}::~{n}() {{}}",
           f"{n}& {n}::operator=(const {n}&) {{ return *this; }}"]
    for f in cls.fields:
        values = placeholders(f)
        out.append("")
        if f.kind_row.element:
            out.append(f"static const char16_t {values['K']}[] = {element_key(f)};")
        for m in f.members:
            out.append(f"{_signature(m, values, n + '::')} {{ {fill(m.body, values)} }}")
    return out


def _class_registration(cls):
    """The factory, the field tables, the class row and the descriptor initializer."""
    n, made = cls.name, _made(cls)
    if cls.alias_of is None:
        out = [f"static kovra_api::Object* {names.factory(n)}() {{ return new {n}(); }}"]
    else:  # the alias makes objects of the class it stands for
        out = [f"static kovra_api::Object* {names.factory(made)}();"]
    for f in cls.fields:
        if f.own_allowed is not None:
            values = ", ".join(c_string(v) for v in f.own_allowed)
            out.append(f"static const char* const {f.allowed_table}[] = {{{values}, nullptr}};")
        if f.facets is not None:
            facets = ", ".join(f"kovra_frame::{c}" for c in [*f.facets, "kFacetEnd"])
            out.append(f"static const kovra_frame::Facet {names.facet_table(n, f.name)}[] = {{{facets}}};")
    fields = "nullptr"
    if cls.fields:
        out.append(f"static const kovra_frame::FieldRow {names.fields_table(n)}[] = {{")
        out += [_field_row(f) for f in cls.fields]
        out.append("};")
        fields = names.fields_table(n)
    equivalence = narrow_class_text(cls.equivalence_text) if cls.equivalence_text is not None else "nullptr"
    abstract = cls.abstract if cls.abstract is not None else -1
    row = names.class_row(n)
    out.append(f"static const kovra_frame::ClassRow {row} = {{")
    out.append(f"  &{names.schema_identity()}, {c_string(n)}, {c_string(cls.xml_type)}, "
               f"{names.factory(made)}, {narrow_class_text(cls.base_text)},")
    out.append(f"  {equivalence}, {abstract}, {int(cls.deprecated)}, {fields}, {len(cls.fields)}}};")
    out.append(f"int {names.initializer(n)}(void* record) {{ return kovra_frame::Describe(record, {row}, "
               f"{names.class_id(n)}); }}")
    return out


def _class_definitions(cls):
    return "\n".join(_class_members(cls) + [""] + _class_registration(cls))


def source(schema):
    out = [banner([schema]), "#include <kovra_api/Constants.h>",
           "#include <kovra_api/Object.h>", "#include <kovra_api/String.h>", ""]
    out += [f'#include "{names.public_include(ns.name)}"' for ns in schema.module.namespaces]
    out += ['#include "frame/Enumerations.h"', '#include "frame/Members.h"', '#include "frame/Registration.h"',
            f'#include "{names.internal_header(schema.name)}"']
    # The value tables of the enumerations of the namespace's other descriptions that its fields use.
    out += [f'#include "{names.internal_header(other.name)}"' for other in schema.enum_schemas]
    out += ["", f"namespace {schema.namespace} {{", ""]
    uri = f'u"" {_after_base_uri(schema.uri_path)}'
    out.append(f"static const kovra_frame::SchemaIdentity {names.schema_identity()} = "
               f"{{{wide(schema.version)}, {uri}, {wide(schema.prefix)}}};")
    if schema.classes:
        out.append(f"\n{FIELD_LEGEND}\n{CLASS_LEGEND}")
    for e in schema.enums:
        out.append("\n" + _enum_definitions(e))
    for cls in schema.classes:
        out.append("\n" + _class_definitions(cls))
    out.append(f"\n}}  // namespace {schema.namespace}\n")
    return "\n".join(out)


def internal_header(schema):
    out = [f"#pragma once\n\n{banner([schema])}", '#include "frame/Enumerations.h"\n',
           f"namespace {schema.namespace} {{", ""]
    out += [f"extern const char* const {e.table}[];" for e in schema.enums]
    out += [f"extern const kovra_frame::EnumTexts {names.value_texts(e.name)};" for e in schema.enums]
    out += [f"int {names.initializer(c.name)}(void* record);" for c in schema.classes]
    out.append(f"\n}}  // namespace {schema.namespace}\n")
    return "\n".join(out)


# ---------------------------------------------------------------------------------------------
# Start-up and exports


def startup(module):
    schemas = module.schemas
    out = [banner(schemas),
           "// The static objects of all schemas, in start-up order: per schema its enumerations (each",
           "// field-kind id, then its value objects) and then its link nodes. One translation unit fixes",
           "// the order of construction, and destruction runs in exact reverse.", "",
           "#include <kovra_api/EnumBase.h>", "#include <kovra_api/LinkNode.h>", ""]
    out += [f'#include "{names.public_include(ns.name)}"' for ns in module.namespaces]
    out += [f'#include "{names.internal_header(s.name)}"' for s in schemas]
    for schema in schemas:
        out.append(f"\n// {schema.name}\nnamespace {schema.namespace} {{")
        for e in schema.enums:
            out.append(f"KOVRA_EXT_API int {e.kind_id} = kovra_api::EnumBase::Init();")
            out += [f"KOVRA_EXT_API {e.name} {names.value_object(e.name, v)}({e.table}[{i}]);"
                    for i, v in enumerate(e.values)]
        for cls in schema.linked_classes():
            out.append(f"static kovra_api::LinkNode {names.link_node(cls.name)}({names.initializer(cls.name)}, 0);")
        out.append(f"}}  // namespace {schema.namespace}")
    return "\n".join(out) + "\n"


def version_script(module):
    lines = ["{", "  global:", '    extern "C++" {']
    for ns in (n.name for n in module.namespaces):
        # The run-time type information goes with the virtual tables, so that applications can
        # dynamic_cast to the module's classes.
        lines += [f"      {ns}::*;", f"      vtable?for?{ns}::*;", f"      typeinfo?for?{ns}::*;",
                  f"      typeinfo?name?for?{ns}::*;"]
    lines += ["    };", "  local: *;", "};"]
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------------------------
# Facts for the tests


def _strings(texts):
    return "{" + ", ".join(c_string(t) for t in texts) + "}"


def facts(schemas):
    """What the module builds at load time, schema by schema in start-up order, with the names the
    rules give it: read by the tests that load the module, so that none of them copies a
    description."""
    out = [f"#pragma once\n\n{banner(schemas)}",
           "#include <kovra_api/Constants.h>", "", "#include <string>", "#include <vector>", "",
           "namespace module_facts {", "",
           "struct Enumeration {",
           "  std::string name;",
           "  std::string fieldKindId;",
           "  std::vector<std::string> values;        // the value table, \"unset\" first",
           "  std::vector<std::string> valueObjects;  // one per value",
           "};", "",
           "struct Schema {",
           "  std::string name;",
           "  std::string cppNamespace;",
           "  std::string uri;",
           "  std::vector<Enumeration> enums;  // in start-up order",
           "  std::vector<std::string> links;  // the classes in the order of their link nodes",
           "  std::vector<std::string> classIds;  // of the classes in link order",
           "};", "",
           "inline const std::vector<Schema> kSchemas = {"]
    for s in schemas:
        out.append(f"    {{{c_string(s.name)},")
        out.append(f"     {c_string(s.namespace)},")
        out.append(f"     {_after_base_uri(s.uri_path)},")
        out.append("     {")
        for e in s.enums:
            out.append(f"         {{{c_string(e.name)}, {c_string(e.kind_id)}, {_strings(e.values)},")
            out.append(f"          {_strings(names.value_object(e.name, v) for v in e.values)}}},")
        out.append("     },")
        linked = s.linked_classes()
        out.append(f"     {_strings(c.name for c in linked)},")
        out.append(f"     {_strings(names.class_id(c.name) for c in linked)}}},")
    out += ["};", "", "}  // namespace module_facts", ""]
    return "\n".join(out)
