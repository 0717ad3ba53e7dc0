"""Writing the C++ of the module from the loaded schemas.

Per namespace a public header (declarations, one comment line per field); per schema a source
(member bodies, enumeration members, factories, registration rows) and an internal header for the
start-up file; one start-up file with every field-kind id, value object and link node of all
schemas in start-up order; and the linker version script that lists what the module exports.
"""

from . import families
from .model import OBJECT, qualified_text

BASE_URI = "KOVRA_SCHEMAS_BASE_URI"
HEADER_NOTE = "// Generated from the schema descriptions by generator/generate.py; do not edit.\n"


def _c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def wide(text):
    return "u" + _c_string(text)


def _uri_path(schema, ns=None):
    return schema.paths[ns or schema.namespace]


def narrow_class_text(schema, text):
    """A registered class-naming text as a narrow C++ literal expression."""
    words = qualified_text(text, schema.paths)
    if words[0][0] is None:
        return _c_string(words[0][1])
    parts = [f'{BASE_URI} {_c_string(path + ":" + name)}' for path, name in words]
    return ' " " '.join(parts)


def element_key(f):
    schema = f.owner.schema
    if schema.row["element_keys"] == "bare":
        return wide(f.name)
    return f'u"" {BASE_URI} {_c_string(_uri_path(schema) + ":" + f.owner.name + ":" + f.name)}'


def registered_base(cls):
    if "registered_base" in cls.row:
        return narrow_class_text(cls.schema, cls.row["registered_base"])
    if cls.base == OBJECT:
        return '"Object"'
    return narrow_class_text(cls.schema, cls.base)


def enum_cpp(f):
    return f.enum if isinstance(f.enum, str) else f"{f.enum.schema.namespace}::{f.enum.name}"


def _placeholders(f):
    values = {"N": wide(f.row.get("acts_on", f.name))}
    if f.element_class:
        values["K"] = element_key(f)
        values["C"] = narrow_class_text(f.owner.schema, f.element_class)
        values["E"] = f.element_class
    if f.kind == "enum":
        values["ENUM"] = enum_cpp(f)
    return values


def _fill(text, values):
    for key, value in values.items():
        text = text.replace("{" + key + "}", value)
    return text


def _signature(member, values, qualifier=""):
    params = ", ".join(f"{_fill(t, values)} {n}" for t, n in member.params)
    const = " const" if member.const else ""
    return f"{_fill(member.result, values)} {qualifier}{member.name}({params}){const}"


def _field_comment(f):
    kind = f.kind if f.kind != "enum" else f"enum {enum_cpp(f)}"
    if f.element_class:
        kind += f" of {f.element_class}"
    acts = f", acts on \"{f.row['acts_on']}\"" if "acts_on" in f.row else ""
    return f'  // "{f.name}": {kind}{acts}'


# ---------------------------------------------------------------------------------------------
# Public headers


def _enum_declaration(e):
    n = e.name
    lines = [
        f"class KOVRA_EXT_API {n} : public kovra_api::EnumBase {{",
        " public:",
        f"  {n}();",
        f"  {n}(const {n}& other);",
        f"  {n}(const kovra_api::String& text);",
        f"  {n}(const char* text);",
        f"  ~{n}() override;",
        f"  const {n}& operator=(const kovra_api::String& text);",
        f"  const {n}& operator=(const char* text);",
        f"  {n}& operator=(const {n}& other);",
        "  int Set(const char* text) override;",
        "  int Set(const kovra_api::String& text) override;",
        f"  friend KOVRA_EXT_API int operator==(const {n}& first, const {n}& second);",
        f"  friend KOVRA_EXT_API int operator!=(const {n}& first, const {n}& second);",
        "};",
        f"KOVRA_EXT_API int operator==(const {n}& first, const {n}& second);",
        f"KOVRA_EXT_API int operator!=(const {n}& first, const {n}& second);",
        f"extern KOVRA_EXT_API int {e.kind_id};",
    ]
    lines += [f"extern KOVRA_EXT_API {n} {e.value_object(v)};" for v in e.values]
    return "\n".join(lines)


def _class_declaration(cls):
    n = cls.name
    lines = [
        f'// {n}: XML type "{cls.row["xml_type"]}"',
        f"class KOVRA_EXT_API {n} : public {cls.base} {{",
        " public:",
        f"  {n}();",
        f"  explicit {n}(kovra_api::Object* owner);",
        f"  ~{n}() override;",
    ]
    for f in cls.fields:
        values = _placeholders(f)
        lines.append("")
        lines.append(_field_comment(f))
        lines += [f"  {_signature(m, values)};" for m in f.members]
    lines += [
        "",
        " private:",
        f"  {n}(const {n}& other);",
        f"  {n}& operator=(const {n}& other);",
        "};",
        f"extern KOVRA_EXT_API short kovraClass{n};",
    ]
    return "\n".join(lines)


