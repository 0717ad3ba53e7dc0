#pragma once

#include "kovra_api/Export.h"

namespace kovra_api {

// The library's string: 16-bit text, or no data at all. It holds one owning pointer to its text
// and one to its narrow form, and no pointer into itself, so it may be relocated as raw bytes.
class KOVRA_API String {
 public:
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
  void Assign(const unsigned short* text, int length);
  void Release();

  unsigned short* data_;
  int length_;
  mutable char* narrow_;
};

KOVRA_API int operator==(const String& string, const char* text);
KOVRA_API int operator==(const String& first, const String& second);
KOVRA_API int operator!=(const String& string, const char* text);
KOVRA_API int operator!=(const String& first, const String& second);

}  // namespace kovra_api
