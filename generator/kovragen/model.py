"""The loaded schema descriptions: every fact the passes decided, as typed data (kovragen/loader.py
runs the passes).

shape fills in what a description states, checked for its shape; resolve adds what it decides
against the catalogue (marked "resolve" below) and members the typed members. The emitter and the
tests read only these classes, never a description's rows, so that each fact has one line that
derives it. Every fault is a DescriptionError whose message names the file, the class and the field.
"""

from dataclasses import dataclass, field
from pathlib import Path


class DescriptionError(Exception):
    """A fault in a schema description; the message names the file, class and field."""


OBJECT = "kovra_api::Object"


def fail(where, message):
    raise DescriptionError(f"{where}: {message}")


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
    registered_base: str = None   # the class text given as its base: as described, else (resolve) the base's
    alias_of: "Class" = None      # resolve: the class whose factory and id a deprecated alias uses
    fields: list = field(default_factory=list)
    members: list = field(default_factory=list)

    @property
    def where(self):
        return f"{self.schema.path} class {self.name}"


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
    paths: dict = None  # resolve: namespace -> path of its URI after the base URI, of the whole module

    def linked_classes(self):
        by_name = {c.name: c for c in self.classes}
        return [by_name[n] for n in self.link_order]
