// Benchmarks of the module: registration, and every member family as a typed member against the
// library calls it makes, once with the field name built outside the loop and once built per call
// as the member does. After the runs it prints a ratio table from the medians: a typed member
// should cost no more than its library calls plus building the field name.
//
// Every benchmark checks, right before and right after its timed loop, that the call it times
// succeeds and yields the expected value; the objects and their values are fixed, so the timed
// calls take the same path. A failed check stops the benchmark with an error and the program exits
// with 1.

#include <benchmark/benchmark.h>
#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_bus60.h>
#include <kovraExtensions/kovra_rl60.h>
#include <kovra_api/ClassDescriptor.h>
#include <kovra_api/Constants.h>
#include <kovra_api/Library.h>
#include <kovra_api/LinkNode.h>
#include <kovra_api/testing.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Heap allocations made through the global operator new: std containers, and the blocks of the
// library's allocator, which takes its storage from it.
long g_globalNews = 0;

}  // namespace

__attribute__((visibility("default"))) void* operator new(std::size_t size) {
  ++g_globalNews;
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
__attribute__((visibility("default"))) void operator delete(void* block) noexcept {
  std::free(block);
}
__attribute__((visibility("default"))) void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

namespace {

using kovra_api::Array;
using kovra_api::Handle;
using kovra_api::Library;
using kovra_api::Object;
using kovra_api::Reference;
using kovra_api::Result;
using kovra_api::String;
using kovra_api::Vector;

const char* const kRegistrationChild = "--kovra_registration_child";

// The library's String for a field name, built the way the typed members build it.
String Name(const char16_t* text) {
  return String(reinterpret_cast<const unsigned short*>(text), -1);
}

// The library's allocator takes its storage from the global operator new too.
long Allocations() { return g_globalNews; }

#define KOVRA_KEY(Class, Element) u"" KOVRA_BASE_NAMESPACE_URI ":" Class ":" Element

const char16_t* const kHolePositionKey = KOVRA_KEY("HoleFeature", "HolePosition");
const char16_t* const kTargetKey = KOVRA_KEY("MonikerRef", "Target");

// The objects the benchmarks read; the setters write to objects of their own, so that the values
// read never change whatever order the benchmarks run in.
struct Samples {
  kovra60::MonikerDataRef data;
  kovra60::MonikerDataRef dataWritten;
  kovra_rl60::Cable cable;
  kovra_rl60::Cable cableWritten;
  kovra_rl60::Wire wire;
  kovra_rl60::Wire wireWritten;
  kovra60::MonikerRef moniker;
  kovra60::MonikerRef monikerWritten;
  kovra60::MonikerRefSet* target = nullptr;
  kovra60::HoleFeature hole;
  kovra60::HolePosition position;
  kovra60::RouteSection section;
  kovra_bus60::TransferMode mode;
  String red{"red"};
};

Samples& S() {
  static Samples* samples = [] {
    Library::Initialize();
    auto* s = new Samples();
    s->data.SetEntityId(42);
    s->data.SetGuidId(String("guid-1"));
    s->cable.SetCoverThickness(1.5);
    s->wire.SetColourName(s->red);
    const double colour[3] = {0.1, 0.2, 0.3};
    s->wire.SetColour(colour);
    s->moniker.SetType(kovra60::eRefEntityTypeEdge);
    s->target = s->moniker.AddTarget();
    s->hole.AddSequenceId(String("seq-1"));
    s->hole.AddSequenceId(String("seq-2"));
    s->hole.AddHolePosition();
    s->hole.AddHolePosition();
    s->position.SetPosition(Vector(1, 2, 3));
    Array<double> factors;
    factors.Append(0.5);
    factors.Append(0.7);
    s->section.SetSpaceFactors(factors);
    s->section.SetEndNodeURI(Handle(&s->position));
    s->mode.AddActionListURI(Handle(&s->data));
    s->mode.AddActionListURI(Handle(&s->position));
    return s;
  }();
  return *samples;
}

const char* Check(bool ok, const char* what) { return ok ? nullptr : what; }

bool Passes(benchmark::State& state, const char* problem) {
  if (problem == nullptr) return true;
  state.SkipWithError(problem);
  return false;
}

// The body of every member benchmark: check, count the allocations of one call, time, check.
template <class Call, class Verify>
void Measure(benchmark::State& state, Call call, Verify verify) {
  if (!Passes(state, verify(call()))) return;
  const int calls = 64;
  const long before = Allocations();
  for (int i = 0; i < calls; ++i) benchmark::DoNotOptimize(call());
  state.counters["allocs"] = static_cast<double>(Allocations() - before) / calls;
  for (auto _ : state) benchmark::DoNotOptimize(call());
  Passes(state, verify(call()));
}

// Three variants of each family: the typed member, the library calls it makes with the name
// built once, and the same calls with the name built per call.
enum Variant { kTyped, kLibrary, kLibraryName };

// One family's benchmark: the typed member, or the library calls given the field name (or
// element key) the variant asks for, built per call (kLibraryName) or once before the loop.
template <class Typed, class TypedVerify, class Calls, class CallsVerify>
void MeasureVariant(benchmark::State& state, Variant v, const char16_t* name, Typed typed,
                    TypedVerify typedVerify, Calls calls, CallsVerify callsVerify) {
  if (v == kTyped) return Measure(state, typed, typedVerify);
  if (v == kLibraryName)
    return Measure(
        state, [&] { return calls(Name(name)); }, callsVerify);
  const String built = Name(name);
  Measure(
      state, [&] { return calls(built); }, callsVerify);
}

// The same when both variants yield the same kind of value.
template <class Typed, class Calls, class Verify>
void MeasureVariant(benchmark::State& state, Variant v, const char16_t* name, Typed typed,
                    Calls calls, Verify verify) {
  MeasureVariant(state, v, name, typed, verify, calls, verify);
}

// int getter: MonikerDataRef "entityId".
void IntGet(benchmark::State& state, Variant v) {
  const kovra60::MonikerDataRef& o = S().data;
  MeasureVariant(
      state, v, u"entityId", [&] { return o.GetEntityId(); },
      [&](const String& name) {
        int value = 0;
        o.GetAttributeValue(name, value);
        return value;
      },
      [](int value) { return Check(value == 42, "entityId is not 42"); });
}

// int setter: another MonikerDataRef's "entityId", a new value each call.
void IntSet(benchmark::State& state, Variant v) {
  kovra60::MonikerDataRef& o = S().dataWritten;
  int i = 0;
  MeasureVariant(
      state, v, u"entityId", [&] { return o.SetEntityId(++i); },
      [&](const String& name) { return o.SetAttributeValue(name, ++i); },
      [&](const Result& r) {
        return Check(r.Ok() && o.GetEntityId() == i, "the entityId setter failed");
      });
}

// Presence test: MonikerDataRef "entityId".
void Has(benchmark::State& state, Variant v) {
  const kovra60::MonikerDataRef& o = S().data;
  MeasureVariant(
      state, v, u"entityId", [&] { return o.HasEntityId(); },
      [&](const String& name) { return o.HasField(name, kovra_api::kovraLookupAttribute); },
      [](int has) { return Check(has == 1, "entityId is not present"); });
}

// double getter: Cable "coverThickness".
void DoubleGet(benchmark::State& state, Variant v) {
  const kovra_rl60::Cable& o = S().cable;
  MeasureVariant(
      state, v, u"coverThickness", [&] { return o.GetCoverThickness(); },
      [&](const String& name) {
        double value = 0;
        o.GetAttributeValue(name, value);
        return value;
      },
      [](double value) { return Check(value == 1.5, "coverThickness is not 1.5"); });
}

// double setter: another Cable's "coverThickness".
void DoubleSet(benchmark::State& state, Variant v) {
  kovra_rl60::Cable& o = S().cableWritten;
  double x = 0;
  MeasureVariant(
      state, v, u"coverThickness", [&] { return o.SetCoverThickness(x += 1); },
      [&](const String& name) { return o.SetAttributeValue(name, x += 1); },
      [&](const Result& r) {
        return Check(r.Ok() && o.GetCoverThickness() == x, "the coverThickness setter failed");
      });
}

// string getter: Wire "colourName"; the caller receives a String either way.
void StringGet(benchmark::State& state, Variant v) {
  const kovra_rl60::Wire& o = S().wire;
  MeasureVariant(
      state, v, u"colourName", [&] { return o.GetColourName(); },
      [&](const String& name) {
        // As the getter must: a failed read gives the shared empty string.
        String value;
        if (o.GetAttributeValue(name, value).HasError()) value = String::EmptyString();
        return value;
      },
      [](const String& value) { return Check(value == "red", "colourName is not red"); });
}

// string setter: another Wire's "colourName", from a String built before the loop.
void StringSet(benchmark::State& state, Variant v) {
  kovra_rl60::Wire& o = S().wireWritten;
  const String& red = S().red;
  MeasureVariant(
      state, v, u"colourName", [&] { return o.SetColourName(red); },
      [&](const String& name) { return o.SetAttributeValue(name, red); },
      [&](const Result& r) {
        return Check(r.Ok() && o.GetColourName() == "red", "the colourName setter failed");
      });
}

// Enumeration getter: MonikerRef "type". The member's contract is an enumeration object built
// from the library's text, so the library variants build one from the text too (the enumeration
// class's constructor from a String, the same one the member uses): the pair then compares the
// member with its library call and the work its result needs, like with like.
void EnumGet(benchmark::State& state, Variant v) {
  const kovra60::MonikerRef& o = S().moniker;
  MeasureVariant(
      state, v, u"type", [&] { return o.GetType(); },
      [&](const String& name) {
        String value;
        o.GetAttributeValue(name, value);
        return kovra60::eRefEntityType(value);
      },
      [](const kovra60::eRefEntityType& value) {
        return Check(value == kovra60::eRefEntityTypeEdge, "type is not edge");
      });
}

// Enumeration setter: another MonikerRef's "type". As the member must, the library variants ask
// the value for its entry (EnumBase::GetValue) and look that entry's string up in a table of the
// enumeration's entries in their order, with the texts built before the loop, as the module
// builds its table's when it is loaded.
void EnumSet(benchmark::State& state, Variant v) {
  kovra60::MonikerRef& o = S().monikerWritten;
  struct Entry {
    const char* value;
    String text;
  };
  std::vector<Entry> table;
  for (const kovra_api::EnumBase* e :
       {static_cast<const kovra_api::EnumBase*>(&kovra60::eRefEntityTypeUnset),
        static_cast<const kovra_api::EnumBase*>(&kovra60::eRefEntityTypeVertex),
        static_cast<const kovra_api::EnumBase*>(&kovra60::eRefEntityTypeEdge),
        static_cast<const kovra_api::EnumBase*>(&kovra60::eRefEntityTypeFace),
        static_cast<const kovra_api::EnumBase*>(&kovra60::eRefEntityTypeBody)}) {
    table.push_back({e->GetValue(), e->ToString()});
  }
  const kovra_api::EnumBase& value = kovra60::eRefEntityTypeEdge;
  MeasureVariant(
      state, v, u"type", [&] { return o.SetType(kovra60::eRefEntityTypeEdge); },
      [&](const String& name) {
        const char* const entry = value.GetValue();
        for (const Entry& e : table) {
          if (e.value == entry) return o.SetAttributeValue(name, e.text);
        }
        return o.SetAttributeValue(name, value.ToString());
      },
      [&](const Result& r) {
        return Check(r.Ok() && o.GetType() == kovra60::eRefEntityTypeEdge,
                     "the type setter failed");
      });
}

// ID reference getter: MonikerDataRef "guidRef"; the library reads the reference, then its text.
void IdRefGet(benchmark::State& state, Variant v) {
  const kovra60::MonikerDataRef& o = S().data;
  MeasureVariant(
      state, v, u"guidRef", [&] { return o.GetGuidId(); },
      [&](const String& name) {
        Reference reference;
        o.GetAttributeValue(name, reference);
        return reference.GetString();
      },
      [](const String& id) { return Check(id == "guid-1", "guidRef is not guid-1"); });
}

// ID-reference list getter: HoleFeature "sequenceRefs", entry 1; the library reads the whole list.
void IdListGet(benchmark::State& state, Variant v) {
  const kovra60::HoleFeature& o = S().hole;
  MeasureVariant(
      state, v, u"sequenceRefs", [&] { return o.GetSequenceId(1); },
      [&](const String& name) {
        Array<Reference> list;
        o.GetAttributeValue(name, list);
        return list.GetCount() > 1 ? list[1].GetString() : String();
      },
      [](const String& id) { return Check(id == "seq-2", "sequenceRefs[1] is not seq-2"); });
}

// URI getter: RouteSection "endNodeRef" as a handle.
void UriGet(benchmark::State& state, Variant v) {
  const kovra60::RouteSection& o = S().section;
  Object* expected = &S().position;
  Handle handle;
  MeasureVariant(
      state, v, u"endNodeRef", [&] { return o.GetEndNodeURI(handle); },
      [&](const String& name) {
        Reference reference;
        Result result = o.GetAttributeValue(name, reference);
        handle = reference.GetHandle();
        return result;
      },
      [&](const Result& r) {
        return Check(r.Ok() && handle.GetObject() == expected, "endNodeRef is not the position");
      });
}

// URI list getter: TransferMode "actionList", entry 1 as a handle; the library reads the list.
void UriListGet(benchmark::State& state, Variant v) {
  const kovra_bus60::TransferMode& o = S().mode;
  Object* expected = &S().position;
  Handle handle;
  MeasureVariant(
      state, v, u"actionList", [&] { return o.GetActionListURI(1, handle); },
      [&](const String& name) {
        Array<Reference> list;
        Result result = o.GetAttributeValue(name, list);
        if (list.GetCount() > 1) handle = list[1].GetHandle();
        return result;
      },
      [&](const Result& r) {
        return Check(r.Ok() && handle.GetObject() == expected, "actionList[1] is not the position");
      });
}

// Child list getter: HoleFeature "HolePosition" children into the caller's array.
void ChildListGet(benchmark::State& state, Variant v) {
  const kovra60::HoleFeature& o = S().hole;
  Array<kovra60::HolePosition*> positions;
  Array<Object*> children;
  MeasureVariant(
      state, v, kHolePositionKey,
      [&] {
        o.GetHolePositions(positions);
        return positions.GetCount();
      },
      [&](const String& key) {
        o.GetElementsByField(key, children);
        return children.GetCount();
      },
      [](int count) { return Check(count == 2, "there are not two hole positions"); });
}

// Single child getter: MonikerRef "Target".
void SingleChildGet(benchmark::State& state, Variant v) {
  const kovra60::MonikerRef& o = S().moniker;
  Object* expected = S().target;
  MeasureVariant(
      state, v, kTargetKey, [&]() -> Object* { return o.GetTarget(); },
      [&](const String& key) -> Object* {
        Array<Object*> children;
        o.GetElementsByField(key, children);
        return children.GetCount() >= 1 ? children[0] : nullptr;
      },
      [&](Object* child) {
        return Check(child != nullptr && child == expected, "the target is not the one added");
      });
}

// Vector getter: HolePosition "position".
void VectorGet(benchmark::State& state, Variant v) {
  const kovra60::HolePosition& o = S().position;
  Vector value;
  MeasureVariant(
      state, v, u"position", [&] { return o.GetPosition(value); },
      [&](const String& name) { return o.GetAttributeValue(name, value); },
      [&](const Result& r) {
        return Check(r.Ok() && value == Vector(1, 2, 3), "position is not (1, 2, 3)");
      });
}

// Triple getter: Wire "colour" into three doubles; the library reads a double list.
void TripleGet(benchmark::State& state, Variant v) {
  const kovra_rl60::Wire& o = S().wire;
  double colour[3] = {0, 0, 0};
  MeasureVariant(
      state, v, u"colour", [&] { return o.GetColour(colour); },
      [&](const String& name) {
        // As the getter must: only a good read is copied, and no more values than it gave.
        Array<double> read;
        Result result = o.GetAttributeValue(name, read);
        if (result.Ok()) {
          const int count = read.GetCount() < 3 ? read.GetCount() : 3;
          kovra_api::Allocator::copy(colour, read.GetStorage(), count * sizeof(double));
        }
        return result;
      },
      [&](const Result& r) {
        return Check(r.Ok() && colour[0] == 0.1 && colour[1] == 0.2 && colour[2] == 0.3,
                     "colour is not (0.1, 0.2, 0.3)");
      });
}

// Double list getter: RouteSection "spaceFactors" into the caller's array.
void DoubleListGet(benchmark::State& state, Variant v) {
  const kovra60::RouteSection& o = S().section;
  Array<double> values;
  MeasureVariant(
      state, v, u"spaceFactors", [&] { return o.GetSpaceFactors(values); },
      [&](const String& name) { return o.GetAttributeValue(name, values); },
      [&](const Result& r) {
        return Check(r.Ok() && values.GetCount() == 2 && values[1] == 0.7,
                     "spaceFactors is not (0.5, 0.7)");
      });
}

struct Family {
  const char* name;   // the benchmarks' prefix
  const char* label;  // the row of the ratio table
  void (*run)(benchmark::State&, Variant);
};

const Family kFamilies[] = {
    {"IntGet", "int getter", IntGet},
    {"IntSet", "int setter", IntSet},
    {"Has", "presence test", Has},
    {"DoubleGet", "double getter", DoubleGet},
    {"DoubleSet", "double setter", DoubleSet},
    {"StringGet", "string getter", StringGet},
    {"StringSet", "string setter", StringSet},
    {"EnumGet", "enumeration getter", EnumGet},
    {"EnumSet", "enumeration setter", EnumSet},
    {"IdRefGet", "ID reference getter", IdRefGet},
    {"IdListGet", "ID-reference list getter", IdListGet},
    {"UriGet", "URI getter", UriGet},
    {"UriListGet", "URI list getter", UriListGet},
    {"ChildListGet", "child list getter", ChildListGet},
    {"SingleChildGet", "single child getter", SingleChildGet},
    {"VectorGet", "vector getter", VectorGet},
    {"TripleGet", "triple getter", TripleGet},
    {"DoubleListGet", "double list getter", DoubleListGet},
};

const char* const kVariantSuffix[] = {"_Typed", "_Library", "_LibraryName"};

// Registration.

// The module's classes with the ids the library gave them: a descriptor initializer copies its
// descriptor's id into the class's id variable, so each is run into a descriptor of that same id
// and leaves the ids as Initialize set them.
struct ModuleClass {
  kovra_api::DescribeFunction describe;
  short id;
};

const std::vector<ModuleClass>& ModuleClasses() {
  static const std::vector<ModuleClass> classes = [] {
    S();
    std::vector<ModuleClass> out;
    for (kovra_api::DescribeFunction describe : kovra_api::testing::LinkNodeFunctions()) {
      kovra_api::ClassDescriptor descriptor(kovra_api::kovraClassUnregistered);
      kovra_api::LinkRecord record = {nullptr, &descriptor, nullptr};
      describe(&record);
      const kovra_api::ClassDescriptor* registered =
          Library::FindClass(descriptor.GetQualifiedName());
      if (registered == nullptr || record.classId == nullptr) std::abort();
      *record.classId = registered->GetId();
      out.push_back({describe, registered->GetId()});
    }
    return out;
  }();
  return classes;
}

// The ids of the module's classes still the registered ones.
const char* ModuleIdsIntact() {
  const kovra_api::ClassDescriptor* d =
      Library::FindClass(String(KOVRA_BASE_NAMESPACE_URI ":MonikerDataRef"));
  if (d == nullptr || d->GetId() != kovra60::kovraClassMonikerDataRef) {
    return "the module's class ids changed";
  }
  return Check(S().data.GetEntityId() == 42, "a module object no longer reads its values");
}

// The module's part of registration, in this process: every descriptor initializer into a fresh
// descriptor, without the library's checks and tables.
void RegisterModuleDescriptors(benchmark::State& state) {
  const std::vector<ModuleClass>& classes = ModuleClasses();
  if (!Passes(state, ModuleIdsIntact())) return;
  int refused = 0;
  for (auto _ : state) {
    for (const ModuleClass& c : classes) {
      kovra_api::ClassDescriptor descriptor(c.id);
      kovra_api::LinkRecord record = {nullptr, &descriptor, nullptr};
      if (c.describe(&record) != 1) ++refused;
    }
  }
  if (refused != 0) state.SkipWithError("a descriptor initializer failed");
  if (!Passes(state, ModuleIdsIntact())) return;
  state.counters["classes"] = static_cast<double>(classes.size());
}

// Start-up registration of the library's and the module's classes, each in a process of its own
// (this program, started with kRegistrationChild): the time of its first Library::Initialize.
struct ChildReport {
  long long ns;
  int classes;
  int moduleClasses;
  int ok;
};

bool RunRegistrationChild(ChildReport& report) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  char path[] = "/proc/self/exe";
  std::string flag = kRegistrationChild;
  char* argv[] = {path, &flag[0], nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(pipeEnds[0]);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return std::sscanf(text.c_str(), "%lld %d %d %d", &report.ns, &report.classes,
                     &report.moduleClasses, &report.ok) == 4;
}

int RegistrationChild() {
  const auto start = std::chrono::steady_clock::now();
  const Result result = Library::Initialize();
  const auto end = std::chrono::steady_clock::now();
  const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
  const int ok = result.Ok() && ModuleIdsIntact() == nullptr;
  std::printf("%lld %d %d %d\n", ns, Library::GetClassCount(),
              static_cast<int>(kovra_api::testing::LinkNodeFunctions().size()), ok);
  return 0;
}

void RegisterInFreshProcess(benchmark::State& state) {
  ChildReport report = {0, 0, 0, 0};
  for (auto _ : state) {
    if (!RunRegistrationChild(report)) {
      state.SkipWithError("the registration process failed");
      return;
    }
    if (!report.ok) {
      state.SkipWithError("registration refused a class, or the class ids are wrong");
      return;
    }
    state.SetIterationTime(static_cast<double>(report.ns) * 1e-9);
  }
  state.counters["classes"] = report.classes;
  state.counters["module_classes"] = report.moduleClasses;
}

// The ratio table, from the median time per iteration of each benchmark over its repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name;
      if (run.error_occurred) failed_ = true;
      if (run.error_occurred || run.iterations == 0) continue;
      // In nanoseconds, whatever unit the benchmark reports in.
      const double ns =
          run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Iteration) {
        times_[name].push_back(ns);
        auto classes = run.counters.find("classes");
        if (classes != run.counters.end()) classes_[name] = classes->second;
        auto allocs = run.counters.find("allocs");
        if (allocs != run.counters.end()) allocs_[name] = allocs->second;
      } else if (run.aggregate_name == "median") {
        medians_[name] = ns;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  bool Failed() const { return failed_; }

  // The median over the repetitions seen, or the reported median aggregate; negative when none.
  double Median(const std::string& name) const {
    auto found = times_.find(name);
    if (found != times_.end() && !found->second.empty()) {
      std::vector<double> t = found->second;
      std::sort(t.begin(), t.end());
      const size_t n = t.size();
      return n % 2 == 1 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    auto median = medians_.find(name);
    return median != medians_.end() ? median->second : -1;
  }

  double Allocs(const std::string& name) const {
    auto found = allocs_.find(name);
    return found != allocs_.end() ? found->second : -1;
  }

  // Each table only when its benchmarks ran (a filter or --benchmark_list_tests can leave none).
  void PrintTables() const {
    bool header = false;
    for (const Family& family : kFamilies) {
      const std::string prefix = family.name;
      const double typed = Median(prefix + kVariantSuffix[kTyped]);
      const double library = Median(prefix + kVariantSuffix[kLibrary]);
      const double named = Median(prefix + kVariantSuffix[kLibraryName]);
      if (typed <= 0 || library <= 0 || named <= 0) continue;
      if (!header) {
        std::printf(
            "\nratios from medians (ns per call; ratio = typed member / (library call + name)):\n");
        std::printf("  %-26s %9s %9s %9s %12s %10s %13s\n", "family", "typed", "library",
                    "lib+name", "typed/(l+n)", "typed/lib", "allocs t/l+n");
        header = true;
      }
      std::printf("  %-26s %9.1f %9.1f %9.1f %12.2f %10.2f %6.0f/%-6.0f\n", family.label, typed,
                  library, named, typed / named, typed / library,
                  Allocs(prefix + kVariantSuffix[kTyped]),
                  Allocs(prefix + kVariantSuffix[kLibraryName]));
    }
    header = false;
    for (const char* name : {"RegisterInFreshProcess", "RegisterModuleDescriptors"}) {
      const double time = Median(name);
      auto classes = classes_.find(name);
      if (time <= 0 || classes == classes_.end() || classes->second <= 0) continue;
      if (!header) std::printf("\nregistration from medians:\n");
      header = true;
      std::printf("  %-26s %10.1f us for %3.0f classes, %7.1f ns per class\n", name, time / 1e3,
                  classes->second, time / classes->second);
    }
  }

 private:
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
  std::map<std::string, double> classes_;
  std::map<std::string, double> allocs_;  // heap allocations per call
  bool failed_ = false;
};

void RegisterAll(long iterations, long registrations) {
  auto fixed = [iterations](benchmark::internal::Benchmark* b) {
    if (iterations > 0) b->Iterations(iterations);
  };
  // Each process costs milliseconds to start; a fixed count keeps the run short.
  benchmark::RegisterBenchmark("RegisterInFreshProcess", RegisterInFreshProcess)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond)
      ->Iterations(registrations > 0 ? registrations : 30);
  fixed(benchmark::RegisterBenchmark("RegisterModuleDescriptors", RegisterModuleDescriptors)
            ->Unit(benchmark::kMicrosecond));
  for (const Family& family : kFamilies) {
    for (Variant v : {kTyped, kLibrary, kLibraryName}) {
      const std::string name = std::string(family.name) + kVariantSuffix[v];
      fixed(benchmark::RegisterBenchmark(name.c_str(), family.run, v));
    }
  }
}

}  // namespace

