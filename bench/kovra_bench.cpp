// Benchmarks of the module: registration, typed members against the library calls they wrap, and
// creation through a factory. After the runs it prints the ratios that matter: a typed member
// should cost no more than its library call plus building the field name.

#include <benchmark/benchmark.h>
#include <kovraExtensions/kovra60.h>
#include <kovra_api/ClassDescriptor.h>
#include <kovra_api/Constants.h>
#include <kovra_api/Library.h>
#include <kovra_api/LinkNode.h>
#include <kovra_api/testing.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kMonikerDataRef = KOVRA_BASE_NAMESPACE_URI ":MonikerDataRef";

kovra60::MonikerDataRef& Sample() {
  static kovra60::MonikerDataRef* sample = [] {
    kovra_api::Library::Initialize();
    auto* object = new kovra60::MonikerDataRef();
    object->SetEntityId(42);
    return object;
  }();
  return *sample;
}

kovra_api::String EntityId() {
  return kovra_api::String(reinterpret_cast<const unsigned short*>(u"entityId"), -1);
}

// Every descriptor initializer of the module, each into a fresh descriptor.
void RegisterAllClasses(benchmark::State& state) {
  kovra_api::Library::Initialize();
  const std::vector<int (*)(void*)> functions = kovra_api::testing::LinkNodeFunctions();
  for (auto _ : state) {
    for (auto describe : functions) {
      kovra_api::ClassDescriptor descriptor(1);
      kovra_api::LinkRecord record = {nullptr, &descriptor, nullptr};
      benchmark::DoNotOptimize(describe(&record));
    }
  }
  state.SetItemsProcessed(state.iterations() * functions.size());
}
BENCHMARK(RegisterAllClasses);

void TypedGetter(benchmark::State& state) {
  const kovra60::MonikerDataRef& object = Sample();
  for (auto _ : state) benchmark::DoNotOptimize(object.GetEntityId());
}
BENCHMARK(TypedGetter);

void LibraryGet(benchmark::State& state) {
  const kovra60::MonikerDataRef& object = Sample();
  const kovra_api::String name = EntityId();
  for (auto _ : state) {
    int value = 0;
    object.GetAttributeValue(name, value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(LibraryGet);

void LibraryGetWithName(benchmark::State& state) {
  const kovra60::MonikerDataRef& object = Sample();
  for (auto _ : state) {
    int value = 0;
    object.GetAttributeValue(EntityId(), value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(LibraryGetWithName);

void TypedSetter(benchmark::State& state) {
  kovra60::MonikerDataRef& object = Sample();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(object.SetEntityId(++i));
}
BENCHMARK(TypedSetter);

void LibrarySet(benchmark::State& state) {
  kovra60::MonikerDataRef& object = Sample();
  const kovra_api::String name = EntityId();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(object.SetAttributeValue(name, ++i));
}
BENCHMARK(LibrarySet);

void LibrarySetWithName(benchmark::State& state) {
  kovra60::MonikerDataRef& object = Sample();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(object.SetAttributeValue(EntityId(), ++i));
}
BENCHMARK(LibrarySetWithName);

void CreateThroughFactory(benchmark::State& state) {
  Sample();
  const kovra_api::MakeFunction make =
      kovra_api::Library::FindClass(kovra_api::String(kMonikerDataRef))->GetMakeFunction();
  for (auto _ : state) {
    kovra_api::Object* object = make();
    benchmark::DoNotOptimize(object);
    delete object;
  }
}
BENCHMARK(CreateThroughFactory);

// Collects each run's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    const char* pairs[][2] = {{"TypedGetter", "LibraryGet"},
                              {"TypedGetter", "LibraryGetWithName"},
                              {"TypedSetter", "LibrarySet"},
                              {"TypedSetter", "LibrarySetWithName"}};
    std::printf("\nratios (typed member / library call):\n");
    for (const auto& pair : pairs) {
      auto typed = times_.find(pair[0]);
      auto library = times_.find(pair[1]);
      if (typed == times_.end() || library == times_.end() || library->second <= 0) continue;
      std::printf("  %-12s / %-20s %.2f\n", pair[0], pair[1], typed->second / library->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
