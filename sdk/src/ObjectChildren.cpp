// Object's children and its owner: attaching, creating, listing and destroying children, and the
// destructor, which leaves the owner and destroys the children. The children are kept per element
// field, so that a field's children cost what they are, whatever the other fields hold.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "ClassData.h"
#include "HandleLink.h"
#include "IdIndex.h"
#include "ObjectCalls.h"

namespace kovra_api {
namespace internal {
namespace {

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

// Files the child last under the field. Its ordinal places it after every earlier child of the
// owner, whatever their fields.
void File(ClassData& owner, const FieldDescriptor* field, Object* child) {
  ClassData::ChildList* list = owner.ListOf(field);
  if (list == nullptr) {
    owner.children.push_back({field, {}, 0});
    list = &owner.children.back();
  }
  ClassData& data = *child->GetImplementation();
  data.filedUnder = field;
  data.place = list->objects.size();
  data.ordinal = owner.attached++;
  list->objects.push_back(child);
}

void EraseList(ClassData& owner, const ClassData::ChildList* list) {
  owner.children.erase(owner.children.begin() + (list - owner.children.data()));
}

// Closes the holes up, keeping the order.
void Close(ClassData::ChildList& list) {
  std::size_t place = 0;
  for (Object* child : list.objects) {
    if (child == nullptr) continue;
    child->GetImplementation()->place = place;
    list.objects[place++] = child;
  }
  list.objects.resize(place);
  list.holes = 0;
}

// Takes the child out of its list, which goes with its last child.
void Unfile(ClassData& owner, ClassData& data) {
  ClassData::ChildList* list = owner.ListOf(data.filedUnder);
  data.filedUnder = nullptr;
  std::vector<Object*>& objects = list->objects;
  objects[data.place] = nullptr;
  ++list->holes;
  while (!objects.empty() && objects.back() == nullptr) {
    objects.pop_back();
    --list->holes;
  }
  if (objects.empty()) {
    EraseList(owner, list);
  } else if (2 * list->holes > objects.size()) {
    Close(*list);
  }
}

// Takes the object out of its owner's children, and its subtree out of their document's index.
// A root ends its document here (it joins an owner, or it is destroyed): its index goes.
void Detach(Object* child) {
  ClassData* data = child->GetImplementation();
  if (data->owner == nullptr) {
    if (data->ids != nullptr) DropIds(child);
    return;
  }
  IdsLeave(IndexOf(child), child);
  Unfile(*data->owner->GetImplementation(), *data);
  data->owner = nullptr;
}

// Each child is taken out of the list and the index before any is destroyed: nothing is deleted
// twice, and their destructors see a document without them.
void DestroyChildren(Object* owner, const FieldDescriptor* field) {
  ClassData& data = *owner->GetImplementation();
  ClassData::ChildList* list = data.ListOf(field);
  if (list == nullptr) return;
  std::vector<Object*> doomed = std::move(list->objects);
  EraseList(data, list);
  IdIndex* index = IndexOf(owner);
  for (Object* child : doomed) {
    if (child == nullptr) continue;
    IdsLeave(index, child);
    ClassData* childData = child->GetImplementation();
    childData->owner = nullptr;
    childData->filedUnder = nullptr;
  }
  for (Object* child : doomed) delete child;
}

// A single element field holds one child: the earlier one is destroyed.
void Attach(Object* owner, const FieldInfo& info, Object* child) {
  Detach(child);
  ClassData& data = *owner->GetImplementation();
  if (info.shape == Shape::kElement) DestroyChildren(owner, info.field);
  File(data, info.field, child);
  child->GetImplementation()->owner = owner;
  IdsJoin(IndexOf(owner), child);
}

// Hands the children under the field to use(count, children): the list itself when it has no
// holes.
template <class Use>
void WithChildren(const ClassData& data, const FieldDescriptor* field, Use&& use) {
  const ClassData::ChildList* list = data.ListOf(field);
  if (list == nullptr) return use(0, nullptr);
  if (list->holes == 0) return use(static_cast<int>(list->objects.size()), list->objects.data());
  std::vector<Object*> live;
  live.reserve(list->objects.size() - list->holes);
  for (Object* child : list->objects) {
    if (child != nullptr) live.push_back(child);
  }
  use(static_cast<int>(live.size()), live.data());
}

// Takes every child out, leaves them without an owner and appends them to the pending list of a
// destruction, the first attached last (the next to go).
void TakeChildren(ClassData& data, std::vector<Object*>& pending) {
  const std::size_t from = pending.size();
  if (data.children.size() == 1) {
    const std::vector<Object*>& objects = data.children.front().objects;
    pending.insert(pending.end(), objects.rbegin(), objects.rend());
  } else {
    data.AppendInOrder(pending);
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(from), pending.end());
  }
  data.children.clear();
  std::size_t kept = from;
  for (std::size_t i = from; i < pending.size(); ++i) {
    Object* child = pending[i];
    if (child == nullptr) continue;  // a hole of the single list
    ClassData* childData = child->GetImplementation();
    childData->owner = nullptr;
    childData->filedUnder = nullptr;
    pending[kept++] = child;
  }
  pending.resize(kept);
}

// A destruction of children in progress on this thread: the objects it has still to destroy, the
// next one last, and the one it is destroying.
struct Destruction {
  std::vector<Object*> pending;
  const Object* current = nullptr;
};

thread_local Destruction* t_destruction = nullptr;

// Destroys the children of a dying object in the order a recursive destruction takes: each child
// before its own children, and its subtree before the next child. A child that this loop destroys
// hands its own children back to the loop instead of destroying them in its destructor, so the
// depth of a tree costs no stack. An object that a destructor destroys on the way is not the
// loop's: it runs a loop of its own, and goes whole there and then.
void DestroyChildrenOf(const Object* dying, ClassData& data) {
  if (data.children.empty()) return;
  Destruction* running = t_destruction;
  if (running != nullptr && running->current == dying) {
    TakeChildren(data, running->pending);
    return;
  }
  Destruction destruction;
  TakeChildren(data, destruction.pending);
  t_destruction = &destruction;
  while (!destruction.pending.empty()) {
    Object* next = destruction.pending.back();
    destruction.pending.pop_back();
    destruction.current = next;
    delete next;
  }
  t_destruction = running;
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
  const ClassInfo* ownerClass = owner->GetImplementation()->cls;
  if (ownerClass == nullptr || ownerClass->Retired()) {
    failure = Failure(kovraErrorNoClass, "the owner has no registered class");
    return false;
  }
  const ClassInfo* childClass = child->GetImplementation()->cls;
  if (childClass != nullptr && childClass->Retired()) {
    failure = Failure(kovraErrorNoClass, "the object's class is no longer registered");
    return false;
  }
  return true;
}

}  // namespace
}  // namespace internal

