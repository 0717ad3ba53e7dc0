/*
 * Generates the value arrays, tables, field-kind ids and member functions of the library's
 * enumeration classes by expanding two list macros. The generated classes do no matching
 * themselves: they hand their table, with the inherited value_ and text_, to the shared functions
 * of EnumTable. Constructing from unlisted text keeps that text, while assigning it throws,
 * because Set returns 0 and leaves value_ alone. The expansions must stay in this order, since
 * tables name the arrays, ids name the positions, and the members name the tables.
 */
#include "kovra60/Enumerations.h"

#include "EnumTable.h"
#include "kovra_api/Constants.h"

namespace kovra60 {

// The value lists of kovra60/Enumerations.h.
#define KOVRA60_DEFINE_LIBRARY_LIST(list, count, ...) \
  const char* const list[] = {__VA_ARGS__, nullptr};  \
  const int count = sizeof(list) / sizeof(list[0]) - 1;
// The closing nullptr is what stops the search loops over a list, which take no length. The count
// leaves it out: a list of three strings makes an array of four elements and a count of 3.
KOVRA60_LIBRARY_LISTS(KOVRA60_DEFINE_LIBRARY_LIST)
#undef KOVRA60_DEFINE_LIBRARY_LIST

namespace {

// A library enumeration's place in KOVRA60_LIBRARY_ENUMS: its field-kind id's distance from the
// first.
enum LibraryEnumPosition {
#define KOVRA60_LIBRARY_ENUM_POSITION(Name, kindId, list) k##Name##Position,
  // Enumerators without initializers number themselves from 0 in list order, so an entry inserted
  // in the middle of KOVRA60_LIBRARY_ENUMS moves the ids of those after it up by one.
  KOVRA60_LIBRARY_ENUMS(KOVRA60_LIBRARY_ENUM_POSITION)
#undef KOVRA60_LIBRARY_ENUM_POSITION
};

#define KOVRA60_LIBRARY_ENUM_TABLE(Name, kindId, list) \
  const kovra_api::internal::EnumTable k##Name##Table = {list, #Name};
// The stringized class name is what ThrowNotAValue puts in its message. Several enumerations may
// name the same list, as a table only points to it.
KOVRA60_LIBRARY_ENUMS(KOVRA60_LIBRARY_ENUM_TABLE)
#undef KOVRA60_LIBRARY_ENUM_TABLE

}  // namespace

// Constant-initialized: modules read them while registering, possibly before any dynamic
// initializer of the library has run.
#define KOVRA60_LIBRARY_ENUM_KIND_ID(Name, kindId, list) \
  int kindId = kovra_api::kovraFirstEnumFieldKind + k##Name##Position;
// With three enumerations the ids would be kovraFirstEnumFieldKind plus 0, 1 and 2. The counter in
// EnumBase.cpp adds one per entry of the same list and so would start at plus 3, which keeps the
// ids from EnumBase::Init clear of these.
KOVRA60_LIBRARY_ENUMS(KOVRA60_LIBRARY_ENUM_KIND_ID)
#undef KOVRA60_LIBRARY_ENUM_KIND_ID

// Unqualified calls of Set go through the virtual table, as every enumeration class's do.
#define KOVRA60_DEFINE_LIBRARY_ENUM(Name, kindId, list)                                        \
  Name::Name() { value_ = k##Name##Table.values[0]; }                                          \
  Name::Name(const Name& other) : kovra_api::EnumBase(other) {}                                \
  Name::Name(const kovra_api::String& text) {                                                  \
    kovra_api::internal::ConstructFromString(k##Name##Table, text, value_, text_);             \
  }                                                                                            \
  Name::Name(const char* text) {                                                               \
    kovra_api::internal::ConstructFromChars(k##Name##Table, text, value_, text_);              \
  }                                                                                            \
  Name::~Name() {}                                                                             \
  const Name& Name::operator=(const kovra_api::String& text) {                                 \
    if (Set(text) == 0) kovra_api::internal::ThrowNotAValue(k##Name##Table, text);             \
    return *this;                                                                              \
  }                                                                                            \
  const Name& Name::operator=(const char* text) {                                              \
    if (Set(text) == 0) kovra_api::internal::ThrowNotAValue(k##Name##Table, text);             \
    return *this;                                                                              \
  }                                                                                            \
  Name& Name::operator=(const Name& other) {                                                   \
    kovra_api::EnumBase::operator=(other);                                                     \
    return *this;                                                                              \
  }                                                                                            \
  int Name::Set(const char* text) {                                                            \
    return kovra_api::internal::SetFromChars(k##Name##Table, text, value_);                    \
  }                                                                                            \
  int Name::Set(const kovra_api::String& text) { return Set(static_cast<const char*>(text)); } \
  int operator==(const Name& first, const Name& second) {                                      \
    return kovra_api::internal::EnumEqual(first, second);                                      \
  }                                                                                            \
  int operator!=(const Name& first, const Name& second) {                                      \
    return !kovra_api::internal::EnumEqual(first, second);                                     \
  }

KOVRA60_LIBRARY_ENUMS(KOVRA60_DEFINE_LIBRARY_ENUM)
#undef KOVRA60_DEFINE_LIBRARY_ENUM

}  // namespace kovra60
