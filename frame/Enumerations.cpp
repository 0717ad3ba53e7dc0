#include "frame/Enumerations.h"

#include <kovra_api/Constants.h>
#include <kovra_api/Result.h>

#include <cstring>

namespace kovra_frame {

namespace {

// The table's own entry equal to the text (byte for byte, terminator included), or null.
const char* Match(ValueTable table, const char* s) {
  for (ValueTable entry = table; *entry != nullptr; ++entry) {
    if (std::strcmp(*entry, s) == 0) return *entry;
  }
  return nullptr;
}

}  // namespace

void EnumFromText(const char*& value, kovra_api::String& text, ValueTable table, const char* s) {
  if (s == nullptr) {
    value = table[0];
    return;
  }
  value = Match(table, s);
  if (value == nullptr) text = s;
}

void EnumFromString(const char*& value, kovra_api::String& text, ValueTable table,
                    const kovra_api::String& s) {
  if (s.GetData() == nullptr || s.IsEmpty()) {
    value = table[0];
    return;
  }
  for (ValueTable entry = table; *entry != nullptr; ++entry) {
    if (s.Equals(*entry)) {
      value = *entry;
      return;
    }
  }
  value = nullptr;
  text = s;
}

int EnumSet(const char*& value, ValueTable table, const char* s) {
  if (s == nullptr) {
    value = table[0];
    return 1;
  }
  const char* match = Match(table, s);
  if (match == nullptr) return 0;
  value = match;
  return 1;
}

int EnumSetString(kovra_api::EnumBase& object, const kovra_api::String& s) {
  return object.Set(static_cast<const char*>(s));
}

void EnumAssign(kovra_api::EnumBase& object, const char* s, const char* message) {
  if (object.Set(s) == 0) {
    throw kovra_api::Exception(kovra_api::kovraErrorBadArgument,
                               kovra_api::String::Format(message, s));
  }
}

void EnumAssign(kovra_api::EnumBase& object, const kovra_api::String& s, const char* message) {
  if (object.Set(s) == 0) {
    throw kovra_api::Exception(kovra_api::kovraErrorBadArgument,
                               kovra_api::String::Format(message, static_cast<const char*>(s)));
  }
}

void EnumCopy(const char*& value, kovra_api::String& text, const char* otherValue,
              const kovra_api::String& otherText) {
  value = otherValue;
  text = otherText;
}

int EnumEqual(const char* firstValue, const kovra_api::String& firstText, const char* secondValue,
              const kovra_api::String& secondText) {
  if (firstValue != nullptr && secondValue != nullptr)
    return std::strcmp(firstValue, secondValue) == 0;
  if (firstValue != nullptr || secondValue != nullptr) return 0;
  return std::strcmp(firstText, secondText) == 0;
}

}  // namespace kovra_frame