using internal::ClassInfo;
using internal::FieldInfo;

// The lists merged by ordinal: few fields hold children, so the next child is the least of the
// lists' heads.
void ClassData::AppendInOrder(std::vector<Object*>& out) const {
  if (children.size() == 1) {
    for (Object* child : children.front().objects) {
      if (child != nullptr) out.push_back(child);
    }
    return;
  }
  std::vector<std::size_t> heads(children.size(), 0);
  for (;;) {
    std::size_t least = children.size();
    std::uint64_t leastOrdinal = 0;
    for (std::size_t k = 0; k < children.size(); ++k) {
      const std::vector<Object*>& objects = children[k].objects;
      std::size_t& head = heads[k];
      while (head < objects.size() && objects[head] == nullptr) ++head;
      if (head == objects.size()) continue;
      const std::uint64_t ordinal = objects[head]->GetImplementation()->ordinal;
      if (least == children.size() || ordinal < leastOrdinal) {
        least = k;
        leastOrdinal = ordinal;
      }
    }
    if (least == children.size()) return;
    out.push_back(children[least].objects[heads[least]++]);
  }
}

// Leaves the owner first, then destroys the children, each taken out before it is destroyed.
Object::~Object() {
  internal::ReleaseHandles(this);
  internal::Detach(this);
  internal::DestroyChildrenOf(this, *data_);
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
  Object* child = internal::Make(*childClass);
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
  internal::WithChildren(*data_, info->field, [&children](int count, Object* const* objects) {
    internal::Empty(children);
    if (count > 0) children.Append(count, objects);
  });
  return result;
}

Result Object::GetElementsByField(const String& key, ElementReceiver receive, void* context) const {
  if (internal::Logging()) internal::LogCall("GetElementsByField", key);
  Result result;
  const FieldInfo* info = internal::Element(*data_, "GetElementsByField", key, result);
  if (info == nullptr) return result;
  internal::WithChildren(*data_, info->field, [=](int count, Object* const* objects) {
    receive(context, count, count > 0 ? objects : nullptr);
  });
  return result;
}

Result Object::DeleteElement(Object* child) {
  if (internal::Logging()) internal::Log("DeleteElement()");
  if (internal::Fails("DeleteElement", internal::NoDataString())) {
    return internal::Refused("DeleteElement", internal::NoDataString());
  }
  if (child != nullptr && child->GetOwner() == this) {
    internal::Detach(child);
    delete child;
    return Result();
  }
  return internal::Failure(kovraErrorBadArgument, "DeleteElement: the object is not a child of " +
                                                      internal::ClassName(data_->cls));
}

Result Object::DeleteElementsByField(const String& key) {
  if (internal::Logging()) internal::LogCall("DeleteElementsByField", key);
  Result result;
  const FieldInfo* info = internal::Element(*data_, "DeleteElementsByField", key, result);
  if (info != nullptr) internal::DestroyChildren(this, info->field);
  return result;
}

}  // namespace kovra_api
