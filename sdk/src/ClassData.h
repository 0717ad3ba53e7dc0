#pragma once

// The per-object data of the library: the bound class, the stored values, the children by element
// field and the object's place among its owner's, and the index of ids of its document.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <variant>
#include <vector>

#include "Registry.h"
#include "kovra_api/Object.h"
#include "kovra_api/Reference.h"
#include "kovra_api/String.h"

namespace kovra_api {
namespace internal {
struct IdIndex;
struct IdHolders;
class Reading;

// Objects in an order of their own, each found in O(1) or O(log n): by the place it knows (the
// field of its data that Place::Of names), or in a keyed list by its key (Place::Key, rising in
// the list's order), which the list keeps beside it so that an object that moves is not written
// to. One taken out at the front moves the front on, one at the back shortens the list, one in
// the middle leaves a hole; the holes are closed up by the next read of the list as a run (moving
// the entries after the first hole, as a vector's erase moves them), and once the front and the
// holes are half of the list the whole is moved down, so that what a list holds costs at most
// twice its count. A hole of a keyed list is marked in its key (kept, with the low bit set) and
// its object left as it was: a list whose storage a reading holds takes objects out without
// writing to it.
template <class Place>
class PlacedList {
 public:
  std::size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }

  void Append(Object* object) {
    if constexpr (Place::kKeyed) {
      keys_.push_back(Place::Key(object) << 1);
    } else {
      Place::Of(object) = objects_.size();
    }
    objects_.push_back(object);
    ++count_;
  }

  // Makes room for one more object, so that the next Append takes no block (and cannot fail).
  // With a keeper the storage is held by a reading and stays as it is: a list that must grow
  // goes on in new storage, its holes closed up, and the old storage goes to the keeper.
  void ReserveOne(std::vector<Object*>* keeper = nullptr) {
    if constexpr (Place::kKeyed) {
      if (keys_.size() == keys_.capacity()) keys_.reserve(Grown(keys_.size()));
    }
    if (objects_.size() == objects_.capacity()) {
      if (keeper != nullptr) {
        MoveTo(*keeper);
      } else {
        objects_.reserve(Grown(objects_.size()));
      }
    }
  }

  // Inserts the objects before the index'th, in their order (a list of known places).
  void Insert(std::size_t index, const std::vector<Object*>& run) {
    static_assert(!Place::kKeyed, "a keyed list takes objects at its end");
    Run();
    const std::size_t at = front_ + index;
    objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
    for (std::size_t place = at; place < objects_.size(); ++place) {
      Place::Of(objects_[place]) = place;
    }
    count_ += run.size();
  }

  // The object must be in the list. A held list (its storage held by a reading) only marks the
  // hole: its storage is neither shortened, moved down nor freed.
  void Remove(Object* object, bool held = false) {
    const std::size_t place = PlaceOf(object);
    MarkHole(place);
    --count_;
    if (place == front_) {
      for (++front_; front_ < objects_.size() && IsHole(front_); ++front_) --holes_;
    } else if (place + 1 == objects_.size() && !held) {
      PopBack();
      for (; IsHole(objects_.size() - 1); PopBack()) --holes_;
    } else {
      ++holes_;
      firstHole_ = std::min(firstHole_, place);
    }
    if (held) return;
    if (Empty()) {
      *this = PlacedList();
    } else if (2 * (front_ + holes_) > objects_.size()) {
      Close(0, front_);
      front_ = 0;
    }
  }

  // The objects as one run of Count(), in order: holes are closed up first, in place, or, with a
  // keeper (the storage is held by a reading), in new storage, the old one going to the keeper.
  Object* const* Run() {
    if (__builtin_expect(holes_ != 0, 0)) CloseHoles();
    return objects_.data() + front_;
  }
  Object* const* Run(std::vector<Object*>& keeper) {
    if (holes_ != 0) MoveTo(keeper);
    return objects_.data() + front_;
  }

  Object* First() const { return objects_[front_]; }  // the list must hold one

