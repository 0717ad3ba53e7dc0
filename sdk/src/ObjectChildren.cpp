// Object's children and its owner: attaching, creating, listing and destroying children, and the
// destructor, which leaves the owner and destroys the children.

#include <string>
#include <vector>

#include "ClassData.h"
#include "HandleLink.h"
#include "ObjectCalls.h"

namespace kovra_api {
namespace internal {
namespace {

// The children filed under the field, in order.
std::vector<Object*> Filed(const ClassData& data, const FieldDescriptor* field) {
  std::vector<Object*> filed;
  for (const ClassData::Child& child : data.children) {
    if (child.field == field) filed.push_back(child.object);
  }
  return filed;
}

// Whether an element field takes a child of the class: any class when the field names none, else
// one of the blank-separated qualified names it gives or a class derived from it.
bool Takes(const FieldDescriptor& field, const ClassInfo* childClass) {
  if (!field.HasClass()) return true;
  if (childClass == nullptr) return false;
  std::u16string_view names = View(field.GetClass());
  while (!names.empty()) {
    const std::size_t blank = names.find(u' ');
    const std::u16string_view name = names.substr(0, blank);
    if (!name.empty() && childClass->IsOrDerivesFrom(name)) return true;
    if (blank == std::u16string_view::npos) break;
    names.remove_prefix(blank + 1);
  }
  return false;
}

Result NotTaken(const ClassInfo* ownerClass, const String& key, const ClassInfo* childClass) {
  return Failure(kovraErrorWrongForm, ClassName(ownerClass) + " element " + Quoted(key) +
                                          " does not take " + ClassName(childClass));
}

void Detach(Object* child) {
  ClassData* data = child->GetImplementation();
  if (data->owner == nullptr) return;
  auto& siblings = data->owner->GetImplementation()->children;
  for (auto it = siblings.begin(); it != siblings.end(); ++it) {
    if (it->object == child) {
      siblings.erase(it);
      break;
    }
  }
  data->owner = nullptr;
}

// Each child is taken out of the list before it is destroyed: nothing is deleted twice.
void DestroyChildren(ClassData& data, const FieldDescriptor* field) {
  std::vector<Object*> doomed;
  auto& children = data.children;
  for (auto it = children.begin(); it != children.end();) {
    if (it->field == field) {
      doomed.push_back(it->object);
      it = children.erase(it);
    } else {
      ++it;
    }
  }
  for (Object* child : doomed) {
    child->GetImplementation()->owner = nullptr;
    delete child;
  }
}

// A single element field holds one child: the earlier one is destroyed.
void Attach(Object* owner, const FieldInfo& info, Object* child) {
  Detach(child);
  ClassData& data = *owner->GetImplementation();
  if (info.shape == Shape::kElement) DestroyChildren(data, info.field);
  data.children.push_back({child, info.field});
  child->GetImplementation()->owner = owner;
}

bool IsAncestorOf(const Object* ancestor, const Object* object) {
  for (const Object* link = object; link != nullptr; link = link->GetOwner()) {
    if (link == ancestor) return true;
  }
  return false;
}

// The checks both forms of SetOwner make before they look at element fields.
bool CheckAttachment(const Object* child, const Object* owner, const char* operation,
                     const String& key, Result& failure) {
  std::string message;
  if (AttachmentsRefused(message)) {
    failure = Failure(kovraErrorRefused, message);
    return false;
  }
  if (Fails(operation, key)) {
    failure = Refused(operation, key);
    return false;
  }
  if (owner == nullptr || owner == child) {
    failure = Failure(kovraErrorBadArgument, "SetOwner needs an owner other than the object");
    return false;
  }
  if (IsAncestorOf(child, owner)) {
    failure = Failure(kovraErrorBadArgument, "SetOwner would make the object its own ancestor");
    return false;
  }
  if (owner->GetImplementation()->cls == nullptr) {
    failure = Failure(kovraErrorNoClass, "the owner has no registered class");
    return false;
  }
  return true;
}

}  // namespace
}  // namespace internal

using internal::ClassInfo;
using internal::FieldInfo;

// Leaves the owner first, then destroys the children, each detached before it is deleted.
Object::~Object() {
  internal::ReleaseHandles(this);
  internal::Detach(this);
  std::vector<ClassData::Child> children;
  children.swap(data_->children);
  for (const ClassData::Child& child : children) {
    child.object->GetImplementation()->owner = nullptr;
    delete child.object;
  }
  delete data_;
}

// --- Ownership

Result Object::SetOwner(Object* owner, const String& key) {
  if (internal::Logging()) internal::LogCall("SetOwner", key);
  Result failure;
  if (!internal::CheckAttachment(this, owner, "SetOwner", key, failure)) return failure;
  const ClassInfo& ownerClass = *owner->data_->cls;
  const FieldInfo* info = ownerClass.FindElement(internal::View(key));
  if (info == nullptr) return internal::UnknownKey(ownerClass, key);
  if (!internal::Takes(*info->field, data_->cls)) {
    return internal::NotTaken(&ownerClass, key, data_->cls);
  }
  internal::Attach(owner, *info, this);
  return Result();
}

Result Object::SetOwner(Object* owner) {
  if (internal::Logging()) internal::Log("SetOwner()");
  Result failure;
  if (!internal::CheckAttachment(this, owner, "SetOwner", internal::NoDataString(), failure)) {
    return failure;
  }
  const ClassInfo& ownerClass = *owner->data_->cls;
  for (const FieldInfo& info : ownerClass.ElementFields()) {
    if (info.field->HasClass() && internal::Takes(*info.field, data_->cls)) {
      internal::Attach(owner, info, this);
      return Result();
    }
  }
  return internal::Failure(kovraErrorRefused, internal::ClassName(&ownerClass) +
                                                  " has no element field that takes " +
                                                  internal::ClassName(data_->cls));
}

// --- Children

Result Object::AddElement(const String& elementClass, const String& key, Object*& out) {
  if (internal::Logging()) {
    internal::Log("AddElement(" + internal::Narrow(elementClass) + ", " + internal::Narrow(key) +
                  ")");
  }
  Result result;
  const FieldInfo* info = internal::Element(*data_, "AddElement", key, result);
  if (info == nullptr) return result;
  const ClassInfo* childClass = internal::FindClassInfo(internal::View(elementClass));
  if (childClass == nullptr) {
    return internal::Failure(kovraErrorUnknownClass,
                             "no class is registered as " + internal::Quoted(elementClass));
  }
  if (!internal::Takes(*info->field, childClass)) {
    return internal::NotTaken(data_->cls, key, childClass);
  }
  const MakeFunction make = childClass->descriptor->GetMakeFunction();
  Object* child = make != nullptr ? make() : nullptr;
  if (child == nullptr) {
    return internal::Failure(
        kovraErrorOutOfMemory,
        "the make function of " + internal::ClassName(childClass) + " gave no object");
  }
  internal::Attach(this, *info, child);
  out = child;
  return result;
}

Result Object::GetElementsByField(const String& key, Array<Object*>& children) const {
  if (internal::Logging()) internal::LogCall("GetElementsByField", key);
  Result result;
  const FieldInfo* info = internal::Element(*data_, "GetElementsByField", key, result);
  if (info == nullptr) return result;
  internal::Replace(children, internal::Filed(*data_, info->field));
  return result;
}

Result Object::GetElementsByField(const String& key, ElementReceiver receive, void* context) const {
  if (internal::Logging()) internal::LogCall("GetElementsByField", key);
  Result result;
  const FieldInfo* info = internal::Element(*data_, "GetElementsByField", key, result);
  if (info == nullptr) return result;
  const std::vector<Object*> filed = internal::Filed(*data_, info->field);
  receive(context, static_cast<int>(filed.size()), filed.empty() ? nullptr : filed.data());
  return result;
}

Result Object::DeleteElement(Object* child) {
  if (internal::Logging()) internal::Log("DeleteElement()");
  if (internal::Fails("DeleteElement", internal::NoDataString())) {
    return internal::Refused("DeleteElement", internal::NoDataString());
  }
  if (child != nullptr) {
    for (const ClassData::Child& entry : data_->children) {
      if (entry.object != child) continue;
      internal::Detach(child);
      delete child;
      return Result();
    }
  }
  return internal::Failure(kovraErrorBadArgument, "DeleteElement: the object is not a child of " +
                                                      internal::ClassName(data_->cls));
}

Result Object::DeleteElementsByField(const String& key) {
  if (internal::Logging()) internal::LogCall("DeleteElementsByField", key);
  Result result;
  const FieldInfo* info = internal::Element(*data_, "DeleteElementsByField", key, result);
  if (info != nullptr) internal::DestroyChildren(*data_, info->field);
  return result;
}

}  // namespace kovra_api
