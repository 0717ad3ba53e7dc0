// kovra-registry: loads the extension module into the library, lets the library run the
// registrations, and prints what was registered.
//
//   kovra-registry [--json] [--module PATH]
//
// By default a short listing per namespace; with --json one JSON object per line and per class,
// in the order the library registered them. Exits with 1 when the module cannot be loaded, a
// registration failed, the module registered no class or the output could not be written, with 2
// on a bad command line.

#include <dlfcn.h>
#include <kovra_api/ClassDescriptor.h>
#include <kovra_api/Library.h>
#include <kovra_api/Result.h>
#include <kovra_api/String.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using kovra_api::ClassDescriptor;
using kovra_api::FieldDescriptor;
using kovra_api::String;

std::string Quote(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Quote(const String& text) { return Quote(static_cast<const char*>(text)); }

std::string FieldJson(const FieldDescriptor& f) {
  std::string out = "{\"name\":" + Quote(f.GetName()) + ",\"kind\":" + std::to_string(f.GetKind());
  out += ",\"class\":" + (f.HasClass() ? Quote(f.GetClass()) : "null");
  out += ",\"allowed\":";
  if (f.HasAllowedValues()) {
    out += "[";
    for (int i = 0; i < f.GetAllowedValueCount(); ++i) {
      out += (i ? "," : "") + Quote(f.GetAllowedValue(i));
    }
    out += "]";
  } else {
    out += "null";
  }
  out += ",\"length\":" + (f.HasLength() ? std::to_string(f.GetLength()) : "null");
  out += ",\"required\":" + std::to_string(f.IsRequired() ? 1 : 0);
  out += ",\"default\":" + (f.HasDefault() ? Quote(f.GetDefault()) : "null");
  out += ",\"deprecated\":" + std::to_string(f.IsDeprecated() ? 1 : 0) + "}";
  return out;
}

std::string ClassJson(const ClassDescriptor& d) {
  std::string out = "{\"id\":" + std::to_string(d.GetId());
  out += ",\"module\":" + std::string(d.IsFromLinkNode() ? "true" : "false");
  out += ",\"qualified\":" + Quote(d.GetQualifiedName());
  out += ",\"name\":" + Quote(d.GetName());
  out += ",\"xml_type\":" + Quote(d.GetSchemaName());
  out += ",\"version\":" + (d.HasVersion() ? Quote(d.GetVersion()) : "null");
  out += ",\"namespace\":" + Quote(d.GetNamespaceURI());
  out += ",\"prefix\":" + Quote(d.GetPrefix());
  out += ",\"base\":" + Quote(d.GetBaseClass());
  out += ",\"equivalence\":" + Quote(d.GetEquivalenceClass());
  out += ",\"abstract\":" + (d.HasAbstract() ? std::to_string(d.IsAbstract() ? 1 : 0) : "null");
  out += ",\"deprecated\":" + std::to_string(d.IsDeprecated() ? 1 : 0);
  out += ",\"fields\":[";
  for (int i = 0; i < d.GetFieldCount(); ++i) out += (i ? "," : "") + FieldJson(d.GetField(i));
  return out + "]}";
}

void PrintListing() {
  // Namespaces in the order their first class was registered.
  std::vector<std::string> order;
  std::map<std::string, std::vector<const ClassDescriptor*>> classes;
  for (int i = 0; i < kovra_api::Library::GetClassCount(); ++i) {
    const ClassDescriptor* d = kovra_api::Library::GetClassAt(i);
    const std::string uri = static_cast<const char*>(d->GetNamespaceURI());
    if (classes[uri].empty()) order.push_back(uri);
    classes[uri].push_back(d);
  }
  for (const std::string& uri : order) {
    int fields = 0, fromModule = 0;
    for (const ClassDescriptor* d : classes[uri]) {
      fields += d->GetFieldCount();
      fromModule += d->IsFromLinkNode() ? 1 : 0;
    }
    std::printf("%s: %zu classes (%d from the module), %d fields\n", uri.c_str(),
                classes[uri].size(), fromModule, fields);
    for (const ClassDescriptor* d : classes[uri]) {
      std::printf(
          "  %5d %-28s %-32s %s%d field%s\n", d->GetId(), static_cast<const char*>(d->GetName()),
          static_cast<const char*>(d->GetSchemaName()), d->IsFromLinkNode() ? "" : "(library) ",
          d->GetFieldCount(), d->GetFieldCount() == 1 ? "" : "s");
    }
  }
}

int ModuleClasses() {
  int count = 0;
  for (int i = 0; i < kovra_api::Library::GetClassCount(); ++i) {
    count += kovra_api::Library::GetClassAt(i)->IsFromLinkNode() ? 1 : 0;
  }
  return count;
}

int Usage() {
  std::fprintf(stderr, "usage: kovra-registry [--json] [--module PATH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  const char* module = KOVRA_DEFAULT_MODULE;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
      module = argv[++i];
    } else {
      return Usage();
    }
  }

  // An application initializes the library, then loads the module; the library registers the
  // module's classes when it is initialized again.
  kovra_api::Result result = kovra_api::Library::Initialize();
  const int before = ModuleClasses();
  void* handle = dlopen(module, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "kovra-registry: cannot load %s: %s\n", module, dlerror());
    return 1;
  }
  kovra_api::Result registered = kovra_api::Library::Initialize();
  for (int i = 0; i < registered.GetErrorCount(); ++i) {
    result.AddError(kovra_api::Error(registered.GetErrorCode(i), registered.GetErrorMessage(i)));
  }
  if (result.HasError()) {
    std::fprintf(stderr, "kovra-registry: registration failed: %s\n",
                 static_cast<const char*>(result.GetMessage()));
    return 1;
  }
  // Anything else that loads (the library itself, an unrelated library) would list only the
  // library's classes, which is no listing of a module.
  if (ModuleClasses() == before) {
    std::fprintf(stderr, "kovra-registry: the module \"%s\" registered no class\n", module);
    return 1;
  }

  if (json) {
    for (int i = 0; i < kovra_api::Library::GetClassCount(); ++i) {
      std::printf("%s\n", ClassJson(*kovra_api::Library::GetClassAt(i)).c_str());
    }
  } else {
    PrintListing();
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kovra-registry: cannot write the listing: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
