#!/usr/bin/env python3
"""The generator's naming rules, its refusals of faulty descriptions and its all-or-nothing output."""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GENERATOR = Path(__file__).resolve().parents[2] / "generator"
sys.path.insert(0, str(GENERATOR))

from kovragen import catalogue, emit, families, loader, names  # noqa: E402

# A small description that the generator accepts; each refusal below breaks one thing in it.
VALID = """
[schema]
name = "t"
cpp_namespace = "kovra_t60"
version = "6.0 T.xsd"
path = "/Schemas/T"
prefix = "t"
element_keys = "qualified"
link_order = ["A", "B"]

[[enum]]
name = "eUnit"
values = ["unset", "mm", "cm"]

[[class]]
name = "A"
xml_type = "AType"
base = "kovra60::IdObject"
equivalence = ""
exports = 23
fields = [
  { name = "value", kind = "string" },
  { name = "unit", kind = "enum", enum = "eUnit", class = "Unit" },
  { name = "format", kind = "enum", enum = "kovra60::eRepresentationFormatType", class = "RepresentationFormatType", allowed = "kovra60::kRepresentationFormatValues", default_entry = 8 },
  { name = "holderRef", kind = "id_ref", class = "kovra60::Owner kovra60::ResourcePool" },
  { name = "Part", kind = "element", class = "kovra_t60::B" },
]

[[class]]
name = "B"
xml_type = "BType"
base = "kovra60::DescriptionObject"
equivalence = "kovra60::IdObject"
exports = 9
fields = [ { name = "size", kind = "int" } ]
"""

# A description of another namespace, given after the first one.
LATER = """
[schema]
name = "u"
cpp_namespace = "kovra_u60"
version = "6.0 U.xsd"
path = "/Schemas/U"
prefix = "u"
element_keys = "bare"
link_order = ["C"]

[[class]]
name = "C"
xml_type = "CType"
base = "kovra_api::Object"
equivalence = ""
exports = 9
fields = [ { name = "size", kind = "int" } ]
"""

# The same namespace as VALID, in a second file.
SAME_NAMESPACE = VALID.split("[[enum]]")[0].replace('name = "t"', 'name = "t2"').replace(
    'link_order = ["A", "B"]', 'link_order = ["B"]') + VALID.split("[[class]]")[2].join(["[[class]]", ""])

# A second file of VALID's namespace that gives it another path.
OTHER_PATH = VALID.split("[[enum]]")[0].replace('name = "t"', 'name = "t2"').replace(
    '"/Schemas/T"', '"/Schemas/T2"').replace('link_order = ["A", "B"]', "link_order = []")


def renamed_b(name):
    """Replacements that rename class B of VALID."""
    return [('"A", "B"', f'"A", "{name}"'), ('name = "B"', f'name = "{name}"'), ("kovra_t60::B", f"kovra_t60::{name}")]


