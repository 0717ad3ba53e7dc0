// Threads that each use objects of their own: what one call costs each thread when 1, 2, 4 and 8
// threads make it at once, and the ratio to one thread. A thread that pays for the others (a
// write to a line they share) shows as a ratio well above 1; threads that share nothing stay
// near 1 while there are cores for them.
//
// Four calls, each on the thread's own objects: a typed read (MonikerDataRef::GetEntityId), a
// typed write (SetEntityId), a whole object's life (create, SetEntityId, GetEntityId, destroy),
// and the resolution of an ID reference in a document of the thread's own (a root with 1000
// IdObjects, each referring to another one's id; the document's index is built before the timing,
// as a first resolution builds it). The classes' first uses are made in the main thread first.
// Each thread times its own loop, all of them started together, after a tenth of the calls
// untimed; a figure is the median over the threads of a run, and the median over the runs. Every
// thread checks what its calls give, before, during and after the loop: a wrong answer ends the
// program with 1.
//
//   kovra-threads-bench [--iterations=N] [--runs=R]

#include <kovra60/LibraryClasses.h>
#include <kovraExtensions/kovra60.h>
#include <kovra_api/kovra_api.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document_node.h"
#include "support/run_together.h"

namespace {

using kovra_api::Object;
using kovra_api::Reference;
using kovra_api::String;

using bench_documents::Node;

const int kItems = 1000;
const int kStep = 7919;  // a prime: item k refers to item k * kStep % kItems, far from it

String Id(int k) { return String(("id" + std::to_string(k)).c_str()); }

// A document of the thread's own, its index of ids built.
struct Document {
  Document() : root(new Node) {
    const String node(DOC_NAMESPACE ":Node");
    for (int k = 0; k < kItems; ++k) {
      Object* item = nullptr;
      if (!root->AddElement(node, String("A"), item).Ok()) break;
      item->SetAttributeValue(String("id"), Id(k));
      item->SetAttributeValue(String("ref"), Id(k * kStep % kItems));
      items.push_back(item);
    }
  }
  ~Document() { delete root; }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Object* Resolved(int k) const {
    static const String ref("ref");
    Reference target;
    if (!items[k]->ResolveAttributeValue(ref, target, nullptr).Ok()) return nullptr;
    return target.GetHandle().GetObject();
  }
  bool Resolves(int k) const {
    return items.size() == kItems && Resolved(k) == items[k * kStep % kItems];
  }

