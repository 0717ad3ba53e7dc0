// A host whose memory runs out while classes are registered: Library::Initialize swept over every
// block it asks for, nothrow blocks alone and then every form (the throwing operator new then
// throws std::bad_alloc), each refused in turn and then with every later one. The first
// Initialize of a process (the library's classes and classes of the host's static nodes, and then
// the module's, loaded with dlopen), a class whose node comes later, one whose initializer throws,
// and a removal. Initialize answers Ok with every class registered whole, or out of memory with
// the refused classes alone missing (the library's all or none), and the next Initialize without
// refusals registers them; it never crashes or lets std::bad_alloc out. A removal takes no block.
// Exit status 0 when that holds.

#include <dlfcn.h>
#include <kovra60/LibraryClasses.h>
#include <kovra_api/kovra_api.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_check.h"
#include "host/refusal_sweep.h"

namespace {

using host_check::Check;
using kovra_api::ClassDescriptor;
using kovra_api::FieldDescriptor;
using kovra_api::Library;
using kovra_api::LinkNode;
using kovra_api::Object;
using kovra_api::Result;
using kovra_api::String;
namespace sweep = refusal_sweep;

#define URI "urn:kovra-refused-registration"

// The qualified names of the library's own classes.
#define KOVRA60_NAME(Name, Base) KOVRA_BASE_NAMESPACE_URI ":" #Name,
const char* const kLibraryClasses[] = {KOVRA60_LIBRARY_CLASSES(KOVRA60_NAME)};
#undef KOVRA60_NAME

// The part of a description every class here shares: its record, its id, its names and its base.
ClassDescriptor& Identify(void* record, short& classId, const char* name, const char* type,
                          kovra_api::MakeFunction make, const char* base) {
  auto* link = static_cast<kovra_api::LinkRecord*>(record);
  ClassDescriptor& descriptor = *link->descriptor;
  classId = descriptor.GetClass();
  link->classId = &classId;
  descriptor.SetName(name);
  descriptor.SetSchemaName(type);
  descriptor.SetNamespace(String(URI), String(""));
  descriptor.SetMakeFunction(make);
  descriptor.SetBaseClass(base);
  descriptor.SetEquivalenceClass(String::EmptyString());
  return descriptor;
}

// A host class of its own: an IdObject whose class is the one of its id variable.
template <short* kClassId>
class Host : public kovra60::IdObject {
 public:
  Host() { InitData(*kClassId); }
  static Object* Make() { return new Host; }
};

// Registered by the first Initialize, as a module's classes are: one with fields and facets, and
// one whose base is Late, a class registered later (its lookups wait for it).
short g_earlyId = kovra_api::kovraClassUnregistered;
int DescribeEarly(void* record) {
  if (record == nullptr) return 0;
  ClassDescriptor& descriptor =
      Identify(record, g_earlyId, "Early", "EarlyType", &Host<&g_earlyId>::Make,
               KOVRA_BASE_NAMESPACE_URI ":IdObject");
  descriptor.SetIsAbstract(0);
  descriptor.RegisterField("count", kovra_api::kovraFieldInt);
  descriptor.SetFieldRequired("count", 1);
  descriptor.RegisterField("label", kovra_api::kovraFieldString);
  descriptor.SetFieldDefault("label", "a default longer than the inline form of a string");
  descriptor.RegisterField("Part", kovra_api::kovraFieldElements);
  descriptor.SetFieldClass("Part", URI ":Early", 0);
  return 1;
}
LinkNode earlyNode(&DescribeEarly, 0);

short g_derivedId = kovra_api::kovraClassUnregistered;
int DescribeDerived(void* record) {
  if (record == nullptr) return 0;
  ClassDescriptor& descriptor = Identify(record, g_derivedId, "Derived", "DerivedType",
                                         &Host<&g_derivedId>::Make, URI ":Late");
  descriptor.RegisterField("own", kovra_api::kovraFieldDouble);
  return 1;
}
LinkNode derivedNode(&DescribeDerived, 0);

// A class described with every kind of descriptor call, its node made after the first Initialize.
short g_lateId = kovra_api::kovraClassUnregistered;
int DescribeLate(void* record) {
  if (record == nullptr) return 0;
  ClassDescriptor& descriptor =
      Identify(record, g_lateId, "Late", "LateType", &Host<&g_lateId>::Make,
               KOVRA_BASE_NAMESPACE_URI ":IdObject");
  descriptor.SetVersion("a version longer than the inline form of a string");
  descriptor.RegisterField("only", kovra_api::kovraFieldElement);
  descriptor.SetFieldClass("only", URI ":Early " URI ":Derived", 0);
  descriptor.RegisterField("text", kovra_api::kovraFieldString);
  descriptor.SetFieldDefault("text", "a default longer than the inline form of a string");
  static const char* const values[] = {"one value longer than the inline form", "two", nullptr};
  descriptor.SetFieldAllowedValues("text", values);
  descriptor.SetFieldLength("text", 12);
  descriptor.RegisterField("many", kovra_api::kovraFieldIdRefs);
  descriptor.SetFieldDeprecated("many", 1);
  return 1;
}

// An initializer that fails with a message of its own, longer than the inline form of a string.
short g_throwerId = kovra_api::kovraClassUnregistered;
const char kThrown[] = "the description of this class is not there today";
int DescribeThrower(void* record) {
  if (record == nullptr) return 0;
  Identify(record, g_throwerId, "Thrower", "ThrowerType", &Host<&g_throwerId>::Make,
           KOVRA_BASE_NAMESPACE_URI ":IdObject");
  throw std::runtime_error(kThrown);
}

// One that throws std::bad_alloc while g_outOfMemory holds: a host whose memory ran out.
bool g_outOfMemory = true;
int g_runs = 0;
short g_allocatingId = kovra_api::kovraClassUnregistered;
int DescribeAllocating(void* record) {
  if (record == nullptr) return 0;
  ++g_runs;
  Identify(record, g_allocatingId, "Allocating", "AllocatingType", &Host<&g_allocatingId>::Make,
           KOVRA_BASE_NAMESPACE_URI ":IdObject");
  if (g_outOfMemory) throw std::bad_alloc();
  return 1;
}

// A class taken out again.
short g_goneId = kovra_api::kovraClassUnregistered;
int DescribeGone(void* record) {
  if (record == nullptr) return 0;
  ClassDescriptor& descriptor =
      Identify(record, g_goneId, "Gone", "GoneType", &Host<&g_goneId>::Make,
               KOVRA_BASE_NAMESPACE_URI ":IdObject");
  descriptor.RegisterField("text", kovra_api::kovraFieldString);
  return 1;
}

std::string Text(const String& text) {
  return text.GetData() == nullptr ? "(none)"
                                   : std::string("\"") + static_cast<const char*>(text) + "\"";
}

// Every fact of a class but its id, one line for the class and one a field.
std::string Facts(const ClassDescriptor& c) {
  std::string facts = Text(c.GetName()) + " " + Text(c.GetSchemaName()) + " " +
                      Text(c.GetNamespaceURI()) + " " + Text(c.GetPrefix()) + " " +
                      Text(c.GetBaseClass()) + " " + Text(c.GetEquivalenceClass()) + " " +
                      (c.HasVersion() ? Text(c.GetVersion()) : "-") + " " +
                      std::to_string(c.HasAbstract() ? c.IsAbstract() : -1) + " " +
                      std::to_string(c.IsDeprecated()) + "\n";
  for (int k = 0; k < c.GetFieldCount(); ++k) {
    const FieldDescriptor& f = c.GetField(k);
    facts += "  " + Text(f.GetName()) + " " + std::to_string(f.GetKind()) + " " +
             (f.HasClass() ? Text(f.GetClass()) : "-") + " " +
             (f.HasLength() ? std::to_string(f.GetLength()) : "-") + " " +
             std::to_string(f.IsRequired()) + " " + (f.HasDefault() ? Text(f.GetDefault()) : "-") +
             " " + std::to_string(f.IsDeprecated());
    for (int v = 0; f.HasAllowedValues() && v < f.GetAllowedValueCount(); ++v) {
      facts += " " + Text(f.GetAllowedValue(v));
    }
    facts += "\n";
  }
  return facts;
}

// Each registered class's facts, in registration order with its id first or (for a registration
// that was refused and made again: its ids and order may differ) without ids, sorted.
std::vector<std::string> Classes(bool inOrder) {
  std::vector<std::string> classes;
  for (int i = 0; i < Library::GetClassCount(); ++i) {
    const ClassDescriptor& c = *Library::GetClassAt(i);
    classes.push_back(inOrder ? std::to_string(c.GetId()) + " " + Facts(c) : Facts(c));
  }
  if (!inOrder) std::sort(classes.begin(), classes.end());
  return classes;
}

std::string Listing(bool inOrder) {
  std::string listing;
  for (const std::string& c : Classes(inOrder)) listing += c + '\0';
  return listing;
}

// The registry's two lookups agree with its list, and each host class's id variable with it.
bool LookupsAgree() {
  for (int i = 0; i < Library::GetClassCount(); ++i) {
    const ClassDescriptor* c = Library::GetClassAt(i);
    if (Library::FindClass(c->GetId()) != c || Library::FindClass(c->GetQualifiedName()) != c) {
      return false;
    }
  }
  const struct {
    const char* name;
    short id;
  } host[] = {{URI ":Early", g_earlyId}, {URI ":Derived", g_derivedId}, {URI ":Late", g_lateId}};
  for (const auto& c : host) {
    const ClassDescriptor* found = Library::FindClass(String(c.name));
    if (c.id != (found != nullptr ? found->GetId() : kovra_api::kovraClassUnregistered)) {
      return false;
    }
  }
  return true;
}

// Out of memory, and no other error than the one allowed.
bool OutOfMemoryAlone(const Result& result, int allowed = kovra_api::kovraErrorOutOfMemory) {
  bool outOfMemory = false;
  for (int i = 0; i < result.GetErrorCount(); ++i) {
    const int code = result.GetErrorCode(i);
    outOfMemory = outOfMemory || code == kovra_api::kovraErrorOutOfMemory;
    if (code != kovra_api::kovraErrorOutOfMemory && code != allowed) return false;
  }
  return outOfMemory;
}

// What a registration without refusals gives: in order, and sorted.
struct Truth {
  std::string listing;
  std::string sorted;
  std::vector<std::string> classes;  // sorted
};
Truth g_alone;   // the library's classes and the host's
Truth g_module;  // and the module's

// A refused first registration: the library's classes all or none (and none of the others
// without them), every class registered whole.
bool PartlyWhole(const Truth& truth) {
  int library = 0;
  for (const char* name : kLibraryClasses) library += Library::FindClass(String(name)) != nullptr;
  for (int i = 0; i < Library::GetClassCount(); ++i) {
    const ClassDescriptor& c = *Library::GetClassAt(i);
    if (!std::binary_search(truth.classes.begin(), truth.classes.end(), Facts(c))) return false;
  }
  const bool none = library == 0 && Library::GetClassCount() == 0;
  return (none || library == static_cast<int>(std::size(kLibraryClasses))) && LookupsAgree();
}

// The first Initialize of the process, after the module's load when asked.
int FirstInitialize(long nth, bool module) {
  sweep::Refusal refusal(nth);
  void* loaded = module ? dlopen(KOVRA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL) : nullptr;
  const Result result = !module || loaded != nullptr ? Library::Initialize()
                                                     : Result(kovra_api::kovraErrorBadArgument);
  if (!refusal.Reached()) return sweep::kNotReached;
  if (module && loaded == nullptr) return sweep::kError;  // the loader's own refusal
  const Truth& truth = module ? g_module : g_alone;
  if (result.Ok()) return Listing(true) == truth.listing ? sweep::kDone : sweep::kWrong;
  if (!OutOfMemoryAlone(result) || !PartlyWhole(truth)) return sweep::kWrong;
  if (!Library::Initialize().Ok()) return sweep::kWrong;
  return Listing(false) == truth.sorted && LookupsAgree() ? sweep::kError : sweep::kWrong;
}

int FirstAlone(long nth) { return FirstInitialize(nth, false); }
int FirstWithModule(long nth) { return FirstInitialize(nth, true); }

std::string g_lateFacts;  // Late's facts, from its initializer run on a descriptor of this program

// Late registered whole with the id it was offered, and Derived's lookups reach its fields.
bool LateWhole(short id, int count, Object& derived) {
  const ClassDescriptor* late = Library::FindClass(String(URI ":Late"));
  return late != nullptr && late->GetId() == id && Library::FindClass(id) == late &&
         g_lateId == id && Library::GetClassCount() == count + 1 && Facts(*late) == g_lateFacts &&
         derived.SetAttributeValue("text", String("two")).Ok();
}

// Late's node, made after the first Initialize, registered by the next one.
int LateClass(long nth) {
  const int count = Library::GetClassCount();
  const short id = static_cast<short>(count + 1);  // the registry has no gap here
  Object* derived = Library::CreateObject(String(URI ":Derived"));
  if (derived == nullptr || derived->SetAttributeValue("text", String("two")).Ok()) {
    return sweep::kWrong;  // Derived's lookups have no Late yet
  }
  new LinkNode(&DescribeLate, 0);
  Result result;
  {
    sweep::Refusal refusal(nth);
    result = Library::Initialize();
    if (!refusal.Reached()) return sweep::kNotReached;
  }
  if (result.Ok()) return LateWhole(id, count, *derived) ? sweep::kDone : sweep::kWrong;
  if (!OutOfMemoryAlone(result)) return sweep::kWrong;
  const bool before = Library::GetClassCount() == count &&
                      Library::FindClass(String(URI ":Late")) == nullptr &&
                      Library::FindClass(id) == nullptr && LookupsAgree() &&
                      !derived->SetAttributeValue("text", String("two")).Ok();
  if (!before || !Library::Initialize().Ok()) return sweep::kWrong;
  return LateWhole(id, count, *derived) ? sweep::kError : sweep::kWrong;
}

// Derived's first use, while its base Late is not registered yet: the lookup tables it builds
// wait for Late (or, refused a block, are not kept), and once Late is registered Derived's lookups
// reach Late's fields.
int FirstUseBeforeBase(long nth) {
  Object* derived = Library::CreateObject(String(URI ":Derived"));
  if (derived == nullptr) return sweep::kWrong;
  int found = 0;
  {
    sweep::Refusal refusal(nth);
    found = derived->HasField("text", kovra_api::kovraLookupAttribute);
    if (!refusal.Reached()) return sweep::kNotReached;
  }
  if (found != 0) return sweep::kWrong;  // "text" is Late's
  new LinkNode(&DescribeLate, 0);
  if (!Library::Initialize().Ok()) return sweep::kWrong;
  return derived->SetAttributeValue("text", String("two")).Ok() ? sweep::kDone : sweep::kWrong;
}

const std::string kThrownText =
    "class " URI ":Thrower was refused: its descriptor initializer threw: " + std::string(kThrown);

// A class whose initializer throws: refused with its message, or out of memory and offered again
// (then refused with its message). Never registered. Out of memory, the refusal may be there as
// well, when the block of its message's copy in the result was refused.
int ThrowingClass(long nth) {
  const int count = Library::GetClassCount();
  new LinkNode(&DescribeThrower, 0);
  Result result;
  {
    sweep::Refusal refusal(nth);
    result = Library::Initialize();
    if (!refusal.Reached()) return sweep::kNotReached;
  }
  if (result.Ok()) return sweep::kWrong;
  const auto refused = [count](const Result& answer) {
    return answer.GetErrorCount() == 1 &&
           answer.GetErrorCode(0) == kovra_api::kovraErrorBadRegistration &&
           host_check::Text(answer.GetMessage()) == kThrownText &&
           Library::GetClassCount() == count && g_throwerId == kovra_api::kovraClassUnregistered;
  };
  if (refused(result)) return Library::Initialize().Ok() ? sweep::kError : sweep::kWrong;
  if (!OutOfMemoryAlone(result, kovra_api::kovraErrorBadRegistration) ||
      Library::GetClassCount() != count || g_throwerId != kovra_api::kovraClassUnregistered) {
    return sweep::kWrong;
  }
  return refused(Library::Initialize()) ? sweep::kError : sweep::kWrong;
}

// A node deleted (its class goes) while every block is refused: it asks for none, and the class's
// object then answers as an object without a class.
int Removal(long nth) {
  if (nth > 1) return sweep::kNotReached;
  auto* node = new LinkNode(&DescribeGone, 0);
  const int count = Library::GetClassCount();
  if (!Library::Initialize().Ok() || g_goneId <= 0) return sweep::kWrong;
  const short id = g_goneId;
  Object* object = Library::CreateObject(String(URI ":Gone"));
  if (object == nullptr || !object->SetAttributeValue("text", String("kept")).Ok()) {
    return sweep::kWrong;
  }
  const long asked = sdk_test::NothrowCalls();
  {
    sweep::Refusal refusal(1);
    delete node;
  }
  if (sdk_test::NothrowCalls() != asked) {
    std::fprintf(stderr, "removal: a block was asked for\n");
    return sweep::kWrong;
  }
  String text;
  const bool gone =
      Library::GetClassCount() == count && Library::FindClass(String(URI ":Gone")) == nullptr &&
      Library::FindClass(id) == nullptr &&
      object->GetAttributeValue("text", text).GetErrorCode(0) == kovra_api::kovraErrorNoClass;
  delete object;
  return gone ? sweep::kDone : sweep::kWrong;
}

// The true listings, from a child each, so that this process registers nothing yet.
bool FromChild(bool module, Truth& truth) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return false;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    if ((module && dlopen(KOVRA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL) == nullptr) ||
        !Library::Initialize().Ok()) {
      _exit(1);
    }
    const std::string both = Listing(true) + '\n' + Listing(false);
    _exit(write(pipe_ends[1], both.data(), both.size()) == static_cast<ssize_t>(both.size()) ? 0
                                                                                             : 1);
  }
  close(pipe_ends[1]);
  std::string both;
  char buffer[65536];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    both.append(buffer, got);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  const std::size_t split = both.find(std::string("\0\n", 2));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || split == std::string::npos) return false;
  truth.listing = both.substr(0, split + 1);
  truth.sorted = both.substr(split + 2);
  for (std::size_t at = 0, end; (end = truth.sorted.find('\0', at)) != std::string::npos;
       at = end + 1) {
    truth.classes.push_back(truth.sorted.substr(at, end - at));
  }
  return true;
}