  // Each object in order, holes skipped.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (std::size_t place = front_; place < objects_.size(); ++place) {
      if (!IsHole(place)) visit(objects_[place]);
    }
  }

  // The object at a place from Begin() up to End(), null for a hole, and in a keyed list its key:
  // for walks that merge lists.
  std::size_t Begin() const { return front_; }
  std::size_t End() const { return objects_.size(); }
  Object* At(std::size_t place) const { return IsHole(place) ? nullptr : objects_[place]; }
  std::uint64_t KeyAt(std::size_t place) const { return keys_[place] >> 1; }

  // For a list that is being emptied (the holes are not counted down): takes the holes off the
  // back, then takes out the last object (null when the list is empty). Neither writes to the
  // storage.
  void TrimBack() {
    while (objects_.size() > front_ && IsHole(objects_.size() - 1)) PopBack();
  }
  Object* TakeLast() {
    TrimBack();
    if (objects_.size() == front_) return nullptr;
    Object* object = objects_.back();
    PopBack();
    --count_;
    TrimBack();
    return object;
  }

  // Whether a run handed out lies in the list's storage; and the storage handed to keeper, the
  // list left empty.
  bool Holds(Object* const* run) const {
    return std::less_equal<>()(objects_.data(), run) &&
           std::less<>()(run, objects_.data() + objects_.capacity());
  }
  void GiveStorage(std::vector<Object*>& keeper) {
    keeper = std::move(objects_);
    *this = PlacedList();
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  static std::size_t Grown(std::size_t size) { return size < 2 ? 2 : 2 * size; }

  bool IsHole(std::size_t place) const {
    if constexpr (Place::kKeyed) {
      return (keys_[place] & 1) != 0;
    } else {
      return objects_[place] == nullptr;
    }
  }

  void MarkHole(std::size_t place) {
    if constexpr (Place::kKeyed) {
      keys_[place] |= 1;
    } else {
      objects_[place] = nullptr;
    }
  }

  std::size_t PlaceOf(Object* object) const {
    if constexpr (Place::kKeyed) {
      // Either end at once: a list emptied from one end takes no search.
      const std::uint64_t key = Place::Key(object) << 1;
      if (keys_[front_] == key) return front_;
      if (keys_.back() == key) return keys_.size() - 1;
      const auto from = keys_.begin() + static_cast<std::ptrdiff_t>(front_);
      return static_cast<std::size_t>(std::lower_bound(from, keys_.end(), key) - keys_.begin());
    } else {
      return Place::Of(object);
    }
  }

  void PopBack() {
    objects_.pop_back();
    if constexpr (Place::kKeyed) keys_.pop_back();
  }

  // Out of line: the reads that find no hole stay short.
  __attribute__((noinline)) void CloseHoles() {
    const std::size_t from = std::max(firstHole_, front_);
    Close(from, from);
  }

  // Moves the objects from the place from on down to the place to, closing the holes.
  void Close(std::size_t to, std::size_t from) {
    for (; from < objects_.size(); ++from) {
      if (IsHole(from)) continue;
      Object* object = objects_[from];
      if constexpr (Place::kKeyed) {
        keys_[to] = keys_[from];
      } else {
        Place::Of(object) = to;
      }
      objects_[to++] = object;
    }
    objects_.resize(to);
    if constexpr (Place::kKeyed) keys_.resize(to);
    holes_ = 0;
    firstHole_ = kNone;
  }

  // The objects, holes closed up, go on in new storage with room for one more; the old storage
  // goes to keeper as it was. Only the new storage can be refused (std::bad_alloc), before
  // anything changes.
  __attribute__((noinline)) void MoveTo(std::vector<Object*>& keeper) {
    std::vector<Object*> moved;
    moved.reserve(Grown(count_));
    std::size_t to = 0;
    for (std::size_t from = front_; from < objects_.size(); ++from) {
      if (IsHole(from)) continue;
      if constexpr (Place::kKeyed) {
        keys_[to] = keys_[from];
      } else {
        Place::Of(objects_[from]) = to;
      }
      moved.push_back(objects_[from]);
      ++to;
    }
    if constexpr (Place::kKeyed) keys_.resize(to);
    keeper = std::move(objects_);
    objects_ = std::move(moved);
    front_ = 0;
    holes_ = 0;
    firstHole_ = kNone;
  }

  std::vector<Object*> objects_;
  std::vector<std::uint64_t> keys_;  // in a keyed list, each object's key at its place, doubled
  std::size_t count_ = 0;            // the objects, holes not counted
  std::size_t front_ = 0;            // the places before it are empty
  std::size_t holes_ = 0;            // the holes from front_ on
  std::size_t firstHole_ = kNone;    // no hole from front_ on lies before it
};

// A key's children are found by their ordinals, which rise in the order of attachment.
struct ChildPlace {
  static constexpr bool kKeyed = true;
  static std::uint64_t Key(Object* child);
};

// The children filed under one element field, in the order they were attached. A reading that
// hands the run of the list to host code holds its storage (ClassData::reading): the list then
// changes through its owner's calls (ObjectChildren.cpp), which leave that storage as it was.
class ChildList {
 public:
  explicit ChildList(const FieldDescriptor* field) : field_(field) {}

