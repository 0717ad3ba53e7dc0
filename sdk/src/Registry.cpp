#include "Registry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "Text.h"
#include "kovra_api/Constants.h"

namespace kovra_api {
namespace internal {

Shape ShapeOf(const FieldDescriptor& field) {
  const int kind = field.GetKind();
  // A registered length turns a number field into a list (0: any count, 3: a triple).
  switch (kind) {
    case kovraFieldBool:
    case kovraFieldInt:
      return field.HasLength() ? Shape::kInts : Shape::kInt;
    case kovraFieldDouble:
      return field.HasLength() ? Shape::kDoubles : Shape::kDouble;
    case kovraFieldString:
    case kovraFieldStringElement:
      return Shape::kText;
    case kovraFieldVector:
      return Shape::kVector;
    case kovraFieldIdRef:
    case kovraFieldUriRef:
      return Shape::kReference;
    case kovraFieldIdRefs:
    case kovraFieldUriRefs:
      return Shape::kReferences;
    case kovraFieldElement:
      return Shape::kElement;
    case kovraFieldElements:
      return Shape::kElements;
    default:
      return kind >= kovraFirstEnumFieldKind ? Shape::kText : Shape::kNone;
  }
}

ClassInfo::ClassInfo(ClassDescriptor* descriptor, std::u16string qualified)
    : descriptor(descriptor), qualified(std::move(qualified)) {}

ClassInfo::~ClassInfo() {
  Drop();
  delete descriptor;
}

const FieldInfo* ClassInfo::FindField(std::u16string_view name) const {
  const Tables& t = Current();
  const auto found = t.byName.find(name);
  return found != t.byName.end() ? &t.fields[found->second] : nullptr;
}

const FieldInfo* ClassInfo::FindElement(std::u16string_view key) const {
  const Tables& t = Current();
  const auto found = t.byKey.find(key);
  return found != t.byKey.end() ? &t.elements[found->second] : nullptr;
}

const std::vector<FieldInfo>& ClassInfo::ElementFields() const {
  const Tables& t = Current();
  return t.elements;
}

bool ClassInfo::IsOrDerivesFrom(std::u16string_view qualifiedName) const {
  const Tables& t = Current();
  for (const ClassInfo* link : t.chain) {
    if (link->qualified == qualifiedName) return true;
  }
  return false;
}

bool ClassInfo::Added(const ClassInfo& added) const {
  const Tables* tables = tables_.load(std::memory_order_relaxed);
  if (tables != nullptr && tables->unresolved == added.qualified) {
    Drop();
    tables = nullptr;
  }
  waiting_ = tables != nullptr && !tables->unresolved.empty();
  return waiting_;
}

void ClassInfo::Removed(const ClassInfo& removed) const {
  const Tables* tables = tables_.load(std::memory_order_relaxed);
  if (tables == nullptr) return;
  if (std::find(tables->chain.begin(), tables->chain.end(), &removed) != tables->chain.end()) {
    Drop();
  }
}

const ClassInfo::Tables& ClassInfo::FirstUse() const { return Publish(Build()); }

std::unique_ptr<ClassInfo::Tables> ClassInfo::Build() const {
  auto tables = std::make_unique<Tables>();
  if (retired_) return tables;
  FollowBases(*tables);
  CollectFields(*tables);
  IndexFields(*tables);
  return tables;
}

// The chain follows the base texts through the registry; a name that names no class ends it. It
// can hold no class twice, so a cycle of bases ends too. Every qualified name has a ':' after its
// namespace URI, so a base text without one ("Object", the root) ends the chain for good.
void ClassInfo::FollowBases(Tables& t) const {
  for (const ClassInfo* link = this; link != nullptr;) {
    if (std::find(t.chain.begin(), t.chain.end(), link) != t.chain.end()) break;
    t.chain.push_back(link);
    const std::u16string_view base = View(link->descriptor->GetBaseClass());
    link = FindClassInfo(base);
    if (link == nullptr && base.find(u':') != std::u16string_view::npos) t.unresolved = base;
  }
}

// A name registered by the class hides the same name of a base.
void ClassInfo::CollectFields(Tables& t) const {
  for (const ClassInfo* link : t.chain) {
    const ClassDescriptor& d = *link->descriptor;
    for (int i = 0; i < d.GetFieldCount(); ++i) {
      const FieldDescriptor& field = d.GetField(i);
      const Shape shape = ShapeOf(field);
      t.fields.push_back({&field, shape});
      if (shape == Shape::kElement || shape == Shape::kElements) {
        t.elements.push_back({&field, shape});
        t.keyTexts.push_back(link->qualified + u":" + std::u16string(View(field.GetName())));
      }
    }
  }
}

// Keys are views of keyTexts, which no longer grows.
void ClassInfo::IndexFields(Tables& t) {
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    t.byName.emplace(View(t.fields[i].field->GetName()), static_cast<int>(i));
  }
  for (std::size_t i = 0; i < t.elements.size(); ++i) {
    t.byKey.emplace(t.keyTexts[i], static_cast<int>(i));
  }
  for (std::size_t i = 0; i < t.elements.size(); ++i) {
    t.byKey.emplace(View(t.elements[i].field->GetName()), static_cast<int>(i));
  }
}

// Threads making their first lookups at once each build tables: the first ones published stay,
// the others are discarded. A reader acquires the pointer, so it sees the tables whole.
// Tables that wait for a base are listed before they are published: a listing refused its block
// publishes nothing (the next use builds them again), never tables that a base registered later
// would not drop. A class listed whose tables another thread published drops out of the list at
// the next registration.
const ClassInfo::Tables& ClassInfo::Publish(std::unique_ptr<Tables> built) const {
  if (!built->unresolved.empty()) ListAsWaiting();
  const Tables* published = nullptr;
  if (!tables_.compare_exchange_strong(published, built.get(), std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
    return *published;
  }
  return *built.release();
}

void ClassInfo::ListAsWaiting() const {
  Registry& registry = TheRegistry();
  const std::lock_guard<std::mutex> lock(registry.waitingLock);
  if (waiting_) return;
  registry.waiting.push_back(this);
  waiting_ = true;
}

// Only while no other thread uses the library, as every change of the registry.
void ClassInfo::Drop() const { delete tables_.exchange(nullptr, std::memory_order_relaxed); }

// Objects still bound to the retired class read as objects of the new one; the fields they stored
// under the old descriptor are compared by address only, and match no field of the new one.
void ClassInfo::Revive(ClassDescriptor* replacement) {
  Drop();  // the empty lookups its objects made while it was retired
  descriptor = replacement;
  waiting_ = false;
  retired_ = false;
}

// Names of one namespace differ at their end: the hash takes the length and the last 32 bytes
// (16 units), a word at a time.
std::size_t NameHash::operator()(std::u16string_view name) const {
  const std::size_t size = name.size() * sizeof(char16_t);
  const char* bytes = reinterpret_cast<const char*>(name.data());
  std::uint64_t hash = 14695981039346656037ull ^ size;
  std::uint64_t words[4] = {0, 0, 0, 0};
  const std::size_t taken = size < sizeof words ? size : sizeof words;
  if (taken != 0) std::memcpy(words, bytes + size - taken, taken);  // a text of none has no data
  for (const std::uint64_t word : words) hash = (hash ^ word) * 1099511628211ull;
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

bool NameEqual::operator()(std::u16string_view a, std::u16string_view b) const noexcept {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// Every entry of byId from 1 on that holds no class is a gap, unless a running initializer
// reserved it.
short Registry::NextFreeId() const {
  if (ids + 1 + reserved.size() < byId.size()) {  // a removed or refused class left a gap
    for (std::size_t id = 1; id < byId.size(); ++id) {
      if (byId[id] == nullptr &&
          std::find(reserved.begin(), reserved.end(), id) == reserved.end()) {
        return static_cast<short>(id);
      }
    }
  }
  const std::size_t next = byId.empty() ? 1 : byId.size();
  return next <= 32767 ? static_cast<short>(next) : 0;
}

void Registry::Reserve(short id) {
  RoomForOne(reserved);
  if (static_cast<std::size_t>(id) >= byId.size()) byId.resize(id + 1, nullptr);
  reserved.push_back(id);
}

ClassInfo* Registry::Add(ClassDescriptor* descriptor) {
  return Add(descriptor, QualifiedName(*descriptor));
}

// The blocks first: the class's entry (unless a retired class of its name comes back), room in
// classes and byId, and byName's node, whose insertion changes nothing when it throws.
ClassInfo* Registry::Add(ClassDescriptor* descriptor, std::u16string qualified) {
  ClassInfo** revived = &retired;
  while (*revived != nullptr && (*revived)->qualified != qualified) {
    revived = &(*revived)->nextRetired_;
  }
  std::unique_ptr<ClassInfo> made;
  if (*revived == nullptr) made = std::make_unique<ClassInfo>(nullptr, std::move(qualified));
  ClassInfo* info = made != nullptr ? made.get() : *revived;
  RoomForOne(classes);
  const short id = descriptor->GetId();
  if (static_cast<std::size_t>(id) >= byId.size()) byId.resize(id + 1, nullptr);
  byName.emplace(info->qualified, info);

  if (made != nullptr) {
    info->descriptor = descriptor;
  } else {
    *revived = info->nextRetired_;
    info->nextRetired_ = nullptr;
    info->Revive(descriptor);
    made.reset(info);
  }
  classes.push_back(std::move(made));
  if (id > 0 && byId[id] == nullptr) ++ids;
  byId[id] = info;
  std::size_t kept = 0;
  for (const ClassInfo* other : waiting) {
    if (other->Added(*info)) waiting[kept++] = other;
  }
  waiting.resize(kept);
  return info;
}

void Registry::Remove(const ClassDescriptor* descriptor) {
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if ((*it)->descriptor != descriptor) continue;
    byName.erase((*it)->qualified);
    const short id = descriptor->GetId();
    if (id > 0 && static_cast<std::size_t>(id) < byId.size() && byId[id] != nullptr) {
      byId[id] = nullptr;
      --ids;
    }
    for (const auto& other : classes) other->Removed(**it);
    waiting.erase(std::remove(waiting.begin(), waiting.end(), it->get()), waiting.end());
    ClassInfo* info = it->release();
    classes.erase(it);
    info->Drop();
    delete info->descriptor;
    info->descriptor = nullptr;
    info->retired_ = true;
    info->nextRetired_ = retired;
    retired = info;
    return;
  }
}

void Registry::Forget(const LinkNode* node) {
  duplicates.erase(std::remove_if(duplicates.begin(), duplicates.end(),
                                  [node](const Duplicate& entry) { return entry.node == node; }),
                   duplicates.end());
}

namespace {
thread_local int t_making = 0;
}  // namespace

Object* Make(const ClassInfo& cls) {
  const MakeFunction make = cls.descriptor->GetMakeFunction();
  if (make == nullptr) return nullptr;
  struct Running {
    Running() { ++t_making; }
    ~Running() { --t_making; }
  } running;
  return make();
}

bool Making() { return t_making != 0; }

// Built in place: the first call may come from a host whose memory ran out already.
Registry& TheRegistry() {
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry* registry = new (storage) Registry;
  return *registry;
}

const ClassInfo* FindClassInfo(std::u16string_view qualifiedName) {
  const Registry& registry = TheRegistry();
  const auto found = registry.byName.find(qualifiedName);
  return found != registry.byName.end() ? found->second : nullptr;
}

const ClassInfo* FindClassInfo(short id) {
  const Registry& registry = TheRegistry();
  if (id <= 0 || static_cast<std::size_t>(id) >= registry.byId.size()) return nullptr;
  return registry.byId[id];
}

}  // namespace internal
}  // namespace kovra_api
