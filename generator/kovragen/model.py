"""The loaded schema descriptions: every fact the passes decided, as typed data (kovragen/loader.py
runs the passes).

The root is the Module: its schemas in start-up order and its namespaces in their order, each with
its URI path and its classes in declaration order. shape fills in what a description states, checked
for its shape; resolve links what it names (a class to its base, an element field to its element
class, a field to its enumeration, a class text to its registered words) once, against the
catalogue (marked "resolve" below), and members adds the typed members. The emitter and the tests
read only these classes, never a description's rows, and follow the links instead of parsing a text
again, so that each fact has one line that derives it. Every fault is a DescriptionError whose
message names the file, the class and the field.
"""

from dataclasses import dataclass, field
from pathlib import Path


class DescriptionError(Exception):
    """A fault in a schema description; the message names the file, class and field."""


OBJECT = "kovra_api::Object"


def fail(where, message):
    raise DescriptionError(f"{where}: {message}")


@dataclass
class ClassText:
    """A class-naming text as it is registered (resolve): qualified words, each to follow the base
    URI ("/Schemas/KOVRASchema:IdObject"), or one plain text registered as written."""
    qualified: bool
    words: tuple


@dataclass
class LibraryClass:
    """A class of the library: kovra_api::Object (no base) or one of kovra60."""
    name: str
    cpp: str
    namespace: str
    base_class: "LibraryClass" = None  # None: kovra_api::Object
    fields: dict = field(default_factory=dict)  # the fields it registers itself: name -> kind
    members: frozenset = frozenset()            # the names of the members it declares
    library = True


@dataclass
class Enum:
    name: str
    values: list
    namespace: str
    cpp: str      # its qualified C++ name
    stem: str     # the name less its e (the class its fields register)
    kind_id: str  # its field-kind id variable
    table: str    # its value table; a library enumeration's is the library's list
    schema: "Schema" = None  # None: a library enumeration

    @property
    def library(self):
        return self.schema is None


@dataclass
class Field:
    name: str
    kind: str         # the name of its row in families.KINDS
    kind_row: object  # that row (families.Kind): what the kind decides
    owner: "Class"
    field_class: str = None   # the class text it registers, as described
    enum_name: str = None     # its enumeration, as described
    allowed_list: str = None  # a library list named as its allowed values (kovra60::kX)
    own_allowed: list = None  # the allowed values of an enumerated field written out: its own list
    required: bool = False
    default: str = None
    default_entry: int = None  # the default is this entry of the allowed values
    deprecated: bool = False
    facets: list = None  # the frame's facet constants of a stated facet_order; None: none stated
    acts_on: str = None  # the other field its members read and write, as described
    plural: str = None   # a stated list plural
    stored_name: str = None    # resolve: the field its members read and write
    element_class: str = None  # resolve: C++ name of the element class (element kinds)
    element: "Class" = None    # resolve: the element class (a Class or a LibraryClass)
    class_text: ClassText = None  # resolve: the registered field class
    enum: Enum = None          # resolve
    allowed_values: list = None  # resolve: an enumerated field's allowed values
    allowed_table: str = None    # resolve: the list its row registers as allowed values
    members: list = field(default_factory=list)

    @property
    def where(self):
        return f"{self.owner.where} field {self.name}"


@dataclass
class Class:
    name: str
    cpp: str
    schema: "Schema"
    xml_type: str
    base: str         # C++ name of the direct base
    equivalence: str  # "": the library's shared empty string
    exports: int
    abstract: int = None  # 0 or 1, the class's own or its schema's default; None: not stated
    deprecated: bool = False
    alias_name: str = None        # alias_of, as described
    registered_base: str = None   # the class text given as its base, as described (None: the base's)
    alias_of: "Class" = None      # resolve: the class whose factory and id a deprecated alias uses
    base_class: object = None     # resolve: the base (a Class or a LibraryClass)
    base_text: ClassText = None   # resolve: the registered base
    equivalence_text: ClassText = None  # resolve: the registered equivalence (None: "")
    fields: list = field(default_factory=list)
    members: list = field(default_factory=list)
    library = False

    @property
    def where(self):
        return f"{self.schema.path} class {self.name}"

    @property
    def namespace(self):
        return self.schema.namespace

    def chain(self):
        """The bases, nearest first, down to kovra_api::Object."""
        bases, current = [], self.base_class
        while current is not None:
            bases.append(current)
            current = current.base_class
        return bases


@dataclass
class Schema:
    name: str
    path: Path  # of its description
    namespace: str
    version: str
    uri_path: str  # the path of its namespace URI after the base URI
    prefix: str
    bare_keys: bool  # element keys are the element names (else qualified)
    link_order: list
    exports: int = None  # stated total of exported names
    enums: list = field(default_factory=list)
    classes: list = field(default_factory=list)
    module: "Module" = None  # resolve: the module it belongs to
    enum_schemas: list = None  # resolve: the other schemas whose enumerations its fields use

    @property
    def paths(self):
        """namespace -> the path of its URI after the base URI, of the whole module."""
        return self.module.paths

    def linked_classes(self):
        by_name = {c.name: c for c in self.classes}
        return [by_name[n] for n in self.link_order]


@dataclass
class Namespace:
    """A C++ namespace of the module, with its public header (resolve)."""
    name: str
    path: str  # of its URI after the base URI
    schemas: list = field(default_factory=list)  # that describe its classes, in start-up order
    classes: list = field(default_factory=list)  # bases before the classes derived from them
    forward: dict = field(default_factory=dict)  # later namespace -> its element classes used here

    @property
    def enums(self):
        return [e for s in self.schemas for e in s.enums]


@dataclass
class Module:
    """The module: its schemas in start-up order and its namespaces in order of first use."""
    schemas: list
    namespaces: list = field(default_factory=list)
    paths: dict = field(default_factory=dict)  # namespace (and the library's) -> path of its URI
