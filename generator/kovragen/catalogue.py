"""What the library defines, read from the library's public headers so that it cannot drift (a
module uses only the library's public interface, and so does its generator):

- the library classes: the X-macro list KOVRA60_LIBRARY_CLASSES of kovra60/LibraryClasses.h;
- the library enumerations with their field-kind ids and value lists, and the lists' values: the
  X-macro lists KOVRA60_LIBRARY_ENUMS and KOVRA60_LIBRARY_LISTS of kovra60/Enumerations.h;
- the field-kind constants (the X-macro list KOVRA_FIELD_KINDS) and the library's namespace
  path: kovra_api/Constants.h;
- the member names of kovra_api::Object, which a generated member must not hide;
- and, from the frame, the facets of a field in their default order: the X-macro list
  KOVRA_FRAME_FACETS of frame/Registration.h.

inputs() names these files; the build asks for them (--list-inputs of generate.py), so that a change
of any of them regenerates.
"""

import re
from dataclasses import dataclass, field
from pathlib import Path

from . import names

ROOT = Path(__file__).resolve().parents[2]
SDK = ROOT / "sdk"
FRAME = ROOT / "frame"
LIBRARY_NAMESPACE = "kovra60"

# The files the catalogue is read from, below sdk/include and frame/.
HEADERS = ("kovra60/LibraryClasses.h", "kovra60/Enumerations.h", "kovra_api/Constants.h", "kovra_api/Object.h")
FRAME_HEADER = "Registration.h"


def inputs(sdk=SDK, frame=FRAME):
    """Every file the catalogue reads."""
    return [sdk / "include" / h for h in HEADERS] + [frame / FRAME_HEADER]


class CatalogueError(Exception):
    """The library's sources do not have the shape the generator reads."""


@dataclass
class Library:
    classes: dict = field(default_factory=dict)   # name -> direct base, as written
    enums: dict = field(default_factory=dict)     # eName -> (field-kind id, list name)
    lists: dict = field(default_factory=dict)     # list name -> [values]
    field_kinds: dict = field(default_factory=dict)  # constant -> code
    object_members: set = field(default_factory=set)
    path: str = None  # the library's namespace URI after the base URI
    facets: dict = field(default_factory=dict)  # facet_order key -> frame constant, in default order


def _read(path):
    try:
        return path.read_text(encoding="utf-8")
    except OSError as error:
        raise CatalogueError(f"cannot read {path}: {error}") from error


def _strip_comments(text):
    return re.sub(r"//[^\n]*", "", re.sub(r"/\*.*?\*/", "", text, flags=re.S))


def _x_macro(text, macro, header, arguments=None):
    """The entries of the X-macro list `#define macro(X) X(a, "b", ...) ...`, in order, each the
    list of its arguments (words as written, texts without their quotes), each with the given number
    of arguments (None: at least two)."""
    match = re.search(rf"#define\s+{macro}\((\w+)\)((?:[^\n]*\\\n)*[^\n]*)", text)
    if not match:
        raise CatalogueError(f"{header} defines no {macro}(X)")
    letter, body = match.group(1), match.group(2).replace("\\\n", " ")
    entries = [[word or quoted for quoted, word in re.findall(r'"((?:[^"\\]|\\.)*)"|([\w:]+)', found)]
               for found in re.findall(rf"\b{letter}\(([^()]*)\)", body)]
    if not entries:
        raise CatalogueError(f"{macro} lists nothing")
    for entry in entries:
        if len(entry) != arguments if arguments is not None else len(entry) < 2:
            raise CatalogueError(f"{header} {macro}: the entry {entry} has another number of arguments")
    return entries


def library_classes(text):
    """{name: base} of the X-macro list, in its order."""
    return dict(_x_macro(text, "KOVRA60_LIBRARY_CLASSES", "LibraryClasses.h", 2))


def frame_facets(text):
    """{facet_order key: constant} of the frame's facet list, in its (the default) order."""
    return {key: constant for constant, key in
            _x_macro(text, "KOVRA_FRAME_FACETS", "Registration.h", 2)}


def library_enums(text):
    """({eName: (field-kind id, list name)}, {list name: [values]}) of the X-macro lists."""
    lists = {name: values for name, _, *values in _x_macro(text, "KOVRA60_LIBRARY_LISTS", "Enumerations.h")}
    enums = {}
    for name, kind_id, table in _x_macro(text, "KOVRA60_LIBRARY_ENUMS", "Enumerations.h", 3):
        if kind_id != names.field_kind_id(name) or table not in lists:
            raise CatalogueError(f"the library enumeration {name} has another field-kind id or no value list")
        enums[name] = (kind_id, table)
    return enums, lists


def library_path(text):
    """The library's namespace URI after the base URI, of KOVRA_BASE_NAMESPACE_URI."""
    match = re.search(r'#define\s+KOVRA_BASE_NAMESPACE_URI\s+KOVRA_SCHEMAS_BASE_URI\s+"([^"\\]*)"', text)
    if not match:
        raise CatalogueError("Constants.h defines no KOVRA_BASE_NAMESPACE_URI after KOVRA_SCHEMAS_BASE_URI")
    return match.group(1)


def load(sdk=SDK, frame=FRAME):
    lib = Library()
    headers = {h: _read(sdk / "include" / h) for h in HEADERS}
    lib.classes = library_classes(headers["kovra60/LibraryClasses.h"])
    lib.enums, lib.lists = library_enums(_strip_comments(headers["kovra60/Enumerations.h"]))

    constants = _strip_comments(headers["kovra_api/Constants.h"])
    lib.field_kinds = {n: int(v) for n, v in _x_macro(constants, "KOVRA_FIELD_KINDS", "Constants.h", 2)}
    lib.path = library_path(constants)

    obj = _strip_comments(headers["kovra_api/Object.h"])
    body = re.search(r"class\s+KOVRA_API\s+Object\b[^{;]*\{(.*?)\n\};", obj, re.S)
    if not body:
        raise CatalogueError("Object.h defines no class Object")
    lib.object_members = set(re.findall(r"\b([A-Za-z_]\w*)\s*\(", body.group(1))) - {"Object", "operator"}
    lib.facets = frame_facets(_read(frame / FRAME_HEADER))
    return lib
