#include "kovra60/LibraryClasses.h"

#include <cstring>
#include <memory>
#include <new>

#include "CallLog.h"
#include "ClassData.h"
#include "HandleLink.h"
#include "Registry.h"
#include "kovra_api/Constants.h"

namespace kovra60 {
namespace {

enum LibraryClassIndex {
#define KOVRA60_INDEX(Name, Base) k##Name,
  KOVRA60_LIBRARY_CLASSES(KOVRA60_INDEX)
#undef KOVRA60_INDEX
      kLibraryClassCount
};

// Not through InitData: a module class deriving from a library class shows only its own InitData
// in the log. Before the library is initialized the object stays unbound.
void Bind(kovra_api::Object* object, int index) {
  const auto& library = kovra_api::internal::TheRegistry().library;
  object->GetImplementation()->cls =
      index < static_cast<int>(library.size()) ? library[index] : nullptr;
}

}  // namespace

#define KOVRA60_DEFINE_LIBRARY_CLASS(Name, Base)                                  \
  Name::Name() {                                                                  \
    Bind(this, k##Name);                                                          \
    if (kovra_api::internal::Logging()) kovra_api::internal::Log(#Name "()");     \
  }                                                                               \
  Name::~Name() {                                                                 \
    kovra_api::internal::ReleaseHandles(this);                                    \
    if (kovra_api::internal::Logging()) kovra_api::internal::Log("~" #Name "()"); \
  }                                                                               \
  static kovra_api::Object* Make##Name() { return new Name; }
KOVRA60_LIBRARY_CLASSES(KOVRA60_DEFINE_LIBRARY_CLASS)
#undef KOVRA60_DEFINE_LIBRARY_CLASS

namespace {

// The texts are built by the compiler: registration copies them only.
struct LibraryClass {
  const char* name;
  const char* schemaName;     // "<name>Type"
  const char* base;           // as the list gives it
  const char* qualifiedBase;  // in the base namespace
  kovra_api::MakeFunction make;
};

const LibraryClass kLibraryClasses[kLibraryClassCount] = {
#define KOVRA60_ENTRY(Name, Base) \
  {#Name, #Name "Type", #Base, KOVRA_BASE_NAMESPACE_URI ":" #Base, &Make##Name},
    KOVRA60_LIBRARY_CLASSES(KOVRA60_ENTRY)
#undef KOVRA60_ENTRY
};

}  // namespace
}  // namespace kovra60

namespace kovra_api {
namespace internal {

// Each class of the list in LibraryClasses.h, in its order (so ids 1, 2, ...): name, XML type
// "<name>Type", the base namespace URI with the empty prefix, its factory, the qualified name of
// its base ("Object" for kovra_api::Object), the empty equivalence, no version and no abstract
// flag. IdObject registers "id", the string every ID reference is matched against.
bool RegisterLibraryClasses(Registry& registry) {
  LogPause pause;  // the library's own registration is no call of a module
  try {
    registry.library.reserve(kovra60::kLibraryClassCount);
    for (const kovra60::LibraryClass& entry : kovra60::kLibraryClasses) {
      auto descriptor = std::make_unique<ClassDescriptor>(registry.NextFreeId());
      descriptor->SetName(String(entry.name));
      descriptor->SetSchemaName(String(entry.schemaName));
      descriptor->SetNamespace(String(KOVRA_BASE_NAMESPACE_URI), String(""));
      descriptor->SetMakeFunction(entry.make);
      const bool direct = std::strcmp(entry.base, "kovra_api::Object") == 0;
      descriptor->SetBaseClass(String(direct ? "Object" : entry.qualifiedBase));
      descriptor->SetEquivalenceClass(String(""));
      if (std::strcmp(entry.name, "IdObject") == 0) {
        descriptor->RegisterField(String("id"), kovraFieldString);
      }
      registry.library.push_back(registry.Add(descriptor.get()));
      descriptor.release();
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace internal
}  // namespace kovra_api
