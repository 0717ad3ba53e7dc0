// The index of ids of a document, on its root: built by the first resolution, then kept by the
// changes of the tree and of ids, each at the cost of the subtree it moves.

#include "IdIndex.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>

#include "ClassData.h"
#include "ObjectReferences.h"
#include "Text.h"

namespace kovra_api {
namespace internal {
namespace {

// The indexes alive: while there is none, a change of a tree looks for none.
std::atomic<long> g_indexes{0};

ClassData& DataOf(const Object* object) { return *object->GetImplementation(); }

Object* OwnerOf(const Object* object) { return DataOf(object).owner; }

// The object and its descendants, in no particular order; without recursion, for any depth.
template <class Visit>
void ForEachInSubtree(Object* top, Visit&& visit) {
  visit(top);
  if (DataOf(top).children.empty()) return;
  std::vector<Object*> pending;
  DataOf(top).ForEachChild([&](Object* child) { pending.push_back(child); });
  while (!pending.empty()) {
    Object* object = pending.back();
    pending.pop_back();
    visit(object);
    DataOf(object).ForEachChild([&](Object* child) { pending.push_back(child); });
  }
}

std::size_t Depth(const Object* object) {
  std::size_t depth = 0;
  for (const Object* link = OwnerOf(object); link != nullptr; link = OwnerOf(link)) ++depth;
  return depth;
}

// Whether a comes before b in the walk of their document (two objects of one document): an
// ancestor before its descendants, and of the subtrees of two children of one owner the one
// attached first.
bool Before(Object* a, Object* b) {
  std::size_t depthA = Depth(a);
  std::size_t depthB = Depth(b);
  const bool aHigher = depthA < depthB;
  for (; depthA > depthB; --depthA) a = OwnerOf(a);
  for (; depthB > depthA; --depthB) b = OwnerOf(b);
  if (a == b) return aHigher;
  while (OwnerOf(a) != OwnerOf(b)) {
    a = OwnerOf(a);
    b = OwnerOf(b);
  }
  return DataOf(a).ordinal < DataOf(b).ordinal;
}

Object* Earliest(const std::vector<Object*>& objects) {
  Object* first = objects.front();
  for (Object* object : objects) {
    if (object != first && Before(object, first)) first = object;
  }
  return first;
}

// A new entry is keyed by the caller's text until its node holds a copy, which then keys it.
IdHolders& EntryFor(IdIndex& index, std::u16string_view id) {
  const auto [found, added] = index.byId.try_emplace(id, id);
  if (!added) return found->second;
  auto node = index.byId.extract(found);
  node.key() = node.mapped().id;
  return index.byId.insert(std::move(node)).position->second;
}

// Lists the object under its id. The first holder stays known: a later holder is placed by one
// comparison.
void Add(IdIndex& index, Object* object, std::u16string_view id) {
  IdHolders& holders = EntryFor(index, id);
  holders.objects.push_back(object);
  DataOf(object).idEntry = &holders;
  if (holders.objects.size() == 1) {
    holders.first = object;
  } else if (holders.first != nullptr && Before(object, holders.first)) {
    holders.first = object;
  }
}

// Takes the object off its entry, which goes with its last holder. Reads no id: the object may be
// dying, and its class may be gone.
void Remove(IdIndex& index, Object* object) {
  ClassData& data = DataOf(object);
  IdHolders& holders = *data.idEntry;
  data.idEntry = nullptr;
  std::vector<Object*>& objects = holders.objects;
  *std::find(objects.begin(), objects.end(), object) = objects.back();
  objects.pop_back();
  if (objects.empty()) {
    index.byId.erase(index.byId.find(std::u16string_view(holders.id)));
  } else if (holders.first == object) {
    holders.first = objects.size() == 1 ? objects.front() : nullptr;
  }
}

// The whole walk, once: holders are listed in the walk's order, so the first listed is the first.
IdIndex& Build(Object* root) {
  auto* index = new IdIndex;
  DataOf(root).ids = index;
  g_indexes.fetch_add(1, std::memory_order_relaxed);
  std::vector<Object*> pending{root};
  std::vector<Object*> children;
  while (!pending.empty()) {
    Object* object = pending.back();
    pending.pop_back();
    if (const String* id = StoredId(object)) {
      IdHolders& holders = EntryFor(*index, View(*id));
      if (holders.objects.empty()) holders.first = object;
      holders.objects.push_back(object);
      DataOf(object).idEntry = &holders;
    }
    children.clear();
    DataOf(object).AppendInOrder(children);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return *index;
}

}  // namespace

Object* FindById(Object* root, std::u16string_view id) {
  IdIndex* index = DataOf(root).ids;
  auto& byId = (index != nullptr ? *index : Build(root)).byId;
  const auto found = byId.find(id);
  if (found == byId.end()) return nullptr;
  IdHolders& holders = found->second;
  if (holders.first == nullptr) holders.first = Earliest(holders.objects);
  return holders.first;
}

IdIndex* IndexOf(Object* object) {
  if (g_indexes.load(std::memory_order_relaxed) == 0) return nullptr;
  return DataOf(RootOf(object)).ids;
}

void IdsLeave(IdIndex* index, Object* object) {
  if (index == nullptr) return;
  ForEachInSubtree(object, [index](Object* member) {
    if (DataOf(member).idEntry != nullptr) Remove(*index, member);
  });
}

void IdsJoin(IdIndex* index, Object* object) {
  if (index == nullptr) return;
  ForEachInSubtree(object, [index](Object* member) {
    if (const String* id = StoredId(member)) Add(*index, member, View(*id));
  });
}

void DropIds(Object* root) {
  ClassData& data = DataOf(root);
  IdIndex* index = data.ids;
  if (index == nullptr) return;
  ForEachInSubtree(root, [](Object* member) { DataOf(member).idEntry = nullptr; });
  data.ids = nullptr;
  delete index;
  g_indexes.fetch_sub(1, std::memory_order_relaxed);
}

void IdChanged(Object* object) {
  IdIndex* index = IndexOf(object);
  if (index == nullptr) return;
  if (DataOf(object).idEntry != nullptr) Remove(*index, object);
  if (const String* id = StoredId(object)) Add(*index, object, View(*id));
}

}  // namespace internal
}  // namespace kovra_api
