"""The loaded schema descriptions, and load(), which runs the passes that build them.

The passes run in this order, one module each: shape (load every description and check its shape:
every key of its type; unknown keys, missing keys and bad kinds are errors), claim (the names of
every namespace and of every generated source), resolve (bases, class texts, element classes and
enumerations against the catalogue of library and module classes), members (name the members of
each class in one pass that sees the whole class, and check the stated exports). Every fault is a
DescriptionError whose message names the file, the class and the field.
"""

from dataclasses import dataclass, field
from pathlib import Path

from . import catalogue, families, names


class DescriptionError(Exception):
    """A fault in a schema description; the message names the file, class and field."""


LIBRARY_NAMESPACE = catalogue.LIBRARY_NAMESPACE
LIBRARY_PATH = "/Schemas/KOVRASchema"
OBJECT = "kovra_api::Object"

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


def fail(where, message):
    raise DescriptionError(f"{where}: {message}")


def check_identifier(where, what, name):
    if not names.is_identifier(name):
        fail(where, f"{what} {name!r} is no C++ identifier (or is a keyword)")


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
        return names.cpp_name(self.namespace, self.name)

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
    kind: str  # the name of its row in families.KINDS
    row: dict
    owner: "Class" = None
    element_class: str = None  # C++ name of the element class (element kinds)
    enum: Enum = None
    allowed_values: list = None  # an enumerated field's allowed values
    facets: list = None  # the frame's facet constants of a stated facet_order
    members: list = field(default_factory=list)

    @property
    def kind_row(self):
        """What the kind decides (families.Kind)."""
        return families.KINDS[self.kind]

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
        return names.cpp_name(self.schema.namespace, self.name)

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
    paths: dict = None  # namespace -> path of its URI after the base URI, of the whole module

    @property
    def namespace(self):
        return self.row["cpp_namespace"]

    def linked_classes(self):
        by_name = {c.name: c for c in self.classes}
        return [by_name[n] for n in self.row["link_order"]]


def load(paths):
    """Loads, checks and names the schemas of the given files, in the given (start-up) order."""
    from . import claim, members, resolve, shape  # the passes build on the classes above

    lib = library()
    schemas = shape.load(paths, lib)
    claim.claim(schemas, lib)
    resolve.resolve(schemas, lib)
    members.name(schemas, lib)
    return schemas
