#include "frame/Enumerations.h"

#include <kovra_api/Allocator.h>
#include <kovra_api/Constants.h>
#include <kovra_api/Result.h>

#include <cstring>
#include <new>

#include "frame/OutOfMemory.h"

namespace kovra_frame {

namespace {

// The table's own entry equal to the text (byte for byte, terminator included), or null.
const char* Match(ValueTable table, const char* s) {
  for (ValueTable entry = table; *entry != nullptr; ++entry) {
    if (std::strcmp(*entry, s) == 0) return *entry;
  }
  return nullptr;
}

// The kept text, from a text with data: a copy whose block the allocator refused has none, and
// throws rather than leave an object that reads as built from no text.
template <class Source>
void Keep(kovra_api::String& text, const Source& s) {
  text = s;
  if (text.GetData() == nullptr) ThrowOutOfMemory();
}

}  // namespace

// A block the allocator refuses (for the entries or a text) leaves the texts unbuilt: their users
// then work from the narrow table, as they do before the texts are built.
EnumTexts::EnumTexts(ValueTable table) : entries_(nullptr), count_(0), built_(false) {
  int count = 0;
  while (table[count] != nullptr) ++count;
  // Built in place, once: the entries never move, so each keeps its text's data pointer.
  entries_ = static_cast<Entry*>(kovra_api::Allocator::allocate(count * sizeof(Entry)));
  if (entries_ == nullptr) return;
  for (int i = 0; i < count; ++i) {
    bool ascii = true;
    for (const char* c = table[i]; *c != 0; ++c)
      ascii = ascii && static_cast<unsigned char>(*c) < 0x80;
    Entry* entry =
        new (entries_ + i) Entry{table[i], kovra_api::String(table[i]), nullptr, 0, ascii};
    ++count_;
    if (entry->text.GetData() == nullptr) {  // a text from a table entry has data unless refused
      Release();
      return;
    }
    entry->units = entry->text.GetData();
    entry->length = entry->text.GetLength();
  }
  built_ = true;
}

// Back to the state before it was built, for static objects of other files destroyed later.
EnumTexts::~EnumTexts() { Release(); }

void EnumTexts::Release() {
  built_ = false;
  for (int i = count_; i-- > 0;) entries_[i].~Entry();
  count_ = 0;
  kovra_api::Allocator::deallocate(entries_);
  entries_ = nullptr;
}

// An ASCII entry equals the string exactly when its units are the entry's bytes, so the lengths
// are compared first and the units only for an entry of the same length; any other entry is left
// to Equals.
const char* EnumTexts::Match(const kovra_api::String& s) const {
  const unsigned short* units = s.GetData();
  const int length = s.GetLength();
  for (const Entry* entry = entries_; entry != entries_ + count_; ++entry) {
    if (entry->ascii) {
      if (entry->length != length) continue;
      int i = 0;
      while (i < length && units[i] == entry->units[i]) ++i;
      if (i == length) return entry->value;
    } else if (s.Equals(entry->value)) {
      return entry->value;
    }
  }
  return nullptr;
}

void EnumFromText(const char*& value, kovra_api::String& text, ValueTable table, const char* s) {
  if (s == nullptr) {
    value = table[0];
    return;
  }
  value = Match(table, s);
  if (value == nullptr) Keep(text, s);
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
  Keep(text, s);
}

void EnumFromString(const char*& value, kovra_api::String& text, const EnumTexts& texts,
                    ValueTable table, const kovra_api::String& s) {
  if (!texts.IsBuilt()) return EnumFromString(value, text, table, s);
  if (s.GetData() == nullptr || s.IsEmpty()) {
    value = table[0];
    return;
  }
  value = texts.Match(s);
  if (value == nullptr) Keep(text, s);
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
  if (otherValue == nullptr && otherText.GetData() != nullptr) {
    Keep(text, otherText);
  } else {
    text = otherText;
  }
}

int EnumEqual(const char* firstValue, const kovra_api::String& firstText, const char* secondValue,
              const kovra_api::String& secondText) {
  if (firstValue != nullptr && secondValue != nullptr)
    return std::strcmp(firstValue, secondValue) == 0;
  if (firstValue != nullptr || secondValue != nullptr) return 0;
  return std::strcmp(firstText, secondText) == 0;
}

}  // namespace kovra_frame
