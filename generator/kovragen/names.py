"""Every name the generator derives from a description, one rule each.

Covered: every C++ identifier the generated code declares (class ids, factories, descriptor
initializers, link nodes, rows and tables, the schema identity, element key constants, field-kind
ids, value tables and objects, member stems and plurals) and the qualified C++ names of classes and
enumerations; the registered texts derived from names (qualified class names, element keys,
enumeration messages); and the paths of the generated files and of the includes between them.

Not made here: the XML names (field names, element names, XML types), which are registered as
written, and the names of the frame and the library that the generated code calls (kovra_frame::,
kovra_api::), which are fixed. The emitter, the passes and the tests that need a generated name all
take it from here, so that a rule is written once.
"""

import re

from .model import fail

# The keywords and alternative tokens of C++17 to C++23, and the identifiers with a special meaning
# where a declaration begins (final, override, import, module): a derived name is none of them.
KEYWORDS = frozenset("""
    alignas alignof and and_eq asm auto bitand bitor bool break case catch char char16_t char32_t
    class compl const const_cast constexpr continue decltype default delete do double dynamic_cast
    else enum explicit export extern false float for friend goto if inline int long mutable
    namespace new noexcept not not_eq nullptr operator or or_eq private protected public register
    reinterpret_cast return short signed sizeof static static_assert static_cast struct switch
    template this thread_local throw true try typedef typeid typename union unsigned using virtual
    void volatile wchar_t while xor xor_eq
    char8_t concept consteval constinit co_await co_return co_yield requires
    final override import module
""".split())

_IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")


def is_reserved(name):
    """A name the language keeps for the compiler and its library: with a double underscore, or an
    underscore and a capital first (__GNUC__, _Size)."""
    return "__" in name or bool(re.match(r"_[A-Z]", name))


def is_identifier(name):
    """A C++ identifier that is no keyword and no reserved name: is_identifier("GetMaxSize") is True,
    "max-size", "class" and "__GNUC__" are not."""
    return (isinstance(name, str) and bool(_IDENTIFIER.match(name)) and name not in KEYWORDS
            and not is_reserved(name))


def check_identifier(where, what, name, reserved=None):
    """Refuses a derived name that is no identifier (see is_identifier), or that the compiler sees
    as something else: a name of reserved ({name: what it is}, catalogue.Library.reserved)."""
    if not is_identifier(name):
        fail(where, f"{what} {name!r} is no C++ identifier (or is a keyword or a reserved name)")
    if reserved is not None and name in reserved:
        fail(where, f"{what} {name!r} is {reserved[name]}, which the compiler does not see as the name")


def upper_first(text):
    """"value" -> "Value"; the rest is kept as written ("zAxis" -> "ZAxis")."""
    return text[:1].upper() + text[1:]


def cpp_name(namespace, name):
    """A qualified C++ name: (kovra60, IdObject) -> kovra60::IdObject."""
    return f"{namespace}::{name}"


# ---------------------------------------------------------------------------------------------
# Generated files


def public_include(namespace):
    """The include of a namespace's public header: kovra60 -> kovraExtensions/kovra60.h."""
    return f"kovraExtensions/{namespace}.h"


def public_header(namespace):
    """The public header in the output folder: kovra60 -> include/kovraExtensions/kovra60.h."""
    return f"include/{public_include(namespace)}"


def source_file(schema):
    """A schema's source: core -> src/core.cpp."""
    return f"src/{schema}.cpp"


def internal_header(schema):
    """A schema's header for the start-up file, also its include: core -> internal/core.h."""
    return f"internal/{schema}.h"


def startup_file():
    """The start-up file, one for the module."""
    return "src/startup.cpp"


def version_script():
    """The linker version script (its name is also known to cmake/KovraModule.cmake)."""
    return "kovraExtensions.map"


def facts_header():
    """The facts for the tests (its name is also known to the tests that include it)."""
    return "module_facts.h"


# ---------------------------------------------------------------------------------------------
# Schemas


def schema_identity():
    """The static SchemaIdentity of every schema source (one per source)."""
    return "kSchema"


# ---------------------------------------------------------------------------------------------
# Classes


def class_id(cls):
    """The exported class id variable: GUID -> kovraClassGUID."""
    return f"kovraClass{cls}"