bool Sound(const sweep::Tally& tally) {
  return tally.runs > 0 && tally.crashes == 0 && tally.wrong == 0 && tally.escaped == 0;
}

}  // namespace

int main() {
  if (!FromChild(false, g_alone) || !FromChild(true, g_module)) {
    std::fprintf(stderr, "the classes did not register without refusals\n");
    return 1;
  }
  bool sound = true;
  // Forked from a process that has registered nothing: each run is a first Initialize.
  for (const bool throwingToo : {false, true}) {
    for (const bool everyLater : {false, true}) {
      sound = Sound(sweep::Sweep("first Initialize", FirstAlone, everyLater, throwingToo)) && sound;
    }
  }
  for (const bool everyLater : {false, true}) {
    sound = Sound(sweep::Sweep("module load and first Initialize", FirstWithModule, everyLater)) &&
            sound;
  }

  Check(Library::Initialize().Ok() && g_earlyId > 0 && g_derivedId > 0, "the first Initialize");
  Check(Library::FindClass(static_cast<short>(Library::GetClassCount() + 1)) == nullptr,
        "the ids have no gap");
  {
    ClassDescriptor descriptor(1);
    kovra_api::LinkRecord record = {nullptr, &descriptor, nullptr};
    DescribeLate(&record);
    g_lateFacts = Facts(descriptor);
    g_lateId = kovra_api::kovraClassUnregistered;
  }
  struct Call {
    const char* label;
    int (*run)(long);
  };
  const Call calls[] = {{"a later class", LateClass},
                        {"a class whose initializer throws", ThrowingClass}};
  for (const bool throwingToo : {false, true}) {
    for (const bool everyLater : {false, true}) {
      for (const Call& call : calls) {
        sound = Sound(sweep::Sweep(call.label, call.run, everyLater, throwingToo)) && sound;
      }
      if (everyLater) {
        sound = Sound(sweep::Sweep("a class removed", Removal, everyLater, throwingToo)) && sound;
      }
      if (throwingToo) {  // the lookup tables' blocks are the throwing form's
        sound = Sound(sweep::Sweep("a class first used before its base is registered",
                                   FirstUseBeforeBase, everyLater, throwingToo)) &&
                sound;
      }
    }
  }

  // An initializer that throws std::bad_alloc: out of memory, and offered again.
  LinkNode allocating(&DescribeAllocating, 0);
  const int count = Library::GetClassCount();
  const Result refused = Library::Initialize();
  Check(refused.GetErrorCount() == 1 && refused.GetErrorCode(0) == kovra_api::kovraErrorOutOfMemory,
        "a thrown std::bad_alloc answers out of memory");
  Check(Library::GetClassCount() == count && g_allocatingId == kovra_api::kovraClassUnregistered,
        "the class that threw is not registered");
  g_outOfMemory = false;
  Check(Library::Initialize().Ok() && g_runs == 2 && g_allocatingId > 0,
        "the class that threw std::bad_alloc is registered by the next Initialize");
  return sound && host_check::g_failures == 0 ? 0 : 1;
}
