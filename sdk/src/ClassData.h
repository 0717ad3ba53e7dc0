#pragma once

// The per-object data of the library: the bound class, the stored values, the children by element
// field and the object's place among its owner's, and a document root's index of ids.

#include <cstddef>
#include <cstdint>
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

  // The children filed under one element field, in the order they were attached. A child taken
  // out leaves a hole (null) until the holes are half the list, which is then closed up: taking a
  // child out costs a constant on average, and a read of the list at most twice its children.
  struct ChildList {
    const FieldDescriptor* field;
    std::vector<Object*> objects;
    std::size_t holes;
  };

  const internal::ClassInfo* cls = nullptr;
  Object* owner = nullptr;
  std::vector<Slot> slots;
  std::vector<ChildList> children;  // one list per element field that holds a child
  std::uint64_t attached = 0;       // children attached so far: the ordinal of the next one
  // Where the object is filed in its owner's lists, and when it was attached there: ordinals give
  // the order of the owner's children across its fields, the order a document is walked in.
  const FieldDescriptor* filedUnder = nullptr;
  std::size_t place = 0;
  std::uint64_t ordinal = 0;
  internal::HandleLink* handles = nullptr;  // shared by the object's handles, made on first use
  internal::IdIndex* ids = nullptr;         // a document root's index, made on first resolution
  internal::IdHolders* idEntry = nullptr;   // the entry of its document's index that lists it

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
  const ChildList* ListOf(const FieldDescriptor* field) const {
    for (const ChildList& list : children) {
      if (list.field == field) return &list;
    }
    return nullptr;
  }

  ChildList* ListOf(const FieldDescriptor* field) {
    return const_cast<ChildList*>(static_cast<const ClassData*>(this)->ListOf(field));
  }

  // Every child, whatever its field and in no particular order.
  template <class Visit>
  void ForEachChild(Visit&& visit) const {
    for (const ChildList& list : children) {
      for (Object* child : list.objects) {
        if (child != nullptr) visit(child);
      }
    }
  }

  // Appends the children in the order they were attached, across the fields (ObjectChildren.cpp).
  void AppendInOrder(std::vector<Object*>& out) const;
};

namespace internal {

inline Object* RootOf(Object* object) {
  while (Object* owner = object->GetImplementation()->owner) object = owner;
  return object;
}

}  // namespace internal
}  // namespace kovra_api