REFUSALS = [
    # (case, replacements in VALID, what the message must name besides t.toml (or the file it names),
    # further files)
    ("misspelt class in a field class", [("kovra60::Owner ", "kovra60::Ownr ")],
     ["class A field holderRef", "kovra60::Ownr"]),
    ("misspelt library base", [('base = "kovra60::DescriptionObject"', 'base = "kovra60::DescriptonObject"')],
     ["class B", "kovra60::DescriptonObject"]),
    ("unknown class in registered_base",
     [('equivalence = "kovra60::IdObject"', 'equivalence = ""\nregistered_base = "kovra60::Nothing"')],
     ["class B registered_base", "kovra60::Nothing"]),
    ("unknown class in equivalence", [('"kovra60::IdObject"\nexports', '"kovra60::IdObjct"\nexports')],
     ["class B equivalence", "kovra60::IdObjct"]),
    ("default entry outside a library list", [("default_entry = 8", "default_entry = 99")],
     ["class A field format", "default_entry 99 is outside"]),
    ("element class no description defines", [('class = "kovra_t60::B"', 'class = "kovra_t60::Missing"')],
     ["class A field Part", "kovra_t60::Missing"]),
    ("element that hides Object::GetOwner", [('name = "Part"', 'name = "Owner"')],
     ["class A field Owner", "would hide kovra_api::Object::SetOwner"]),
    ("base of a later namespace", [('base = "kovra60::DescriptionObject"', 'base = "kovra_u60::C"')],
     ["class B", "later"], [LATER]),
    ("same class in two files of one namespace", [], ["class B", "also the class of"], [SAME_NAMESPACE]),
    ("duplicated enumeration", [("[[class]]", '[[enum]]\nname = "eUnit"\nvalues = ["unset"]\n\n[[class]]', 1)],
     ["enum eUnit", "also the enumeration"]),
    ("values that differ in the case of their first letter", [('"mm", "cm"', '"on", "On"')],
     ["enum eUnit value 'On'", "eUnitOn"]),
    ("value with a blank", [('"cm"]', '"c m"]')], ["enum eUnit value 'c m'", "no C++ identifier"]),
    ("field name that is no identifier", [('name = "size"', 'name = "max-size"')],
     ["class B field max-size", "GetMax-size"]),
    ("class name that is a keyword", renamed_b("class"), ["class class", "keyword"]),
    ("two names the rules turn into one", [('"A", "B"', '"A", "B", "kovraClassB"'),
                                           ("[[class]]\nname = \"B\"", "[[class]]\nname = \"kovraClassB\"\n"
                                            "xml_type = \"X\"\nbase = \"kovra_api::Object\"\nequivalence = \"\"\n"
                                            "exports = 5\nfields = []\n\n[[class]]\nname = \"B\"")],
     ["class B", "kovra_t60::kovraClassB is also the class of"]),
    ("colliding members", [("{ name = \"size\", kind = \"int\" }",
                            "{ name = \"size\", kind = \"int\" }, { name = \"Size\", kind = \"element\", "
                            "class = \"kovra_t60::A\" }")],
     ["class B field Size", "both give GetSize()"]),
    ("stated exports that do not match", [("exports = 9", "exports = 10")], ["class B", "states 10"]),
    ("stated schema total that does not match", [('link_order = ["A", "B"]', 'exports = 45\nlink_order = ["A", "B"]')],
     ["[schema] exports", "give 44", "states 45"]),
    ("unknown key", [('kind = "int"', 'kind = "int", requird = true')], ["class B field size", "requird"]),
    ("unknown kind", [('kind = "int"', 'kind = "text"')], ["class B field size", "unknown kind 'text'"]),
    ("unknown enumeration", [('enum = "eUnit"', 'enum = "eNone"')], ["class A field unit", "eNone"]),
    ("enumerated field with another class", [('class = "Unit"', 'class = "Units"')],
     ["class A field unit", "'Unit' as class"]),
    ("default that is no value", [('class = "Unit"', 'class = "Unit", default = "km"')],
     ["class A field unit", "'km' is not a value of eUnit"]),
    ("link order without a class", [('"A", "B"', '"A"')], ["link_order", "missing ['B']"]),
    ("empty field name", [('name = "size"', 'name = ""')], ["class B field #1", "name must not be empty"]),
    ("fields written as a text", [("fields = [ { name = \"size\", kind = \"int\" } ]", 'fields = "size"')],
     ["class B", "fields must be an array"]),
    ("field written as a text", [("fields = [ { name = \"size\", kind = \"int\" } ]", 'fields = ["size"]')],
     ["class B field #1", "must be a table"]),
    ("enumeration value that is no text", [('"mm", "cm"', '"mm", 3')], ["enum eUnit", "array of texts"]),
    ("required that is no boolean", [('kind = "int"', 'kind = "int", required = 1')],
     ["class B field size", "required must be true or false"]),
    ("class described twice", [("", VALID.split("[[class]]")[2].join(["[[class]]", ""]), -1)],
     ["class B", "described twice"]),
    ("alias of no class of the schema", [('exports = 9', 'exports = 9\nalias_of = "Z"')],
     ["class B", "alias_of 'Z'"]),
    ("alias of itself", [('exports = 9', 'exports = 9\nalias_of = "B"')], ["class B", "alias_of 'B'"]),
    ("alias of an alias", [('exports = 9', 'exports = 9\nalias_of = "A"'), ('exports = 23', 'exports = 23\nalias_of = "B"')],
     ["class A", "alias_of 'B' is itself an alias"]),
    ("newline in a registered text", [('xml_type = "BType"', 'xml_type = "B\\nType"')],
     ["class B", "xml_type holds the control character U+000A"]),
    ("zero character in a default", [('class = "Unit"', 'class = "Unit", default = "mm\\u0000"')],
     ["class A field unit", "default holds the control character U+0000"]),
    ("delete character in an enumeration value", [('"mm", "cm"', '"mm", "c\\u007fm"')],
     ["enum eUnit", "values holds the control character U+007F"]),
    ("tab in the schema version", [('"6.0 T.xsd"', '"6.0\\tT.xsd"')],
     ["[schema]", "version holds the control character U+0009"]),
    ("trigraph in an XML type", [('xml_type = "BType"', 'xml_type = "B??/Type"')],
     ["class B", "xml_type holds \"??\""]),
    ("trigraph in a default", [('{ name = "value", kind = "string" }',
                                '{ name = "value", kind = "string", default = "a??=b" }')],
     ["class A field value", "default holds \"??\""]),
    ("trigraph in an allowed value", [('allowed = "kovra60::kRepresentationFormatValues", default_entry = 8',
                                       'allowed = ["x", "y??)"]')],
     ["class A field format", "allowed holds \"??\""]),
    ("trigraph in the schema path", [('"/Schemas/T"', '"/Schemas/T??!"')], ["[schema]", "path holds \"??\""]),
    ("empty allowed list of a library enumeration",
     [('allowed = "kovra60::kRepresentationFormatValues", default_entry = 8', "allowed = []")],
     ["class A field format", "allowed must list at least one value"]),
    ("description that is not UTF-8", [("\n[schema]", "\n# \xff\n[schema]")], ["not UTF-8"]),
    ("description that is no TOML", [('prefix = "t"', 'prefix = "t')], ["Illegal character"]),
    ("schema described by two files", [], ["u.toml [schema] name", "schema 't' is also described by"], [VALID]),
    ("missing key", [('xml_type = "BType"\n', "")], ["class B", "missing key(s) xml_type"]),
    ("enumerations written as a text", [('[[enum]]\nname = "eUnit"\nvalues = ["unset", "mm", "cm"]', ""),
                                        ("\n[schema]", '\nenum = "eUnit"\n[schema]')],
     ["enum must be an array of tables ([[enum]])"]),
    ("unknown element key style", [('"qualified"', '"nested"')],
     ["[schema]", "element_keys must be qualified or bare, not 'nested'"]),
    ("abstract_default that is no 0 or 1",
     [('link_order = ["A", "B"]', 'abstract_default = 2\nlink_order = ["A", "B"]')],
     ["[schema]", "abstract_default must be 0 or 1"]),
    ("abstract that is no 0 or 1", [("exports = 9", "exports = 9\nabstract = 2")],
     ["class B", "abstract must be 0 or 1"]),
    ("enumeration without its e", [('name = "eUnit"', 'name = "Unit"')], ["enum Unit", "named e<Enum>"]),
    ("value table that repeats a value", [('"mm", "cm"', '"mm", "mm"')], ["enum eUnit", "repeats a value"]),
    ("empty XML type", [('xml_type = "BType"', 'xml_type = ""')], ["class B", "xml_type must not be empty"]),
    ("field registered twice", [('{ name = "size", kind = "int" } ]', '{ name = "size", kind = "int" }, '
                                                                       '{ name = "size", kind = "double" } ]')],
     ["class B field size", "registered twice"]),
    ("unknown facet", [('kind = "int"', 'kind = "int", facet_order = ["colour"]')],
     ["class B field size", "unknown facet 'colour'"]),
    ("namespace with two paths", [], ["u.toml [schema] path", "namespace kovra_t60 already has the path /Schemas/T"],
     [OTHER_PATH]),
    ("class that derives from itself", [('base = "kovra60::DescriptionObject"', 'base = "kovra_t60::B"')],
     ["class B", "the class derives from itself"]),
    ("two classes that derive from each other", [('base = "kovra60::IdObject"', 'base = "kovra_t60::B"'),
                                                 ('base = "kovra60::DescriptionObject"', 'base = "kovra_t60::A"')],
     ["class A", "the class derives from itself"]),
    ("unknown namespace in a class text", [('"kovra60::IdObject"\nexports', '"kovra_x60::IdObject"\nexports')],
     ["class B equivalence", "unknown namespace in 'kovra_x60::IdObject'"]),
    ("qualified and plain names in one text",
     [('"kovra60::IdObject"\nexports', '"kovra60::IdObject Thing"\nexports')],
     ["class B equivalence", "'Thing' is no such name", "separated by single blanks"]),
    ("element class that is no qualified name", [('class = "kovra_t60::B"', 'class = "B"')],
     ["class A field Part", "names its one element class as ns::Class"]),
    ("plural of a field that is no list of elements", [('kind = "int"', 'kind = "int", plural = "Sizes"')],
     ["class B field size", "only a list of elements takes plural"]),
    ("string element of another class", [('{ name = "size", kind = "int" }',
                                          '{ name = "size", kind = "string_element", class = "Text" }')],
     ["class B field size", "registers the class 'String'"]),
    ("enumeration of a field that is not enumerated", [('kind = "int"', 'kind = "int", enum = "eUnit"')],
     ["class B field size", "only enumerated fields take enum and allowed"]),
    ("default entry of a field that is not enumerated", [('kind = "int"', 'kind = "int", default_entry = 0')],
     ["class B field size", "default_entry picks an entry"]),
    ("acts_on a field that does not exist", [('kind = "int"', 'kind = "int", acts_on = "nothing"')],
     ["class B field size", "acts_on names another field of the same kind, not 'nothing'"]),
    ("enumerated field without its enumeration", [('enum = "eUnit", class = "Unit"', 'class = "Unit"')],
     ["class A field unit", "names its enumeration"]),
    ("unknown library enumeration", [("kovra60::eRepresentationFormatType", "kovra60::eNothing")],
     ["class A field format", "enum 'kovra60::eNothing' is no library enumeration"]),
    ("unknown library list", [("kovra60::kRepresentationFormatValues", "kovra60::kNoValues")],
     ["class A field format", "allowed 'kovra60::kNoValues' is no library list"]),
    ("library enumeration without allowed values",
     [(', allowed = "kovra60::kRepresentationFormatValues", default_entry = 8', "")],
     ["class A field format", "a library enumeration gives its allowed values"]),
    ("module enumeration with allowed values", [('class = "Unit"', 'class = "Unit", allowed = ["mm"]')],
     ["class A field unit", "a module enumeration gives its own value table"]),
    ("class named after the schema identity", renamed_b("kSchema"),
     ["[schema]", "schema identity kovra_t60::kSchema is also the class of"]),
    ("class named after an element key", renamed_b("kAPartKey"),
     ["class A field Part", "element key kovra_t60::kAPartKey is also the class of"]),
    # Facets, fields and members where they meet along the base chain and across families.
    ("facet stated and left out of the facet order",
     [('kind = "int" }', 'kind = "int", required = true, default = "1", facet_order = ["class"] }')],
     ["class B field size", "facet_order leaves out required, default"]),
    ("facet named twice in a facet order", [('kind = "int" }', 'kind = "int", facet_order = ["class", "class"] }')],
     ["class B field size", "facet_order names 'class' twice"]),
    ("library field registered again", [('{ name = "value", kind = "string" }', '{ name = "id", kind = "string" }'),
                                        ("exports = 23", "exports = 23")],
     ["class A field id", "the field 'id' is registered by kovra60::IdObject already (as string)"]),
    ("base field registered again with another kind",
     [('base = "kovra60::DescriptionObject"', 'base = "kovra_t60::A"'), ('name = "size", kind = "int"', 'name = "value", kind = "int"')],
     ["class B field value", "registered by kovra_t60::A already (as string)"]),
    ("derived member that hides a base member",
     [('base = "kovra60::DescriptionObject"', 'base = "kovra_t60::A"'), ('name = "size", kind = "int"', 'name = "Value", kind = "int"')],
     ["class B field Value", "GetValue would hide kovra_t60::A::GetValue"]),
    ("ID reference and element whose members overload each other",
     [('{ name = "Part", kind = "element", class = "kovra_t60::B" }', '{ name = "HolderRef", kind = "element", class = "kovra_t60::B" }')],
     ["class A field HolderRef", "fields holderRef and HolderRef both give members named SetHolderRef"]),
    ("ID reference and element of IdObject whose members are one",
     [('{ name = "Part", kind = "element", class = "kovra_t60::B" }', '{ name = "HolderRef", kind = "element", class = "kovra60::IdObject" }')],
     ["class A field HolderRef", "fields holderRef and HolderRef both give SetHolderRef(kovra60::IdObject*)"]),
    ("acts_on an element field", [('{ name = "Part", kind = "element", class = "kovra_t60::B" }',
                                   '{ name = "Part", kind = "element", class = "kovra_t60::B" }, '
                                   '{ name = "Piece", kind = "element", class = "kovra_t60::B", acts_on = "Part" }'),
                                  ("exports = 23", "exports = 27")],
     ["class A field Piece", "acts_on serves no element field"]),
    ("acts_on a field of another enumeration",
     [('{ name = "value", kind = "string" }', '{ name = "value", kind = "enum", enum = "eUnit", class = "Unit", acts_on = "format" }')],
     ["class A field value", "acts_on names 'format', a field of another enumeration"]),
    # Names the compiler sees otherwise.
    ("class named like a predefined macro", renamed_b("NULL"), ["class NULL", "'NULL' is a macro of g++"]),
    ("class named like a macro of a GNU dialect", renamed_b("linux"), ["class linux", "a macro of g++ -std=gnu++17"]),
    ("namespace named like a macro of a GNU dialect", [('cpp_namespace = "kovra_t60"', 'cpp_namespace = "unix"')],
     ["[schema]", "cpp_namespace 'unix' is a macro of g++ -std=gnu++17"]),
    ("class with a reserved name", renamed_b("__GNUC__"), ["class __GNUC__", "reserved name"]),
    ("class named like the module's export macro", renamed_b("KOVRA_EXT_API"),
     ["class KOVRA_EXT_API", "a macro of include/kovraExtensions/Export.h"]),
    ("class named like a macro of the library", renamed_b("KOVRA_SCHEMAS_BASE_URI"),
     ["a macro of sdk/include/kovra_api/Constants.h"]),
    ("class named like a C++20 keyword", renamed_b("concept"), ["class concept", "keyword"]),
    ("field whose members are fine but whose class is a C++20 keyword", renamed_b("char8_t"), ["class char8_t", "keyword"]),
    ("class named like the library's namespace", renamed_b("kovra_api"),
     ["class kovra_api", "a namespace of sdk/include/kovra_api"]),
    ("class named like the frame's namespace", renamed_b("kovra_frame"), ["class kovra_frame", "a namespace of frame/"]),
    ("class named like its own namespace", renamed_b("kovra_t60"), ["class kovra_t60", "a namespace of the module"]),
    ("class named like a member of its own", renamed_b("GetSize"),
     ["class GetSize", "also a member of kovra_t60::GetSize"]),
    ("class named like a member of kovra_api::Object", renamed_b("InitData"),
     ["class InitData", "also a member of kovra_api::Object"]),
    ("class named like a library constant", [('cpp_namespace = "kovra_t60"', 'cpp_namespace = "kovra60"'),
                                             ('"/Schemas/T"', '"/Schemas/KOVRASchema"'), ("kovra_t60::B", "kovra60::B")]
     + renamed_b("kUserValueDataTypeValueCount")[:2],
     ["class kUserValueDataTypeValueCount", "kovra60::kUserValueDataTypeValueCount is also the library list count"]),
    ("class in the library's namespace named like a library class",
     [('cpp_namespace = "kovra_t60"', 'cpp_namespace = "kovra60"'), ('"/Schemas/T"', '"/Schemas/KOVRASchema"'),
      ("kovra_t60::B", "kovra60::B")] + renamed_b("Owner")[:2], ["class Owner", "kovra60::Owner is also the library class"]),
    ("schema named after the start-up file", [('name = "t"', 'name = "startup"')],
     ["[schema] name", "src/startup.cpp is also the start-up file"]),
    ("namespace named after a hand-written header", [("kovra_t60", "Export")],
     ["[schema] cpp_namespace", "include/kovraExtensions/Export.h is also a hand-written header"]),
    # Texts the compiler reads otherwise.
    ("bidirectional control in a text", [('xml_type = "BType"', 'xml_type = "B\u202eType"')],
     ["class B", "xml_type holds the format (or bidirectional control) character U+202E"]),
    ("bidirectional isolate in a default", [('class = "Unit"', 'class = "Unit", default = "mm\u2067"')],
     ["class A field unit", "default holds the format (or bidirectional control) character U+2067"]),
    ("C1 control in an enumeration value", [('"mm", "cm"', '"mm", "c\u0085m"')],
     ["enum eUnit", "values holds the control character U+0085"]),
    ("byte-order mark", [("\n[schema]", "\ufeff\n[schema]")], ["byte-order mark"]),
    # Namespaces and their URIs.
    ("two namespaces with one URI", [], ["u.toml [schema] path", "/Schemas/T of namespace kovra_u60 is namespace kovra_t60's too"],
     [LATER.replace('"/Schemas/U"', '"/Schemas/T"')]),
    ("namespace with the library's URI", [('"/Schemas/T"', '"/Schemas/KOVRASchema"')],
     ["[schema] path", "of namespace kovra_t60 is the library's too"]),
    # Shapes and the messages they give.
    ("exports that is a decimal number", [("exports = 9", "exports = 9.0")],
     ["class B", "exports must be a whole number, not a decimal number"]),
    ("class text with a blank in a name", [('"kovra60::IdObject"\nexports', '"kovra60::IdObject Object"\nexports')],
     ["class B equivalence", "'Object' is no such name"]),
    ("arrays nested thousands deep", [("exports = 9", "exports = 9\ndeep = " + "[" * 5000 + "]" * 5000)],
     ["nested too deeply"]),
]


