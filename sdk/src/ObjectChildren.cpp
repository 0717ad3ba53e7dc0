// Object's children and its owner: attaching, creating, listing and destroying children, and the
// destructor, which leaves the owner and destroys the children. The children are kept per element
// field, so that a field's children cost what they are, whatever the other fields hold.

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <utility>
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

}  // namespace

// A reading that hands the run of a list to host code: the run's storage stays as it was whatever
// the host does with the list (the list's changes leave a held storage as it is, or hand it to
// the outermost reading that holds it), and the owner's data stays whatever it does with the
// owner (the outermost reading frees data released meanwhile). Readings of an object's children
// nest, the innermost on its data. What a reading ends with is rare, and kept out of line.
class Reading {
 public:
  Reading(ClassData* data, Object* const* run) : data_(data), outer_(data->reading), run_(run) {
    data->reading = this;
  }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
  ~Reading() {
    data_->reading = outer_;
    if (__builtin_expect(ends_ != 0, 0)) End();
  }

  // Where the list's storage goes when it would move or be freed while a reading in progress
  // holds it: to the outermost of those readings, which keeps it to its end; null when none holds
  // it. (A storage once handed over is never a list's again: no other reading's run lies in one.)
  static std::vector<Object*>* KeeperOf(const ClassData& owner, const ChildList& list) {
    Reading* holder = nullptr;
    for (Reading* held = owner.reading; held != nullptr; held = held->outer_) {
      if (list.Children().Holds(held->run_)) holder = held;
    }
    return holder != nullptr ? &holder->Keeper() : nullptr;
  }

  // The object's data goes with it, unless a reading holds it: the outermost then frees it.
  static bool Release(ClassData* data) {
    Reading* outermost = data->reading;
    if (outermost == nullptr) return false;
    while (outermost->outer_ != nullptr) outermost = outermost->outer_;
    outermost->ends_ |= kFrees;
    return true;
  }

 private:
  enum : unsigned char { kKeeps = 1, kFrees = 2 };

  std::vector<Object*>& Keeper() {
    if ((ends_ & kKeeps) == 0) {
      new (keeper_) std::vector<Object*>();
      ends_ |= kKeeps;
    }
    return *std::launder(reinterpret_cast<std::vector<Object*>*>(keeper_));
  }

  __attribute__((noinline)) void End() {
    if ((ends_ & kKeeps) != 0) Keeper().~vector();
    if ((ends_ & kFrees) != 0) delete data_;
  }

  ClassData* data_;
  Reading* outer_;
  Object* const* run_;      // the run handed out
  unsigned char ends_ = 0;  // what the reading's end does: free a kept storage, the data
  alignas(std::vector<Object*>) unsigned char keeper_[sizeof(std::vector<Object*>)];
};

