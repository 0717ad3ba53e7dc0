// kovra-registry: loads the extension module into the library, lets the library run the
// registrations, and prints what was registered.
//
//   kovra-registry [--json] [--module PATH | --module=PATH] [--help]
//
// By default a listing per schema; with --json one JSON object per line and per class, in the
// order the library registered them. Exits with 1 when the module cannot be loaded, a
// registration failed, the module registered no class or the output could not be written, with 2
// on a bad command line.

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <kovra60/Enumerations.h>
#include <kovra_api/ClassDescriptor.h>
#include <kovra_api/Constants.h>
#include <kovra_api/Library.h>
#include <kovra_api/Result.h>
#include <kovra_api/String.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using kovra_api::ClassDescriptor;
using kovra_api::FieldDescriptor;
using kovra_api::String;

const char* Text(const String& s) { return static_cast<const char*>(s); }

// "1 class", "2 classes".
std::string Count(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The module file ------------------------------------------------------------------------------

// A file the loader would map beyond its end faults inside dlopen (SIGBUS) instead of failing,
// so the ELF header, the program header table and every segment are checked against the file's
// size first.
struct ModuleFile {
  std::vector<unsigned char> bytes;
  bool read = false;  // false: not a readable regular file, left to dlopen
};

ModuleFile ReadModuleFile(const char* path) {
  ModuleFile file;
  // Without a slash dlopen searches its library path, not this name.
  if (std::strchr(path, '/') == nullptr) return file;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return file;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    file.bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < file.bytes.size()) {
      const ssize_t n = read(fd, file.bytes.data() + done, file.bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    file.bytes.resize(done);
    file.read = true;
  }
  close(fd);
  return file;
}

template <class T>
bool ReadAt(const std::vector<unsigned char>& bytes, uint64_t offset, T& out) {
  if (offset > bytes.size() || sizeof(T) > bytes.size() - offset) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

struct Elf32 {
  typedef Elf32_Ehdr Ehdr;
  typedef Elf32_Phdr Phdr;
};

struct Elf64 {
  typedef Elf64_Ehdr Ehdr;
  typedef Elf64_Phdr Phdr;
};

uint64_t End(uint64_t offset, uint64_t size) {
  return size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
}

// What lies beyond the end of the file ("segment 3 ends at byte 4096"), or "" when nothing does.
template <class E>
std::string BeyondEnd(const std::vector<unsigned char>& bytes) {
  const uint64_t size = bytes.size();
  typename E::Ehdr header{};
  if (!ReadAt(bytes, 0, header)) {
    return "the ELF header ends at byte " + std::to_string(sizeof header);
  }
  if (header.e_phnum == 0) return "";
  const uint64_t tableEnd =
      End(header.e_phoff, uint64_t{header.e_phnum} * uint64_t{header.e_phentsize});
  if (tableEnd > size) return "the program header table ends at byte " + std::to_string(tableEnd);
  if (header.e_phentsize < sizeof(typename E::Phdr)) return "";  // dlopen refuses it
  for (int i = 0; i < header.e_phnum; ++i) {
    typename E::Phdr segment{};
    if (!ReadAt(bytes, header.e_phoff + uint64_t(i) * header.e_phentsize, segment)) break;
    const uint64_t segmentEnd = End(segment.p_offset, segment.p_filesz);
    if (segmentEnd > size) {
      return "segment " + std::to_string(i) + " ends at byte " + std::to_string(segmentEnd);
    }
  }
  return "";
}

bool IsElf(const std::vector<unsigned char>& bytes) {
  return bytes.size() >= SELFMAG && std::memcmp(bytes.data(), ELFMAG, SELFMAG) == 0;
}

// The refusal of a file shorter than its ELF header declares, or "". A file that is not ELF,
// or not of this machine's byte order, is left to dlopen, which refuses it before mapping.
std::string CheckModuleFile(const ModuleFile& file) {
  if (!file.read || !IsElf(file.bytes) || file.bytes.size() <= EI_DATA) return "";
  const unsigned char order = file.bytes[EI_DATA];
  const unsigned char native =
      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  if (order != native) return "";
  std::string beyond;
  if (file.bytes[EI_CLASS] == ELFCLASS64) beyond = BeyondEnd<Elf64>(file.bytes);
  if (file.bytes[EI_CLASS] == ELFCLASS32) beyond = BeyondEnd<Elf32>(file.bytes);
  if (beyond.empty()) return "";
  return "the file is " + Count(static_cast<long>(file.bytes.size()), "byte", "bytes") +
         ", shorter than its ELF header declares: " + beyond;
}

// Kind names -----------------------------------------------------------------------------------

const char* ConstantKindName(int kind) {
  switch (kind) {
    case kovra_api::kovraFieldBool:
      return "kovraFieldBool";
    case kovra_api::kovraFieldInt:
      return "kovraFieldInt";
    case kovra_api::kovraFieldDouble:
      return "kovraFieldDouble";
    case kovra_api::kovraFieldString:
      return "kovraFieldString";
    case kovra_api::kovraFieldIdRef:
      return "kovraFieldIdRef";
    case kovra_api::kovraFieldIdRefs:
      return "kovraFieldIdRefs";
    case kovra_api::kovraFieldElement:
      return "kovraFieldElement";
    case kovra_api::kovraFieldElements:
      return "kovraFieldElements";
    case kovra_api::kovraFieldUriRef:
      return "kovraFieldUriRef";
    case kovra_api::kovraFieldUriRefs:
      return "kovraFieldUriRefs";
    case kovra_api::kovraFieldStringElement:
      return "kovraFieldStringElement";
    case kovra_api::kovraFieldVector:
      return "kovraFieldVector";
  }
  return nullptr;
}

// Any other kind is an enumeration's field-kind id (EnumBase::Init).
bool IsEnumeration(int kind) { return ConstantKindName(kind) == nullptr; }

// The library's own enumerations; the module's are counted in its schemas.
bool IsLibraryEnumeration(int kind) {
  return kind == kovra60::kovraFieldEnumRepresentationFormatType ||
         kind == kovra60::kovraFieldEnumUserValueDataType;
}

// An enumerated field registers its enumeration's type as its class, and the enumeration's
// field-kind id is named after that type (kovraFieldEnum<Type>).
std::string KindName(const FieldDescriptor& f) {
  if (const char* name = ConstantKindName(f.GetKind())) return name;
  return f.HasClass() ? std::string("kovraFieldEnum") + Text(f.GetClass()) : "enumeration";
}

// Output ---------------------------------------------------------------------------------------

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

std::string Quote(const String& text) { return Quote(Text(text)); }

// Keys are only ever added at the end, so that readers of the earlier keys keep working.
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
  out += ",\"deprecated\":" + std::to_string(f.IsDeprecated() ? 1 : 0);
  out += ",\"kind_name\":" + Quote(KindName(f).c_str()) + "}";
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
  for (int i = 0; i < d.GetFieldCount(); ++i) {
    out += (i ? "," : "") + FieldJson(d.GetField(i));
  }
  return out + "]}";
}

// The listing ----------------------------------------------------------------------------------

// The library knows a class's schema only by the version text every descriptor of the schema
// is given ("6.0 KOVRAVYSSchema.xsd"), with its namespace URI and prefix. A deprecated class is
// given no version: it belongs to the schema registered next to it in the same namespace.
struct Group {
  bool module;
  std::string version;  // empty: the library's classes, or module classes of no known schema
  std::string uri;
  std::string prefix;
  std::vector<const ClassDescriptor*> classes;
  int fields = 0;
  int enumerations = 0;
};

std::string GroupKey(bool module, const std::string& version, const ClassDescriptor& d) {
  return std::string(module ? "m" : "l") + version + '\n' + Text(d.GetNamespaceURI()) + '\n' +
         Text(d.GetPrefix());
}

std::vector<Group> GroupClasses() {
  const int count = kovra_api::Library::GetClassCount();
  std::vector<const ClassDescriptor*> all;
  for (int i = 0; i < count; ++i) all.push_back(kovra_api::Library::GetClassAt(i));
  auto sameNamespace = [](const ClassDescriptor* a, const ClassDescriptor* b) {
    return a->IsFromLinkNode() && b->IsFromLinkNode() &&
           std::strcmp(Text(a->GetNamespaceURI()), Text(b->GetNamespaceURI())) == 0 &&
           std::strcmp(Text(a->GetPrefix()), Text(b->GetPrefix())) == 0;
  };
  // A versionless class takes the version of the module class before it, else of the one after.
  std::vector<std::string> versions(all.size());
  std::vector<bool> known(all.size(), false);
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i]->IsFromLinkNode() && all[i]->HasVersion()) {
      versions[i] = Text(all[i]->GetVersion());
      known[i] = true;
    }
  }
  for (size_t i = 0; i < all.size(); ++i) {
    if (!all[i]->IsFromLinkNode() || known[i]) continue;
    if (i > 0 && known[i - 1] && sameNamespace(all[i - 1], all[i])) {
      versions[i] = versions[i - 1];
      known[i] = true;
      continue;
    }
    size_t next = i + 1;
    while (next < all.size() && !known[next] && sameNamespace(all[next], all[i])) ++next;
    if (next < all.size() && known[next] && sameNamespace(all[next], all[i])) {
      versions[i] = versions[next];
      known[i] = true;
    }
  }

  std::vector<Group> groups;
  std::map<std::string, size_t> byKey;
  std::set<int> counted;
  for (size_t i = 0; i < all.size(); ++i) {
    const ClassDescriptor& d = *all[i];
    const std::string key = GroupKey(d.IsFromLinkNode() != 0, versions[i], d);
    auto found = byKey.find(key);
    if (found == byKey.end()) {
      found = byKey.emplace(key, groups.size()).first;
      groups.push_back(Group{d.IsFromLinkNode() != 0,
                             versions[i],
                             Text(d.GetNamespaceURI()),
                             Text(d.GetPrefix()),
                             {}});
    }
    Group& group = groups[found->second];
    group.classes.push_back(&d);
    group.fields += d.GetFieldCount();
    // An enumeration counts in the schema of the first class that registers a field of it.
    for (int f = 0; f < d.GetFieldCount(); ++f) {
      const int kind = d.GetField(f).GetKind();
      if (IsEnumeration(kind) && !IsLibraryEnumeration(kind) && counted.insert(kind).second) {
        ++group.enumerations;
      }
    }
  }
  return groups;
}