def run_generator(folder, texts, *arguments):
    """Writes the descriptions (t.toml, then u.toml, ...) and runs the generator on them."""
    paths = []
    for index, text in enumerate(texts):
        path = Path(folder) / f"{'tuvw'[index]}.toml"
        path.write_bytes(text.encode("utf-8").replace("\xff".encode("utf-8"), b"\xff"))
        paths.append(str(path))
    out = Path(folder) / "out"
    return out, subprocess.run([sys.executable, str(GENERATOR / "generate.py"), *arguments, "--out", str(out),
                                *paths], capture_output=True, text=True)


def apply(text, replacements):
    for replacement in replacements:
        old, new, *where = replacement
        if where == [-1]:
            text += new
            continue
        if old not in text:
            raise AssertionError(f"the fixture holds no {old!r}")
        text = text.replace(old, new, 1)
    return text


class Refusals(unittest.TestCase):
    def test_the_valid_description_generates(self):
        with tempfile.TemporaryDirectory() as folder:
            out, run = run_generator(folder, [VALID, LATER])
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertTrue((out / "src" / "t.cpp").is_file())

    def test_each_fault_is_refused_with_file_class_and_field_and_writes_nothing(self):
        for case, replacements, fragments, *more in REFUSALS:
            with self.subTest(case), tempfile.TemporaryDirectory() as folder:
                out, run = run_generator(folder, [apply(VALID, replacements), *(more[0] if more else [])])
                self.assertNotEqual(run.returncode, 0)
                self.assertNotIn("Traceback", run.stderr)
                if not any(".toml" in fragment for fragment in fragments):  # else the row names the file
                    self.assertIn("t.toml", run.stderr)
                for fragment in fragments:
                    self.assertIn(fragment, run.stderr)
                self.assertFalse(out.exists())

    def test_a_failed_write_leaves_the_outputs_as_they_were(self):
        with tempfile.TemporaryDirectory() as folder:
            out = Path(folder) / "out"
            (out / "include" / "kovraExtensions").mkdir(parents=True)
            header = out / "include" / "kovraExtensions" / "kovra_t60.h"
            header.write_text("old")
            (out / "src").write_text("a file where a folder belongs")
            _, run = run_generator(folder, [VALID.replace('"6.0 T.xsd"', '"6.1 T.xsd"')])
            self.assertNotEqual(run.returncode, 0)
            self.assertIn("cannot write the outputs", run.stderr)
            self.assertEqual(header.read_text(), "old")
            self.assertEqual(sorted(p.name for p in out.rglob("*")),
                             ["include", "kovraExtensions", "kovra_t60.h", "src"])


    def test_a_description_path_that_the_banner_cannot_hold_is_refused(self):
        cases = [("t??=.toml", "the file's path holds \"??\""),
                 ("t\u2067.toml", "the file's path holds the format (or bidirectional control) character U+2067"),
                 ("t\u009b.toml", "the file's path holds the control character U+009B")]
        for name, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                path = Path(folder) / name
                path.write_text(VALID)
                run = subprocess.run([sys.executable, str(GENERATOR / "generate.py"), "--list-outputs", str(path)],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 1)
                self.assertIn(f"{repr(name)[1:]}: {message}", run.stderr)  # after the folder


