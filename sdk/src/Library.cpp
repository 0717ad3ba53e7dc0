#include "kovra_api/Library.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "Access.h"
#include "ClassData.h"
#include "DescriptorFacts.h"
#include "Registry.h"
#include "Text.h"
#include "kovra_api/Constants.h"
#include "kovra_api/Object.h"

namespace kovra_api {
namespace {

// The narrow text for a message. Its block refused, the string gives "": that is a refusal here.
std::string Narrowed(const String& text) {
  const char* narrow = text;
  if (*narrow == '\0' && text.GetLength() != 0) throw std::bad_alloc();
  return narrow;
}

std::string Label(const ClassDescriptor& descriptor) {
  if (descriptor.GetName().IsEmpty()) return "(unnamed)";
  if (descriptor.GetNamespaceURI().IsEmpty()) return Narrowed(descriptor.GetName());
  return Narrowed(descriptor.GetNamespaceURI()) + ":" + Narrowed(descriptor.GetName());
}

// Why a field's kind takes no value form, or "".
std::string UnknownKinds(const ClassDescriptor& descriptor) {
  std::string why;
  for (int i = 0; i < descriptor.GetFieldCount(); ++i) {
    const FieldDescriptor& field = descriptor.GetField(i);
    if (internal::ShapeOf(field) != internal::Shape::kNone) continue;
    why += why.empty() ? "" : ", ";
    why += "field \"" + Narrowed(field.GetName()) + "\" has kind " +
           std::to_string(field.GetKind()) + ", which is no field kind";
  }
  return why;
}

// Whether the bases of the class, followed through the registry, lead back to it. The registry
// holds no cycle (every class is tested so), so the walk ends: at a name of no class, at a text
// that names none (the root "Object": every qualified name has a ':'), or at one of the library's
// own classes, whose bases are the library's.
bool ClosesACycle(const ClassDescriptor& descriptor, std::u16string_view qualified) {
  std::u16string_view base = internal::View(descriptor.GetBaseClass());
  while (base != qualified) {
    if (base.find(u':') == std::u16string_view::npos) return false;
    const internal::ClassInfo* info = internal::FindClassInfo(base);
    if (info == nullptr || !info->descriptor->IsFromLinkNode()) return false;
    base = internal::View(info->descriptor->GetBaseClass());
  }
  return true;
}

// Why a described class cannot be registered, or 0; an accepted class gets its qualified name.
// The texts are built only for a refusal. A class whose description lost a block is refused for
// memory before anything else is asked: the rest of its facts may be missing for that reason.
int Refusal(const ClassDescriptor& descriptor, int described, bool lost, short id, std::string& why,
            std::u16string& qualified) {
  if (lost) return kovraErrorOutOfMemory;
  if (described == 0) {
    if (why.empty()) why = "its descriptor initializer failed";
    why = "class " + Label(descriptor) + " was refused: " + why;
    return kovraErrorBadRegistration;
  }
  if (descriptor.GetName().IsEmpty()) {
    why = "a class without a name was refused";
    return kovraErrorBadRegistration;
  }
  if (descriptor.GetNamespaceURI().IsEmpty()) {
    why = "class " + Label(descriptor) + " was refused: it has no namespace";
    return kovraErrorBadRegistration;
  }
  if (descriptor.GetMakeFunction() == nullptr) {
    why = "class " + Label(descriptor) + " was refused: it has no make function";
    return kovraErrorBadRegistration;
  }
  if (descriptor.GetId() != id) {
    why = "class " + Label(descriptor) + " was refused: its initializer changed the class id";
    return kovraErrorBadRegistration;
  }
  const std::string kinds = UnknownKinds(descriptor);
  if (!kinds.empty()) {
    why = "class " + Label(descriptor) + " was refused: " + kinds;
    return kovraErrorBadRegistration;
  }
  qualified = internal::QualifiedName(descriptor);
  if (internal::FindClassInfo(qualified) != nullptr) {
    why = "class " + Label(descriptor) + " is already registered";
    return kovraErrorDuplicateClass;
  }
  if (ClosesACycle(descriptor, qualified)) {
    why = "class " + Label(descriptor) + " was refused: its base " +
          Narrowed(descriptor.GetBaseClass()) + " leads back to it";
    return kovraErrorBadRegistration;
  }
  return 0;
}

// Runs the node's initializer. One that throws has failed: the exception stops here, with its
// text in why. A std::bad_alloc is the allocator's refusal, as a block refused to a descriptor
// call is: it goes on to the caller, and so does one that building the text meets.
int Describe(LinkNode* node, LinkRecord& record, std::string& why) {
  const DescribeFunction describe = node->GetFunction();
  if (describe == nullptr) return 0;
  try {
    return describe(&record);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    why = std::string("its descriptor initializer threw: ") + e.what();
  } catch (...) {
    why = "its descriptor initializer threw";
  }
  return 0;
}

// Files an error; false when a block for its message or for the result's list was refused (the
// result then reads as out of memory).
bool Filed(Result& result, int code, const std::string& why) {
  const unsigned lost = internal::t_lostTexts;
  result.AddError(Error(code, String(why.c_str())));
  return internal::t_lostTexts == lost && result.GetErrorCode(result.GetErrorCount() - 1) == code;
}

// The id handed to a running initializer, until it returns or throws.
struct Reservation {
  Reservation(internal::Registry& registry, short id) : registry(registry) { registry.Reserve(id); }
  ~Reservation() { registry.reserved.pop_back(); }
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  internal::Registry& registry;
};

}  // namespace

// A factory that calls Initialize runs inside a call that holds the registry's lookups; an
// initializer that calls it has its class's id reserved, so the nested call registers the nodes
// after it with other ids.
Result Library::Initialize() {
  if (internal::Making()) {
    return Result(kovraErrorBadRegistration,
                  "Initialize was called from a make function; nothing was registered");
  }
  internal::Registry& registry = internal::TheRegistry();
  // All of the library's classes or none: without them no module class can be registered, and
  // a later call tries again.
  if (!registry.libraryRegistered) {
    bool whole = internal::RegisterLibraryClasses(registry);
    for (const internal::ClassInfo* info : registry.library) {
      whole = whole && !info->descriptor->facts_->LostABlock();
    }
    if (!whole) {
      for (const internal::ClassInfo* info : registry.library) registry.Remove(info->descriptor);
      registry.library.clear();
      return Result(kovraErrorOutOfMemory);
    }
    registry.libraryRegistered = true;
  }
  // A node refused for a name that a node now gone held runs again, in its place in the chain.
  std::size_t kept = 0;
  for (internal::Registry::Duplicate& entry : registry.duplicates) {
    if (internal::FindClassInfo(entry.qualified) == nullptr) {
      entry.node->ran_ = false;
    } else {
      registry.duplicates[kept++] = std::move(entry);
    }
  }
  registry.duplicates.resize(kept);
  Result result;
  // Registers the node's class, or files in result why not. False when the allocator refused a
  // block, of either form, anywhere on the way: the registry is then as it was for the class, and
  // the node waits for the next Initialize (a host that freed memory calls it again).
  const auto registered = [&registry, &result](LinkNode* node) -> bool {
    const short id = registry.NextFreeId();
    if (id == 0) return Filed(result, kovraErrorBadRegistration, "no class id is left");
    LinkRecord record = {node, nullptr, nullptr};
    try {
      // Held until registered: refused, or left by an exception, it is discarded.
      auto descriptor = std::make_unique<ClassDescriptor>(id);
      descriptor->facts_->fromLinkNode = true;
      record.descriptor = descriptor.get();
      std::string why;
      int described = 0;
      {
        const Reservation reservation(registry, id);
        described = Describe(node, record, why);
      }
      std::u16string qualified;
      const int code =
          Refusal(*descriptor, described, descriptor->facts_->LostABlock(), id, why, qualified);
      if (code == kovraErrorOutOfMemory) throw std::bad_alloc();
      if (code != 0) {
        if (code == kovraErrorDuplicateClass) internal::RoomForOne(registry.duplicates);
        if (!Filed(result, code, why)) throw std::bad_alloc();
        if (record.classId != nullptr) *record.classId = kovraClassUnregistered;
        if (code == kovraErrorDuplicateClass) {
          registry.duplicates.push_back({node, std::move(qualified)});
        }
        return true;
      }
      // A descriptor that met problems is registered all the same; the result tells them.
      if (!descriptor->facts_->problems.empty()) {
        std::string text = "class " + Label(*descriptor) + ": ";
        for (const std::string& problem : descriptor->facts_->problems) {
          text += problem;
          text += "; ";
        }
        text.resize(text.size() - 2);
        if (!Filed(result, kovraErrorBadRegistration, text)) throw std::bad_alloc();
      }
      registry.Add(descriptor.get(), std::move(qualified));
      node->descriptor_ = descriptor.release();
      return true;
    } catch (const std::bad_alloc&) {
      if (record.classId != nullptr) *record.classId = kovraClassUnregistered;
      return false;
    }
  };
  for (LinkNode* node = LinkNodeAccess::First(); node != nullptr; node = node->next_) {
    if (node->ran_) continue;
    node->ran_ = true;
    if (!registered(node)) {
      node->ran_ = false;
      result.AddError(Error(kovraErrorOutOfMemory));
    }
  }
  return result;
}

int Library::GetClassCount() { return static_cast<int>(internal::TheRegistry().classes.size()); }

const ClassDescriptor* Library::GetClassAt(int index) {
  const auto& classes = internal::TheRegistry().classes;
  if (index < 0 || index >= static_cast<int>(classes.size())) return nullptr;
  return classes[index]->descriptor;
}

const ClassDescriptor* Library::FindClass(const String& qualifiedName) try {
  const internal::ClassInfo* info = internal::FindClassInfo(internal::View(qualifiedName));
  return info != nullptr ? info->descriptor : nullptr;
} catch (const std::bad_alloc&) {
  return nullptr;
}

const ClassDescriptor* Library::FindClass(short id) try {
  const internal::ClassInfo* info = internal::FindClassInfo(id);
  return info != nullptr ? info->descriptor : nullptr;
} catch (const std::bad_alloc&) {
  return nullptr;
}

Object* Library::CreateObject(const String& qualifiedName) try {
  const internal::ClassInfo* info = internal::FindClassInfo(internal::View(qualifiedName));
  Object* made = info != nullptr ? internal::Make(*info) : nullptr;
  if (made == nullptr) return nullptr;
  try {
    Result refused;
    return internal::Made(made, *info, nullptr, refused) ? made : nullptr;
  } catch (const std::bad_alloc&) {
    delete made;
    return nullptr;
  }
} catch (const std::bad_alloc&) {
  return nullptr;
}

}  // namespace kovra_api
