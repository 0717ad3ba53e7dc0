#include "kovra_api/Reference.h"

#include <functional>
#include <map>
#include <new>
#include <string>

#include "Access.h"
#include "ClassData.h"
#include "HandleLink.h"
#include "LiveCounts.h"
#include "ObjectReferences.h"
#include "Text.h"
#include "kovra_api/Constants.h"
#include "kovra_api/Result.h"

namespace kovra_api {

namespace internal {

namespace {

void Share(HandleLink* link) {
  if (link != nullptr) link->shares.fetch_add(1, std::memory_order_relaxed);
}

void Unshare(HandleLink* link) {
  if (link != nullptr && link->shares.fetch_sub(1, std::memory_order_acq_rel) == 1) delete link;
}

}  // namespace

// An object whose destruction has begun has released its handles: a new one would dangle, and
// reads as null from the start.
HandleLink* LinkOf(Object* object) {
  ClassData* data = object->GetImplementation();
  if (data->dying) return nullptr;
  if (data->handles == nullptr) data->handles = new HandleLink{{1}, object, {}};
  return data->handles;
}

void ReleaseHandles(Object* object) {
  ClassData* data = object->GetImplementation();
  HandleLink* link = data->handles;
  if (link == nullptr) return;
  data->handles = nullptr;
  // The id is copied, so that the destructors of the subtree still read it on the object; when
  // the copy's block is refused it is moved instead: a destruction needs no block.
  if (const String* id = KeptId(object)) {
    link->id = *id;
    if (StringAccess::Lost(link->id)) link->id = std::move(*const_cast<String*>(id));
  }
  link->object = nullptr;
  Unshare(link);
}

}  // namespace internal

Handle::Handle() : link_(nullptr) {}

// Without the block of its object's link the handle reads no object.
Handle::Handle(Object* object) : link_(nullptr) {
  if (object == nullptr) return;
  try {
    link_ = internal::LinkOf(object);
  } catch (const std::bad_alloc&) {
    return;
  }
  internal::Share(link_);
}

Handle::Handle(const Handle& other) : link_(other.link_) { internal::Share(link_); }

Handle& Handle::operator=(const Handle& other) {
  internal::Share(other.link_);  // first: the two may share a link
  internal::Unshare(link_);
  link_ = other.link_;
  return *this;
}

Handle::~Handle() { internal::Unshare(link_); }

Object* Handle::GetObject() const { return link_ != nullptr ? link_->object : nullptr; }

int operator==(const Handle& first, const Handle& second) {
  return first.GetObject() == second.GetObject();
}

int operator!=(const Handle& first, const Handle& second) { return !(first == second); }

Reference::Reference() : textOfTarget_(0) { internal::CountRegistering(internal::kReferences, 1); }

Reference::Reference(const String& text) : text_(text), textOfTarget_(0) {
  internal::CountRegistering(internal::kReferences, 1);
}

// A handle reference has no text of its own; the library may give it one when it reads it back.
Reference::Reference(const Handle& handle) : handle_(handle), textOfTarget_(0) {
  internal::CountRegistering(internal::kReferences, 1);
}

Reference::Reference(const Reference& other)
    : text_(other.text_), handle_(other.handle_), textOfTarget_(other.textOfTarget_) {
  internal::CountRegistering(internal::kReferences, 1);
}

Reference& Reference::operator=(const Reference& other) {
  text_ = other.text_;
  handle_ = other.handle_;
  textOfTarget_ = other.textOfTarget_;
  return *this;
}

Reference::~Reference() { internal::Count(internal::kReferences, -1); }

// Once the target is gone its kept id stands for the text the library would have given.
String Reference::GetString() const {
  if (ReferenceAccess::Gone(*this) && (textOfTarget_ != 0 || text_.IsEmpty())) {
    const String& id = ReferenceAccess::Link(handle_)->id;
    if (id.IsEmpty()) return textOfTarget_ != 0 ? String() : text_;
    return id;
  }
  return text_;
}

Handle Reference::GetHandle() const { return handle_; }

void Reference::SetString(const String& text) {
  text_ = text;
  handle_ = Handle();
  textOfTarget_ = 0;
}

int Reference::IsHandle() const { return handle_.GetObject() != nullptr; }

// Each target is held by a handle, so that an entry whose object is destroyed reads as no object.
// The comparator is transparent: a lookup compares the URI's text in place, allocating nothing.
struct Configuration::Entries {
  std::map<std::u16string, Handle, std::less<>> targets;
};

Configuration::Configuration() : entries_(new Entries) {}

Configuration::~Configuration() { delete entries_; }

// A second target for the same URI replaces the first. A URI that lost its block, or an entry
// whose blocks are refused, is not filed: it throws, as a member without an error channel does,
// and the configuration is left as it was.
void Configuration::Add(const String& uri, Object* target) {
  if (StringAccess::Lost(uri)) throw Exception(kovraErrorOutOfMemory);
  try {
    Handle handle = ReferenceAccess::HandleOn(target);
    entries_->targets[std::u16string(internal::View(uri))] = std::move(handle);
  } catch (const std::bad_alloc&) {
    throw Exception(kovraErrorOutOfMemory);
  }
}

Object* Configuration::Resolve(const String& uri) const {
  const auto found = entries_->targets.find(internal::View(uri));
  return found != entries_->targets.end() ? found->second.GetObject() : nullptr;
}

Vector::Vector() : x(0.0), y(0.0), z(0.0) {}

Vector::Vector(double x, double y, double z) : x(x), y(y), z(z) {}

int operator==(const Vector& first, const Vector& second) {
  return first.x == second.x && first.y == second.y && first.z == second.z;
}

}  // namespace kovra_api
