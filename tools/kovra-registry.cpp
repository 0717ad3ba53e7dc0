// kovra-registry: loads the extension module into the library, lets the library run the
// registrations, and prints what was registered.
//
//   kovra-registry [--json] [--module PATH | --module=PATH] [--help]
//
// By default a listing per schema; with --json one JSON object per line and per class, in the
// order the library registered them. Exits with 1 when the module cannot be loaded, a
// registration failed, the module registered no class or the output could not be written, with 2
// on a bad command line. Loading a module runs its code: the tool is for modules one trusts.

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

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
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

// A file the loader would map beyond its end faults inside dlopen (SIGBUS) instead of failing, and
// dlopen waits forever on a FIFO, so the file is checked first: it must be a regular file, and
// what its ELF header declares (the program header table, every segment, the section header
// table) must lie within it. Only those headers are read, so that the size of the file costs
// nothing. The checks are of consistency only: a module runs its code when it is loaded, and a
// module crafted to do harm needs no malformed header to do it.

// What a file is when it is not a regular file.
const char* FileType(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of another kind";
}

// An open file descriptor, closed with the object.
class File {
 public:
  explicit File(const char* path) : fd_(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

  // Reads sizeof(T) bytes at offset; false when the file holds fewer.
  template <class T>
  bool ReadAt(uint64_t offset, T& out) const {
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    unsigned char* to = reinterpret_cast<unsigned char*>(&out);
    size_t done = 0;
    while (done < sizeof(T)) {
      const ssize_t n = pread(fd_, to + done, sizeof(T) - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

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

// What the ELF header declares beyond the end of the file ("segment 3 ends at byte 4096"), or ""
// when nothing does.
template <class E>
std::string BeyondEnd(const File& file, uint64_t size) {
  typename E::Ehdr header{};
  if (size < sizeof header || !file.ReadAt(0, header)) {
    return "the ELF header ends at byte " + std::to_string(sizeof header);
  }
  const uint64_t programTable =
      End(header.e_phoff, uint64_t{header.e_phnum} * uint64_t{header.e_phentsize});
  if (programTable > size) {
    return "the program header table ends at byte " + std::to_string(programTable);
  }
  // With another entry size dlopen refuses the file before mapping anything.
  if (header.e_phentsize == sizeof(typename E::Phdr)) {
    for (int i = 0; i < header.e_phnum; ++i) {
      typename E::Phdr segment{};
      if (!file.ReadAt(header.e_phoff + uint64_t(i) * header.e_phentsize, segment)) break;
      const uint64_t segmentEnd = End(segment.p_offset, segment.p_filesz);
      if (segmentEnd > size) {
        return "segment " + std::to_string(i) + " ends at byte " + std::to_string(segmentEnd);
      }
    }
  }
  // A section count of 0 with a table offset: the count is in the table's first entry.
  const uint64_t sections = header.e_shnum != 0 || header.e_shoff == 0 ? header.e_shnum : 1;
  const uint64_t sectionTable = End(header.e_shoff, sections * header.e_shentsize);
  if (sectionTable > size) {
    return "the section header table ends at byte " + std::to_string(sectionTable);
  }
  return "";
}

// The refusal of a file that is not a regular file or is shorter than its ELF header declares,
// or "". A file that cannot be opened, is not ELF or is not of this machine's byte order is left
// to dlopen, which refuses it before mapping; so is a name without a slash, which dlopen looks
// up in its search path.
std::string CheckModuleFile(const char* path) {
  if (std::strchr(path, '/') == nullptr) return "";
  const File file(path);
  struct stat st;
  if (!file.IsOpen() || fstat(file.Descriptor(), &st) != 0) return "";
  if (!S_ISREG(st.st_mode)) {
    return std::string("the file is ") + FileType(st.st_mode) + ", not a regular file";
  }
  unsigned char ident[EI_NIDENT];
  if (!file.ReadAt(0, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return "";
  const unsigned char native =
      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  if (ident[EI_DATA] != native) return "";
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  std::string beyond;
  if (ident[EI_CLASS] == ELFCLASS64) beyond = BeyondEnd<Elf64>(file, size);
  if (ident[EI_CLASS] == ELFCLASS32) beyond = BeyondEnd<Elf32>(file, size);
  if (beyond.empty()) return "";
  return "the file is " + Count(static_cast<long>(size), "byte", "bytes") +
         ", shorter than its ELF header declares: " + beyond;
}

// Kind names -----------------------------------------------------------------------------------

// The name of a field kind of the library's list, or null for any other kind.
const char* ConstantKindName(int kind) {
  switch (kind) {
#define KOVRA_FIELD_KIND_NAME(constant, code) \
  case code:                                  \
    return #constant;
    KOVRA_FIELD_KINDS(KOVRA_FIELD_KIND_NAME)
#undef KOVRA_FIELD_KIND_NAME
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
// given no version. A deprecated alias makes its objects with its class's factory, so it belongs
// to that class's schema; any other versionless class to the schema registered next to it in the
// same namespace.
struct Group {
  bool module;
  std::string version;  // empty: the library's classes, or module classes of no known schema
  std::string uri;
  std::string prefix;
  std::vector<const ClassDescriptor*> classes;
  int fields = 0;
  int enumerations = 0;
};

using Classes = std::vector<const ClassDescriptor*>;
using Versions = std::vector<std::optional<std::string>>;  // per class; none: not known

Classes RegisteredClasses() {
  Classes all;
  for (int i = 0; i < kovra_api::Library::GetClassCount(); ++i) {
    all.push_back(kovra_api::Library::GetClassAt(i));
  }
  return all;
}

bool SameNamespace(const ClassDescriptor& a, const ClassDescriptor& b) {
  return a.IsFromLinkNode() && b.IsFromLinkNode() &&
         std::strcmp(Text(a.GetNamespaceURI()), Text(b.GetNamespaceURI())) == 0 &&
         std::strcmp(Text(a.GetPrefix()), Text(b.GetPrefix())) == 0;
}

// The versions the module's classes were given.
Versions GivenVersions(const Classes& all) {
  Versions versions(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i]->IsFromLinkNode() && all[i]->HasVersion()) versions[i] = Text(all[i]->GetVersion());
  }
  return versions;
}

// A versionless class that makes its objects with a versioned class's factory takes its version.
void TakeAliasedVersions(const Classes& all, Versions& versions) {
  std::map<kovra_api::MakeFunction, size_t> byFactory;
  for (size_t i = 0; i < all.size(); ++i) {
    if (versions[i] && all[i]->GetMakeFunction() != nullptr) {
      byFactory.emplace(all[i]->GetMakeFunction(), i);
    }
  }
  for (size_t i = 0; i < all.size(); ++i) {
    if (!all[i]->IsFromLinkNode() || versions[i]) continue;
    const auto aliased = byFactory.find(all[i]->GetMakeFunction());
    if (aliased != byFactory.end() && SameNamespace(*all[aliased->second], *all[i])) {
      versions[i] = versions[aliased->second];
    }
  }
}

// Any other versionless class takes the version of the module class before it, else of the one
// after, in the same namespace.
void TakeNeighbourVersions(const Classes& all, Versions& versions) {
  for (size_t i = 0; i < all.size(); ++i) {
    if (!all[i]->IsFromLinkNode() || versions[i]) continue;
    if (i > 0 && versions[i - 1] && SameNamespace(*all[i - 1], *all[i])) {
      versions[i] = versions[i - 1];
      continue;
    }
    size_t next = i + 1;
    while (next < all.size() && !versions[next] && SameNamespace(*all[next], *all[i])) ++next;
    if (next < all.size() && versions[next] && SameNamespace(*all[next], *all[i])) {
      versions[i] = versions[next];
    }
  }
}

Versions SchemaVersions(const Classes& all) {
  Versions versions = GivenVersions(all);
  TakeAliasedVersions(all, versions);
  TakeNeighbourVersions(all, versions);
  return versions;
}

// Adds a class to its group. An enumeration counts in the schema of the first class that
// registers a field of it (counted: the enumerations counted so far).
void AddToGroup(Group& group, const ClassDescriptor& d, std::set<int>& counted) {
  group.classes.push_back(&d);
  group.fields += d.GetFieldCount();
  for (int f = 0; f < d.GetFieldCount(); ++f) {
    const int kind = d.GetField(f).GetKind();
    if (IsEnumeration(kind) && !IsLibraryEnumeration(kind) && counted.insert(kind).second) {
      ++group.enumerations;
    }
  }
}

// The registered classes by schema, the groups in the order of their first classes.
std::vector<Group> GroupClasses() {
  const Classes all = RegisteredClasses();
  const Versions versions = SchemaVersions(all);
  std::vector<Group> groups;
  std::map<std::string, size_t> byKey;  // module or library, version, namespace URI, prefix
  std::set<int> counted;
  for (size_t i = 0; i < all.size(); ++i) {
    const ClassDescriptor& d = *all[i];
    const bool module = d.IsFromLinkNode() != 0;
    const std::string version = versions[i].value_or("");
    const std::string key = std::string(module ? "m" : "l") + version + '\n' +
                            Text(d.GetNamespaceURI()) + '\n' + Text(d.GetPrefix());
    const auto found = byKey.emplace(key, groups.size());
    if (found.second) {
      groups.push_back(Group{module, version, Text(d.GetNamespaceURI()), Text(d.GetPrefix()), {}});
    }
    AddToGroup(groups[found.first->second], d, counted);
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

// The widths of the name and XML type columns: those of the longest.
struct Columns {
  int name = 0;
  int xmlType = 0;
};

Columns ColumnsOf(const std::vector<Group>& groups) {
  Columns columns;
  for (const Group& g : groups) {
    for (const ClassDescriptor* d : g.classes) {
      columns.name = std::max(columns.name, static_cast<int>(std::strlen(Text(d->GetName()))));
      columns.xmlType =
          std::max(columns.xmlType, static_cast<int>(std::strlen(Text(d->GetSchemaName()))));
    }
  }
  return columns;
}

void PrintGroup(const Group& g, const Columns& columns) {
  std::string counts = Count(static_cast<long>(g.classes.size()), "class", "classes");
  if (g.module) counts += ", " + Count(g.enumerations, "enumeration", "enumerations");
  counts += ", " + Count(g.fields, "field", "fields");
  std::printf("%s: %s\n", GroupTitle(g).c_str(), counts.c_str());
  for (const ClassDescriptor* d : g.classes) {
    std::printf("  %5d %-*s %-*s %s%s\n", d->GetId(), columns.name, Text(d->GetName()),
                columns.xmlType, Text(d->GetSchemaName()), d->IsDeprecated() ? "(deprecated) " : "",
                Count(d->GetFieldCount(), "field", "fields").c_str());
  }
}

void PrintTotal(const std::vector<Group>& groups) {
  int schemas = 0, moduleClasses = 0, moduleFields = 0, enumerations = 0;
  int libraryClasses = 0, libraryFields = 0;
  for (const Group& g : groups) {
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

void PrintListing() {
  const std::vector<Group> groups = GroupClasses();
  const Columns columns = ColumnsOf(groups);
  for (const Group& g : groups) PrintGroup(g, columns);
  PrintTotal(groups);
}

void PrintJson() {
  for (int i = 0; i < kovra_api::Library::GetClassCount(); ++i) {
    std::printf("%s\n", ClassJson(*kovra_api::Library::GetClassAt(i)).c_str());
  }
}

// Output that cannot be written is a failure (what: "the listing").
int Flushed(const char* what) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kovra-registry: cannot write %s: %s\n", what, std::strerror(errno));
    return 1;
  }
  return 0;
}

// Loading --------------------------------------------------------------------------------------

int ModuleClasses() {
  int count = 0;
  for (int i = 0; i < kovra_api::Library::GetClassCount(); ++i) {
    count += kovra_api::Library::GetClassAt(i)->IsFromLinkNode() ? 1 : 0;
  }
  return count;
}

// Loads the module and registers its classes; false after saying why not. The module stays
// loaded until the process exits.
bool LoadModule(const char* module) {
  const std::string refusal = CheckModuleFile(module);
  if (!refusal.empty()) {
    std::fprintf(stderr, "kovra-registry: cannot load %s: %s\n", module, refusal.c_str());
    return false;
  }
  // An application initializes the library, then loads the module; the library registers the
  // module's classes when it is initialized again.
  kovra_api::Result result = kovra_api::Library::Initialize();
  const int before = ModuleClasses();
  if (dlopen(module, RTLD_NOW | RTLD_LOCAL) == nullptr) {
    std::fprintf(stderr, "kovra-registry: cannot load %s: %s\n", module, dlerror());
    return false;
  }
  kovra_api::Result registered = kovra_api::Library::Initialize();
  for (int i = 0; i < registered.GetErrorCount(); ++i) {
    result.AddError(kovra_api::Error(registered.GetErrorCode(i), registered.GetErrorMessage(i)));
  }
  if (result.HasError()) {
    std::fprintf(stderr, "kovra-registry: registration failed: %s\n", Text(result.GetMessage()));
    return false;
  }
  // Anything else that loads (the library itself, an unrelated library) would list only the
  // library's classes, which is no listing of a module.
  if (ModuleClasses() == before) {
    std::fprintf(stderr, "kovra-registry: the module \"%s\" registered no class\n", module);
    return false;
  }
  return true;
}

// The command line -----------------------------------------------------------------------------

const char kUsage[] = "usage: kovra-registry [--json] [--module PATH | --module=PATH] [--help]\n";

struct Options {
  bool help = false;
  bool json = false;
  std::string module = KOVRA_DEFAULT_MODULE;
  std::string problem;  // not empty: the command line is refused
};

// A module named on the command line without a slash is the file of that name in the current
// folder when there is one; otherwise dlopen looks the name up in its search path.
std::string ModuleArgument(const char* path) {
  struct stat st;
  if (std::strchr(path, '/') == nullptr && stat(path, &st) == 0) return std::string("./") + path;
  return path;
}

void SetModule(const char* path, Options& options) {
  if (*path == '\0') {
    options.problem = "--module needs a path";
  } else {
    options.module = ModuleArgument(path);
  }
}

Options ParseCommandLine(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc && options.problem.empty(); ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      options.help = true;
    } else if (std::strcmp(argument, "--json") == 0) {
      options.json = true;
    } else if (std::strcmp(argument, "--module") == 0) {
      SetModule(i + 1 < argc ? argv[++i] : "", options);
    } else if (std::strncmp(argument, "--module=", 9) == 0) {
      SetModule(argument + 9, options);
    } else {
      options.problem = std::string("unknown argument \"") + argument + "\"";
    }
  }
  return options;
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "kovra-registry: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

int Help() {
  std::printf(
      "%s\n"
      "Loads an extension module into the library, lets the library register every class the\n"
      "module describes, and prints what was registered. Loading a module runs its code: give it\n"
      "only modules you trust.\n"
      "\n"
      "options:\n"
      "  --json             one JSON object per line and per class, in registration order\n"
      "                     (the library's classes first); each field gives its kind as a\n"
      "                     number and, as \"kind_name\", by name\n"
      "  --module PATH, --module=PATH\n"
      "                     the module to load; a PATH without a slash is the file of that\n"
      "                     name in the current folder if there is one, else a name the loader\n"
      "                     looks up in its search path\n"
      "                     (default: %s)\n"
      "  -h, --help         this text\n"
      "\n"
      "Without --json: the classes by schema in registration order (the library's classes first),\n"
      "each schema with its namespace and its numbers of classes, enumerations and fields, then a\n"
      "total line.\n"
      "\n"
      "Exit status: 0 on success; 1 when the module cannot be loaded (a path that is not a "
      "regular\n"
      "file, and a file shorter than its ELF header declares, are refused before loading), a\n"
      "registration is refused, the module registers no class or the output cannot be written;\n"
      "2 on a bad command line.\n",
      kUsage, KOVRA_DEFAULT_MODULE);
  return Flushed("the help text");
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseCommandLine(argc, argv);
  if (!options.problem.empty()) return Usage(options.problem);
  if (options.help) return Help();
  if (!LoadModule(options.module.c_str())) return 1;
  if (options.json) {
    PrintJson();
  } else {
    PrintListing();
  }
  return Flushed("the listing");
}
