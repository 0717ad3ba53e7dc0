// Object's core: construction, binding to a class, the readers, and the presence test.

#include "kovra_api/Object.h"

#include <new>
#include <string>

#include "ClassData.h"
#include "IdIndex.h"
#include "ObjectCalls.h"

namespace kovra_api {

using internal::FieldInfo;

// The destructor is with the children (ObjectChildren.cpp): it leaves the owner and destroys them.
Object::Object() : data_(new ClassData) {}

ClassData* Object::GetImplementation() const { return data_; }

int Object::InitData(short classId) try {
  if (internal::Logging()) internal::Log("InitData(" + std::to_string(classId) + ")");
  // Found before it is stored: a refused lookup leaves the object as it was.
  data_->cls = internal::FindClassInfo(classId);
  internal::IdChanged(this);  // leaves the index, or drops it, without letting a refusal out
  return data_->cls != nullptr;
} catch (const std::bad_alloc&) {
  return 0;
}

Object* Object::GetOwner() const { return data_->owner; }

// A retired class's id may belong to another class by now.
short Object::GetClassId() const {
  const ClassDescriptor* descriptor = GetDescriptor();
  return descriptor != nullptr ? descriptor->GetId() : kovraClassUnregistered;
}

const ClassDescriptor* Object::GetDescriptor() const {
  const internal::ClassInfo* cls = data_->cls;
  return cls != nullptr && !cls->Retired() ? cls->descriptor : nullptr;
}

int Object::HasField(const String& nameOrKey, int lookup) const try {
  if (internal::Logging()) {
    internal::Log("HasField(" + internal::Narrow(nameOrKey) + ", " + std::to_string(lookup) + ")");
  }
  if (internal::Fails("HasField", nameOrKey) || data_->cls == nullptr) return 0;
  if (lookup == kovraLookupAttribute) {
    const FieldInfo* info = data_->cls->FindField(internal::View(nameOrKey));
    return info != nullptr && (internal::kAnyAttribute & internal::Bit(info->shape)) != 0 &&
           data_->Find(info->field) != nullptr;
  }
  if (lookup == kovraLookupElement) {
    const FieldInfo* info = data_->cls->FindElement(internal::View(nameOrKey));
    return info != nullptr && data_->ListOf(info->field) != nullptr;
  }
  return 0;
} catch (const std::bad_alloc&) {
  return 0;
}

}  // namespace kovra_api
