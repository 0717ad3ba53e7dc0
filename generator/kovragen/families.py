"""The field kinds and the typed members each kind gives, and the members every generated class and
enumeration class has besides (their counts are derived from those lists).

A member is one line of C++ that calls the family's helper in frame/; all behaviour lives there.
Placeholders in the bodies: {N} the field name (16-bit literal), {K} the element key (the field's
16-bit key constant), {C} the element class (narrow qualified name), {E} the element class in C++,
{ENUM} the enumeration class, {ENUMTEXTS} the address of its table of library strings (or nullptr);
in the class members {CLASS} the class.
Every kind names its family and every family has its rule in FAMILIES; check() holds the table to
that when the generator starts.
"""

from dataclasses import dataclass

from . import names


@dataclass(frozen=True)
class Kind:
    """Everything the generator decides by a field's kind: a new kind is one row of KINDS."""

    code: int       # field-kind code; None: the enumeration's field-kind id (enumerated kinds)
    constant: str   # the library's name of the code (kovra_api/Constants.h)
    length: int     # registered field length; None: none
    family: str
    reference: bool = False   # the member stem loses a final Ref/Refs
    element: bool = False     # a child element: names its one element class, keys its children by
                              # the element key, takes the element name as written as member stem
                              # and may state its list plural
    enumerated: bool = False  # names an enumeration, registers its id, name and allowed values
    fixed_class: str = None   # the field class every field of the kind registers

    def stem(self, name):
        """<Field> (or <Elem>) of the member names of a field of this kind named `name`."""
        return name if self.element else names.member_stem(name, self.reference)


KINDS = {
    "bool": Kind(1, "kovraFieldBool", None, "int"),
    "int": Kind(2, "kovraFieldInt", None, "int"),
    "double": Kind(3, "kovraFieldDouble", None, "double"),
    "string": Kind(4, "kovraFieldString", None, "string"),
    "string_element": Kind(13, "kovraFieldStringElement", 1, "string", fixed_class="String"),
    "int_list": Kind(2, "kovraFieldInt", 0, "int_list"),
    "double_list": Kind(3, "kovraFieldDouble", 0, "double_list"),
    "double_triple": Kind(3, "kovraFieldDouble", 3, "double_triple"),
    "vector": Kind(20, "kovraFieldVector", 3, "vector"),
    "enum": Kind(None, None, None, "enum", enumerated=True),
    "id_ref": Kind(5, "kovraFieldIdRef", None, "id_ref", reference=True),
    "id_refs": Kind(6, "kovraFieldIdRefs", None, "id_refs", reference=True),
    "uri_ref": Kind(9, "kovraFieldUriRef", None, "uri_ref", reference=True),
    "uri_refs": Kind(10, "kovraFieldUriRefs", None, "uri_refs", reference=True),
    "element": Kind(7, "kovraFieldElement", None, "element", element=True),
    "elements": Kind(8, "kovraFieldElements", None, "elements", element=True),
}

# The members of every generated class besides its typed members, as the header declares them
# ({CLASS}: the class): public the default and owner constructors and the destructor, private the
# copy constructor and copy assignment.
CLASS_PUBLIC = ("{CLASS}();", "explicit {CLASS}(kovra_api::Object* owner);", "~{CLASS}() override;")
CLASS_PRIVATE = ("{CLASS}(const {CLASS}& other);", "{CLASS}& operator=(const {CLASS}& other);")
FRAME_MEMBERS = len(CLASS_PUBLIC) + len(CLASS_PRIVATE)

# The members of every enumeration class, as declared ({ENUM}: the class): four constructors, the
# destructor, three assignments and two Set overloads in the class, and the == and != at namespace
# scope (also declared friends).
ENUM_CLASS_MEMBERS = (
    "{ENUM}();", "{ENUM}(const {ENUM}& other);", "{ENUM}(const kovra_api::String& text);", "{ENUM}(const char* text);",
    "~{ENUM}() override;", "const {ENUM}& operator=(const kovra_api::String& text);",
    "const {ENUM}& operator=(const char* text);", "{ENUM}& operator=(const {ENUM}& other);",
    "int Set(const char* text) override;", "int Set(const kovra_api::String& text) override;")
