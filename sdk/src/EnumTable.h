#pragma once

// The behaviour every enumeration class shares, once for all of the library's enumerations: each
// class passes its own value table and name, and its own value pointer and kept text.

#include "kovra_api/EnumBase.h"
#include "kovra_api/String.h"

namespace kovra_api {
namespace internal {

struct EnumTable {
  const char* const* values;  // "unset" first, null-terminated
  const char* className;      // for the message of a refused assignment
};

void ConstructFromChars(const EnumTable& table, const char* text, const char*& value, String& kept);
void ConstructFromString(const EnumTable& table, const String& text, const char*& value,
                         String& kept);
int SetFromChars(const EnumTable& table, const char* text, const char*& value);
[[noreturn]] void ThrowNotAValue(const EnumTable& table, const char* text);
int EnumEqual(const EnumBase& first, const EnumBase& second);

}  // namespace internal
}  // namespace kovra_api