class Writing(unittest.TestCase):
    def test_the_outputs_of_a_schema_taken_out_are_removed_and_nothing_else(self):
        with tempfile.TemporaryDirectory() as folder:
            out, run = run_generator(folder, [VALID, LATER])
            self.assertEqual(run.returncode, 0, run.stderr)
            later = [out / "include" / "kovraExtensions" / "kovra_u60.h", out / "src" / "u.cpp",
                     out / "internal" / "u.h"]
            self.assertTrue(all(p.is_file() for p in later))
            (out / "src" / "kept.cpp").write_text("not the generator's")
            _, run = run_generator(folder, [VALID])
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual([p for p in later if p.exists()], [])
            self.assertTrue((out / "src" / "kept.cpp").is_file())
            self.assertTrue((out / "include" / "kovraExtensions" / "kovra_t60.h").is_file())
            listed = subprocess.run([sys.executable, str(GENERATOR / "generate.py"), "--list-outputs",
                                     str(Path(folder) / "t.toml")], capture_output=True, text=True)
            written = {str(p.relative_to(out)) for p in out.rglob("*") if p.is_file()}
            self.assertEqual(written - {"src/kept.cpp", ".outputs"}, set(listed.stdout.split()))

    def test_a_damaged_output_or_list_of_outputs_is_written_anew(self):
        with tempfile.TemporaryDirectory() as folder:
            out, run = run_generator(folder, [VALID, LATER])
            self.assertEqual(run.returncode, 0, run.stderr)
            written = {p: p.read_bytes() for p in out.rglob("*") if p.is_file()}
            source, manifest = out / "src" / "t.cpp", out / ".outputs"
            for damaged in (source, manifest):
                damaged.write_bytes(b"\xff" + written[damaged][1:])
            _, run = run_generator(folder, [VALID, LATER])
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertNotIn("Traceback", run.stderr)
            self.assertIn(".outputs is damaged", run.stderr)
            self.assertEqual({p: p.read_bytes() for p in out.rglob("*") if p.is_file()}, written)
            _, run = run_generator(folder, [VALID, LATER])
            self.assertEqual(run.stderr, "")


