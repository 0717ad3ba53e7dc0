#pragma once

// The per-object data of the library: the bound class, the stored values and the children.

#include <utility>
#include <variant>
#include <vector>

#include "Registry.h"
#include "kovra_api/Object.h"
#include "kovra_api/Reference.h"
#include "kovra_api/String.h"

namespace kovra_api {

class ClassData {
 public:
  using Value = std::variant<int, double, String, Vector, Reference, std::vector<int>,
                             std::vector<double>, std::vector<Reference>>;

  // Values are filed under the field that the name found in the class chain.
  struct Slot {
    const FieldDescriptor* field;
    Value value;
  };

  struct Child {
    Object* object;
    const FieldDescriptor* field;  // the element field it is filed under
  };

  const internal::ClassInfo* cls = nullptr;
  Object* owner = nullptr;
  std::vector<Slot> slots;
  std::vector<Child> children;              // in the order they were attached
  internal::HandleLink* handles = nullptr;  // shared by the object's handles, made on first use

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
};

}  // namespace kovra_api
