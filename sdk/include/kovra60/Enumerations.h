#pragma once

#include "kovra_api/EnumBase.h"
#include "kovra_api/Export.h"
#include "kovra_api/String.h"

namespace kovra60 {

// The library's value lists, L(list, count, values...): each is a null-terminated table of its
// values, "unset" first, and count is the number of its values (the null pointer left out). The
// representation formats are the one list of format codes: extension modules give it as the
// allowed values of their format fields. Entry 8 is the native part format of the VY system.
#define KOVRA60_LIBRARY_LISTS(L)                                                               \
  L(kRepresentationFormatValues, kRepresentationFormatValueCount, "unset", "kovraXml",         \
    "stepAP203", "stepAP214", "stepAP242", "iges", "vda", "stl", "vyPart", "vyAssembly",       \
    "vyDrawing", "partFormatA", "assemblyFormatA", "partFormatB", "assemblyFormatB",           \
    "partFormatC", "assemblyFormatC", "partFormatD", "assemblyFormatD", "partFormatE",         \
    "assemblyFormatE", "vrml", "x3d", "gltf", "amf", "ply", "collada", "png", "jpeg", "tiff",  \
    "svg", "cgm", "pnm", "meshText", "meshBinary", "pointCloud", "lightweightView", "markup",  \
    "archive", "neutralAssembly", "other")                                                     \
  L(kUserValueDataTypeValues, kUserValueDataTypeValueCount, "unset", "list", "none", "string", \
    "dateTime", "booleans", "reference", "enum", "real", "int", "boolean", "reals", "ints")

// The library's enumerations, X(enumeration, field-kind id, value list). Their field-kind ids are
// kovra_api::kovraFirstEnumFieldKind and on, in the order of this list; constant-initialized, they
// hold their values from load on. The generator reads both lists; they are the only ones.
#define KOVRA60_LIBRARY_ENUMS(X)                                       \
  X(eRepresentationFormatType, kovraFieldEnumRepresentationFormatType, \
    kRepresentationFormatValues)                                       \
  X(eUserValueDataType, kovraFieldEnumUserValueDataType, kUserValueDataTypeValues)

#define KOVRA60_DECLARE_LIBRARY_LIST(list, count, ...) \
  extern KOVRA_API const char* const list[];           \
  extern KOVRA_API const int count;
KOVRA60_LIBRARY_LISTS(KOVRA60_DECLARE_LIBRARY_LIST)
#undef KOVRA60_DECLARE_LIBRARY_LIST

// The library's enumerations behave as every enumeration class of the object model.
#define KOVRA60_DECLARE_LIBRARY_ENUM(Name, kindId, list)           \
  extern KOVRA_API int kindId;                                     \
  class KOVRA_API Name : public kovra_api::EnumBase {              \
   public:                                                         \
    Name();                                                        \
    Name(const Name& other);                                       \
    Name(const kovra_api::String& text);                           \
    Name(const char* text);                                        \
    ~Name() override;                                              \
    const Name& operator=(const kovra_api::String& text);          \
    const Name& operator=(const char* text);                       \
    Name& operator=(const Name& other);                            \
    int Set(const char* text) override;                            \
    int Set(const kovra_api::String& text) override;               \
  };                                                               \
  KOVRA_API int operator==(const Name& first, const Name& second); \
  KOVRA_API int operator!=(const Name& first, const Name& second);
KOVRA60_LIBRARY_ENUMS(KOVRA60_DECLARE_LIBRARY_ENUM)
#undef KOVRA60_DECLARE_LIBRARY_ENUM

}  // namespace kovra60