def _ordered_classes(classes):
    """Bases before the classes derived from them; otherwise in description order."""
    done, ordered = set(), []
    by_cpp = {c.cpp: c for c in classes}

    def visit(cls):
        if cls.cpp in done:
            return
        if cls.base in by_cpp:
            visit(by_cpp[cls.base])
        done.add(cls.cpp)
        ordered.append(cls)

    for cls in classes:
        visit(cls)
    return ordered


def header(namespace, schemas, namespaces):
    own = [s for s in schemas if s.namespace == namespace]
    classes = [c for s in own for c in s.classes]
    enums = [e for s in own for e in s.enums]
    out = [f"#pragma once\n\n{HEADER_NOTE}",
           "#include <kovra60/Enumerations.h>",
           "#include <kovra60/LibraryClasses.h>",
           "#include <kovra_api/Array.h>",
           "#include <kovra_api/EnumBase.h>",
           "#include <kovra_api/Object.h>",
           "#include <kovra_api/Reference.h>",
           "#include <kovra_api/Result.h>",
           "#include <kovra_api/String.h>",
           "",
           '#include "kovraExtensions/Export.h"']
    # Namespaces generated before this one may hold its element classes.
    out += [f'#include "kovraExtensions/{ns}.h"' for ns in namespaces[: namespaces.index(namespace)]]
    out.append(f"\nnamespace {namespace} {{\n")
    out += [f"class {c.name};" for c in classes]
    for e in enums:
        out.append("\n" + _enum_declaration(e))
    for cls in _ordered_classes(classes):
        out.append("\n" + _class_declaration(cls))
    out.append(f"\n}}  // namespace {namespace}\n")
    return "\n".join(out)


# ---------------------------------------------------------------------------------------------
# Schema sources


