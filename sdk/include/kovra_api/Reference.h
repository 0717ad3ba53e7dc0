#pragma once

#include "kovra_api/Export.h"
#include "kovra_api/String.h"

namespace kovra_api {

class Object;

namespace internal {
struct HandleLink;
}  // namespace internal

// Designates an object (or nothing). Handles on one object share a counted link that the object
// clears when it is destroyed: a handle never dangles, it reads as null from then on. The link is
// made with the object's first handle; copies only count, and a move takes the link over (an
// assignment hands the target's own link to the handle moved from). A handle holds one pointer
// to it, so it may be relocated as raw bytes.
class KOVRA_API Handle {
 public:
  Handle();
  explicit Handle(Object* object);
  Handle(const Handle& other);
  Handle& operator=(const Handle& other);
  Handle(Handle&& other) noexcept : link_(other.link_) { other.link_ = nullptr; }
  Handle& operator=(Handle&& other) noexcept {  // the moved-from handle takes this one's link
    internal::HandleLink* const link = link_;
    link_ = other.link_;
    other.link_ = link;
    return *this;
  }
  ~Handle();

  Object* GetObject() const;  // null once the object is destroyed

 private:
  friend class ReferenceAccess;
  internal::HandleLink* link_;
};

KOVRA_API int operator==(const Handle& first, const Handle& second);
KOVRA_API int operator!=(const Handle& first, const Handle& second);

// The value of a reference field: a text (an id or a URI) or a handle on an object. Like String
// it may be relocated as raw bytes. A handle whose IdObject was destroyed reads as the id the
// object had then, without an object, so that it can still be resolved by id. A move takes the
// text and the handle over; the reference moved from is left without a text, and without a
// handle unless it was assigned from (it then holds the target's former one).
class KOVRA_API Reference {
 public:
  Reference();  // no text, no object
  explicit Reference(const String& text);
  explicit Reference(const Handle& handle);
  Reference(const Reference& other);
  Reference& operator=(const Reference& other);
  Reference(Reference&& other) noexcept : Reference() { *this = static_cast<Reference&&>(other); }
  Reference& operator=(Reference&& other) noexcept {
    text_ = static_cast<String&&>(other.text_);
    handle_ = static_cast<Handle&&>(other.handle_);
    textOfTarget_ = other.textOfTarget_;
    other.textOfTarget_ = 0;
    return *this;
  }
  ~Reference();

  // The text; for a handle, the text the library gave it (often none), and once its IdObject is
  // gone the id the object had then.
  String GetString() const;
  Handle GetHandle() const;            // an empty handle for a text
  void SetString(const String& text);  // the reference becomes that text (a handle is dropped)

  int IsHandle() const;  // 0 for a text, and for a handle whose object is gone

 private:
  friend class ReferenceAccess;
  String text_;
  Handle handle_;
  int textOfTarget_;  // text_ is the target's id as the library read it, not a text of its own
};

// The context references are resolved in. The library maps URI texts to objects through it;
// a subclass may resolve by its own means. An entry follows its object as a handle does: once
// the object is destroyed, its URI resolves as no object.
class KOVRA_API Configuration {
 public:
  Configuration();
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;
  virtual ~Configuration();

  // Throws Exception(kovraErrorOutOfMemory), filing nothing, when the URI lost its block or the
  // entry is refused one.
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
