"""Loading the schema descriptions: the passes in their order, over the library's catalogue.

The passes run in this order, one module each: shape (load every description and check its shape:
every key of its type; unknown keys, missing keys and bad kinds are errors), claim (the names of
every namespace and of every generated source), resolve (bases, class texts, element classes and
enumerations against the catalogue of library and module classes), members (name the members of
each class in one pass that sees the whole class, and check the stated exports). Each pass writes
what it decides into the model (kovragen/model.py), which depends on none of them.
"""

from . import catalogue, claim, families, members, resolve, shape
from .model import DescriptionError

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


def load_module(paths):
    """The module of the schemas of the given files, in the given (start-up) order: loaded, checked,
    linked and named."""
    lib = library()
    schemas = shape.load(paths, lib)
    claim.claim(schemas, lib)
    module = resolve.resolve(schemas, lib)
    members.name(module, lib)
    return module


def load(paths):
    """The schemas of load_module, in start-up order."""
    return load_module(paths).schemas