ENUM_OPERATORS = ("int operator==(const {ENUM}& first, const {ENUM}& second);",
                  "int operator!=(const {ENUM}& first, const {ENUM}& second);")
ENUM_MEMBERS = len(ENUM_CLASS_MEMBERS) + len(ENUM_OPERATORS)

STRING = "kovra_api::String"
RESULT = "kovra_api::Result"
HANDLE = "kovra_api::Handle"
CONFIG = "kovra_api::Configuration*"
IDOBJECT = "kovra60::IdObject*"


@dataclass(frozen=True)
class Member:
    result: str
    name: str
    params: tuple  # ((type, name), ...)
    const: bool
    body: str      # the statement, with placeholders


def _m(result, name, params, const, body):
    return Member(result, name, tuple(params), const, body)


def _values(value_type, get_helper, set_helper, set_type=None, out_param=None):
    """The four members of a value field: Get, Has, Set and Unset.

    The getter returns the value, or, given out_param (type, name), fills the caller's
    out-parameter and returns the library's Result; the setter then takes the same type as const.
    """

    def members(s, _plural=None):
        if out_param is None:
            get = _m(value_type, f"Get{s}", [], True, f"return kovra_frame::{get_helper}(*this, {{N}});")
            set_param = (set_type or value_type, "value")
        else:
            out_type, out_name = out_param
            get = _m(RESULT, f"Get{s}", [out_param], True,
                     f"return kovra_frame::{get_helper}(*this, {{N}}, {out_name});")
            set_param = ("const " + out_type, out_name)
        return [
            get,
            _m("int", f"Has{s}", [], True, "return kovra_frame::Has(*this, {N});"),
            _m(RESULT, f"Set{s}", [set_param], False,
               f"return kovra_frame::{set_helper}(*this, {{N}}, {set_param[1]});"),
            _m(RESULT, f"Unset{s}", [], False, "return kovra_frame::Unset(*this, {N});"),
        ]

    return members


def _enum(s):
    return [
        _m("{ENUM}", f"Get{s}", [], True, "return kovra_frame::GetEnum<{ENUM}>(*this, {N});"),
        _m(RESULT, f"Set{s}", [("const {ENUM}&", "value")], False,
           "return kovra_frame::SetEnum(*this, {N}, value, {ENUMTEXTS});"),
    ]


def _id_ref(s):
    return [
        _m(STRING, f"Get{s}Id", [], True, "return kovra_frame::GetId(*this, {N});"),
        _m("int", f"Set{s}Id", [(f"const {STRING}&", "id")], False, "return kovra_frame::SetId(*this, {N}, id);"),
        _m("int", f"Set{s}Ref", [(IDOBJECT, "object")], False, "return kovra_frame::SetRef(*this, {N}, object);"),
        _m("int", f"Has{s}Ref", [], True, "return kovra_frame::Has(*this, {N});"),
        _m("void", f"Remove{s}Ref", [], False, "kovra_frame::Remove(*this, {N});"),
        _m(IDOBJECT, f"Resolve{s}Ref", [(CONFIG, "configuration")], False,
           "return kovra_frame::ResolveRef(*this, {N}, configuration);"),
    ]


