#include "kovra60/Enumerations.h"

#include "EnumTable.h"

namespace kovra60 {

// Constant-initialized: modules read them while registering, possibly before any dynamic
// initializer of the library has run.
int kovraFieldEnumRepresentationFormatType = 100;
int kovraFieldEnumUserValueDataType = 101;

// The one list of format codes. Entry 8 is the native part format of the VY system.
const char* const kRepresentationFormatValues[] = {
    "unset",
    "kovraXml",
    "stepAP203",
    "stepAP214",
    "stepAP242",
    "iges",
    "vda",
    "stl",
    "vyPart",
    "vyAssembly",
    "vyDrawing",
    "partFormatA",
    "assemblyFormatA",
    "partFormatB",
    "assemblyFormatB",
    "partFormatC",
    "assemblyFormatC",
    "partFormatD",
    "assemblyFormatD",
    "partFormatE",
    "assemblyFormatE",
    "vrml",
    "x3d",
    "gltf",
    "amf",
    "ply",
    "collada",
    "png",
    "jpeg",
    "tiff",
    "svg",
    "cgm",
    "pnm",
    "meshText",
    "meshBinary",
    "pointCloud",
    "lightweightView",
    "markup",
    "archive",
    "neutralAssembly",
    "other",
    nullptr,
};
const int kRepresentationFormatValueCount =
    sizeof(kRepresentationFormatValues) / sizeof(kRepresentationFormatValues[0]) - 1;

const char* const kUserValueDataTypeValues[] = {
    "unset", "list", "none", "string",  "dateTime", "booleans", "reference",
    "enum",  "real", "int",  "boolean", "reals",    "ints",     nullptr,
};
const int kUserValueDataTypeValueCount =
    sizeof(kUserValueDataTypeValues) / sizeof(kUserValueDataTypeValues[0]) - 1;

namespace {
const kovra_api::internal::EnumTable kRepresentationFormatTable = {kRepresentationFormatValues,
                                                                   "eRepresentationFormatType"};
const kovra_api::internal::EnumTable kUserValueDataTable = {kUserValueDataTypeValues,
                                                            "eUserValueDataType"};
}  // namespace

// Unqualified calls of Set go through the virtual table, as every enumeration class's do.
#define KOVRA60_DEFINE_LIBRARY_ENUM(Name, table)                                               \
  Name::Name() { value_ = table.values[0]; }                                                   \
  Name::Name(const Name& other) : kovra_api::EnumBase(other) {}                                \
  Name::Name(const kovra_api::String& text) {                                                  \
    kovra_api::internal::ConstructFromString(table, text, value_, text_);                      \
  }                                                                                            \
  Name::Name(const char* text) {                                                               \
    kovra_api::internal::ConstructFromChars(table, text, value_, text_);                       \
  }                                                                                            \
  Name::~Name() {}                                                                             \
  const Name& Name::operator=(const kovra_api::String& text) {                                 \
    if (Set(text) == 0) kovra_api::internal::ThrowNotAValue(table, text);                      \
    return *this;                                                                              \
  }                                                                                            \
  const Name& Name::operator=(const char* text) {                                              \
    if (Set(text) == 0) kovra_api::internal::ThrowNotAValue(table, text);                      \
    return *this;                                                                              \
  }                                                                                            \
  Name& Name::operator=(const Name& other) {                                                   \
    kovra_api::EnumBase::operator=(other);                                                     \
    return *this;                                                                              \
  }                                                                                            \
  int Name::Set(const char* text) {                                                            \
    return kovra_api::internal::SetFromChars(table, text, value_);                             \
  }                                                                                            \
  int Name::Set(const kovra_api::String& text) { return Set(static_cast<const char*>(text)); } \
  int operator==(const Name& first, const Name& second) {                                      \
    return kovra_api::internal::EnumEqual(first, second);                                      \
  }                                                                                            \
  int operator!=(const Name& first, const Name& second) {                                      \
    return !kovra_api::internal::EnumEqual(first, second);                                     \
  }

KOVRA60_DEFINE_LIBRARY_ENUM(eRepresentationFormatType, kRepresentationFormatTable)
KOVRA60_DEFINE_LIBRARY_ENUM(eUserValueDataType, kUserValueDataTable)
#undef KOVRA60_DEFINE_LIBRARY_ENUM

}  // namespace kovra60
