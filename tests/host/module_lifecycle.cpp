// Hosts that load the module with dlopen and outlive its classes:
//
//   module_lifecycle read_at_exit  keeps a module object in a global and reads it in the global's
//                                  destructor, after the module's static objects took its class
//                                  away: the reads answer "no class", and the object goes cleanly
//   module_lifecycle two_copies    loads two copies of the module from two paths, unloads the
//                                  first: the next Initialize registers the second copy's classes
//
// Exit status 0 when every check held.

#include <dlfcn.h>
#include <kovra_api/kovra_api.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/host_check.h"

namespace {

using kovra_api::Library;
using kovra_api::Object;
using kovra_api::Result;
using kovra_api::String;

const char* const kClass = KOVRA_BASE_NAMESPACE_URI ":GUID";

using host_check::Check;
using host_check::g_failures;

Object* Make() {
  Object* object = Library::CreateObject(String(kClass));
  Check(object != nullptr, "CreateObject");
  if (object != nullptr) {
    Check(object->SetAttributeValue("id", String("kept")).Ok(), "id");
    Check(object->SetAttributeValue("value", String("0f3c")).Ok(), "value");
  }
  return object;
}

// Built before the module is loaded, so destroyed after the module's static objects.
struct Kept {
  Object* object = nullptr;
  ~Kept() {
    if (object == nullptr) return;
    String text;
    Check(object->GetAttributeValue("id", text).GetErrorCode(0) == kovra_api::kovraErrorNoClass,
          "a read at exit answers no class");
    Check(object->SetAttributeValue("value", String("1")).GetErrorCode(0) ==
              kovra_api::kovraErrorNoClass,
          "a set at exit answers no class");
    Check(object->GetDescriptor() == nullptr, "the object has no class at exit");
    delete object;
    // Exit statuses of static destructors are lost: a failure ends the process here.
    if (g_failures != 0) std::_Exit(1);
  }
};
Kept g_kept;

int ReadAtExit() {
  if (dlopen(KOVRA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL) == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  Check(Library::Initialize().Ok(), "Initialize");
  g_kept.object = Make();
  String text;
  Check(g_kept.object != nullptr && g_kept.object->GetAttributeValue("id", text).Ok() &&
            text == "kept",
        "the object reads while the module is loaded");
  return g_failures != 0;
}

// A copy of the module under another path: the loader takes it for another library.
std::string CopyOfModule() {
  char directory[] = "/tmp/kovra-copy-XXXXXX";
  if (mkdtemp(directory) == nullptr) return "";
  const std::string path = std::string(directory) + "/libkovraExtensions-copy.so";
  std::ifstream from(KOVRA_MODULE_PATH, std::ios::binary);
  std::ofstream to(path, std::ios::binary);
  to << from.rdbuf();
  return to.good() ? path : "";
}

int TwoCopies() {
  const std::string copy = CopyOfModule();
  Check(!copy.empty(), "the module is copied");
  if (copy.empty()) return 1;
  Check(Library::Initialize().Ok(), "Initialize");
  const int library = Library::GetClassCount();
  void* first = dlopen(KOVRA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  Check(first != nullptr && Library::Initialize().Ok(), "the first copy registers");
  const int all = Library::GetClassCount();
  Check(all > library, "the first copy has classes");
  void* second = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  Check(second != nullptr && second != first, "the second copy loads as another library");
  const Result refused = Library::Initialize();
  Check(refused.GetErrorCount() == all - library &&
            refused.GetErrorCode(0) == kovra_api::kovraErrorDuplicateClass,
        "the second copy's classes are refused as duplicates");

  Check(first != nullptr && dlclose(first) == 0, "the first copy unloads");
  Check(Library::GetClassCount() == library, "its classes go with it");
  const Result again = Library::Initialize();
  Check(again.Ok(), "the next Initialize registers the second copy");
  Check(Library::GetClassCount() == all, "with every class");
  Object* object = Make();
  Check(object != nullptr, "an object of the second copy");
  delete object;

  Check(second != nullptr && dlclose(second) == 0, "the second copy unloads");
  Check(Library::GetClassCount() == library, "and its classes with it");
  std::remove(copy.c_str());
  rmdir(copy.substr(0, copy.rfind('/')).c_str());
  return g_failures != 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string how = argc == 2 ? argv[1] : "";
  if (how == "read_at_exit") return ReadAtExit();
  if (how == "two_copies") return TwoCopies();
  std::fprintf(stderr, "usage: module_lifecycle read_at_exit|two_copies\n");
  return 2;
}