// This program's flags beyond Google Benchmark's, each --kovra_<name>=N with N a whole number
// from 1 up; 0 where not given.
struct KovraFlags {
  long iterations = 0;
  long registrations = 0;
};

struct KovraFlag {
  const char* name;
  long KovraFlags::*field;
  const char* help;
};

const KovraFlag kKovraFlags[] = {
    {"--kovra_iterations", &KovraFlags::iterations,
     "every member benchmark runs exactly N iterations (bench/callgrind.py relies on it);\n"
     "      without it Google Benchmark chooses"},
    {"--kovra_registration_iterations", &KovraFlags::registrations,
     "N registration processes per repetition (30 unless given)"},
};

void PrintHelp() {
  benchmark::PrintDefaultHelp();
  std::printf("\nThe flags of this program, N a whole number from 1 up:\n");
  for (const KovraFlag& flag : kKovraFlags) std::printf("  %s=N\n      %s\n", flag.name, flag.help);
  std::printf("Random interleaving is on unless the command line sets it.\n");
}

// A whole number from 1 to LONG_MAX, in decimal digits alone.
bool PositiveWhole(const char* text, long& value) {
  if (*text == '\0') return false;
  value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || value > (LONG_MAX - (*c - '0')) / 10) return false;
    value = value * 10 + (*c - '0');
  }
  return value >= 1;
}

