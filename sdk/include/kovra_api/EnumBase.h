#pragma once

#include "kovra_api/Export.h"
#include "kovra_api/String.h"

namespace kovra_api {

// Base of every enumeration class. An enumeration object holds either a value (a pointer into its
// class's own value table) or no value together with the text it was built from (the kept text).
// The virtual table holds, in this order: the destructor, Set(const char*), Set(const String&).
class KOVRA_API EnumBase {
 public:
  EnumBase();  // no value, empty kept text
  EnumBase(const EnumBase& other);
  EnumBase& operator=(const EnumBase& other);
  virtual ~EnumBase();

  virtual int Set(const char* text) = 0;
  virtual int Set(const String& text) = 0;

  // A new field-kind id, distinct from every kind code and every id given before; usable while
  // static objects are being built.
  static int Init();

  // The value's text, or the kept text when there is no value; throws
  // Exception(kovraErrorOutOfMemory) when its copy is refused its block.
  String ToString() const;

  const char* GetValue() const;  // null: no value
  const String& GetText() const;

 protected:
  const char* value_;
  String text_;
};

}  // namespace kovra_api
