"""What the library defines, read from the library's own sources so that it cannot drift.

- the library classes: the X-macro list KOVRA60_LIBRARY_CLASSES of kovra60/LibraryClasses.h;
- the library enumerations, their field-kind ids and value lists: kovra60/Enumerations.h and the
  tables of src/Enumerations.cpp;
- the field-kind constants: the X-macro list KOVRA_FIELD_KINDS of kovra_api/Constants.h;
- the member names of kovra_api::Object, which a generated member must not hide;
- and, from the frame, the facets of a field in their default order: the X-macro list
  KOVRA_FRAME_FACETS of frame/Registration.h.
"""

import re
from dataclasses import dataclass, field
from pathlib import Path

from . import names

ROOT = Path(__file__).resolve().parents[2]
SDK = ROOT / "sdk"
FRAME = ROOT / "frame"
LIBRARY_NAMESPACE = "kovra60"


class CatalogueError(Exception):
    """The library's sources do not have the shape the generator reads."""


@dataclass
class Library:
    classes: dict = field(default_factory=dict)   # name -> direct base, as written
    enums: dict = field(default_factory=dict)     # eName -> (field-kind id, list name)
    lists: dict = field(default_factory=dict)     # list name -> [values]
    field_kinds: dict = field(default_factory=dict)  # constant -> code
    object_members: set = field(default_factory=set)
    facets: dict = field(default_factory=dict)  # facet_order key -> frame constant, in default order


def _read(path):
    try:
        return path.read_text(encoding="utf-8")
    except OSError as error:
        raise CatalogueError(f"cannot read {path}: {error}") from error


def _strip_comments(text):
    return re.sub(r"//[^\n]*", "", re.sub(r"/\*.*?\*/", "", text, flags=re.S))


def _x_macro(text, macro, header, entry):
    """The (first, second) pairs of the X-macro list `#define macro(X) X(a, b) ...`, in order."""
    match = re.search(rf"#define\s+{macro}\(X\)((?:[^\n]*\\\n)*[^\n]*)", text)
    if not match:
        raise CatalogueError(f"{header} defines no {macro}(X)")
    pairs = re.findall(rf"X\(\s*(\w+)\s*,\s*{entry}\s*\)", match.group(1).replace("\\\n", " "))
    if not pairs:
        raise CatalogueError(f"{macro} lists nothing")
    return pairs


def library_classes(text):
    """{name: base} of the X-macro list, in its order."""
    return dict(_x_macro(text, "KOVRA60_LIBRARY_CLASSES", "LibraryClasses.h", r"([\w:]+)"))


def frame_facets(text):
    """{facet_order key: constant} of the frame's facet list, in its (the default) order."""
    return {key: constant for constant, key in
            _x_macro(text, "KOVRA_FRAME_FACETS", "Registration.h", r'"(\w+)"')}


def _lists(source):
    lists = {}
    for name, body in re.findall(r"const\s+char\s*\*\s*const\s+(k\w+)\s*\[\]\s*=\s*\{(.*?)\};", source, re.S):
        values = re.findall(r'"((?:[^"\\]|\\.)*)"', body)
        if not re.search(r"\bnullptr\s*,?\s*$", body.strip()):
            raise CatalogueError(f"the library list {name} does not end with a null pointer")
        lists[name] = values
    return lists


def load(sdk=SDK, frame=FRAME):
    lib = Library()
    include = sdk / "include"
    lib.classes = library_classes(_read(include / "kovra60" / "LibraryClasses.h"))

    header = _strip_comments(_read(include / "kovra60" / "Enumerations.h"))
    source = _strip_comments(_read(sdk / "src" / "Enumerations.cpp"))
    declared = [n for n in re.findall(r"KOVRA60_DECLARE_LIBRARY_ENUM\((\w+)\)", header) if n != "Name"]
    ids = set(re.findall(r"extern\s+KOVRA_API\s+int\s+(kovraFieldEnum\w+)\s*;", header))
    lists = _lists(source)
    declared_lists = set(re.findall(r"extern\s+KOVRA_API\s+const\s+char\s*\*\s*const\s+(k\w+)\s*\[\]", header))
    lib.lists = {n: v for n, v in lists.items() if n in declared_lists}
    tables = dict((e, l) for l, e in re.findall(r"\{\s*(k\w+)\s*,\s*\"(e\w+)\"\s*\}", source))
    for name in declared:
        kind_id = names.field_kind_id(name)
        if kind_id not in ids or tables.get(name) not in lib.lists:
            raise CatalogueError(f"the library enumeration {name} has no field-kind id or value list")
        lib.enums[name] = (kind_id, tables[name])

    constants = _strip_comments(_read(include / "kovra_api" / "Constants.h"))
    lib.field_kinds = {n: int(v) for n, v in
                       _x_macro(constants, "KOVRA_FIELD_KINDS", "Constants.h", r"(\d+)")}

    obj = _strip_comments(_read(include / "kovra_api" / "Object.h"))
    body = re.search(r"class\s+KOVRA_API\s+Object\b[^{;]*\{(.*?)\n\};", obj, re.S)
    if not body:
        raise CatalogueError("Object.h defines no class Object")
    lib.object_members = set(re.findall(r"\b([A-Za-z_]\w*)\s*\(", body.group(1))) - {"Object", "operator"}
    lib.facets = frame_facets(_read(frame / "Registration.h"))
    return lib
