#pragma once

#include "kovra_api/Export.h"

namespace kovra_api {

// The library's string: 16-bit text, or no data at all. A text of up to kInlineUnits units (every
// field name) is kept inside the object, a longer one in a block of its own; the narrow form, once
// asked for, in a block of its own. It holds no pointer into itself, so it may be relocated as raw
// bytes; what GetData returns stays valid while the string is neither changed nor moved.
class KOVRA_API String {
 public:
  // A text of more than INT_MAX units is refused as a refused block is (see kLost below).
  String();                                        // no data
  String(const unsigned short* text, int length);  // length -1: up to the terminator
  String(const char16_t* text, int length = -1);   // the same, from a u"" literal
  String(const char* text);                        // narrow (UTF-8) text; null: no data
  String(const String& other);
  String(String&& other) noexcept;
  ~String();

  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  String& operator=(const char* text);

  // The one shared empty string (it has data: an empty text).
  static const String& EmptyString();
  // printf-style formatting into a new string.
  static String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

  int IsEmpty() const;                    // no data, or an empty text
  const unsigned short* GetData() const;  // null: no data
  int GetLength() const;                  // in 16-bit units

  // The narrow (UTF-8) text, never null ("" when there is no data); valid while the string is
  // unchanged.
  operator const char*() const;

  // The same test as operator==(*this, text), made on the 16-bit text without building the
  // narrow form.
  int Equals(const char* text) const;

 private:
  friend class StringAccess;  // the library's own readers

  // All-zero bytes (storage that Array has cleared) read as a string without data. A text whose
  // block the allocator refused reads as no data too, but is told apart (kLost, with a null block),
  // so that the library answers an error rather than store it; its copies are lost as well.
  enum Form : unsigned char { kNoData, kInline, kHeap, kLost };
  static const int kInlineUnits = 31;  // with the terminator, 64 bytes

  void Assign(const unsigned short* text, int length);
  void Release();

  union Storage {
    unsigned short* heap;                    // kHeap
    unsigned short units[kInlineUnits + 1];  // kInline, zero-terminated
  } storage_;
  int length_;  // 0 without data
  Form form_;
  mutable char* narrow_;  // published once: threads may ask a shared string for it at once
};

KOVRA_API int operator==(const String& string, const char* text);
KOVRA_API int operator==(const String& first, const String& second);
KOVRA_API int operator!=(const String& string, const char* text);
KOVRA_API int operator!=(const String& first, const String& second);

}  // namespace kovra_api
