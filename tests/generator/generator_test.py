#!/usr/bin/env python3
"""The generator's naming rules and its refusals of faulty descriptions."""

import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "generator"))

from kovragen import model  # noqa: E402

HEADER = """
[schema]
name = "t"
cpp_namespace = "kovra_t60"
version = "6.0 T.xsd"
path = "/Schemas/T"
prefix = "t"
element_keys = "qualified"
link_order = ["A"]
"""


def load(classes, enums=""):
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "t.toml"
        path.write_text(HEADER + textwrap.dedent(enums) + textwrap.dedent(classes))
        return model.load([path])[0]


def one_field(field, exports):
    return f"""
    [[class]]
    name = "A"
    xml_type = "AType"
    base = "kovra_api::Object"
    equivalence = ""
    exports = {exports}
    fields = [ {field} ]
    """


class NamingRules(unittest.TestCase):
    def test_list_plurals(self):
        cases = {"GUID": "GUIDs", "Mass": "Masses", "Process": "Processes", "Validity": "Validities",
                 "MethodOpts": "MethodOpts", "LovAttachProperties": "LovAttachProperties",
                 "UserData": "UserDatas", "LOVAttachment": "LOVAttachments"}
        for element, plural in cases.items():
            with self.subTest(element=element):
                f = model.Field(element, "elements", {"name": element, "kind": "elements"})
                self.assertEqual(model.plural(f), plural)

    def test_reference_stems(self):
        cases = [("guidRef", "id_ref", "Guid"), ("viewRefs", "uri_refs", "View"),
                 ("actionList", "uri_refs", "ActionList"), ("accessor", "uri_refs", "Accessor"),
                 ("basedOnLOVRef", "uri_ref", "BasedOnLOV"), ("cName", "string", "CName"),
                 ("zAxis", "vector", "ZAxis"), ("isReplaceable", "bool", "IsReplaceable"),
                 ("entityRef", "string", "EntityRef")]  # a value field keeps its Ref
        for name, kind, stem in cases:
            with self.subTest(name=name):
                self.assertEqual(model.stem(model.Field(name, kind, {"name": name, "kind": kind})), stem)

    def test_single_s_plural_gives_overloads(self):
        schema = load(one_field('{ name = "MethodOpts", kind = "elements", class = "kovra60::UserList" }', 13))
        names = [m.name for m in schema.classes[0].members]
        self.assertEqual(names.count("DeleteMethodOpts"), 3)
        self.assertEqual(names.count("GetMethodOpts"), 2)


class Refusals(unittest.TestCase):
    def assertRefused(self, fragment, classes, enums=""):
        with self.assertRaises(model.DescriptionError) as caught:
            load(classes, enums)
        self.assertIn(fragment, str(caught.exception))
        self.assertIn("t.toml", str(caught.exception))

    def test_colliding_members(self):
        # "Value" as an element and "value" as a string attribute both give GetValue().
        self.assertRefused("class A: fields", """
            [[class]]
            name = "A"
            xml_type = "AType"
            base = "kovra_api::Object"
            equivalence = ""
            exports = 9
            fields = [
              { name = "value", kind = "string" },
              { name = "Value", kind = "element", class = "kovra60::UserList" },
            ]
            """)

    def test_stated_exports_must_match_the_fields(self):
        self.assertRefused("give 9 exported names, the description states 10",
                           one_field('{ name = "value", kind = "string" }', 10))

    def test_unknown_keys_kinds_and_enumerations(self):
        self.assertRefused("field value: unknown key(s) requird",
                           one_field('{ name = "value", kind = "string", requird = true }', 9))
        self.assertRefused("unknown kind 'text'", one_field('{ name = "value", kind = "text" }', 9))
        self.assertRefused("unknown enumeration 'eNone'",
                           one_field('{ name = "u", kind = "enum", enum = "eNone", class = "None" }', 7))

    def test_enumerated_field_facts(self):
        enums = '\n[[enum]]\nname = "eUnit"\nvalues = ["unset", "mm"]\n'
        self.assertRefused("registers its enumeration's name 'Unit' as class",
                           one_field('{ name = "u", kind = "enum", enum = "eUnit", class = "Units" }', 7), enums)
        self.assertRefused("default 'cm' is not a value of eUnit",
                           one_field('{ name = "u", kind = "enum", enum = "eUnit", class = "Unit", default = "cm" }', 7),
                           enums)

    def test_link_order_lists_each_class(self):
        self.assertRefused("link_order", one_field('{ name = "value", kind = "string" }', 9).replace(
            'name = "A"', 'name = "B"', 1))


if __name__ == "__main__":
    unittest.main()
