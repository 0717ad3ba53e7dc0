"""What the library defines, read from the library's public headers so that it cannot drift (a
module uses only the library's public interface, and so does its generator):

- the library classes: the X-macro list KOVRA60_LIBRARY_CLASSES of kovra60/LibraryClasses.h;
- the library enumerations with their field-kind ids and value lists, and the lists' values: the
  X-macro lists KOVRA60_LIBRARY_ENUMS and KOVRA60_LIBRARY_LISTS of kovra60/Enumerations.h;
- the field-kind constants (the X-macro list KOVRA_FIELD_KINDS) and the library's namespace
  path: kovra_api/Constants.h;
- the member names of kovra_api::Object, which a generated member must not hide;
- from the frame, the facets of a field in their default order: the X-macro list
  KOVRA_FRAME_FACETS of frame/Registration.h;
- and every name the generated code cannot take because the compiler sees it otherwise
  (`reserved`): the C++ keywords (names.KEYWORDS), the macros the compilers predefine or the
  standard headers define (the capture in compiler_macros.txt, written by this file: see capture()),
  the macros and namespaces of the library's public headers, of the frame's headers and of the
  module's hand-written headers (read from them), and the namespaces of the generated files.

inputs() names these files; the build asks for them (--list-inputs of generate.py), so that a change
of any of them regenerates.
"""

import re
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path

if __package__ in (None, ""):  # run as a script to capture the compilers' macros
    sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
    from kovragen import names
else:
    from . import names

ROOT = Path(__file__).resolve().parents[2]
SDK = ROOT / "sdk"
FRAME = ROOT / "frame"
INCLUDE = ROOT / "include"
LIBRARY_NAMESPACE = "kovra60"

# The files the catalogue is read from, below sdk/include and frame/.
HEADERS = ("kovra60/LibraryClasses.h", "kovra60/Enumerations.h", "kovra_api/Constants.h", "kovra_api/Object.h")
FRAME_HEADER = "Registration.h"

# The library class that registers a field of its own, with the field's kind: ID references match the
# "id" of kovra60::IdObject (its registration is the library's, behind its public headers).
LIBRARY_FIELDS = {"IdObject": {"id": "string"}}

# The namespaces of the generated files besides the module's own: the tests' facts header, and the
# standard library, whose headers every generated file includes through the library's.
GENERATED_NAMESPACES = ("module_facts", "std")

# The compilers' predefined macros, and those of the standard headers the library's public headers
# include, in every dialect a client may compile the public headers with: captured into MACROS by
# `python3 generator/kovragen/catalogue.py` on a machine with both compilers.
MACROS = Path(__file__).resolve().with_name("compiler_macros.txt")
COMPILERS = ("g++", "clang++")
DIALECTS = ("c++17", "gnu++17", "c++20", "gnu++20", "c++2b", "gnu++2b")


def name_headers(sdk=SDK, frame=FRAME, include=INCLUDE):
    """The headers whose macros and namespaces the generated code meets: every public header of the
    library, the frame's headers and the module's hand-written public headers."""
    return (sorted((sdk / "include").glob("*/*.h")) + sorted(frame.glob("*.h"))
            + sorted((include / "kovraExtensions").glob("*.h")))


def inputs(sdk=SDK, frame=FRAME, include=INCLUDE):
    """Every file the catalogue reads."""
    read = [sdk / "include" / h for h in HEADERS] + [frame / FRAME_HEADER]
    return read + [h for h in name_headers(sdk, frame, include) if h not in read] + [MACROS]


class CatalogueError(Exception):
    """The library's sources do not have the shape the generator reads."""


@dataclass
class Library:
    classes: dict = field(default_factory=dict)   # name -> direct base, as written
    enums: dict = field(default_factory=dict)     # eName -> (field-kind id, list name)
    lists: dict = field(default_factory=dict)     # list name -> [values]
    field_kinds: dict = field(default_factory=dict)  # constant -> code
    object_members: set = field(default_factory=set)
    list_counts: set = field(default_factory=set)  # the count constant of each list
    reserved: dict = field(default_factory=dict)  # name -> what it is to the compiler
    handwritten: set = field(default_factory=set)  # the module's hand-written public headers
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


def list_counts(text):
    """The count constants of the library's value lists."""
    return {count for _, count, *_ in _x_macro(text, "KOVRA60_LIBRARY_LISTS", "Enumerations.h")}