def factory(cls):
    """The descriptor's make function: GUID -> MakeGUID."""
    return f"Make{cls}"


def initializer(cls):
    """The descriptor initializer a link node calls: GUID -> DescribeGUID."""
    return f"Describe{cls}"


def link_node(cls):
    """The static link node of the start-up file: GUID -> kovraLinkGUID."""
    return f"kovraLink{cls}"


def class_row(cls):
    """The registration row of a class: GUID -> kGUIDRow."""
    return f"k{cls}Row"


def fields_table(cls):
    """The field rows of a class: GUID -> kGUIDFields."""
    return f"k{cls}Fields"


def allowed_table(cls, field):
    """A class's own allowed-value list of a library enumeration: (Argument, type) ->
    kArgument_type_allowed."""
    return f"k{cls}_{field}_allowed"


def facet_table(cls, field):
    """The facet order a field states: (Attribute, isReplicable) -> kAttribute_isReplicable_facets."""
    return f"k{cls}_{field}_facets"


# ---------------------------------------------------------------------------------------------
# Registered texts derived from names


def class_words(text):
    """The words of a class-naming description text: a word ns::Name as (ns, Name), any other word
    as (None, word): "kovra60::Owner kovra60::ResourcePool" -> [(kovra60, Owner), (kovra60,
    ResourcePool)], "Attribute" -> [(None, Attribute)]."""
    words = []
    for word in text.split(" "):
        ns, colons, name = word.rpartition("::")
        words.append((ns, name) if colons else (None, word))
    return words


def qualified_name(path, name):
    """The registered name of a class after the base URI: (/Schemas/KOVRASchema, IdObject) ->
    /Schemas/KOVRASchema:IdObject."""
    return f"{path}:{name}"


def element_key(path, cls, element, bare):
    """The key of a class's element children: with qualified keys (True, its text after the base
    URI), /Schemas/KOVRASchema:HoleFeature:HolePosition; with bare keys (False, the element name)."""
    if bare:
        return False, element
    return True, qualified_name(path, f"{cls}:{element}")


def element_key_constant(cls, element):
    """The static constant holding an element key: (HoleFeature, CounterSink) ->
    kHoleFeatureCounterSinkKey."""
    return f"k{cls}{element}Key"


# ---------------------------------------------------------------------------------------------
# Enumerations


def enum_stem(enum):
    """The enumeration less its leading e: eRefEntityType -> RefEntityType (also the field class
    an enumerated field registers)."""
    return enum[1:]


def field_kind_id(enum):
    """The field-kind id variable: eRefEntityType -> kovraFieldEnumRefEntityType."""
    return f"kovraFieldEnum{enum_stem(enum)}"


def value_table(enum):
    """A module enumeration's value table: eRefEntityType -> kRefEntityTypeValues."""
    return f"k{enum_stem(enum)}Values"


def value_texts(enum):
    """A module enumeration's value table as library strings: eRefEntityType -> kRefEntityTypeTexts."""
    return f"k{enum_stem(enum)}Texts"


def value_object(enum, value):
    """The value object of an entry, its first letter upper-cased: (eRefEntityType, face) ->
    eRefEntityTypeFace."""
    return f"{enum}{upper_first(value)}"


def enum_message(enum):
    """The message of an assignment of a text that is no value: "%s is not a valid eUnit"."""
    return f"%s is not a valid {enum}"


# ---------------------------------------------------------------------------------------------
# Members


def member_stem(field, reference):
    """<Field> of the member names: the field name, first letter upper-cased; a reference field
    loses a final Ref or Refs (guidRef -> Guid, viewRefs -> View, entityRef as a string ->
    EntityRef)."""
    name = field
    if reference:
        for ending in ("Refs", "Ref"):
            if name.endswith(ending) and len(name) > len(ending):
                name = name[: -len(ending)]
                break
    return upper_first(name)


def plural(element, stated=None):
    """<Elem>s of a list of elements, unless the description states it: Mass -> Masses,
    Validity -> Validities, MethodOpts -> MethodOpts, GUID -> GUIDs."""
    if stated is not None:
        return stated
    if element.endswith("ss"):
        return element + "es"
    if element.endswith("y"):
        return element[:-1] + "ies"
    if element.endswith("s"):
        return element
    return element + "s"
