#pragma once

// The behaviour of every enumeration class. A class's members pass their value pointer and kept
// text (EnumBase's data), their value table (null-terminated, "unset" first) and their own
// message format.

#include <kovra_api/EnumBase.h>
#include <kovra_api/String.h>

namespace kovra_frame {

typedef const char* const* ValueTable;

// Construction from a character string: null selects "unset"; a table entry selects the table's
// own string; any other text (the empty one included) keeps the text and no value.
void EnumFromText(const char*& value, kovra_api::String& text, ValueTable table, const char* s);

// Construction from a library string: no data or an empty text selects "unset".
void EnumFromString(const char*& value, kovra_api::String& text, ValueTable table,
                    const kovra_api::String& s);

// Set(const char*): 1 for null ("unset") or a match, else 0 and nothing changes.
int EnumSet(const char*& value, ValueTable table, const char* s);

// Set(const String&), shared by all classes: the virtual Set of the narrow text.
int EnumSetString(kovra_api::EnumBase& object, const kovra_api::String& s);

// Assignment from text: the virtual Set; a refused text throws Exception(2) with the class's
// message ("%s is not a valid e<Enum>").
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
