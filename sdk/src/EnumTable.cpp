/*
 * Turns text into an enumeration's value by searching a null-terminated table, and compares two
 * such values. A match yields the table's own pointer, so a value is never a copy of the caller's
 * text. Construction accepts text outside the table and keeps it beside a null value; SetFromChars
 * refuses it with 0, which a caller can turn into an exception through ThrowNotAValue.
 */
#include "EnumTable.h"

#include <cstring>

#include "kovra_api/Constants.h"
#include "kovra_api/Result.h"

namespace kovra_api {
namespace internal {
namespace {

// Exact and case-sensitive, first equal entry from "unset" on; the table's own string, or null.
const char* Match(const EnumTable& table, const char* text) {
  for (const char* const* entry = table.values; *entry != nullptr; ++entry) {
    if (std::strcmp(*entry, text) == 0) return *entry;
  }
  return nullptr;
}

}  // namespace

void ConstructFromChars(const EnumTable& table, const char* text, const char*& value,
                        String& kept) {
  if (text == nullptr) {
    value = table.values[0];
    return;
  }
  value = Match(table, text);
  if (value == nullptr) kept = text;  // the empty text included: no value, kept ""
}

void ConstructFromString(const EnumTable& table, const String& text, const char*& value,
                         String& kept) {
  // An empty String gives the first value, whereas an empty const char* in ConstructFromChars is
  // looked up like other text.
  if (text.GetData() == nullptr || text.IsEmpty()) {
    value = table.values[0];
    return;
  }
  for (const char* const* entry = table.values; *entry != nullptr; ++entry) {
    if (text == *entry) {
      value = *entry;
      return;
    }
  }
  value = nullptr;
  kept = text;
}

int SetFromChars(const EnumTable& table, const char* text, const char*& value) {
  if (text == nullptr) {
    value = table.values[0];
    return 1;
  }
  const char* found = Match(table, text);
  // Returning before the store leaves the previous value in place when a text is refused.
  if (found == nullptr) return 0;
  value = found;
  return 1;
}

// The caller's text is an argument, never the format.
void ThrowNotAValue(const EnumTable& table, const char* text) {
  throw Exception(
      kovraErrorBadArgument,
      String::Format("%s is not a valid %s", text != nullptr ? text : "", table.className));
}

int EnumEqual(const EnumBase& first, const EnumBase& second) {
  const char* a = first.GetValue();
  const char* b = second.GetValue();
  if (a != nullptr && b != nullptr) return std::strcmp(a, b) == 0;
  // A table value never equals a kept text, even one with the same characters.
  if (a != nullptr || b != nullptr) return 0;
  return std::strcmp(static_cast<const char*>(first.GetText()),
                     static_cast<const char*>(second.GetText())) == 0;
}

}  // namespace internal
}  // namespace kovra_api