def _enum_definitions(e):
    n, t = e.name, e.table
    message = _c_string(f"%s is not a valid {n}")
    return "\n".join([
        f"const char* const {t}[] = {{{', '.join(_c_string(v) for v in e.values)}, nullptr}};",
        "",
        f"{n}::{n}() {{ value_ = {t}[0]; }}",
        f"{n}::{n}(const {n}& other) : kovra_api::EnumBase(other) {{}}",
        f"{n}::{n}(const kovra_api::String& text) {{ kovra_frame::EnumFromString(value_, text_, {t}, text); }}",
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


def _field_row(f):
    row, kind = f.row, families.KINDS[f.kind]
    schema = f.owner.schema
    if f.kind == "enum":
        code, kind_id = "0", ("&" + (f.enum.replace("::e", "::kovraFieldEnum", 1) if isinstance(f.enum, str)
                                     else f.enum.kind_id))
    else:
        code, kind_id = str(kind.code), "nullptr"
    allowed = "nullptr"
    if f.kind == "enum":
        if isinstance(f.enum, str):
            allowed = row["allowed"] if isinstance(row["allowed"], str) else f"k{f.owner.name}_{f.name}_allowed"
        else:
            allowed = f.enum.table
    field_class = narrow_class_text(schema, row["class"]) if "class" in row else "nullptr"
    default = _c_string(row["default"]) if "default" in row else "nullptr"
    order = "nullptr"
    if "facet_order" in row:
        letters = {"class": "c", "allowed": "a", "length": "l", "required": "r", "default": "d",
                   "deprecated": "x"}
        order = _c_string("".join(letters[x] for x in row["facet_order"]))
    return (f"  {{{_c_string(f.name)}, {code}, {kind_id}, {field_class}, {allowed}, "
            f"{kind.length if kind.length is not None else -1}, {int(bool(row.get('required')))}, {default}, "
            f"{row.get('default_entry', -1)}, {int(bool(row.get('deprecated')))}, {order}}},")


def _class_definitions(cls):
    n = cls.name
    schema = cls.schema
    out = []
    base_ctor = cls.base if cls.base != OBJECT else "kovra_api::Object"
    out.append(f"KOVRA_EXT_API short kovraClass{n} = kovra_api::kovraClassUnregistered;\n")
    out.append(f"{n}::{n}() {{ InitData(kovraClass{n}); }}")
    out.append(f"{n}::{n}(kovra_api::Object* owner) {{")
    out.append(f"  InitData(kovraClass{n});")
    out.append("  kovra_frame::AttachToOwner(*this, owner);")
    out.append("}")
    out.append(f"{n}::{n}(const {n}&) : {base_ctor}() {{}}")
    out.append(f"{n}::~{n}() {{}}")
    out.append(f"{n}& {n}::operator=(const {n}&) {{ return *this; }}")
    for f in cls.fields:
        values = _placeholders(f)
        out.append("")
        for m in f.members:
            out.append(f"{_signature(m, values, n + '::')} {{ {_fill(m.body, values)} }}")
    # Registration.
    out.append("")
    out.append(f"static kovra_api::Object* Make{n}() {{ return new {n}(); }}")
    for f in cls.fields:
        if f.kind == "enum" and isinstance(f.enum, str) and isinstance(f.row["allowed"], list):
            values = ", ".join(_c_string(v) for v in f.row["allowed"])
            out.append(f"static const char* const k{n}_{f.name}_allowed[] = {{{values}, nullptr}};")
    fields = "nullptr"
    if cls.fields:
        out.append(f"static const kovra_frame::FieldRow k{n}Fields[] = {{")
        out += [_field_row(f) for f in cls.fields]
        out.append("};")
        fields = f"k{n}Fields"
    equivalence = "nullptr" if cls.row["equivalence"] == "" else narrow_class_text(schema, cls.row["equivalence"])
    abstract = cls.row.get("abstract", schema.row.get("abstract_default", -1))
    out.append(f"static const kovra_frame::ClassRow k{n}Row = {{")
    out.append(f"  &kSchema, {_c_string(n)}, {_c_string(cls.row['xml_type'])}, Make{n}, {registered_base(cls)},")
    out.append(f"  {equivalence}, {abstract}, {int(bool(cls.row.get('deprecated')))}, {fields}, {len(cls.fields)}}};")
    out.append(f"int Describe{n}(void* record) {{ return kovra_frame::Describe(record, k{n}Row, kovraClass{n}); }}")
    return "\n".join(out)


def source(schema, namespaces):
    out = [HEADER_NOTE, "#include <kovra_api/Constants.h>", ""]
    out += [f'#include "kovraExtensions/{ns}.h"' for ns in namespaces]
    out += ['#include "frame/Enumerations.h"', '#include "frame/Members.h"', '#include "frame/Registration.h"',
            f'#include "internal/{schema.name}.h"', "", f"namespace {schema.namespace} {{", ""]
    uri = f'u"" {BASE_URI} {_c_string(schema.row["path"])}'
    out.append(f"static const kovra_frame::SchemaIdentity kSchema = {{{wide(schema.row['version'])}, {uri}, "
               f"{wide(schema.row['prefix'])}}};")
    for e in schema.enums:
        out.append("\n" + _enum_definitions(e))
    for cls in schema.classes:
        out.append("\n" + _class_definitions(cls))
    out.append(f"\n}}  // namespace {schema.namespace}\n")
    return "\n".join(out)


def internal_header(schema):
    out = [f"#pragma once\n\n{HEADER_NOTE}", f"namespace {schema.namespace} {{", ""]
    out += [f"extern const char* const {e.table}[];" for e in schema.enums]
    out += [f"int Describe{c.name}(void* record);" for c in schema.classes]
    out.append(f"\n}}  // namespace {schema.namespace}\n")
    return "\n".join(out)


# ---------------------------------------------------------------------------------------------
# Start-up and exports


def startup(schemas, namespaces):
    out = [HEADER_NOTE,
           "// The static objects of all schemas, in start-up order: per schema its enumerations (each",
           "// field-kind id, then its value objects) and then its link nodes. One translation unit fixes",
           "// the order of construction, and destruction runs in exact reverse.", "",
           "#include <kovra_api/EnumBase.h>", "#include <kovra_api/LinkNode.h>", ""]
    out += [f'#include "kovraExtensions/{ns}.h"' for ns in namespaces]
    out += [f'#include "internal/{s.name}.h"' for s in schemas]
    for schema in schemas:
        out.append(f"\n// {schema.name}\nnamespace {schema.namespace} {{")
        for e in schema.enums:
            out.append(f"KOVRA_EXT_API int {e.kind_id} = kovra_api::EnumBase::Init();")
            out += [f"KOVRA_EXT_API {e.name} {e.value_object(v)}({e.table}[{i}]);" for i, v in enumerate(e.values)]
        for cls in schema.linked_classes():
            out.append(f"static kovra_api::LinkNode kovraLink{cls.name}(Describe{cls.name}, 0);")
        out.append(f"}}  // namespace {schema.namespace}")
    return "\n".join(out) + "\n"


def version_script(namespaces):
    lines = ["{", "  global:", '    extern "C++" {']
    for ns in namespaces:
        # The run-time type information goes with the virtual tables, so that applications can
        # dynamic_cast to the module's classes.
        lines += [f"      {ns}::*;", f"      vtable?for?{ns}::*;", f"      typeinfo?for?{ns}::*;",
                  f"      typeinfo?name?for?{ns}::*;"]
    lines += ["    };", "  local: *;", "};"]
    return "\n".join(lines) + "\n"
