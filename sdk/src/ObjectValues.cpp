// Object's values: reading, writing, resetting and appending the values of attribute fields.
//
// An absent value fails to read and leaves the out-parameter alone (a registered default is a fact
// of the class for documents, not a value of the object); an absent list reads as an empty list.
// Writes check no required flags, allowed values or lengths.

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "Access.h"
#include "ClassData.h"
#include "IdIndex.h"
#include "ObjectCalls.h"
#include "ObjectReferences.h"

namespace kovra_api {
namespace internal {
namespace {

using Value = ClassData::Value;

// What the accessors of one value form differ in: the shapes of field it fits (kShapes), its
// label in the log and in messages (kLabel), whether it is a list (kList), how a stored value is
// read into the out-parameter (Read: false when a copy lost its block to a refusing allocator) and
// how a given one is stored (Store).
template <class T>
struct Form;

// A value stored as it is given.
template <class T, Shape shape>
struct Plain {
  static constexpr ShapeMask kShapes = Bit(shape);
  static constexpr bool kList = false;
  static bool Read(const Value& stored, T& value) {
    value = std::get<T>(stored);
    return true;
  }
  static void Store(ClassData& data, const FieldInfo& info, const String&, const T& value,
                    Result&) {
    data.Store(info.field, value);
  }
};

// A list of numbers, stored as a copy of the caller's array.
template <class T, Shape shape>
struct Numbers {
  static constexpr ShapeMask kShapes = Bit(shape);
  static constexpr bool kList = true;
  static bool Read(const Value& stored, Array<T>& values) {
    return Replace(values, std::get<std::vector<T>>(stored));
  }
  static void Store(ClassData& data, const FieldInfo& info, const String&, const Array<T>& values,
                    Result&) {
    data.Store(info.field, Copy(values));
  }
};

template <>
struct Form<int> : Plain<int, Shape::kInt> {
  static constexpr const char* kLabel = "int";
};

template <>
struct Form<double> : Plain<double, Shape::kDouble> {
  static constexpr const char* kLabel = "double";
};

template <>
struct Form<Vector> : Plain<Vector, Shape::kVector> {
  static constexpr const char* kLabel = "Vector";
};

template <>
struct Form<Array<int>> : Numbers<int, Shape::kInts> {
  static constexpr const char* kLabel = "int[]";
};

template <>
struct Form<Array<double>> : Numbers<double, Shape::kDoubles> {
  static constexpr const char* kLabel = "double[]";
};

// A text field, or a reference field read as its text; a reference field keeps a text written to
// it as a text reference.
template <>
struct Form<String> {
  static constexpr ShapeMask kShapes = Bit(Shape::kText) | Bit(Shape::kReference);
  static constexpr const char* kLabel = "String";
  static constexpr bool kList = false;
  static bool Read(const Value& stored, String& value) {
    if (const String* text = std::get_if<String>(&stored)) {
      value = *text;
    } else {
      value = TextOf(std::get<Reference>(stored));
    }
    return !StringAccess::Lost(value);
  }
  // A text that lost its block is not stored. A copy that needs a block of its own is made
  // before the stored value is replaced, so that one that loses it replaces nothing; a short text
  // (every name and most values) is copied without a block, straight into the store.
  template <class Text>
  static void Store(ClassData& data, const FieldInfo& info, const String& name, Text&& value,
                    Result& result) {
    const bool copied = std::is_lvalue_reference<Text>::value;
    if ((copied && StringAccess::TakesBlock(value)) || StringAccess::Lost(value) ||
        info.shape == Shape::kReference) {
      StoreCopy(data, info, name, value, result);
    } else {
      data.Store(info.field, std::forward<Text>(value));
    }
  }
  // Out of line: the setters' usual path does not come here.
  __attribute__((noinline)) static void StoreCopy(ClassData& data, const FieldInfo& info,
                                                  const String& name, const String& value,
                                                  Result& result) {
    Value copy = info.shape == Shape::kReference ? Value(Reference(value)) : Value(value);
    const String& text = info.shape == Shape::kReference
                             ? ReferenceAccess::Text(*std::get_if<Reference>(&copy))
                             : *std::get_if<String>(&copy);
    if (StringAccess::Lost(value) || StringAccess::Lost(text)) {
      result = NoMemory(*data.cls, name);
    } else {
      data.Store(info.field, std::move(copy));
    }
  }
};

template <>
struct Form<Reference> {
  static constexpr ShapeMask kShapes = Bit(Shape::kReference);
  static constexpr const char* kLabel = "Reference";
  static constexpr bool kList = false;
  static bool Read(const Value& stored, Reference& value) {
    value = ReadBack(std::get<Reference>(stored));
    return !StringAccess::Lost(ReferenceAccess::Text(value));
  }
  static void Store(ClassData& data, const FieldInfo& info, const String& name,
                    const Reference& value, Result& result) {
    std::vector<Reference> stored{value};
    if (Storable(*data.cls, name, *info.field, stored, result)) {
      data.Store(info.field, std::move(stored.front()));
    }
  }
};

template <>
struct Form<Array<Reference>> {
  static constexpr ShapeMask kShapes = Bit(Shape::kReferences);
  static constexpr const char* kLabel = "Reference[]";
  static constexpr bool kList = true;
  // A list without handles (every ID list a module writes by text) reads back as it is stored, in
  // one copy; handles read back with their targets' ids.
  static bool Read(const Value& stored, Array<Reference>& values) {
    const unsigned lost = t_lostTexts;  // a text copied without its block fails the read
    const auto& references = std::get<std::vector<Reference>>(stored);
    const bool texts = std::all_of(references.begin(), references.end(), [](const Reference& r) {
      return ReferenceAccess::Link(ReferenceAccess::HandleOf(r)) == nullptr;
    });
    if (texts) return Replace(values, references) && t_lostTexts == lost;
    std::vector<Reference> items;
    items.reserve(references.size());
    for (const Reference& reference : references) items.push_back(ReadBack(reference));
    return Replace(values, items) && t_lostTexts == lost;
  }
  static void Store(ClassData& data, const FieldInfo& info, const String& name,
                    const Array<Reference>& values, Result& result) {
    std::vector<Reference> stored = Copy(values);
    if (Storable(*data.cls, name, *info.field, stored, result)) {
      data.Store(info.field, std::move(stored));
    }
  }
};

// The one body of every GetAttributeValue.
template <class T>
Result ReadBody(const ClassData& data, const String& name, T& value) {
  using F = Form<T>;
  if (Logging()) LogCall("GetAttributeValue", name, F::kLabel);
  Result result;
  const FieldInfo* info = Attribute(data, "GetAttributeValue", name, F::kShapes, F::kLabel, result);
  if (info == nullptr) return result;
  try {
    if (const Value* stored = data.Find(info->field)) {
      if (!F::Read(*stored, value)) result = NoMemory(*data.cls, name);
    } else if constexpr (F::kList) {
      Empty(value);
    } else {
      result = NoValue(*data.cls, name);
    }
  } catch (const std::bad_alloc&) {
    result = NoMemory(*data.cls, name);
  }
  return result;
}

// The one body of every SetAttributeValue.
template <class Given>
Result WriteBody(ClassData& data, const String& name, Given&& value) {
  using F = Form<std::decay_t<Given>>;
  if (Logging()) LogCall("SetAttributeValue", name, F::kLabel);
  Result result;
  const FieldInfo* info = Attribute(data, "SetAttributeValue", name, F::kShapes, F::kLabel, result);
  if (info == nullptr) return result;
  try {  // a value is stored by a move that cannot fail, once every copy it needs is made
    F::Store(data, *info, name, std::forward<Given>(value), result);
  } catch (const std::bad_alloc&) {
    result = NoMemory(*data.cls, name);
  }
  return result;
}

// The boundaries: the lookup of the field (whose class may build its tables) and the log line
// may be refused their blocks as well.
template <class T>
Result ReadValue(const ClassData& data, const String& name, T& value) {
  try {
    return ReadBody(data, name, value);
  } catch (const std::bad_alloc&) {
    return Result(kovraErrorOutOfMemory);
  }
}

template <class Given>
Result WriteValue(ClassData& data, const String& name, Given&& value) {
  try {
    return WriteBody(data, name, std::forward<Given>(value));
  } catch (const std::bad_alloc&) {
    return Result(kovraErrorOutOfMemory);
  }
}

// The same for a text, which may be an IdObject's id: its document's index follows it.
template <class Text>
Result WriteText(Object& object, ClassData& data, const String& name, Text&& value) {
  Result result = WriteValue(data, name, std::forward<Text>(value));
  if (IsIdName(name)) IdChanged(&object);
  return result;
}

}  // namespace
}  // namespace internal

using internal::FieldInfo;
using internal::ReadValue;
using internal::WriteValue;

Result Object::GetAttributeValue(const String& name, String& value) const {
  return ReadValue(*data_, name, value);
}
Result Object::GetAttributeValue(const String& name, int& value) const {
  return ReadValue(*data_, name, value);
}
Result Object::GetAttributeValue(const String& name, double& value) const {
  return ReadValue(*data_, name, value);
}
Result Object::GetAttributeValue(const String& name, Vector& value) const {
  return ReadValue(*data_, name, value);
}
Result Object::GetAttributeValue(const String& name, Reference& value) const {
  return ReadValue(*data_, name, value);
}
Result Object::GetAttributeValue(const String& name, Array<int>& values) const {
  return ReadValue(*data_, name, values);
}
Result Object::GetAttributeValue(const String& name, Array<double>& values) const {
  return ReadValue(*data_, name, values);
}
Result Object::GetAttributeValue(const String& name, Array<Reference>& values) const {
  return ReadValue(*data_, name, values);
}

Result Object::SetAttributeValue(const String& name, const String& value) {
  return internal::WriteText(*this, *data_, name, value);
}
Result Object::SetAttributeValue(const String& name, String&& value) {
  return internal::WriteText(*this, *data_, name, std::move(value));
}
Result Object::SetAttributeValue(const String& name, int value) {
  return WriteValue(*data_, name, value);
}
Result Object::SetAttributeValue(const String& name, double value) {
  return WriteValue(*data_, name, value);
}
Result Object::SetAttributeValue(const String& name, const Vector& value) {
  return WriteValue(*data_, name, value);
}
Result Object::SetAttributeValue(const String& name, const Reference& value) {
  return WriteValue(*data_, name, value);
}
Result Object::SetAttributeValue(const String& name, const Array<int>& values) {
  return WriteValue(*data_, name, values);
}
Result Object::SetAttributeValue(const String& name, const Array<double>& values) {
  return WriteValue(*data_, name, values);
}
Result Object::SetAttributeValue(const String& name, const Array<Reference>& values) {
  return WriteValue(*data_, name, values);
}

// Resetting an absent value has nothing to do and succeeds.
Result Object::ResetAttributeValue(const String& name) {
  try {
    if (internal::Logging()) internal::LogCall("ResetAttributeValue", name);
    Result result;
    const FieldInfo* info = internal::Attribute(*data_, "ResetAttributeValue", name,
                                                internal::kAnyAttribute, "attribute", result);
    if (info == nullptr) return result;
    data_->Erase(info->field);
    if (internal::IsIdName(name)) internal::IdChanged(this);  // the index follows the id
    return result;
  } catch (const std::bad_alloc&) {
    return Result(kovraErrorOutOfMemory);
  }
}

Result Object::AddAttributeValue(const String& name, const Reference& value) {
  Result result;
  const FieldInfo* info = nullptr;
  try {
    if (internal::Logging()) internal::LogCall("AddAttributeValue", name);
    info = internal::Attribute(*data_, "AddAttributeValue", name,
                               internal::Bit(internal::Shape::kReferences), "Reference", result);
  } catch (const std::bad_alloc&) {
    result = Result(kovraErrorOutOfMemory);
  }
  if (info == nullptr) return result;
  try {  // the list grows by moves that cannot fail: a refused block leaves it as it was
    std::vector<Reference> added{value};
    if (!internal::Storable(*data_->cls, name, *info->field, added, result)) return result;
    if (ClassData::Value* stored = data_->Find(info->field)) {
      std::get<std::vector<Reference>>(*stored).push_back(std::move(added.front()));
    } else {
      data_->Store(info->field, std::move(added));
    }
  } catch (const std::bad_alloc&) {
    result = internal::NoMemory(*data_->cls, name);
  }
  return result;
}

}  // namespace kovra_api
