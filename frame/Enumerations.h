#pragma once

// The behaviour of every enumeration class. A class's members pass their value pointer and kept
// text (EnumBase's data), their value table (null-terminated, "unset" first) and their own
// message format.
// Like the library's EnumTable, kept apart: a module may use only the library's public interface.

#include <kovra_api/EnumBase.h>
#include <kovra_api/String.h>

namespace kovra_frame {

typedef const char* const* ValueTable;

// A module enumeration's value table as library strings, built once when the module is loaded (a
// static object next to its table): a text read from the library is matched against them by
// length and units, and a setter stores them without building a string per call. Before it is
// built (while other static objects start) it holds no entries, and its users then work from the
// narrow table as before. Its entries live in storage of the library's allocator, given back to
// it at unload, so that nothing the module keeps crosses from one allocator to another.
class EnumTexts {
 public:
  explicit EnumTexts(ValueTable table);
  ~EnumTexts();
  EnumTexts(const EnumTexts&) = delete;
  EnumTexts& operator=(const EnumTexts&) = delete;

  int IsBuilt() const { return built_; }
  // The table's own entry whose text the string holds (the same test as s.Equals(entry)), or
  // null.
  const char* Match(const kovra_api::String& s) const;
  // The string of a table entry (one of the table's own pointers), or null for any other pointer.
  const kovra_api::String* Find(const char* value) const {
    for (const Entry* entry = entries_; entry != entries_ + count_; ++entry) {
      if (entry->value == value) return &entry->text;
    }
    return nullptr;
  }

 private:
  struct Entry {
    const char* value;            // the table's own pointer
    kovra_api::String text;       // its 16-bit text
    const unsigned short* units;  // text's data, fixed once all entries are in place
    int length;                   // in 16-bit units
    bool ascii;                   // a unit comparison decides; otherwise Equals does
  };
  void Release();  // destroys the entries built so far and leaves the texts unbuilt

  Entry* entries_;  // count_ of them; null before they are built
  int count_;
  bool built_;
};

// Construction from a character string: null selects "unset"; a table entry selects the table's
// own string; any other text (the empty one included) keeps the text and no value. Here and in the
// copy, a kept text whose block the allocator refused throws Exception(kovraErrorOutOfMemory).
void EnumFromText(const char*& value, kovra_api::String& text, ValueTable table, const char* s);

// Construction from a library string: no data or an empty text selects "unset".
void EnumFromString(const char*& value, kovra_api::String& text, ValueTable table,
                    const kovra_api::String& s);
void EnumFromString(const char*& value, kovra_api::String& text, const EnumTexts& texts,
                    ValueTable table, const kovra_api::String& s);

// Set(const char*): 1 for null ("unset") or a match, else 0 and nothing changes.
int EnumSet(const char*& value, ValueTable table, const char* s);

// Set(const String&), shared by all classes: the virtual Set of the narrow text.
int EnumSetString(kovra_api::EnumBase& object, const kovra_api::String& s);

// Assignment from text: the virtual Set; a refused text throws an Exception of
// kovraErrorBadArgument with the class's message ("%s is not a valid e<Enum>").
void EnumAssign(kovra_api::EnumBase& object, const char* s, const char* message);
void EnumAssign(kovra_api::EnumBase& object, const kovra_api::String& s, const char* message);

// Copy assignment, shared by all classes: the value pointer and the kept text.
void EnumCopy(const char*& value, kovra_api::String& text, const char* otherValue,
              const kovra_api::String& otherText);

// Equality, shared by all classes: both valued compare the value texts, neither valued the kept
// texts; one valued and one not are unequal.
int EnumEqual(const char* firstValue, const kovra_api::String& firstText, const char* secondValue,
              const kovra_api::String& secondText);

}  // namespace kovra_frame
