#pragma once

#include "kovra_api/EnumBase.h"
#include "kovra_api/Export.h"
#include "kovra_api/String.h"

namespace kovra60 {

// Field-kind ids of the library's enumerations; they hold their values from load on.
extern KOVRA_API int kovraFieldEnumRepresentationFormatType;
extern KOVRA_API int kovraFieldEnumUserValueDataType;

// The value tables, "unset" first, each followed by a null pointer. The representation formats
// are the one list of format codes: extension modules give it as the allowed values of their
// format fields.
extern KOVRA_API const char* const kRepresentationFormatValues[];
extern KOVRA_API const int kRepresentationFormatValueCount;  // without the null pointer
extern KOVRA_API const char* const kUserValueDataTypeValues[];
extern KOVRA_API const int kUserValueDataTypeValueCount;

// The library's enumerations; they behave as every enumeration class of the object model.
#define KOVRA60_DECLARE_LIBRARY_ENUM(Name)                         \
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

KOVRA60_DECLARE_LIBRARY_ENUM(eRepresentationFormatType)
KOVRA60_DECLARE_LIBRARY_ENUM(eUserValueDataType)
#undef KOVRA60_DECLARE_LIBRARY_ENUM

}  // namespace kovra60
