#pragma once

// The class registry and what the library derives from each registered descriptor.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Text.h"
#include "kovra_api/ClassDescriptor.h"
#include "kovra_api/LinkNode.h"
#include "kovra_api/String.h"

namespace kovra_api {
namespace internal {

// The value form a field takes, from its kind and length.
enum class Shape : unsigned char {
  kNone,  // a kind the library does not know: no form fits
  kInt,
  kInts,
  kDouble,
  kDoubles,
  kText,
  kVector,
  kReference,
  kReferences,
  kElement,
  kElements,
};

Shape ShapeOf(const FieldDescriptor& field);

// A class's qualified name: its namespace URI, ':', its name. The registry files classes under it,
// and bases and the classes of element fields are named by it.
inline std::u16string QualifiedName(const ClassDescriptor& descriptor) {
  const std::u16string_view uri = View(descriptor.GetNamespaceURI());
  const std::u16string_view name = View(descriptor.GetName());
  std::u16string qualified;
  qualified.reserve(uri.size() + 1 + name.size());
  qualified += uri;
  qualified += u':';
  qualified += name;
  return qualified;
}

struct FieldInfo {
  const FieldDescriptor* field;
  Shape shape;
};

// A registered class. Its lookups cover the class and its bases; they are built on first use,
// published once whole (threads may make their first lookups at once), and dropped only when a
// change of the registry reaches them: a base of the chain is removed, or the class of the name
// that ended the chain (a base registered after the class) is added.
class ClassInfo {
 public:
  ClassInfo(ClassDescriptor* descriptor, std::u16string qualified);
  ClassInfo(const ClassInfo&) = delete;
  ClassInfo& operator=(const ClassInfo&) = delete;
  ~ClassInfo();

  ClassDescriptor* descriptor;     // owned; null while the class is retired
  const std::u16string qualified;  // QualifiedName(*descriptor)

  const char* Name() const { return descriptor->GetName(); }
  const FieldInfo* FindField(std::u16string_view name) const;
  const FieldInfo* FindElement(std::u16string_view key) const;  // qualified or bare key
  const std::vector<FieldInfo>& ElementFields() const;          // own class first, then the bases
  bool IsOrDerivesFrom(std::u16string_view qualifiedName) const;

  // A class taken out of the registry is retired, not freed: objects bound to it may outlive it
  // (a host's globals destroyed after the module's static objects). A retired class keeps its
  // qualified name alone (its descriptor goes): it has no fields, no elements and no bases, and
  // the library answers its objects as objects without a class. It is kept until a class of its
  // name is registered again, which takes it over, so that loading and unloading a module again
  // and again keeps one per name.
  bool Retired() const { return retired_; }

  // What the registry tells a class of a change, while no other thread uses the library. Added
  // goes only to the classes whose chain ended at a name that named no class (Registry::waiting)
  // and says whether it still does.
  bool Added(const ClassInfo& added) const;
  void Removed(const ClassInfo& removed) const;

 private:
  struct Tables;
  // The tables; the test is inline, since every field lookup makes it.
  const Tables& Current() const {
    const Tables* tables = tables_.load(std::memory_order_acquire);
    return tables != nullptr ? *tables : FirstUse();
  }
  const Tables& FirstUse() const;
  std::unique_ptr<Tables> Build() const;
  void FollowBases(Tables& t) const;
  void CollectFields(Tables& t) const;
  static void IndexFields(Tables& t);
  const Tables& Publish(std::unique_ptr<Tables> built) const;
  void ListAsWaiting() const;
  void Drop() const;
  friend struct Registry;
  void Revive(ClassDescriptor* replacement);
  ClassInfo* nextRetired_ = nullptr;  // Registry::retired is linked through its classes

  // Made on first use: a class registered and never used costs no more than its descriptor.
  struct Tables {
    std::u16string unresolved;  // the base name that ended the chain, if a class may take it
    std::vector<const ClassInfo*> chain;
    std::vector<FieldInfo> fields;
    std::unordered_map<std::u16string_view, int> byName;
    std::vector<FieldInfo> elements;
    std::vector<std::u16string> keyTexts;
    std::unordered_map<std::u16string_view, int> byKey;
  };

  // Null until first use and after a change; once set, never changed while threads read it.
  mutable std::atomic<const Tables*> tables_{nullptr};
  mutable bool waiting_ = false;  // listed in Registry::waiting; a first use sets it under its lock
  bool retired_ = false;
};

// Qualified names share long namespace prefixes: they are hashed by their ends and compared as
// bytes, not unit by unit.
struct NameHash {
  std::size_t operator()(std::u16string_view name) const;  // not noexcept: the map keeps the codes
};
struct NameEqual {
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept;
};

struct Registry {
  bool libraryRegistered = false;
  std::vector<std::unique_ptr<ClassInfo>> classes;  // registration order
  // Views of ClassInfo::qualified.
  std::unordered_map<std::u16string_view, ClassInfo*, NameHash, NameEqual> byName;
  std::vector<ClassInfo*> byId;
  std::size_t ids =
      0;  // entries from 1 on of byId that hold a class: none missing, the next is new
  // The classes whose current lookups end at a base name that names no class yet: only these care
  // when a class is added, so a registration does not visit every class. First uses in several
  // threads may list classes at once.
  std::mutex waitingLock;
  std::vector<const ClassInfo*> waiting;
  std::vector<ClassInfo*> library;  // the library's own classes, in the order of their list
  // Ids handed to descriptor initializers that are still running: an Initialize they call gives
  // its classes other ids.
  std::vector<short> reserved;
  // Nodes refused because their class's name was registered: offered again once it is not (the
  // module that registered it was unloaded), and forgotten when they go.
  struct Duplicate {
    LinkNode* node;
    std::u16string qualified;
  };
  std::vector<Duplicate> duplicates;
  // Removed classes, in no order. A list through the classes themselves, so that a removal takes
  // no block: it runs in static destructors and in Initialize's clean-up.
  ClassInfo* retired = nullptr;

  // A change of the registry takes every block it needs first (std::bad_alloc then leaves the
  // registry as it was), then commits with stores and moves that cannot fail.
  short NextFreeId() const;  // 0: none left
  void Reserve(short id);
  // The registry owns the descriptor once Add returns; when Add throws, the caller still does.
  ClassInfo* Add(ClassDescriptor* descriptor);
  // The same, with the qualified name the caller built already.
  ClassInfo* Add(ClassDescriptor* descriptor, std::u16string qualified);
  void Remove(const ClassDescriptor* descriptor);  // takes no block
  void Forget(const LinkNode* node);
};

// Room for one more element, growing as push_back would, so that the push then cannot fail.
template <class T>
void RoomForOne(std::vector<T>& list) {
  if (list.size() == list.capacity()) list.reserve(list.size() < 4 ? 4 : 2 * list.size());
}

// Never destroyed: link nodes of modules unregister during static destruction.
Registry& TheRegistry();

const ClassInfo* FindClassInfo(std::u16string_view qualifiedName);
const ClassInfo* FindClassInfo(short id);

// A new object from the class's factory (null without one). While a factory runs, Initialize
// refuses to run: the call that asked for the object holds the registry's lookups.
Object* Make(const ClassInfo& cls);
bool Making();

// Registers the library's own classes (LibraryClasses.cpp), each one listed in Registry::library:
// false when std::bad_alloc stopped it, with the classes registered so far listed.
bool RegisterLibraryClasses(Registry& registry);

}  // namespace internal
}  // namespace kovra_api
