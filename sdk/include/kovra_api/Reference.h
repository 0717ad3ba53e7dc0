#pragma once

#include "kovra_api/Export.h"
#include "kovra_api/String.h"

namespace kovra_api {

class Object;

// Designates an object (or nothing).
class KOVRA_API Handle {
 public:
  Handle();
  explicit Handle(Object* object);

  Object* GetObject() const;

 private:
  Object* object_;
};

KOVRA_API int operator==(const Handle& first, const Handle& second);
KOVRA_API int operator!=(const Handle& first, const Handle& second);

// The value of a reference field: a text (an id or a URI) or a handle on an object. Like String
// it may be relocated as raw bytes.
class KOVRA_API Reference {
 public:
  Reference();  // no text, no object
  explicit Reference(const String& text);
  explicit Reference(const Handle& handle);
  Reference(const Reference& other);
  Reference& operator=(const Reference& other);
  ~Reference();

  String GetString() const;  // the text; for a handle, the text the library gave it (often none)
  Handle GetHandle() const;  // an empty handle for a text
  void SetString(const String& text);  // the reference becomes that text (a handle is dropped)

  int IsHandle() const;

 private:
  friend class ReferenceAccess;
  String text_;
  Object* object_;
};

// The context references are resolved in. The library maps URI texts to objects through it;
// a subclass may resolve by its own means.
class KOVRA_API Configuration {
 public:
  Configuration();
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;
  virtual ~Configuration();

  void Add(const String& uri, Object* target);
  virtual Object* Resolve(const String& uri) const;  // null: unknown

 private:
  struct Entries;
  Entries* entries_;
};

// A three-component value (positions, directions, axes).
struct KOVRA_API Vector {
  Vector();
  Vector(double x, double y, double z);

  double x;
  double y;
  double z;
};

KOVRA_API int operator==(const Vector& first, const Vector& second);

}  // namespace kovra_api
