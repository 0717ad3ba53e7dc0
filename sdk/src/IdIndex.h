#pragma once

// The ids of a document, indexed on its root: made by the first resolution of an id in the
// document and kept true from then on, so that an id is found at the cost of one hash lookup
// whatever the size of the document. Its answers are those of a walk of the document (depth
// first, the root first, each object's children in the order they were attached, whatever their
// fields): the first object whose id it is.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ClassData.h"
#include "Text.h"
#include "kovra_api/Object.h"
#include "kovra_api/String.h"

namespace kovra_api {
namespace internal {

// An id's holders know their places.
struct IdPlace {
  static constexpr bool kKeyed = false;
  static std::size_t& Of(Object* holder) { return holder->GetImplementation()->idPlace; }
};

// The objects of one document that hold one id, in the order of the walk: the first is the
// answer, and a holder leaves at the cost of a constant.
struct IdHolders {
  explicit IdHolders(std::u16string_view text) : id(text) {}
  IdHolders(const IdHolders&) = delete;
  IdHolders& operator=(const IdHolders&) = delete;

  std::u16string id;
  PlacedList<IdPlace> objects;
  std::vector<Object*> arriving;  // the holders a subtree brings, while it joins
};

// Each entry is keyed by a view of its own id: entries live in their nodes, which do not move.
struct IdIndex {
  std::unordered_map<std::u16string_view, IdHolders> byId;
};

// The first object of the document of from whose id is id; null when none holds it. The first
// resolution in a document builds its index.
Object* FindById(Object* from, std::u16string_view id);

// What keeps the indexes true. A null index (a document without one) takes no change; an
// object's data names the index of its document.
// The subtree of the object is about to leave its owner (it moves, or it is destroyed).
void IdsLeave(IdIndex* index, Object* object);
// The subtree of the object has just been attached to its owner.
void IdsJoin(IdIndex* index, Object* object);
// The root's index goes: the root joins an owner, or it is destroyed. Touches no class.
void DropIds(Object* root);
// Whether a field name is the one an IdObject's id is stored under.
// Every text setter makes this test: the length first, which needs no look at the form.
inline bool IsIdName(const String& name) {
  if (__builtin_expect(StringAccess::Length(name) != 2, 1)) return false;
  const std::u16string_view view = View(name);
  return view[0] == u'i' && view[1] == u'd';
}
// The object's id may have changed (its "id" was set or reset, or it was bound to a class).
void IdChanged(Object* object);

}  // namespace internal
}  // namespace kovra_api