# Texts next to everything that needs escaping or that would begin a trigraph, each written into a
# literal or a comment; with the compiler the suite gives (KOVRA_TEST_CXX, KOVRA_TEST_CXX_FLAGS),
# the sources generated from them compile under the module's flags.
AWKWARD = apply(VALID, [('xml_type = "BType"', 'xml_type = "B?Type\\\\?\\"?"'),
                        ('{ name = "value", kind = "string" }',
                         '{ name = "value", kind = "string", default = "?\\\\", acts_on = "other" }, '
                         '{ name = "other", kind = "string", default = "a? ?/ ?" }'),
                        ('allowed = "kovra60::kRepresentationFormatValues", default_entry = 8',
                         'allowed = ["x?", "?\\\\", "\\"?"], default_entry = 2'),
                        ('"6.0 T.xsd"', '"6.0 ?T.xsd?"'), ('"/Schemas/T"', '"/Schemas/T?"'), ('prefix = "t"', 'prefix = "?"'),
                        ('equivalence = "kovra60::IdObject"', 'equivalence = "legacy?/?"'),
                        ("exports = 23", "exports = 27")])


class Compilation(unittest.TestCase):
    @unittest.skipUnless(os.environ.get("KOVRA_TEST_CXX"), "no compiler given")
    def test_texts_next_to_escapes_and_trigraphs_compile_under_the_module_flags(self):
        root = GENERATOR.parent
        compiler = [os.environ["KOVRA_TEST_CXX"], "-std=c++17", "-fsyntax-only",
                    *shlex.split(os.environ.get("KOVRA_TEST_CXX_FLAGS", "-Wall -Wextra -Werror"))]
        with tempfile.TemporaryDirectory() as folder:
            out, run = run_generator(folder, [AWKWARD])
            self.assertEqual(run.returncode, 0, run.stderr)
            includes = [f"-I{p}" for p in (out, out / "include", root, root / "include", root / "sdk" / "include")]
            for source in sorted((out / "src").glob("*.cpp")):
                with self.subTest(source.name):
                    built = subprocess.run([*compiler, *includes, str(source)], capture_output=True, text=True)
                    self.assertEqual(built.returncode, 0, built.stderr)


