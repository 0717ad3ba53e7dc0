// A plug-in host: it loads the module with dlopen, never unloads it, and keeps a module object in
// a global until the process exits. The module's static objects were built after the global, so
// they are destroyed first and take the module's classes out of the registry; the global then
// destroys its object while the module's code is still mapped. That must go cleanly, with the
// object's handles and configuration entries.
//
//   exit_after_dlopen handle|configuration|alone  the object held by a handle (and a reference
//                                                  on it), named in a configuration, or neither
//   exit_after_dlopen cycles                       loads, uses and unloads the module a few times:
//                                                  no cycle leaves a block behind
//
// Exit status 0 when every check held.

#include <dlfcn.h>
#include <kovra_api/kovra_api.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host_check.h"
#include "sdk/heap_counter.h"

namespace {

using kovra_api::Configuration;
using kovra_api::Handle;
using kovra_api::Library;
using kovra_api::Object;
using kovra_api::Reference;
using kovra_api::String;

const char* const kClass = KOVRA_BASE_NAMESPACE_URI ":GUID";
const char* const kUri = "urn:kept";
const char* const kId = "a kept id, longer than the inline storage of a string";

using host_check::Check;
using host_check::g_failures;

// What the host keeps until exit. Its destructor runs after the module's static destructors.
struct Kept {
  Object* object = nullptr;
  Handle handle;
  Reference reference;
  Configuration configuration;
  bool held = false;   // by the handle and the reference
  bool named = false;  // in the configuration

  ~Kept() {
    if (object == nullptr) return;
    delete object;
    if (held) {
      Check(handle.GetObject() == nullptr, "the handle reads as no object");
      Check(!reference.IsHandle(), "the reference reads as no object");
      Check(std::strcmp(reference.GetString(), kId) == 0, "the reference keeps the object's id");
    }
    if (named) Check(configuration.Resolve(String(kUri)) == nullptr, "the entry reads as none");
    // Exit statuses of static destructors are lost: a failure ends the process here.
    if (g_failures != 0) std::_Exit(1);
  }
};

Kept g_kept;

void* Load() {
  void* module = dlopen(KOVRA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) std::fprintf(stderr, "dlopen: %s\n", dlerror());
  Check(module != nullptr, "the module loads");
  if (module != nullptr) Check(Library::Initialize().Ok(), "Initialize");
  return module;
}

Object* Make() {
  Object* object = Library::CreateObject(String(kClass));
  Check(object != nullptr, "CreateObject");
  if (object == nullptr) return nullptr;
  Check(object->SetAttributeValue("id", String(kId)).Ok(), "id");
  Check(object->SetAttributeValue("value", String("0f3c")).Ok(), "value");
  return object;
}

int KeepUntilExit(const std::string& how) {
  if (how != "handle" && how != "configuration" && how != "alone") {
    std::fprintf(stderr, "usage: exit_after_dlopen handle|configuration|alone|cycles\n");
    return 2;
  }
  if (Load() == nullptr) return 1;
  g_kept.object = Make();
  if (g_kept.object == nullptr) return 1;
  if (how == "handle") {
    g_kept.handle = Handle(g_kept.object);
    g_kept.reference = Reference(g_kept.handle);
    g_kept.held = true;
  } else if (how == "configuration") {
    g_kept.configuration.Add(String(kUri), g_kept.object);
    g_kept.named = true;
  }
  return g_failures != 0 ? 1 : 0;
}

// Each cycle makes objects in every way above, destroys them and unloads the module.
int Cycles() {
  long settled = 0;
  for (int cycle = 1; cycle <= 4; ++cycle) {
    void* module = Load();
    if (module == nullptr) return 1;
    {
      Object* object = Make();
      Object* named = Make();
      Configuration configuration;
      configuration.Add(String(kUri), named);
      const Reference reference{Handle(object)};
      delete object;
      delete named;
      Check(!reference.IsHandle() && configuration.Resolve(String(kUri)) == nullptr,
            "destroyed objects read as none");
    }
    Check(dlclose(module) == 0, "dlclose");
    // The first cycle also makes what the library keeps from first use on.
    if (cycle == 1) settled = sdk_test::LiveBlocks();
    if (sdk_test::LiveBlocks() != settled) {
      std::fprintf(stderr, "cycle %d: %ld live blocks, %ld after the first\n", cycle,
                   sdk_test::LiveBlocks(), settled);
      Check(false, "a load and unload cycle leaves no block behind");
    }
  }
  return g_failures != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string how = argc == 2 ? argv[1] : "";
  return how == "cycles" ? Cycles() : KeepUntilExit(how);
}
