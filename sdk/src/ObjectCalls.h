#pragma once

// What the operations of Object share: their log lines and failure messages, the lookup of the
// field or element key a call addresses, and the filling of out-arrays.

#include <string>
#include <vector>

#include "CallLog.h"
#include "ClassData.h"
#include "Hooks.h"
#include "Registry.h"
#include "Text.h"
#include "kovra_api/Array.h"
#include "kovra_api/Constants.h"
#include "kovra_api/Result.h"
#include "kovra_api/String.h"

namespace kovra_api {
namespace internal {

// --- Which value forms a field takes.

using ShapeMask = unsigned;
constexpr ShapeMask Bit(Shape shape) { return 1u << static_cast<unsigned>(shape); }
constexpr ShapeMask kAnyAttribute = Bit(Shape::kInt) | Bit(Shape::kInts) | Bit(Shape::kDouble) |
                                    Bit(Shape::kDoubles) | Bit(Shape::kText) | Bit(Shape::kVector) |
                                    Bit(Shape::kReference) | Bit(Shape::kReferences);

inline bool IsIdKind(const FieldDescriptor& field) {
  return field.GetKind() == kovraFieldIdRef || field.GetKind() == kovraFieldIdRefs;
}

// --- Log lines: "Operation(name)" and "Operation(name, form)". Made only while logging, so out
// of line.

void LogCall(const char* operation, const String& name);
void LogCall(const char* operation, const String& name, const char* form);

// --- Failures and their messages (ObjectCalls.cpp): only a failing call builds them.

std::string Quoted(const String& text);
std::string ClassName(const ClassInfo* cls);  // "an object without a class" for null
Result Failure(int code, const std::string& message);
Result Refused(const char* operation, const String& nameOrKey);
Result NoClass(const String& nameOrKey);
Result UnknownField(const ClassInfo& cls, const String& name);
Result UnknownKey(const ClassInfo& cls, const String& key);
Result WrongForm(const ClassInfo& cls, const String& name, const char* form);
Result NoValue(const ClassInfo& cls, const String& name);
Result NoMemory(const ClassInfo& cls, const String& name);  // a copy the call needed lost its block

// --- What a call addresses.

// Whether a test armed a failure of this call.
inline bool Fails(const char* operation, const String& nameOrKey) {
  return HooksArmed() && OperationFails(operation, nameOrKey);
}

// The class of the object a call addresses, or null with the failure set: the call may be
// refused, or the object may have no class.
inline const ClassInfo* Addressed(const ClassData& data, const char* operation,
                                  const String& nameOrKey, Result& failure) {
  if (Fails(operation, nameOrKey)) {
    failure = Refused(operation, nameOrKey);
    return nullptr;
  }
  if (data.cls == nullptr) failure = NoClass(nameOrKey);
  return data.cls;
}

// The field an attribute operation addresses, or null with the failure set: besides the above,
// the class may have no such field, or the field may not take this form.
inline const FieldInfo* Attribute(const ClassData& data, const char* operation, const String& name,
                                  ShapeMask accepted, const char* form, Result& failure) {
  const ClassInfo* cls = Addressed(data, operation, name, failure);
  if (cls == nullptr) return nullptr;
  const FieldInfo* info = cls->FindField(View(name));
  if (info == nullptr) {
    failure = UnknownField(*cls, name);
    return nullptr;
  }
  if ((accepted & Bit(info->shape)) == 0) {
    failure = WrongForm(*cls, name, form);
    return nullptr;
  }
  return info;
}

// The element field a key names, or null with the failure set.
inline const FieldInfo* Element(const ClassData& data, const char* operation, const String& key,
                                Result& failure) {
  const ClassInfo* cls = Addressed(data, operation, key, failure);
  if (cls == nullptr) return nullptr;
  const FieldInfo* info = cls->FindElement(View(key));
  if (info == nullptr) failure = UnknownKey(*cls, key);
  return info;
}

// --- Out-arrays are replaced: emptied, then filled through their own virtual Append, which
// answers the count it had when the allocator refused its block (Replace then answers false).

template <class T>
void Empty(Array<T>& values) {
  values.Clear();
}

inline void Empty(Array<Reference>& values) {
  while (values.GetCount() > 0) values.RemoveAt(values.GetCount() - 1);
}

template <class T>
bool Replace(Array<T>& values, const std::vector<T>& items) {
  Empty(values);
  if (items.empty()) return true;
  const int count = static_cast<int>(items.size());
  return values.Append(count, items.data()) == count;
}

template <class T>
std::vector<T> Copy(const Array<T>& values) {
  std::vector<T> items;
  items.reserve(values.GetCount());
  for (int i = 0; i < values.GetCount(); ++i) items.push_back(values.GetAt(i));
  return items;
}

}  // namespace internal
}  // namespace kovra_api