def _id_refs(s):
    return [
        _m("int", f"Add{s}Id", [(f"const {STRING}&", "id")], False, "return kovra_frame::AddId(*this, {N}, id);"),
        _m("int", f"Add{s}Ref", [(IDOBJECT, "object")], False, "return kovra_frame::AddRef(*this, {N}, object);"),
        _m(STRING, f"Get{s}Id", [("int", "index")], True, "return kovra_frame::GetIdAt(*this, {N}, index);"),
        _m("void", f"Get{s}Ids", [(f"kovra_api::Array<{STRING}>&", "ids")], True,
           "kovra_frame::GetIds(*this, {N}, ids);"),
        _m("int", f"Has{s}Refs", [], True, "return kovra_frame::Has(*this, {N});"),
        _m("int", f"NumberOf{s}Refs", [], True, "return kovra_frame::NumberOfIds(*this, {N});"),
        _m("void", f"Remove{s}Ref", [(f"const {STRING}&", "id")], False, "kovra_frame::RemoveId(*this, {N}, id);"),
        _m("void", f"Remove{s}Ref", [("int", "index")], False, "kovra_frame::RemoveIdAt(*this, {N}, index);"),
        _m("void", f"Remove{s}Ref", [(IDOBJECT, "object")], False,
           "kovra_frame::RemoveIdObject(*this, {N}, object);"),
        _m("void", f"Remove{s}Refs", [], False, "kovra_frame::Remove(*this, {N});"),
        _m(IDOBJECT, f"Resolve{s}Ref", [("int", "index"), (CONFIG, "configuration")], False,
           "return kovra_frame::ResolveRefAt(*this, {N}, index, configuration);"),
        _m("void", f"Resolve{s}Refs", [("kovra_api::Array<kovra60::IdObject*>&", "objects"), (CONFIG, "configuration")],
           False, "kovra_frame::ResolveRefs(*this, {N}, objects, configuration);"),
        _m("int", f"Set{s}Id", [("int", "index"), (f"const {STRING}&", "id")], False,
           "return kovra_frame::SetIdAt(*this, {N}, index, id);"),
        _m("int", f"Set{s}Ref", [("int", "index"), (IDOBJECT, "object")], False,
           "return kovra_frame::SetRefAt(*this, {N}, index, object);"),
    ]


def _uri_ref(s):
    return [
        _m(RESULT, f"Get{s}URI", [(f"{HANDLE}&", "handle")], True, "return kovra_frame::GetURI(*this, {N}, handle);"),
        _m(STRING, f"Get{s}URI", [], True, "return kovra_frame::GetString(*this, {N});"),
        _m(RESULT, f"Set{s}URI", [(f"const {HANDLE}&", "handle")], False,
           "return kovra_frame::SetURI(*this, {N}, handle);"),
        _m(RESULT, f"Set{s}URI", [(f"const {STRING}&", "uri")], False,
           "return kovra_frame::SetString(*this, {N}, uri);"),
        _m("int", f"Has{s}URI", [], True, "return kovra_frame::Has(*this, {N});"),
        _m(RESULT, f"Resolve{s}URI", [(f"{HANDLE}&", "handle"), (CONFIG, "configuration")], False,
           "return kovra_frame::ResolveURI(*this, {N}, handle, configuration);"),
        _m(RESULT, f"Delete{s}URI", [], False, "return kovra_frame::Unset(*this, {N});"),
    ]


def _uri_refs(s):
    return [
        _m(RESULT, f"Add{s}URI", [(f"const {HANDLE}&", "handle")], False,
           "return kovra_frame::AddURI(*this, {N}, handle);"),
        _m(RESULT, f"Add{s}URI", [(f"const {STRING}&", "uri")], False,
           "return kovra_frame::AddURIText(*this, {N}, uri);"),
        _m(RESULT, f"Get{s}URI", [("int", "index"), (f"{HANDLE}&", "handle")], True,
           "return kovra_frame::GetURIAt(*this, {N}, index, handle);"),
        _m(STRING, f"Get{s}URI", [("int", "index")], True, "return kovra_frame::GetURITextAt(*this, {N}, index);"),
        _m(RESULT, f"Set{s}URI", [("int", "index"), (f"const {HANDLE}&", "handle")], False,
           "return kovra_frame::SetURIAt(*this, {N}, index, handle);"),
        _m(RESULT, f"Set{s}URI", [("int", "index"), (f"const {STRING}&", "uri")], False,
           "return kovra_frame::SetURITextAt(*this, {N}, index, uri);"),
        _m(RESULT, f"Delete{s}URI", [("int", "index")], False, "return kovra_frame::DeleteURIAt(*this, {N}, index);"),
        _m(RESULT, f"Delete{s}URIs", [], False, "return kovra_frame::Unset(*this, {N});"),
        _m("int", f"Has{s}URIs", [], True, "return kovra_frame::Has(*this, {N});"),
        _m("int", f"NumberOf{s}URIs", [], True, "return kovra_frame::NumberOfURIs(*this, {N});"),
        _m(RESULT, f"Resolve{s}URI", [("int", "index"), (f"{HANDLE}&", "handle"), (CONFIG, "configuration")], False,
           "return kovra_frame::ResolveURIAt(*this, {N}, index, handle, configuration);"),
    ]