// Reads one --kovra_ argument into flags; the problem with it, or "".
std::string ReadKovraFlag(const char* argument, KovraFlags& flags) {
  const char* equals = std::strchr(argument, '=');
  const size_t length = equals != nullptr ? size_t(equals - argument) : std::strlen(argument);
  for (const KovraFlag& flag : kKovraFlags) {
    if (std::strlen(flag.name) != length || std::strncmp(flag.name, argument, length) != 0)
      continue;
    if (equals != nullptr && PositiveWhole(equals + 1, flags.*flag.field)) return "";
    return std::string(flag.name) + " takes =N, N a whole number from 1 up, not \"" + argument +
           "\"";
  }
  return std::string("unknown flag \"") + argument + "\" (--help names the flags)";
}

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], kRegistrationChild) == 0) return RegistrationChild();
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args = {argv[0]};
  bool interleavingGiven = false;
  KovraFlags flags;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--kovra_", 8) == 0) {
      const std::string problem = ReadKovraFlag(argv[i], flags);
      if (problem.empty()) continue;
      std::fprintf(stderr, "kovra-bench: %s\n", problem.c_str());
      return 2;
    }
    if (std::strstr(argv[i], "benchmark_enable_random_interleaving") != nullptr) {
      interleavingGiven = true;
    }
    args.push_back(argv[i]);
  }
  if (!interleavingGiven) args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  RegisterAll(flags.iterations, flags.registrations);
  benchmark::Initialize(&count, args.data(), PrintHelp);
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTables();
  benchmark::Shutdown();
  if (reporter.Failed()) {
    std::fprintf(stderr, "a benchmark reported an error\n");
    return 1;
  }
  return 0;
}
