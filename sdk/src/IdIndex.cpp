// The index of ids of a document, owned by its root and named by every object of it: built by
// the first resolution, then kept by the changes of the tree and of ids, each at the cost of the
// subtree it moves; a change in a document without one looks for none.

#include "IdIndex.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

#include "ClassData.h"
#include "ObjectReferences.h"
#include "Text.h"

namespace kovra_api {
namespace internal {
namespace {

ClassData& DataOf(const Object* object) { return *object->GetImplementation(); }

Object* OwnerOf(const Object* object) { return DataOf(object).owner; }

// The first object of the list from the place on; null when there is none.
Object* FirstFrom(const PlacedList<ChildPlace>& list, std::size_t place) {
  for (; place < list.End(); ++place) {
    if (Object* object = list.At(place)) return object;
  }
  return nullptr;
}

Object* FirstChild(const Object* object) {
  const ClassData& data = DataOf(object);
  for (const ChildList& list : data.children) {
    if (Object* child = FirstFrom(list.Children(), list.Children().Begin())) return child;
  }
  return nullptr;
}

// The child of the same owner after this one, across the owner's lists in their order.
Object* NextSibling(const Object* child) {
  const ClassData& data = DataOf(child);
  const ClassData& owner = DataOf(data.owner);
  const ChildList* list = owner.ListOf(data.filedUnder);
  const PlacedList<ChildPlace>& children = list->Children();
  std::size_t low = children.Begin();
  std::size_t high = children.End();
  while (low < high) {  // the child's place: keys rise along the list, holes keeping theirs
    const std::size_t middle = low + (high - low) / 2;
    if (children.KeyAt(middle) < data.ordinal) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (Object* next = FirstFrom(children, low + 1)) return next;
  const ChildList* const end = owner.children.data() + owner.children.size();
  for (++list; list != end; ++list) {
    if (Object* next = FirstFrom(list->Children(), list->Children().Begin())) return next;
  }
  return nullptr;
}

// The object and its descendants, in no particular order; without recursion or a block of its
// own, for any depth: a destruction takes this walk. The visit must leave the tree as it is.
template <class Visit>
void ForEachInSubtree(Object* top, Visit&& visit) {
  visit(top);
  Object* object = top;
  for (;;) {
    if (Object* child = FirstChild(object)) {
      object = child;
    } else {
      Object* next = nullptr;
      for (; object != top; object = OwnerOf(object)) {
        if ((next = NextSibling(object)) != nullptr) break;
      }
      if (next == nullptr) return;
      object = next;
    }
    visit(object);
  }
}

// The same in the order of the walk: depth first, each object's children in their order of
// attachment across their fields.
template <class Visit>
void ForEachInWalk(Object* top, Visit&& visit) {
  std::vector<Object*> pending{top};
  std::vector<Object*> children;
  while (!pending.empty()) {
    Object* object = pending.back();
    pending.pop_back();
    visit(object);
    if (DataOf(object).children.empty()) continue;
    children.clear();
    DataOf(object).AppendInOrder(children);
    pending.insert(pending.end(), children.rbegin(), children.rend());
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

// A new entry is keyed by the caller's text until its node holds a copy, which then keys it.
IdHolders& EntryFor(IdIndex& index, std::u16string_view id) {
  const auto [found, added] = index.byId.try_emplace(id, id);
  if (!added) return found->second;
  auto node = index.byId.extract(found);
  node.key() = node.mapped().id;
  return index.byId.insert(std::move(node)).position->second;
}

// Takes the object off its entry, which goes with its last holder. Reads no id: the object may be
// dying, and its class may be gone.
void Remove(IdIndex& index, Object* object) {
  ClassData& data = DataOf(object);
  IdHolders& holders = *data.idEntry;
  data.idEntry = nullptr;
  holders.objects.Remove(object);
  if (holders.objects.Empty()) index.byId.erase(index.byId.find(std::u16string_view(holders.id)));
}

// Files the objects under their ids: those that are given in the order of the walk, as a joining
// subtree gives them. The holders an entry gains are next to one another in the walk (nothing
// else of the document lies among them), so each entry places its newcomers once, by the first of
// them: one search of its holders, a comparison of walk positions a step.
void Join(IdIndex& index, const std::vector<Object*>& newcomers) {
  std::vector<IdHolders*> entries;
  for (Object* object : newcomers) {
    IdHolders& holders = EntryFor(index, View(*StoredId(object)));
    DataOf(object).idEntry = &holders;
    if (holders.arriving.empty()) entries.push_back(&holders);
    holders.arriving.push_back(object);
  }
  for (IdHolders* holders : entries) {
    PlacedList<IdPlace>& objects = holders->objects;
    Object* first = holders->arriving.front();
    std::size_t low = 0;
    std::size_t high = objects.Count();
    if (high != 0) {
      Object* const* run = objects.Run();
      if (Before(run[high - 1], first)) {
        low = high;  // the usual case: after every holder
      } else {
        while (low < high) {
          const std::size_t middle = low + (high - low) / 2;
          if (Before(run[middle], first)) {
            low = middle + 1;
          } else {
            high = middle;
          }
        }
      }
    }
    objects.Insert(low, holders->arriving);
    std::vector<Object*>().swap(holders->arriving);
  }
}

// The whole walk, once: holders are met in the walk's order. A walk whose blocks are refused
// leaves no index: std::bad_alloc goes on to the call's boundary.
IdIndex& Build(Object* root) {
  auto* index = new IdIndex;
  try {
    ForEachInWalk(root, [index](Object* object) {
      DataOf(object).ids = index;
      if (const String* id = StoredId(object)) {
        IdHolders& holders = EntryFor(*index, View(*id));
        holders.objects.Append(object);
        DataOf(object).idEntry = &holders;
      }
    });
  } catch (...) {
    DataOf(root).ids = index;
    DropIds(root);
    throw;
  }
  return *index;
}

// An index that cannot take a change goes whole: the next resolution builds it again.
void Abandon(Object* member) { DropIds(RootOf(member)); }

}  // namespace

// A root whose destruction has begun has released its index, and builds none: nothing is found.
// A holder whose class lost its id field (a base class's registration was removed) holds the id
// no more: it leaves the index when it would be the answer, as a document indexed afterwards
// would not list it.
Object* FindById(Object* from, std::u16string_view id) {
  IdIndex* index = DataOf(from).ids;
  if (index == nullptr) {
    Object* root = RootOf(from);
    if (DataOf(root).dying) return nullptr;
    index = &Build(root);
  }
  for (;;) {
    const auto found = index->byId.find(id);
    if (found == index->byId.end()) return nullptr;
    Object* first = found->second.objects.First();
    const String* held = StoredId(first);
    if (held != nullptr && View(*held) == id) return first;
    Remove(*index, first);
  }
}

void IdsLeave(IdIndex* index, Object* object) {
  if (index == nullptr) return;
  ForEachInSubtree(object, [index](Object* member) {
    ClassData& data = DataOf(member);
    data.ids = nullptr;
    if (data.idEntry != nullptr) Remove(*index, member);
  });
}

void IdsJoin(IdIndex* index, Object* object) {
  if (index == nullptr) return;
  try {
    std::vector<Object*> newcomers;
    ForEachInWalk(object, [index, &newcomers](Object* member) {
      DataOf(member).ids = index;
      if (StoredId(member) != nullptr) newcomers.push_back(member);
    });
    if (!newcomers.empty()) Join(*index, newcomers);
  } catch (const std::bad_alloc&) {
    Abandon(object);
  }
}

void DropIds(Object* root) {
  IdIndex* index = DataOf(root).ids;
  if (index == nullptr) return;
  ForEachInSubtree(root, [](Object* member) {
    ClassData& data = DataOf(member);
    data.ids = nullptr;
    data.idEntry = nullptr;
  });
  delete index;
}

void IdChanged(Object* object) {
  IdIndex* index = DataOf(object).ids;
  if (index == nullptr) return;
  if (DataOf(object).idEntry != nullptr) Remove(*index, object);
  if (StoredId(object) == nullptr) return;
  try {
    Join(*index, {object});
  } catch (const std::bad_alloc&) {
    Abandon(object);
  }
}

}  // namespace internal
}  // namespace kovra_api
