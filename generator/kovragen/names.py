"""Every C++ name the generator derives from a description, one rule each.

The emitter and the tests that need a generated name both take it from here, so that a rule is
written once. XML names (field names, element names, XML types) are registered as written and are
not made here.
"""

import re

# C++17 keywords and alternative tokens: a derived name must be none of them.
KEYWORDS = frozenset("""
    alignas alignof and and_eq asm auto bitand bitor bool break case catch char char16_t char32_t
    class compl const const_cast constexpr continue decltype default delete do double dynamic_cast
    else enum explicit export extern false float for friend goto if inline int long mutable
    namespace new noexcept not not_eq nullptr operator or or_eq private protected public register
    reinterpret_cast return short signed sizeof static static_assert static_cast struct switch
    template this thread_local throw true try typedef typeid typename union unsigned using virtual
    void volatile wchar_t while xor xor_eq
""".split())

_IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")


def is_identifier(name):
    """A C++ identifier that is no keyword: is_identifier("GetMaxSize") is True, "max-size" and
    "class" are not."""
    return isinstance(name, str) and bool(_IDENTIFIER.match(name)) and name not in KEYWORDS


def upper_first(text):
    """"value" -> "Value"; the rest is kept as written ("zAxis" -> "ZAxis")."""
    return text[:1].upper() + text[1:]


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