  const FieldDescriptor* Field() const { return field_; }
  std::size_t Count() const { return children_.Count(); }
  bool Empty() const { return children_.Empty(); }
  const PlacedList<ChildPlace>& Children() const { return children_; }
  PlacedList<ChildPlace>& Children() { return children_; }

 private:
  const FieldDescriptor* field_;
  PlacedList<ChildPlace> children_;
};

}  // namespace internal

class ClassData {
 public:
  using Value = std::variant<int, double, String, Vector, Reference, std::vector<int>,
                             std::vector<double>, std::vector<Reference>>;

  // Values are filed under the field that the name found in the class chain.
  struct Slot {
    const FieldDescriptor* field;
    Value value;
  };

  const internal::ClassInfo* cls = nullptr;
  Object* owner = nullptr;
  std::vector<Slot> slots;
  std::vector<internal::ChildList> children;  // one list per element field that holds a child
  // The innermost reading of the children in progress, handing a run of them to host code; each
  // holds the storage of its run, and the data (ObjectChildren.cpp).
  internal::Reading* reading = nullptr;
  // Queued by a running destruction of children (it reads as having no owner until it goes);
  // its destruction begun.
  bool queued = false;
  bool dying = false;
  std::uint64_t attached = 0;  // children attached so far: the next one's ordinal
  // Where the object is filed in its owner's lists, and when it was attached there: ordinals give
  // the order of the owner's children across its fields, the order a document is walked in, and
  // find the object in its list.
  const FieldDescriptor* filedUnder = nullptr;
  std::uint64_t ordinal = 0;
  internal::HandleLink* handles = nullptr;  // shared by the object's handles, made on first use
  // The index of ids of the object's document, on every object of it once the first resolution
  // made it (the root owns it); null in a document without one.
  internal::IdIndex* ids = nullptr;
  internal::IdHolders* idEntry = nullptr;  // the entry of that index that lists the object
  std::size_t idPlace = 0;                 // and its place there
  // While the object is on a destruction's pending list (ObjectChildren.cpp), which is linked
  // through the objects' data so that a destruction needs no block: the next entry, and what this
  // one is to do (destroy the object, or with a null object free the storage and this data).
  ClassData* nextPending = nullptr;
  Object* pendingObject = nullptr;
  void* pendingStorage = nullptr;

  const Value* Find(const FieldDescriptor* field) const {
    for (const Slot& slot : slots) {
      if (slot.field == field) return &slot.value;
    }
    return nullptr;
  }

  Value* Find(const FieldDescriptor* field) {
    return const_cast<Value*>(static_cast<const ClassData*>(this)->Find(field));
  }

  void Store(const FieldDescriptor* field, Value value) {
    if (Value* stored = Find(field)) {
      *stored = std::move(value);
    } else {
      slots.push_back({field, std::move(value)});
    }
  }

  void Erase(const FieldDescriptor* field) {
    for (auto it = slots.begin(); it != slots.end(); ++it) {
      if (it->field == field) {
        slots.erase(it);
        return;
      }
    }
  }

  // The list of the children under the field; null when it holds none.
  const internal::ChildList* ListOf(const FieldDescriptor* field) const {
    for (const internal::ChildList& list : children) {
      if (list.Field() == field) return &list;
    }
    return nullptr;
  }

  internal::ChildList* ListOf(const FieldDescriptor* field) {
    return const_cast<internal::ChildList*>(static_cast<const ClassData*>(this)->ListOf(field));
  }

  ClassData() = default;
  ClassData(const ClassData&) = delete;
  ClassData& operator=(const ClassData&) = delete;

  // Every child, whatever its field and in no particular order.
  template <class Visit>
  void ForEachChild(Visit&& visit) const {
    for (const internal::ChildList& list : children) list.Children().ForEach(visit);
  }

  // Appends the children in the order they were attached, across the fields (ObjectChildren.cpp).
  void AppendInOrder(std::vector<Object*>& out) const;
};

namespace internal {

inline std::uint64_t ChildPlace::Key(Object* child) { return child->GetImplementation()->ordinal; }

// Whether what a make function gave for the class asked may be attached, or handed out (under
// null): a new object of that class, or of one the field takes. Answers false with the failure
// set otherwise, having destroyed a new object of another class (ObjectChildren.cpp).
bool Made(Object* made, const ClassInfo& asked, const FieldDescriptor* under, Result& failure);

inline Object* RootOf(Object* object) {
  while (Object* owner = object->GetImplementation()->owner) object = owner;
  return object;
}

}  // namespace internal
}  // namespace kovra_api