std::string GroupTitle(const Group& g) {
  std::string title;
  if (!g.module) {
    title = "library";
  } else if (g.version.empty()) {
    title = "module classes of no schema version";
  } else {
    // "6.0 KOVRAVYSSchema.xsd": the schema file, then its version.
    const size_t blank = g.version.rfind(' ');
    if (blank != std::string::npos && blank > 0 && blank + 1 < g.version.size()) {
      title =
          "schema " + g.version.substr(blank + 1) + " (version " + g.version.substr(0, blank) + ")";
    } else {
      title = "schema " + g.version;
    }
  }
  title += ", namespace " + g.uri;
  if (!g.prefix.empty()) title += ", prefix " + g.prefix;
  return title;
}

void PrintListing() {
  const std::vector<Group> groups = GroupClasses();
  int schemas = 0, moduleClasses = 0, moduleFields = 0, enumerations = 0;
  int libraryClasses = 0, libraryFields = 0;
  for (const Group& g : groups) {
    std::string counts = Count(static_cast<long>(g.classes.size()), "class", "classes");
    if (g.module) counts += ", " + Count(g.enumerations, "enumeration", "enumerations");
    counts += ", " + Count(g.fields, "field", "fields");
    std::printf("%s: %s\n", GroupTitle(g).c_str(), counts.c_str());
    for (const ClassDescriptor* d : g.classes) {
      std::printf("  %5d %-28s %-32s %s%s\n", d->GetId(), Text(d->GetName()),
                  Text(d->GetSchemaName()), d->IsDeprecated() ? "(deprecated) " : "",
                  Count(d->GetFieldCount(), "field", "fields").c_str());
    }
    if (g.module) {
      schemas += g.version.empty() ? 0 : 1;
      moduleClasses += static_cast<int>(g.classes.size());
      moduleFields += g.fields;
      enumerations += g.enumerations;
    } else {
      libraryClasses += static_cast<int>(g.classes.size());
      libraryFields += g.fields;
    }
  }
  std::printf("total: %s, %s, %s, %s from the module; %s, %s from the library\n",
              Count(schemas, "schema", "schemas").c_str(),
              Count(moduleClasses, "class", "classes").c_str(),
              Count(enumerations, "enumeration", "enumerations").c_str(),
              Count(moduleFields, "field", "fields").c_str(),
              Count(libraryClasses, "class", "classes").c_str(),
              Count(libraryFields, "field", "fields").c_str());
}