UNUSUAL = sorted((Path(__file__).resolve().parent / "unusual").glob("*.toml"))


class EndToEnd(unittest.TestCase):
    """Unusual but valid descriptions (unusual/) compile, link, load and register what they state:
    built into a module with the frame, loaded by the registry tool and checked as the shipped
    module is (tests/schemas/registry_test.py)."""

    @unittest.skipUnless(os.environ.get("KOVRA_TEST_TOOL"), "no registry tool given")
    def test_unusual_descriptions_build_a_module_that_registers_what_they_state(self):
        root = GENERATOR.parent
        flags = shlex.split(os.environ.get("KOVRA_TEST_CXX_FLAGS", ""))
        compiler = [os.environ["KOVRA_TEST_CXX"], "-std=c++17", "-fPIC", "-fvisibility=hidden", *flags]
        ordered = sorted(UNUSUAL, key=lambda p: p.stem != "t")  # t first: u's class is its element class
        with tempfile.TemporaryDirectory() as folder:
            out = Path(folder) / "out"
            run = subprocess.run([sys.executable, str(GENERATOR / "generate.py"), "--out", str(out),
                                  *map(str, ordered)], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            includes = [f"-I{p}" for p in (out, out / "include", root, root / "include", root / "sdk" / "include")]
            objects = []
            for source in [*sorted((out / "src").glob("*.cpp")), *sorted((root / "frame").glob("*.cpp"))]:
                objects.append(Path(folder) / f"{source.stem}.o")
                built = subprocess.run([*compiler, *includes, "-c", str(source), "-o", str(objects[-1])],
                                       capture_output=True, text=True)
                self.assertEqual(built.returncode, 0, built.stderr)
            module = Path(folder) / "libunusual.so"
            linked = subprocess.run([*compiler, "-shared", *shlex.split(os.environ.get("KOVRA_TEST_LINK_FLAGS", "")),
                                     f"-Wl,--version-script={out / 'kovraExtensions.map'}", "-o", str(module),
                                     *map(str, objects), os.environ["KOVRA_TEST_SDK"]], capture_output=True, text=True)
            self.assertEqual(linked.returncode, 0, linked.stderr)
            checked = subprocess.run([sys.executable, str(root / "tests" / "schemas" / "registry_test.py"),
                                      os.environ["KOVRA_TEST_TOOL"], str(module),
                                      str(root / "sdk" / "include" / "kovra_api" / "Constants.h"), *map(str, ordered)],
                                     capture_output=True, text=True)
            self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
            self.assertIn("4 classes checked, 0 problems", checked.stdout)


class Emission(unittest.TestCase):
    def generated(self, texts):
        with tempfile.TemporaryDirectory() as folder:
            out, run = run_generator(folder, texts)
            self.assertEqual(run.returncode, 0, run.stderr)
            return {str(p.relative_to(out)): p.read_text() for p in out.rglob("*") if p.is_file()}

    def test_an_element_class_of_a_later_namespace_is_declared_before_use(self):
        files = self.generated([VALID.replace('class = "kovra_t60::B" }', 'class = "kovra_u60::C" }'), LATER])
        header = files["include/kovraExtensions/kovra_t60.h"]
        self.assertIn("namespace kovra_u60 {\nclass C;\n}", header)
        self.assertLess(header.index("class C;"), header.index("kovra_u60::C* AddPart()"))

    def test_rows_name_their_kinds_and_fields_and_the_banner_its_description(self):
        source = self.generated([VALID])["src/t.cpp"]
        self.assertTrue(source.startswith("// Generated from t.toml by generator/generate.py"))
        self.assertIn('{"size", kovra_api::kovraFieldInt, nullptr,', source)
        self.assertIn("},  // B.size: int", source)
        self.assertIn("&kovra60::kovraFieldEnumRepresentationFormatType, \"RepresentationFormatType\", "
                      "kovra60::kRepresentationFormatValues, -1, 0, nullptr, 8,", source)

    def test_an_alias_makes_and_binds_as_the_class_it_stands_for(self):
        alias = VALID.replace('"A", "B"', '"A", "B", "OldB"') + (
            '\n[[class]]\nname = "OldB"\nxml_type = "OldBType"\nbase = "kovra60::DescriptionObject"\n'
            'equivalence = ""\nalias_of = "B"\ndeprecated = true\nexports = 9\n'
            'fields = [ { name = "size", kind = "int" } ]\n')
        source = self.generated([alias])["src/t.cpp"]
        self.assertIn("OldB::OldB() { InitData(kovraClassB); }", source)
        self.assertIn("OldB::OldB(kovra_api::Object* owner) {\n  InitData(kovraClassB);", source)
        self.assertIn('&kSchema, "OldB", "OldBType", MakeB,', source)
        self.assertNotIn("MakeOldB", source)
        self.assertIn("Describe(record, kOldBRow, kovraClassOldB)", source)

    def test_a_placeholder_without_a_value_is_refused(self):
        with self.assertRaises(emit.EmitError):
            emit.fill("return kovra_frame::Get(*this, {N}, {X});", {"N": 'u"n"'})
        self.assertEqual(emit.fill("Get({N})", {"N": 'u"n"'}), 'Get(u"n")')

    def test_the_family_table_is_total(self):
        families.check(loader.library().field_kinds)
        cases = [(families.Kind(20, "kovraFieldVector", 3, "triple"), "family triple has no member rule"),
                 (families.Kind(21, "kovraFieldVector", 3, "vector"), "kovraFieldVector is not 21"),
                 (families.Kind(20, None, 3, "vector"), "a code goes with its constant"),
                 (families.Kind(20, "kovraFieldVector", 3, "vector", enumerated=True), "an enumerated kind"),
                 (families.Kind(20, "kovraFieldVector", 3, "double_triple"), r"families without a kind: \['vector'\]")]
        saved = families.KINDS["vector"]
        try:
            for broken, message in cases:
                with self.subTest(message):
                    families.KINDS["vector"] = broken
                    with self.assertRaisesRegex(ValueError, message):
                        families.check(loader.library().field_kinds)
        finally:
            families.KINDS["vector"] = saved

    def test_an_element_key_is_one_constant_and_a_facet_order_names_the_frame_facets(self):
        source = self.generated([VALID.replace('kind = "int" }', 'kind = "int", class = "Size", '
                                               'facet_order = ["default", "class"] }', 1)])["src/t.cpp"]
        key = 'static const char16_t kAPartKey[] = u"" KOVRA_SCHEMAS_BASE_URI "/Schemas/T:A:Part";'
        self.assertEqual(source.count(key), 1)
        self.assertEqual(source.count("kAPartKey"), 1 + 4)  # and each of the four members of the element
        self.assertNotIn('"/Schemas/T:A:Part"', source.replace(key, ""))
        self.assertIn("static const kovra_frame::Facet kB_size_facets[] = {kovra_frame::kFacetDefault, "
                      "kovra_frame::kFacetClass, kovra_frame::kFacetEnd};", source)
        self.assertIn('"Size", nullptr, -1, 0, nullptr, -1, 0, kB_size_facets},', source)
        # The legends of the tables, once in the file, before the first table.
        self.assertEqual((source.count("// Field rows:"), source.count("// Class row:")), (1, 1))
        self.assertLess(source.index("// Class row:"), source.index("static const kovra_frame::FieldRow"))


class Catalogue(unittest.TestCase):
    def test_the_library_is_read_from_the_x_macro_lists_of_its_public_headers(self):
        text = "#define KOVRA60_LIBRARY_CLASSES(X) \\\n  X(IdObject, kovra_api::Object) \\\n  X(Later, IdObject)\n"
        self.assertEqual(catalogue.library_classes(text), {"IdObject": "kovra_api::Object", "Later": "IdObject"})
        text = '#define KOVRA_FRAME_FACETS(X) \\\n  X(kFacetClass, "class") \\\n  X(kFacetDefault, "default")\n'
        self.assertEqual(list(catalogue.frame_facets(text).items()),
                         [("class", "kFacetClass"), ("default", "kFacetDefault")])
        with self.assertRaisesRegex(catalogue.CatalogueError, "defines no KOVRA_FRAME_FACETS"):
            catalogue.frame_facets("enum Facet {};")
        lists = ('#define KOVRA60_LIBRARY_LISTS(L) \\\n  L(kAValues, kAValueCount, "unset", "a, b") \\\n'
                 '  L(kBValues, kBValueCount, "unset")\n')
        enums = "#define KOVRA60_LIBRARY_ENUMS(X) \\\n  X(eA, kovraFieldEnumA, kAValues)\n"
        self.assertEqual(catalogue.library_enums(lists + enums),
                         ({"eA": ("kovraFieldEnumA", "kAValues")}, {"kAValues": ["unset", "a, b"], "kBValues": ["unset"]}))
        for broken in (enums.replace("kovraFieldEnumA,", "kovraFieldEnumB,"), enums.replace(", kAValues)", ", kCValues)")):
            with self.assertRaisesRegex(catalogue.CatalogueError, "eA has another field-kind id or no value list"):
                catalogue.library_enums(lists + broken)
        with self.assertRaisesRegex(catalogue.CatalogueError, "has another number of arguments"):
            catalogue.library_enums(lists + enums.replace(", kAValues)", ")"))
        self.assertEqual(catalogue.library_path('#define KOVRA_BASE_NAMESPACE_URI KOVRA_SCHEMAS_BASE_URI "/S/K"'), "/S/K")
        lib = loader.library()
        self.assertEqual(lib.classes["Unit"], "DescriptionObject")
        self.assertEqual(len(lib.lists["kRepresentationFormatValues"]), 41)
        self.assertEqual(lib.lists["kUserValueDataTypeValues"][12], "ints")
        self.assertEqual(lib.path, "/Schemas/KOVRASchema")
        self.assertIn("SetOwner", lib.object_members)

    def test_the_catalogue_reads_only_public_headers_the_frame_and_its_capture_of_macros(self):
        root = GENERATOR.parent
        for path in catalogue.inputs():
            self.assertTrue(any(path.is_relative_to(root / folder) for folder in ("sdk/include", "frame", "include"))
                            or path == catalogue.MACROS, path)
        listed = subprocess.run([sys.executable, str(GENERATOR / "generate.py"), "--list-inputs"],
                                capture_output=True, text=True, check=True)
        self.assertEqual(listed.stdout.split(), [str(p) for p in catalogue.inputs()])


class ReservedNames(unittest.TestCase):
    def test_the_capture_of_macros_holds_what_the_compilers_here_define(self):
        headers, macros = catalogue.read_macros()
        self.assertEqual(headers, catalogue.standard_headers(catalogue.name_headers()))
        reserved = loader.library().reserved
        self.assertEqual([m for m in macros if m not in reserved], [])
        self.assertEqual([reserved.get(n, "")[:10] for n in ("NULL", "linux", "unix", "offsetof")], ["a macro of"] * 4)
        if all(shutil.which(c) for c in catalogue.COMPILERS):
            self.assertEqual(sorted(set(catalogue.capture(headers)) - set(macros)), [])
        for name in ("__GNUC__", "_Tp", "a__b", "__cplusplus"):
            self.assertFalse(names.is_identifier(name), name)
        self.assertTrue(names.is_identifier("_tp"))

    def test_the_names_of_the_library_frame_and_module_headers_are_reserved(self):
        reserved = loader.library().reserved
        for name in ("KOVRA_API", "KOVRA_EXT_API", "KOVRA_FRAME_FACETS", "KOVRA60_LIBRARY_CLASSES", "kovra_api",
                     "kovra_frame", "module_facts", "std", "co_await", "requires", "char8_t"):
            self.assertIn(name, reserved)
        self.assertNotIn("kovra60", reserved)  # the library's namespace, which a schema may share


class Imports(unittest.TestCase):
    def test_the_model_imports_nothing_of_the_generator_and_no_module_imports_in_a_circle(self):
        import ast
        package = GENERATOR / "kovragen"
        imports = {}
        for path in package.glob("*.py"):
            tree = ast.parse(path.read_text())
            imports[path.stem] = {n.module.split(".")[0] if n.module else a.name for n in ast.walk(tree)
                                  if isinstance(n, ast.ImportFrom) and n.level == 1 for a in n.names}
            imports[path.stem] = {m for m in imports[path.stem] if (package / f"{m}.py").is_file()}
        self.assertEqual(imports["model"], set())

        def reaches(start, target, seen=()):
            return any(m == target or (m not in seen and reaches(m, target, (*seen, m))) for m in imports[start])

        self.assertEqual([m for m in imports if reaches(m, m)], [])


class NamingRules(unittest.TestCase):
    def test_list_plurals(self):
        cases = {"GUID": "GUIDs", "Mass": "Masses", "Process": "Processes", "Validity": "Validities",
                 "MethodOpts": "MethodOpts", "LovAttachProperties": "LovAttachProperties",
                 "UserData": "UserDatas", "LOVAttachment": "LOVAttachments"}
        for element, plural in cases.items():
            with self.subTest(element=element):
                self.assertEqual(names.plural(element), plural)
        self.assertEqual(names.plural("Datum", "Data"), "Data")

    def test_reference_stems(self):
        cases = [("guidRef", "id_ref", "Guid"), ("viewRefs", "uri_refs", "View"),
                 ("actionList", "uri_refs", "ActionList"), ("accessor", "uri_refs", "Accessor"),
                 ("basedOnLOVRef", "uri_ref", "BasedOnLOV"), ("cName", "string", "CName"),
                 ("zAxis", "vector", "ZAxis"), ("isReplaceable", "bool", "IsReplaceable"),
                 ("entityRef", "string", "EntityRef")]  # a value field keeps its Ref
        for name, kind, stem in cases:
            with self.subTest(name=name):
                self.assertEqual(names.member_stem(name, families.KINDS[kind].reference), stem)

    def test_generated_names(self):
        cases = [(names.class_id("GUID"), "kovraClassGUID"), (names.factory("GUID"), "MakeGUID"),
                 (names.initializer("GUID"), "DescribeGUID"), (names.link_node("GUID"), "kovraLinkGUID"),
                 (names.field_kind_id("eRefEntityType"), "kovraFieldEnumRefEntityType"),
                 (names.value_table("eRefEntityType"), "kRefEntityTypeValues"),
                 (names.value_object("eRefEntityType", "face"), "eRefEntityTypeFace"),
                 (names.allowed_table("Argument", "type"), "kArgument_type_allowed"),
                 (names.facet_table("Argument", "type"), "kArgument_type_facets"),
                 (names.element_key_constant("HoleFeature", "CounterSink"), "kHoleFeatureCounterSinkKey"),
                 (names.schema_identity(), "kSchema"),
                 (names.public_header("kovra60"), "include/kovraExtensions/kovra60.h"),
                 (names.source_file("core"), "src/core.cpp"),
                 (names.element_key("/Schemas/S", "Hole", "Sink", False), (True, "/Schemas/S:Hole:Sink")),
                 (names.element_key("/Schemas/S", "Hole", "Sink", True), (False, "Sink")),
                 (names.class_words("kovra60::Owner kovra60::Pool"), [("kovra60", "Owner"), ("kovra60", "Pool")]),
                 (names.class_words("legacy/isReplaceable"), [(None, "legacy/isReplaceable")])]
        for made, expected in cases:
            self.assertEqual(made, expected)
        self.assertEqual([names.is_identifier(n) for n in ("GetSize", "max-size", "class", "c m", "")],
                         [True, False, False, False, False])


if __name__ == "__main__":
    unittest.main()
