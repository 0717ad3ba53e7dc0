#include "kovra_api/Reference.h"

#include <string>
#include <unordered_map>

#include "Internal.h"

namespace kovra_api {

Handle::Handle() : object_(nullptr) {}

Handle::Handle(Object* object) : object_(object) {}

Object* Handle::GetObject() const { return object_; }

int operator==(const Handle& first, const Handle& second) {
  return first.GetObject() == second.GetObject();
}

int operator!=(const Handle& first, const Handle& second) { return !(first == second); }

Reference::Reference() : object_(nullptr) { ++internal::g_liveReferences; }

Reference::Reference(const String& text) : text_(text), object_(nullptr) {
  ++internal::g_liveReferences;
}

// A handle reference has no text of its own; the library may give it one when it reads it back.
Reference::Reference(const Handle& handle) : object_(handle.GetObject()) {
  ++internal::g_liveReferences;
}

Reference::Reference(const Reference& other) : text_(other.text_), object_(other.object_) {
  ++internal::g_liveReferences;
}

Reference& Reference::operator=(const Reference& other) {
  text_ = other.text_;
  object_ = other.object_;
  return *this;
}

Reference::~Reference() { --internal::g_liveReferences; }

String Reference::GetString() const { return text_; }

Handle Reference::GetHandle() const { return Handle(object_); }

void Reference::SetString(const String& text) {
  text_ = text;
  object_ = nullptr;
}

int Reference::IsHandle() const { return object_ != nullptr; }

struct Configuration::Entries {
  std::unordered_map<std::u16string, Object*> targets;
};

Configuration::Configuration() : entries_(new Entries) {}

Configuration::~Configuration() { delete entries_; }

// A second target for the same URI replaces the first.
void Configuration::Add(const String& uri, Object* target) {
  entries_->targets[std::u16string(internal::View(uri))] = target;
}

Object* Configuration::Resolve(const String& uri) const {
  const auto found = entries_->targets.find(std::u16string(internal::View(uri)));
  return found != entries_->targets.end() ? found->second : nullptr;
}

Vector::Vector() : x(0.0), y(0.0), z(0.0) {}

Vector::Vector(double x, double y, double z) : x(x), y(y), z(z) {}

int operator==(const Vector& first, const Vector& second) {
  return first.x == second.x && first.y == second.y && first.z == second.z;
}

}  // namespace kovra_api