def _elements(e, p):
    return [
        _m(RESULT, f"Add{e}", [("{E}*", "child")], False, "return kovra_frame::Attach(*this, {K}, child);"),
        _m("{E}*", f"Add{e}", [], False, "return static_cast<{E}*>(kovra_frame::AddChild(*this, {C}, {K}));"),
        _m("{E}*", f"Get{e}", [("int", "index")], True,
           "return static_cast<{E}*>(kovra_frame::GetChildAt(*this, {K}, index));"),
        _m("void", f"Get{p}", [("kovra_api::Array<{E}*>&", "children")], True,
           "kovra_frame::GetChildren(*this, {K}, children);"),
        _m("int", f"NumberOf{p}", [], True, "return kovra_frame::NumberOfChildren(*this, {K});"),
        _m("void", f"Delete{e}", [("int", "index")], False, "kovra_frame::DeleteChildAt(*this, {K}, index);"),
        _m("void", f"Delete{e}", [("{E}*", "child")], False, "kovra_frame::DeleteChild(*this, child);"),
        _m("void", f"Delete{p}", [], False, "kovra_frame::DeleteChildren(*this, {K});"),
    ]


def _element(e):
    return [
        _m("{E}*", f"Add{e}", [], False, "return static_cast<{E}*>(kovra_frame::AddSingleChild(*this, {C}, {K}));"),
        _m(RESULT, f"Set{e}", [("{E}*", "child")], False, "return kovra_frame::Attach(*this, {K}, child);"),
        _m("{E}*", f"Get{e}", [], True, "return static_cast<{E}*>(kovra_frame::GetSingleChild(*this, {K}));"),
        _m("void", f"Delete{e}", [], False, "kovra_frame::DeleteChildren(*this, {K});"),
    ]


_VALUE_FAMILIES = {
    "string": _values(STRING, "GetString", "SetString", set_type=f"const {STRING}&"),
    "int": _values("int", "GetInt", "SetInt"),
    "double": _values("double", "GetDouble", "SetDouble"),
    "int_list": _values(None, "GetIntList", "SetIntList", out_param=("kovra_api::Array<int>&", "values")),
    "double_list": _values(None, "GetDoubleList", "SetDoubleList",
                           out_param=("kovra_api::Array<double>&", "values")),
    "double_triple": _values(None, "GetTriple", "SetTriple", out_param=("double*", "values")),
    "vector": _values(None, "GetVector", "SetVector", out_param=("kovra_api::Vector&", "value")),
}


# The rule of every family: the members of a field, from its stem (and list plural).
FAMILIES = {
    **_VALUE_FAMILIES,
    "enum": lambda s, p: _enum(s),
    "id_ref": lambda s, p: _id_ref(s),
    "id_refs": lambda s, p: _id_refs(s),
    "uri_ref": lambda s, p: _uri_ref(s),
    "uri_refs": lambda s, p: _uri_refs(s),
    "element": lambda s, p: _element(s),
    "elements": _elements,
}


def check(field_kinds):
    """The table is total and agrees with the library's constants; raises ValueError otherwise."""
    for name, kind in KINDS.items():
        if kind.family not in FAMILIES:
            raise ValueError(f"kind {name}: family {kind.family} has no member rule")
        if (kind.constant is None) != (kind.code is None):
            raise ValueError(f"kind {name}: a code goes with its constant")
        if kind.enumerated != (kind.code is None):
            raise ValueError(f"kind {name}: an enumerated kind, and only one, takes its enumeration's id as code")
        if kind.constant is not None and field_kinds.get(kind.constant) != kind.code:
            raise ValueError(f"kind {name}: {kind.constant} is not {kind.code} in kovra_api/Constants.h")
    unused = set(FAMILIES) - {k.family for k in KINDS.values()}
    if unused:
        raise ValueError(f"families without a kind: {sorted(unused)}")


def members(field):
    """The typed members of a field, in declaration order."""
    kind = KINDS[field.kind]
    return FAMILIES[kind.family](kind.stem(field.name), names.plural(field.name, field.plural))