def defined_names(text):
    """({macro}, {namespace}) that a header defines or opens."""
    return (set(re.findall(r"^\s*#\s*define\s+([A-Za-z_]\w*)", text, re.M)),
            set(re.findall(r"\bnamespace\s+([A-Za-z_]\w*)\s*\{", text)))


def standard_headers(headers):
    """The standard headers the given headers include (<name> without a folder)."""
    return sorted({h for path in headers for h in re.findall(r"^\s*#\s*include\s*<(\w+)>", _read(path), re.M)})


def capture(headers):
    """The macro names every compiler of COMPILERS defines in every dialect of DIALECTS with the given
    standard headers included, less the reserved identifiers (names.is_reserved refuses those by
    rule): {name: (compiler, dialect) of its first definition}."""
    source = "".join(f"#include <{h}>\n" for h in headers)
    found = {}
    for compiler in COMPILERS:
        for dialect in DIALECTS:
            done = subprocess.run([compiler, f"-std={dialect}", "-dM", "-E", "-x", "c++", "-"], input=source,
                                  capture_output=True, text=True, check=True)
            for name in re.findall(r"^#define ([A-Za-z_]\w*)", done.stdout, re.M):
                if not names.is_reserved(name):
                    found.setdefault(name, (compiler, dialect))
    return found


def read_macros(path=MACROS):
    """(the standard headers the capture included, {name: "compiler -std=dialect"}) of MACROS."""
    text = _read(path)
    match = re.search(r"^# headers: (.*)$", text, re.M)
    if not match:
        raise CatalogueError(f"{path} names no headers it was captured with")
    macros = {}
    for line in text.splitlines():
        if line and not line.startswith("#"):
            name, _, origin = line.partition(" ")
            macros[name] = origin
    return match.group(1).split(), macros


def write_macros(path=MACROS):
    headers = standard_headers(name_headers())
    found = capture(headers)
    versions = ", ".join(subprocess.run([c, "--version"], capture_output=True, text=True, check=True)
                         .stdout.splitlines()[0] for c in COMPILERS)
    lines = ["# The macros that the compilers define in every dialect, with the standard headers that the",
             "# library's public headers include: one a line, with the first compiler and dialect that",
             "# defines it. Reserved identifiers (__x, _X) are left out: the generator refuses them by rule.",
             "# Written by: python3 generator/kovragen/catalogue.py",
             f"# compilers: {versions}",
             f"# dialects: {' '.join(DIALECTS)}",
             f"# headers: {' '.join(headers)}"]
    lines += [f"{name} {compiler} -std={dialect}" for name, (compiler, dialect) in sorted(found.items())]
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")


def _reserved(lib, sdk, frame, include):
    """Every name the generated code cannot declare, with what it is."""
    reserved = {word: "a C++ keyword" for word in names.KEYWORDS}
    _, macros = read_macros()
    reserved.update({name: f"a macro of {origin}" for name, origin in macros.items()})
    for path in name_headers(sdk, frame, include):
        defined, namespaces = defined_names(_strip_comments(_read(path)))
        shown = path.relative_to(ROOT) if path.is_relative_to(ROOT) else path
        reserved.update({name: f"a macro of {shown}" for name in defined})
        reserved.update({name: f"a namespace of {shown}" for name in namespaces if name != LIBRARY_NAMESPACE})
    reserved.update({name: "a namespace of the generated files" for name in GENERATED_NAMESPACES})
    return reserved


def library_path(text):
    """The library's namespace URI after the base URI, of KOVRA_BASE_NAMESPACE_URI."""
    match = re.search(r'#define\s+KOVRA_BASE_NAMESPACE_URI\s+KOVRA_SCHEMAS_BASE_URI\s+"([^"\\]*)"', text)
    if not match:
        raise CatalogueError("Constants.h defines no KOVRA_BASE_NAMESPACE_URI after KOVRA_SCHEMAS_BASE_URI")
    return match.group(1)


def load(sdk=SDK, frame=FRAME, include=INCLUDE):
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
    lib.list_counts = list_counts(_strip_comments(headers["kovra60/Enumerations.h"]))
    lib.reserved = _reserved(lib, sdk, frame, include)
    lib.handwritten = {p.name for p in (include / "kovraExtensions").glob("*.h")}
    return lib


if __name__ == "__main__":
    write_macros()