  Object* root;
  std::vector<Object*> items;
};

// --- The calls: each makes `count` calls on the thread's own objects; false on a wrong answer.

bool TypedRead(long count) {
  kovra60::MonikerDataRef data;
  if (!data.SetEntityId(42).Ok()) return false;
  long sum = 0;
  for (long i = 0; i < count; ++i) sum += data.GetEntityId();
  return sum == 42 * count;
}

bool TypedWrite(long count) {
  kovra60::MonikerDataRef data;
  bool ok = true;
  for (long i = 0; i < count; ++i) ok &= data.SetEntityId(static_cast<int>(i)).Ok();
  return ok && data.GetEntityId() == static_cast<int>(count - 1);
}

bool ObjectLife(long count) {
  bool ok = true;
  for (long i = 0; i < count; ++i) {
    auto* data = new kovra60::MonikerDataRef;
    const int value = static_cast<int>(i & 1023);
    ok &= data->SetEntityId(value).Ok() && data->GetEntityId() == value;
    delete data;
  }
  return ok;
}

// The document is built before, and its first resolution made: per call, one resolution.
struct Resolution {
  Document document;
  bool Prepare() { return document.Resolves(0); }
  bool Run(long count) {
    bool ok = true;
    int k = 0;
    for (long i = 0; i < count; ++i) {
      ok &= document.Resolved(k) != nullptr;
      k = k + 1 < kItems ? k + 1 : 0;
    }
    return ok && document.Resolves(k);
  }
};

struct Call {
  const char* name;
  // Prepares the thread's objects, then runs the timed calls; the timing covers `run` only.
  double (*measure)(long count, bool& ok);
};

// A tenth of the calls first, untimed: the thread's first blocks (a new thread's heap arena) and
// first uses are not the cost of a call.
template <class Run>
double Timed(const Run& run, long count, bool& ok) {
  if (!run(std::max(1L, count / 10))) {
    ok = false;
    return 0;
  }
  const auto start = std::chrono::steady_clock::now();
  ok = run(count);
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / count;
}

double MeasureRead(long count, bool& ok) { return Timed(TypedRead, count, ok); }
double MeasureWrite(long count, bool& ok) { return Timed(TypedWrite, count, ok); }
double MeasureLife(long count, bool& ok) { return Timed(ObjectLife, count, ok); }
double MeasureResolution(long count, bool& ok) {
  Resolution resolution;
  if (!resolution.Prepare()) {
    ok = false;
    return 0;
  }
  return Timed([&](long n) { return resolution.Run(n); }, count, ok);
}

const Call kCalls[] = {
    {"typed read (GetEntityId)", MeasureRead},
    {"typed write (SetEntityId)", MeasureWrite},
    {"create + set + get + destroy", MeasureLife},
    {"ID reference resolution", MeasureResolution},
};
const int kThreadCounts[] = {1, 2, 4, 8};

// Per call, median over the threads, each started with the others; false on a wrong answer.
bool RunTogether(const Call& call, int threads, long count, double& perCall) {
  std::vector<double> costs(threads, 0);
  std::vector<char> right(threads, 0);
  support::RunTogether(threads, [&](int t) {
    bool ok = false;
    costs[t] = call.measure(count, ok);
    right[t] = ok;
  });
  std::sort(costs.begin(), costs.end());
  perCall = costs[threads / 2];
  return std::all_of(right.begin(), right.end(), [](char ok) { return ok != 0; });
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

bool WholeNumber(const char* text, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == 0 && value > 0 && value <= 1000000000L;
}

int Usage() {
  std::fprintf(stderr, "usage: kovra-threads-bench [--iterations=N] [--runs=R]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long iterations = 10000000;
  long runs = 5;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strncmp(argument, "--iterations=", 13) == 0) {
      if (!WholeNumber(argument + 13, iterations)) return Usage();
    } else if (std::strncmp(argument, "--runs=", 7) == 0) {
      if (!WholeNumber(argument + 7, runs)) return Usage();
    } else {
      return Usage();
    }
  }
  if (!kovra_api::Library::Initialize().Ok()) {
    std::fprintf(stderr, "Initialize failed\n");
    return 1;
  }
  const std::string loadBefore = LoadAverage();
  std::printf(
      "threads benchmark: %u cores, load average %s; %ld calls per thread, median of %ld runs\n",
      std::thread::hardware_concurrency(), loadBefore.c_str(), iterations, runs);
  std::printf("%-30s", "per call, per thread");
  for (int threads : kThreadCounts) std::printf("  %10d thr (ratio)", threads);
  std::printf("\n");
  // Each class's first use in this thread: a class builds its tables of fields on first use, in
  // the heap of the thread that uses it first, and the threads below are to find them built.
  bool allRight = true;
  for (const Call& call : kCalls) {
    bool ok = false;
    call.measure(10, ok);
    if (!ok) std::printf("%s: a first use gave a wrong answer\n", call.name);
    allRight &= ok;
  }
  for (const Call& call : kCalls) {
    // The object's whole life and the resolution cost more per call: fewer of them.
    const long count = call.measure == MeasureRead || call.measure == MeasureWrite
                           ? iterations
                           : std::max(1L, iterations / 10);
    // The runs take the thread counts in turn, so that a busy moment of the machine spreads over
    // them rather than falling on one.
    std::vector<std::vector<double>> figures(std::size(kThreadCounts));
    for (long r = 0; r < runs && allRight; ++r) {
      for (std::size_t c = 0; c < std::size(kThreadCounts); ++c) {
        double perCall = 0;
        if (!RunTogether(call, kThreadCounts[c], count, perCall)) {
          std::printf("%s in %d threads: a call gave a wrong answer\n", call.name,
                      kThreadCounts[c]);
          allRight = false;
          break;
        }
        figures[c].push_back(perCall);
      }
    }
    if (!allRight) break;
    std::printf("%-30s", call.name);
    double one = 0;
    for (std::vector<double>& figure : figures) {
      std::sort(figure.begin(), figure.end());
      const double median = figure[figure.size() / 2];
      if (one == 0) one = median;
      std::printf("  %9.1f ns (%5.2f)", median, median / one);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("load average after: %s\n", LoadAverage().c_str());
  return allRight ? 0 : 1;
}