namespace {

// Whether a reading in progress may hold the object's lists: a list then only marks the holes
// of what it loses.
bool Read(const ClassData& data) { return __builtin_expect(data.reading != nullptr, 0); }

// Makes room for one more child in the list, leaving a held storage as it was.
void ReserveOne(ClassData& owner, ChildList& list) {
  list.Children().ReserveOne(Read(owner) ? Reading::KeeperOf(owner, list) : nullptr);
}

// The run of a list that a reading in progress may hold: null when it needs new storage and is
// refused it. Out of line: the reads that no reading holds stay short.
__attribute__((noinline)) Object* const* HeldRun(ClassData& owner, ChildList& list) noexcept {
  std::vector<Object*>* keeper = Reading::KeeperOf(owner, list);
  if (keeper == nullptr) return list.Children().Run();
  try {
    return list.Children().Run(*keeper);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The list's children as one run; a held storage stays as it was (null when the run needs new
// storage and is refused it).
inline Object* const* RunOf(ClassData& owner, ChildList& list) {
  if (Read(owner)) return HeldRun(owner, list);
  return list.Children().Run();
}

// The list goes (it holds no child): a reading that holds its storage keeps it.
void EraseList(ClassData& owner, ChildList* list) {
  if (Read(owner)) {
    std::vector<Object*>* keeper = Reading::KeeperOf(owner, *list);
    if (keeper != nullptr) list->Children().GiveStorage(*keeper);
  }
  owner.children.erase(owner.children.begin() + (list - owner.children.data()));
}

// Files the child last under the field, in a list that has room for it (spare, when the field
// has none). Its ordinal places it after every earlier child of the owner, whatever their fields.
void File(ClassData& owner, const FieldDescriptor* field, Object* child, ChildList& spare) {
  ChildList* list = owner.ListOf(field);
  if (list == nullptr) list = &owner.children.emplace_back(std::move(spare));
  ClassData& data = *child->GetImplementation();
  data.filedUnder = field;
  data.ordinal = owner.attached++;
  list->Children().Append(child);
}

// Takes the child out of its list, which goes with its last child.
void Unfile(ClassData& owner, Object* child) {
  ClassData& data = *child->GetImplementation();
  ChildList* list = owner.ListOf(data.filedUnder);
  data.filedUnder = nullptr;
  list->Children().Remove(child, Read(owner));
  if (list->Empty()) EraseList(owner, list);
}

// Takes the object out of its owner's children, and its subtree out of their document's index.
// A root ends its document here (it joins an owner, or it is destroyed): its index goes.
void Detach(Object* child) {
  ClassData* data = child->GetImplementation();
  if (data->owner == nullptr) {
    if (data->ids != nullptr) DropIds(child);
    return;
  }
  IdsLeave(data->ids, child);
  Unfile(*data->owner->GetImplementation(), child);
  data->owner = nullptr;
}

// An object's data goes with it, unless a reading of its children that host code interrupted
// holds it: the reading frees it.
void ReleaseData(ClassData* data) {
  if (!Reading::Release(data)) delete data;
}

// What a destruction of children has still to do, the next first: destroy an object, or free
// what an object destroyed before its subtree left (its storage and its data), once that subtree
// is gone. The entries are the objects' data, linked through them: a destruction takes no block.
struct PendingList {
  ClassData* first = nullptr;

  bool Empty() const { return first == nullptr; }
  void Push(ClassData& data, Object* object, void* storage) {
    data.pendingObject = object;
    data.pendingStorage = storage;
    data.nextPending = first;
    first = &data;
  }
  ClassData& Pop() {
    ClassData& next = *first;
    first = next.nextPending;
    next.nextPending = nullptr;
    return next;
  }
};

// The child leaves its owner for the pending list of a destruction: queued, it reads as having no
// owner until it goes.
void Enqueue(Object* child, PendingList& pending) {
  ClassData& data = *child->GetImplementation();
  data.owner = nullptr;
  data.filedUnder = nullptr;
  data.queued = true;
  pending.Push(data, child, nullptr);
}

// A destruction of children in progress on this thread: what it has still to do, how many
// destructions run nested on this thread (this one included), and the object it is destroying in
// two steps with that object's storage (null once its children took the storage over).
struct Destruction {
  PendingList pending;
  int depth = 1;
  const Object* current = nullptr;
  void* storage = nullptr;
};

thread_local Destruction* t_destruction = nullptr;

// Destructions nest as a recursive destruction does down to this depth, deeper than documents go:
// an object's destructor, the host's part and the library's, is still running while its subtree
// is destroyed. Below it the depth of a tree costs no more stack.
constexpr int kNestedDestructions = 64;

// Destroys what the destruction has pending, the next first. Down to kNestedDestructions each
// object is deleted, and destroys its own children in a destruction of its own. Below, an object
// that the loop destroys hands its own children back to the loop instead of destroying them in
// its destructor; its storage and its data are released after its subtree, so that a
// descendant's destructor may still read the objects above it. An object that a destructor
// destroys on the way is not the loop's: it runs a destruction of its own, and goes whole there
// and then.
void Run(Destruction& destruction) {
  Destruction* const running = t_destruction;
  if (running != nullptr) destruction.depth = running->depth + 1;
  t_destruction = &destruction;
  while (!destruction.pending.Empty()) {
    ClassData& next = destruction.pending.Pop();
    Object* const object = next.pendingObject;
    if (object == nullptr) {
      // An object destroyed before its subtree, or one that a destructor deleted before its turn
      // (no storage left to free): its data goes now.
      void* const storage = next.pendingStorage;
      ReleaseData(&next);
      if (storage != nullptr) Allocator::operator delete(storage);
      continue;
    }
    next.pendingObject = nullptr;
    next.queued = false;
    if (destruction.depth < kNestedDestructions) {
      delete object;
    } else {
      // A delete-expression in two steps: the destructor of the object's class, then the storage
      // back to the class's operator delete (Allocator's), unless the object's children took it.
      destruction.current = object;
      destruction.storage = dynamic_cast<void*>(object);
      object->~Object();
      destruction.current = nullptr;
      if (destruction.storage != nullptr) Allocator::operator delete(destruction.storage);
    }
  }
  t_destruction = running;
}

// Destroys the children under the field, in their order. Each is taken out of the list and the
// index before any is destroyed: nothing is deleted twice, and their destructors see a document
// without them.
void DestroyChildren(Object* owner, const FieldDescriptor* field) {
  ClassData& data = *owner->GetImplementation();
  ChildList* list = data.ListOf(field);
  if (list == nullptr) return;
  Destruction destruction;
  while (Object* child = list->Children().TakeLast()) {  // the first taken out goes last
    IdsLeave(data.ids, child);
    Enqueue(child, destruction.pending);
  }
  EraseList(data, list);
  Run(destruction);
}

// A single element field holds one child: the earlier one is destroyed. Every block the filing
// needs is taken first, so that once the child has left its owner nothing can fail: answers false,
// with nothing changed, when one is refused. (The id index, if it cannot follow, goes.)
bool Attach(Object* owner, const FieldInfo& info, Object* child) {
  ClassData& data = *owner->GetImplementation();
  ChildList spare(info.field);
  try {
    if (data.children.size() == data.children.capacity()) {
      data.children.reserve(data.children.empty() ? 2 : 2 * data.children.size());
    }
    ChildList* list = data.ListOf(info.field);
    const bool fresh = list == nullptr || info.shape == Shape::kElement ||
                       child->GetImplementation()->owner == owner;
    if (fresh) spare.Children().ReserveOne();
    if (list != nullptr) ReserveOne(data, *list);
  } catch (const std::bad_alloc&) {
    return false;
  }
  Detach(child);
  if (info.shape == Shape::kElement) DestroyChildren(owner, info.field);
  File(data, info.field, child, spare);
  child->GetImplementation()->owner = owner;
  IdsJoin(data.ids, child);
  return true;
}

// Takes every child out and puts them on the pending list of a destruction, the first attached
// first (the next to go): the last attached goes on first. The lists go, a storage that a reading
// holds to that reading.
void TakeChildren(ClassData& data, PendingList& pending) {
  for (ChildList& list : data.children) list.Children().TrimBack();
  for (;;) {
    ChildList* latest = nullptr;
    std::uint64_t latestOrdinal = 0;
    for (ChildList& list : data.children) {
      const internal::PlacedList<internal::ChildPlace>& children = list.Children();
      if (children.End() == children.Begin()) continue;
      const std::uint64_t ordinal = children.KeyAt(children.End() - 1);
      if (latest == nullptr || ordinal > latestOrdinal) {
        latest = &list;
        latestOrdinal = ordinal;
      }
    }
    if (latest == nullptr) break;
    Enqueue(latest->Children().TakeLast(), pending);
  }
  while (!data.children.empty()) EraseList(data, &data.children.back());
}

// Destroys the children of a dying object in the order a recursive destruction takes: each child
// before its own children, and its subtree before the next child. A child that the running loop
// destroys in two steps (below kNestedDestructions) hands its children to that loop. Answers
// whether the running loop took the dying object's data over (the destructor then leaves it).
bool DestroyChildrenOf(const Object* dying, ClassData& data) {
  if (data.children.empty()) return false;
  Destruction* running = t_destruction;
  if (running != nullptr && running->current == dying) {
    running->pending.Push(data, nullptr, running->storage);
    running->storage = nullptr;
    TakeChildren(data, running->pending);
    return true;
  }
  Destruction destruction;
  TakeChildren(data, destruction.pending);
  Run(destruction);
  return false;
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
  const ClassData& childData = *child->GetImplementation();
  if (childData.queued | childData.dying) {
    failure = Failure(kovraErrorRefused, "the object is being destroyed");
    return false;
  }
  if (owner->GetImplementation()->dying) {
    failure = Failure(kovraErrorRefused, "the owner is being destroyed");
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

// The log line and the lookup of a read of children: the key's element field, or null with the
// failure in result (out of memory when either was refused a block).
inline const FieldInfo* ReadingKey(const ClassData& data, const String& key, Result& result) {
  try {
    if (Logging()) LogCall("GetElementsByField", key);
    return Element(data, "GetElementsByField", key, result);
  } catch (const std::bad_alloc&) {
    result = Result(kovraErrorOutOfMemory);
    return nullptr;
  }
}

}  // namespace

// A new object: no owner, no children, no destruction begun. One of a class that does not fit is
// destroyed (nothing else can hold it); one that is not new stays where it is.
bool Made(Object* made, const ClassInfo& asked, const FieldDescriptor* under, Result& failure) {
  const ClassData& data = *made->GetImplementation();
  const std::string given = "the make function of " + ClassName(&asked) + " gave ";
  if (data.owner != nullptr || !data.children.empty() || data.queued || data.dying) {
    failure = Failure(kovraErrorRefused, given + "an object that is not new");
    return false;
  }
  // An alias's make function builds an object of the class it names, which shares it; under a
  // key, any class the key takes will do.
  const ClassInfo* cls = data.cls;
  const bool fits = cls == &asked || (cls != nullptr && !cls->Retired() &&
                                      (under != nullptr ? Takes(*under, cls)
                                                        : cls->descriptor->GetMakeFunction() ==
                                                              asked.descriptor->GetMakeFunction()));
  if (!fits) {
    failure = Failure(kovraErrorRefused, given + "an object of " + ClassName(data.cls));
    delete made;
    return false;
  }
  return true;
}

}  // namespace internal

using internal::ChildList;
using internal::ClassInfo;
using internal::FieldInfo;

// The lists merged by ordinal: few fields hold children, so the next child is the least of the
// lists' heads.
void ClassData::AppendInOrder(std::vector<Object*>& out) const {
  if (children.size() == 1) {
    children.front().Children().ForEach([&out](Object* child) { out.push_back(child); });
    return;
  }
  std::vector<std::size_t> heads;
  heads.reserve(children.size());
  for (const ChildList& list : children) heads.push_back(list.Children().Begin());
  for (;;) {
    std::size_t least = children.size();
    std::uint64_t leastOrdinal = 0;
    for (std::size_t k = 0; k < children.size(); ++k) {
      const internal::PlacedList<internal::ChildPlace>& list = children[k].Children();
      std::size_t& head = heads[k];
      while (head < list.End() && list.At(head) == nullptr) ++head;
      if (head == list.End()) continue;
      const std::uint64_t ordinal = list.KeyAt(head);
      if (least == children.size() || ordinal < leastOrdinal) {
        least = k;
        leastOrdinal = ordinal;
      }
    }
    if (least == children.size()) return;
    out.push_back(children[least].Children().At(heads[least]++));
  }
}

// Leaves the owner first, then destroys the children, each taken out before it is destroyed.
// An object that a destruction has queued and a destructor deletes first leaves its data to that
// destruction's pending list, which it is an entry of (with neither object nor storage now).
Object::~Object() {
  const bool pendingEntry = data_->queued;
  if (pendingEntry) {
    data_->queued = false;
    data_->pendingObject = nullptr;
  }
  data_->dying = true;
  internal::ReleaseHandles(this);
  internal::Detach(this);
  if (!internal::DestroyChildrenOf(this, *data_) && !pendingEntry) internal::ReleaseData(data_);
}

// --- Ownership

Result Object::SetOwner(Object* owner, const String& key) try {
  if (internal::Logging()) internal::LogCall("SetOwner", key);
  Result failure;
  if (!internal::CheckAttachment(this, owner, "SetOwner", key, failure)) return failure;
  const ClassInfo& ownerClass = *owner->data_->cls;
  const FieldInfo* info = ownerClass.FindElement(internal::View(key));
  if (info == nullptr) return internal::UnknownKey(ownerClass, key);
  if (!internal::Takes(*info->field, data_->cls)) {
    return internal::NotTaken(&ownerClass, key, data_->cls);
  }
  if (!internal::Attach(owner, *info, this)) return Result(kovraErrorOutOfMemory);
  return Result();
} catch (const std::bad_alloc&) {
  return Result(kovraErrorOutOfMemory);
}

Result Object::SetOwner(Object* owner) try {
  if (internal::Logging()) internal::Log("SetOwner()");
  Result failure;
  if (!internal::CheckAttachment(this, owner, "SetOwner", internal::NoDataString(), failure)) {
    return failure;
  }
  const ClassInfo& ownerClass = *owner->data_->cls;
  for (const FieldInfo& info : ownerClass.ElementFields()) {
    if (info.field->HasClass() && internal::Takes(*info.field, data_->cls)) {
      if (!internal::Attach(owner, info, this)) return Result(kovraErrorOutOfMemory);
      return Result();
    }
  }
  return internal::Failure(kovraErrorRefused, internal::ClassName(&ownerClass) +
                                                  " has no element field that takes " +
                                                  internal::ClassName(data_->cls));
} catch (const std::bad_alloc&) {
  return Result(kovraErrorOutOfMemory);
}

// --- Children

Result Object::AddElement(const String& elementClass, const String& key, Object*& out) try {
  if (internal::Logging()) {
    internal::Log("AddElement(" + internal::Narrow(elementClass) + ", " + internal::Narrow(key) +
                  ")");
  }
  Result result;
  const FieldInfo* info = internal::Element(*data_, "AddElement", key, result);
  if (info == nullptr) return result;
  if (data_->dying) return internal::Failure(kovraErrorRefused, "the owner is being destroyed");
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
  // The make function is host code: the key is looked up again, in tables it may have changed.
  // Until the child is attached it is this call's, and goes whatever refuses a block.
  try {
    info = data_->cls->FindElement(internal::View(key));
    if (!internal::Made(child, *childClass, info != nullptr ? info->field : nullptr, result)) {
      return result;
    }
    if (info == nullptr) result = internal::UnknownKey(*data_->cls, key);
  } catch (const std::bad_alloc&) {
    delete child;
    throw;
  }
  if (info == nullptr || !internal::Attach(this, *info, child)) {
    delete child;
    return info == nullptr ? result : Result(kovraErrorOutOfMemory);
  }
  out = child;
  return result;
} catch (const std::bad_alloc&) {
  return Result(kovraErrorOutOfMemory);
}

// Only the log line and the lookup can be refused a block (the array's Append answers its count,
// a run that needs new storage because a reading in progress holds the list's is null without
// it): the try covers them alone (ReadingKey), which keeps the read as short as it was.
Result Object::GetElementsByField(const String& key, Array<Object*>& children) const {
  Result result;
  const FieldInfo* info = internal::ReadingKey(*data_, key, result);
  if (info == nullptr) return result;
  internal::Empty(children);
  if (internal::ChildList* list = data_->ListOf(info->field)) {
    // Append may be a host's override: the run it is given stays as it was, as a receiver's, and
    // the owner's data outlives the call (the host may delete the owner).
    ClassData* const data = data_;
    const int count = static_cast<int>(list->Count());
    Object* const* run = internal::RunOf(*data, *list);
    internal::Reading reading(data, run);
    if (run == nullptr || children.Append(count, run) != count) {
      internal::Empty(children);
      result = internal::NoMemory(*data->cls, key);
    }
  }
  return result;
}

Result Object::GetElementsByField(const String& key, ElementReceiver receive, void* context) const {
  Result result;
  const FieldInfo* info = internal::ReadingKey(*data_, key, result);
  if (info == nullptr) return result;
  internal::ChildList* list = data_->ListOf(info->field);
  try {  // a block the receiver was refused is the call's answer too
    if (list == nullptr) {
      receive(context, 0, nullptr);
    } else {
      // The receiver may add or delete children under the key: the run it is given stays as it
      // was.
      const int count = static_cast<int>(list->Count());
      Object* const* run = internal::RunOf(*data_, *list);
      if (run == nullptr) throw std::bad_alloc();
      internal::Reading reading(data_, run);
      receive(context, count, run);
    }
  } catch (const std::bad_alloc&) {
    result = Result(kovraErrorOutOfMemory);
  }
  return result;
}

Result Object::DeleteElement(Object* child) try {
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
} catch (const std::bad_alloc&) {
  return Result(kovraErrorOutOfMemory);
}

Result Object::DeleteElementsByField(const String& key) try {
  if (internal::Logging()) internal::LogCall("DeleteElementsByField", key);
  Result result;
  const FieldInfo* info = internal::Element(*data_, "DeleteElementsByField", key, result);
  if (info != nullptr) internal::DestroyChildren(this, info->field);
  return result;
} catch (const std::bad_alloc&) {
  return Result(kovraErrorOutOfMemory);
}

}  // namespace kovra_api