// The command line -----------------------------------------------------------------------------

int ModuleClasses() {
  int count = 0;
  for (int i = 0; i < kovra_api::Library::GetClassCount(); ++i) {
    count += kovra_api::Library::GetClassAt(i)->IsFromLinkNode() ? 1 : 0;
  }
  return count;
}

const char kUsage[] = "usage: kovra-registry [--json] [--module PATH | --module=PATH] [--help]\n";

int Usage() {
  std::fprintf(stderr, "%s", kUsage);
  return 2;
}

int Help() {
  std::printf(
      "%s\n"
      "Loads an extension module into the library, lets the library register every class the\n"
      "module describes, and prints what was registered.\n"
      "\n"
      "options:\n"
      "  --json             one JSON object per line and per class, in registration order\n"
      "                     (the library's classes first); each field gives its kind as a\n"
      "                     number and, as \"kind_name\", by name\n"
      "  --module PATH, --module=PATH\n"
      "                     the module to load (default: %s)\n"
      "  -h, --help         this text\n"
      "\n"
      "Without --json: the classes by schema in registration order (the library's classes first),\n"
      "each schema with its namespace and its numbers of classes, enumerations and fields, then a\n"
      "total line.\n"
      "\n"
      "Exit status: 0 on success; 1 when the module cannot be loaded (a file shorter than its ELF\n"
      "header declares is refused before it is loaded), a registration is refused, the module\n"
      "registers no class or the output cannot be written; 2 on a bad command line.\n",
      kUsage, KOVRA_DEFAULT_MODULE);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kovra-registry: cannot write the help text: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  const char* module = KOVRA_DEFAULT_MODULE;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      return Help();
    } else if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
      module = argv[++i];
    } else if (std::strncmp(argv[i], "--module=", 9) == 0) {
      module = argv[i] + 9;
    } else {
      return Usage();
    }
  }

  const ModuleFile file = ReadModuleFile(module);
  const std::string refusal = CheckModuleFile(file);
  if (!refusal.empty()) {
    std::fprintf(stderr, "kovra-registry: cannot load %s: %s\n", module, refusal.c_str());
    return 1;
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
    std::fprintf(stderr, "kovra-registry: registration failed: %s\n", Text(result.GetMessage()));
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
