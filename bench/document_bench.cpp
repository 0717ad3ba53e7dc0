// Benchmarks of documents as they grow: what one call costs in a document of 10^3 to 10^6
// objects (resolving a text id, a hit and a miss; deleting one child; deleting the children under
// a key; a single-child read beside many children of another key; listing a key's children), and
// what whole documents cost (building one, resolving every reference in it, deleting its children
// one at a time, destroying it). After the runs it prints the table of growth: each figure at each
// size, and the ratio of 10^5 to 10^3, which stays small when a cost does not grow with the
// document.
//
// The document: a root with n children under the key "A", each an IdObject with the id "id<k>"
// and an ID reference "ref" to another child's id. Every benchmark checks, before and after what
// it times, that the calls succeed and give what the document holds; a failed check stops it with
// an error, and the program then exits with 1.
//
// The loops of users come third, on the module's typed members as a host writes them: a loop by
// index over a child list before and after a deletion, emptying a list from the front and from the
// back, deleting every other child while walking, loops by index over an ID list and a URI list,
// a whole read of an ID list beside a copy of a std::vector<std::u16string> of the same texts;
// and the changes of documents that an index must not make dearer: a chain built beside an
// unrelated indexed document, the first of k holders of an id deleted, a chain of one repeated id
// attached to an indexed document. Their table gives the figure per step at each size.

#include <benchmark/benchmark.h>
#include <kovra60/LibraryClasses.h>
#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_bus60.h>
#include <kovra_api/kovra_api.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document_node.h"

namespace {

using kovra_api::Array;
using kovra_api::Handle;
using kovra_api::Object;
using kovra_api::Reference;
using kovra_api::Result;
using kovra_api::String;

using bench_documents::Node;

const String kNode(DOC_NAMESPACE ":Node");
const String kA("A");
const String kOne("One");
const String kRef("ref");
const String kIdField("id");

String Id(long k) { return String(("id" + std::to_string(k)).c_str()); }

// Steps through 0..n-1 that visit every index once, far from one another (n is a power of ten,
// 7919 a prime): the item whose id item k refers to, and the next place to delete at.
long Scatter(long k, long n) { return k * 7919 % n; }
long Next(long k, long n) { return (k + 7919) % n; }

struct Document {
  explicit Document(long n) : root(new Node) {
    items.reserve(n);
    for (long k = 0; k < n; ++k) items.push_back(AddItem(Id(k), Id(Scatter(k, n))));
  }
  ~Document() { delete root; }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Object* AddItem(const String& id, const String& ref) {
    Object* item = nullptr;
    if (!root->AddElement(kNode, kA, item).Ok()) return nullptr;
    item->SetAttributeValue(kIdField, id);
    item->SetAttributeValue(kRef, ref);
    return item;
  }

  Object* root;
  std::vector<Object*> items;  // the children under "A", in order
};

Object* Resolved(Object* from) {
  Reference target;
  const Result result = from->ResolveAttributeValue(kRef, target, nullptr);
  return result.Ok() ? target.GetHandle().GetObject() : nullptr;
}

bool Passes(benchmark::State& state, bool ok, const char* problem) {
  if (!ok) state.SkipWithError(problem);
  return ok;
}

// --- Per call

// Text references resolved: one again and again (it and its target stay in the caches), or each
// item's in document order, to an item anywhere in the document (a few cache misses each at the
// larger sizes); all hits, or all misses (ids that no object holds). The first resolution, which
// builds the index, is made before the loop.
void ResolveIds(benchmark::State& state, bool hit, bool inTurn) {
  const long n = state.range(0);
  Document document(n);
  for (long k = 0; !hit && k < n; ++k) {
    document.items[k]->SetAttributeValue(kRef, String(("none" + std::to_string(k)).c_str()));
  }
  const auto check = [&](long k) {
    Reference target;
    const Result result = document.items[k]->ResolveAttributeValue(kRef, target, nullptr);
    if (!hit) return result.GetErrorCode(0) == kovra_api::kovraErrorUnresolved;
    return result.Ok() && target.GetHandle().GetObject() == document.items[Scatter(k, n)];
  };
  const char* problem = hit ? "a reference did not resolve to its item" : "an unheld id resolved";
  long k = n / 2;
  if (!Passes(state, check(k), problem)) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Resolved(document.items[k]));
    if (inTurn) k = k + 1 < n ? k + 1 : 0;
  }
  Passes(state, check(k), problem);
}

// One child deleted from anywhere in the list, and one added at its end, so that the owner keeps
// n children; the document's index is built and follows both.
void DeleteElement(benchmark::State& state) {
  const long n = state.range(0);
  Document document(n);
  if (!Passes(state, Resolved(document.items[0]) != nullptr, "no index")) return;
  std::vector<Object*>& items = document.items;
  long place = 0;
  long added = n;
  bool ok = true;
  for (auto _ : state) {
    place = Next(place, n);
    ok &= document.root->DeleteElement(items[place]).Ok();
    items[place] = items.back();
    items.pop_back();
    items.push_back(document.AddItem(Id(added), Id(added - n)));
    ++added;
  }
  Array<Object*> children;
  document.root->GetElementsByField(kA, children);
  Passes(state, ok && children.GetCount() == n && items.back() != nullptr,
         "a child was not deleted or added");
}

// All n children under "A" deleted in one call, timed per child; the document is built again
// outside the timing.
void DeleteElementsByField(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    Document document(n);
    const auto start = std::chrono::steady_clock::now();
    const Result result = document.root->DeleteElementsByField(kA);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count() / static_cast<double>(n));
    if (!Passes(state, result.Ok() && !document.root->HasField(kA, kovra_api::kovraLookupElement),
                "the children were not deleted"))
      return;
  }
}

// The child under "One" of an owner whose key "A" holds n children, read into a fresh array.
void SingleChildRead(benchmark::State& state) {
  const long n = state.range(0);
  Document document(n);
  Object* one = nullptr;
  if (!Passes(state, document.root->AddElement(kNode, kOne, one).Ok(), "no single child")) return;
  const auto read = [&] {
    Array<Object*> children;
    document.root->GetElementsByField(kOne, children);
    return children.GetCount() == 1 ? children[0] : nullptr;
  };
  if (!Passes(state, read() == one, "the single child was not read")) return;
  for (auto _ : state) benchmark::DoNotOptimize(read());
  Passes(state, read() == one, "the single child was not read");
}

// The n children under "A" read into one array, timed per child.
void ListChildren(benchmark::State& state) {
  const long n = state.range(0);
  Document document(n);
  Array<Object*> children;
  const auto check = [&] {
    document.root->GetElementsByField(kA, children);
    return children.GetCount() == n && children[n - 1] == document.items[n - 1];
  };
  if (!Passes(state, check(), "the children were not listed")) return;
  for (auto _ : state) document.root->GetElementsByField(kA, children);
  Passes(state, check(), "the children were not listed");
  state.counters["per_child"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// --- Whole documents, each iteration on a document of its own (timed by hand)

template <class Prepare, class Timed>
void WholeDocument(benchmark::State& state, Prepare prepare, Timed timed) {
  const long n = state.range(0);
  for (auto _ : state) {
    auto document = prepare(n);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = timed(document, n);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    if (!Passes(state, ok, "a call on the document failed")) return;
  }
}

std::unique_ptr<Document> Nothing(long) { return nullptr; }
std::unique_ptr<Document> Built(long n) { return std::make_unique<Document>(n); }
std::unique_ptr<Document> Indexed(long n) {
  auto document = Built(n);
  Resolved(document->items[0]);
  return document;
}

// Every child created with its id and its reference.
void Build(benchmark::State& state) {
  WholeDocument(state, Nothing, [](std::unique_ptr<Document>& document, long n) {
    document = std::make_unique<Document>(n);
    return document->items.back() != nullptr;
  });
}

// Every reference of a fresh document resolved, the first building the index.
void ResolveAll(benchmark::State& state) {
  WholeDocument(state, Built, [](std::unique_ptr<Document>& document, long n) {
    bool ok = true;
    for (long k = 0; k < n; ++k)
      ok &= Resolved(document->items[k]) == document->items[Scatter(k, n)];
    return ok;
  });
}

// Every child deleted with its own DeleteElement, from all over the list.
void DeleteAllOneByOne(benchmark::State& state) {
  WholeDocument(state, Indexed, [](std::unique_ptr<Document>& document, long n) {
    bool ok = true;
    for (long k = 0, place = 0; k < n; ++k, place = Next(place, n)) {
      ok &= document->root->DeleteElement(document->items[place]).Ok();
    }
    return ok && !document->root->HasField(kA, kovra_api::kovraLookupElement);
  });
}

// The root destroyed with all its children, before any resolution and after one (with the
// index).
bool DestroyRoot(std::unique_ptr<Document>& document, long) {
  delete document->root;
  document->root = nullptr;
  return true;
}

void Destroy(benchmark::State& state) { WholeDocument(state, Built, DestroyRoot); }
void DestroyIndexed(benchmark::State& state) { WholeDocument(state, Indexed, DestroyRoot); }

// --- Loops of users and changes of documents, per step (each run on objects of its own, timed by
// hand)

// Times the steps of one run on what prepare(n) built, and reports the time per step.
template <class Prepare, class Timed>
void PerStep(benchmark::State& state, Prepare prepare, Timed timed) {
  const long n = state.range(0);
  for (auto _ : state) {
    auto subject = prepare(n);
    long steps = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = timed(*subject, n, steps);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count() / static_cast<double>(steps > 0 ? steps : 1));
    if (!Passes(state, ok, "a step of the loop failed")) return;
  }
}

// A hole feature with n hole positions, or with n sequence ids "id<k>".
std::unique_ptr<kovra60::HoleFeature> Positions(long n) {
  auto hole = std::make_unique<kovra60::HoleFeature>();
  for (long k = 0; k < n; ++k) hole->AddHolePosition();
  return hole;
}

std::unique_ptr<kovra60::HoleFeature> SequenceIds(long n) {
  auto hole = std::make_unique<kovra60::HoleFeature>();
  for (long k = 0; k < n; ++k) hole->AddSequenceId(Id(k));
  return hole;
}

// for (i = 0; i < NumberOf(); ++i) Get(i): on a list that never lost a child, or after one
// deletion in its middle (the loop's first read pays for closing the hole).
bool LoopOverPositions(kovra60::HoleFeature& hole, long expected, long& steps) {
  long found = 0;
  for (int i = 0; i < hole.NumberOfHolePositions(); ++i)
    found += hole.GetHolePosition(i) != nullptr;
  steps = found;
  return found == expected;
}

void LoopGet(benchmark::State& state) {
  PerStep(state, Positions, [](kovra60::HoleFeature& hole, long n, long& steps) {
    return LoopOverPositions(hole, n, steps);
  });
}

void LoopGetAfterDeletion(benchmark::State& state) {
  PerStep(
      state,
      [](long n) {
        auto hole = Positions(n);
        hole->DeleteHolePosition(static_cast<int>(n / 2));
        return hole;
      },
      [](kovra60::HoleFeature& hole, long n, long& steps) {
        return LoopOverPositions(hole, n - 1, steps);
      });
}

// Every child deleted by index: the first each time, the last each time, or every other one while
// walking (for (i = 0; i < NumberOf(); ++i) Delete(i)).
void EmptyFromFront(benchmark::State& state) {
  PerStep(state, Positions, [](kovra60::HoleFeature& hole, long n, long& steps) {
    for (steps = 0; steps < n; ++steps) hole.DeleteHolePosition(0);
    return hole.NumberOfHolePositions() == 0;
  });
}

void EmptyFromBack(benchmark::State& state) {
  PerStep(state, Positions, [](kovra60::HoleFeature& hole, long n, long& steps) {
    for (steps = 0; steps < n; ++steps) hole.DeleteHolePosition(static_cast<int>(n - 1 - steps));
    return hole.NumberOfHolePositions() == 0;
  });
}

void DeleteEveryOther(benchmark::State& state) {
  PerStep(state, Positions, [](kovra60::HoleFeature& hole, long n, long& steps) {
    steps = 0;
    for (int i = 0; i < hole.NumberOfHolePositions(); ++i, ++steps) hole.DeleteHolePosition(i);
    return steps == (n + 1) / 2 && hole.NumberOfHolePositions() == n / 2;
  });
}

// for (i = 0; i < NumberOf(); ++i) GetSequenceId(i): each step reads the whole list.
void LoopIdList(benchmark::State& state) {
  PerStep(state, SequenceIds, [](kovra60::HoleFeature& hole, long n, long& steps) {
    bool ok = true;
    for (steps = 0; steps < hole.NumberOfSequenceRefs(); ++steps) {
      ok &= hole.GetSequenceId(static_cast<int>(steps)).GetLength() > 2;
    }
    return ok && steps == n;
  });
}

// for (i = 0; i < NumberOf(); ++i) GetActionListURI(i, handle): handles on n objects.
struct Actions {
  explicit Actions(long n) : targets(Positions(n)) {
    for (int i = 0; i < n; ++i) mode.AddActionListURI(Handle(targets->GetHolePosition(i)));
  }
  std::unique_ptr<kovra60::HoleFeature> targets;
  kovra_bus60::TransferMode mode;
};

void LoopUriList(benchmark::State& state) {
  PerStep(
      state, [](long n) { return std::make_unique<Actions>(n); },
      [](Actions& actions, long n, long& steps) {
        bool ok = true;
        Handle handle;
        for (steps = 0; steps < actions.mode.NumberOfActionListURIs(); ++steps) {
          ok &= actions.mode.GetActionListURI(static_cast<int>(steps), handle).Ok() &&
                handle.GetObject() != nullptr;
        }
        return ok && steps == n;
      });
}

// A whole read of n text ids into a fresh array, per entry; beside it a copy of a
// std::vector<std::u16string> of the same texts, per entry, in the same run.
void ReadIdList(benchmark::State& state) {
  const long n = state.range(0);
  const auto hole = SequenceIds(n);
  const String name("sequenceRefs");
  const auto read = [&] {
    Array<Reference> list;
    hole->GetAttributeValue(name, list);
    return list.GetCount() == n && list[static_cast<int>(n - 1)].GetString() == Id(n - 1);
  };
  if (!Passes(state, read(), "the list was not read")) return;
  for (auto _ : state) {
    Array<Reference> list;
    hole->GetAttributeValue(name, list);
    benchmark::DoNotOptimize(list.GetStorage());
  }
  Passes(state, read(), "the list was not read");
}

void CopyTexts(benchmark::State& state) {
  const long n = state.range(0);
  std::vector<std::u16string> texts;
  for (long k = 0; k < n; ++k)
    texts.push_back(u"id" + std::u16string(std::to_string(k).begin(), std::to_string(k).end()));
  for (auto _ : state) {
    std::vector<std::u16string> copy = texts;
    benchmark::DoNotOptimize(copy.data());
  }
  Passes(state, texts.size() == static_cast<std::size_t>(n), "no texts");
}

// A chain of n levels built by adding a child to the deepest, each with an id, beside an unrelated
// one-object document whose index is built.
struct Chain {
  Chain() {
    Object* item = nullptr;
    aside.AddElement(kNode, kA, item);
    item->SetAttributeValue(kIdField, String("aside"));
    aside.SetAttributeValue(kRef, String("aside"));
    indexed = Resolved(&aside) == item;
  }
  Node aside;
  bool indexed = false;
  Node top;
};

void ChainBesideIndex(benchmark::State& state) {
  PerStep(
      state, [](long) { return std::make_unique<Chain>(); },
      [](Chain& chain, long n, long& steps) {
        Object* deepest = &chain.top;
        bool ok = chain.indexed;
        for (steps = 0; steps < n; ++steps) {
          Object* child = nullptr;
          ok &= deepest->AddElement(kNode, kA, child).Ok();
          ok &= child->SetAttributeValue(kIdField, Id(steps)).Ok();
          deepest = child;
        }
        return ok;
      });
}

// The first of k children that hold the id "x" deleted and "x" resolved again (to the next), and
// one holder added at the end, so that k stay; the document's index is built.
void FirstOfRepeatedId(benchmark::State& state) {
  const long k = state.range(0);
  Node root;
  std::deque<Object*> holders;
  const String x("x");
  const auto add = [&] {
    Object* item = nullptr;
    root.AddElement(kNode, kA, item);
    item->SetAttributeValue(kIdField, x);
    holders.push_back(item);
  };
  for (long i = 0; i < k; ++i) add();
  root.SetAttributeValue(kRef, x);
  if (!Passes(state, Resolved(&root) == holders.front(), "x is not the first holder's")) return;
  bool ok = true;
  for (auto _ : state) {
    ok &= root.DeleteElement(holders.front()).Ok();
    holders.pop_front();
    ok &= Resolved(&root) == holders.front();
    add();
  }
  Passes(state, ok && Resolved(&root) == holders.front(), "x did not resolve to the first holder");
}

// A chain of n levels, each holding the id "x", built as a document of its own and attached to
// an indexed document in one call, per level.
struct RepeatedChain {
  explicit RepeatedChain(long n) : top(new Node) {
    document.SetAttributeValue(kRef, String("x"));
    indexed = Resolved(&document) == nullptr;  // builds the index: no "x" yet
    Object* deepest = top;
    deepest->SetAttributeValue(kIdField, String("x"));
    for (long k = 1; k < n; ++k) {
      Object* child = nullptr;
      deepest->AddElement(kNode, kA, child);
      child->SetAttributeValue(kIdField, String("x"));
      deepest = child;
    }
  }
  Node document;
  Object* top;  // the document's once attached
  bool indexed = false;
};

void AttachRepeatedChain(benchmark::State& state) {
  PerStep(
      state, [](long n) { return std::make_unique<RepeatedChain>(n); },
      [](RepeatedChain& chain, long n, long& steps) {
        steps = n;
        const bool ok = chain.indexed && chain.top->SetOwner(&chain.document, kA).Ok();
        return ok && Resolved(&chain.document) == chain.top;
      });
}

// --- The table of growth

struct Row {
  const char* name;
  const char* label;
  bool perChild;  // the time of a call is divided by the children it lists
};

const Row kPerCall[] = {
    {"ResolveOneIdHit", "resolve one text id again (hit)", false},
    {"ResolveOneIdMiss", "resolve one text id again (miss)", false},
    {"ResolveIdHit", "resolve each text id in turn (hit)", false},
    {"ResolveIdMiss", "resolve each text id in turn (miss)", false},
    {"DeleteElement", "DeleteElement of one child", false},
    {"DeleteElementsByField", "DeleteElementsByField, per child", false},
    {"SingleChildRead", "single-child read beside n children", false},
    {"ListChildren", "listing n children, per child", true},
};

const Row kWhole[] = {
    {"Build", "build the document", false},
    {"ResolveAll", "resolve every reference", false},
    {"DeleteAllOneByOne", "delete every child, one at a time", false},
    {"Destroy", "destroy the root", false},
    {"DestroyIndexed", "destroy the root, indexed", false},
};

const long kSizes[] = {1000, 10000, 100000, 1000000};

// The loops and changes, per step, at the sizes each is run at; the ratio compares the size the
// row names with 10^3.
struct LoopRow {
  const char* name;
  const char* label;
  long compared;
  bool perEntry = false;  // one call reads the n entries: its time is divided by them
};

const LoopRow kLoops[] = {
    {"LoopGet", "NumberOf + Get(i), no deletion", 20000},
    {"LoopGetAfterDeletion", "NumberOf + Get(i), one deleted", 20000},
    {"EmptyFromFront", "emptying by Delete(0)", 20000},
    {"EmptyFromBack", "emptying by Delete(last)", 20000},
    {"DeleteEveryOther", "Delete(i) every other, walking", 20000},
    {"LoopIdList", "NumberOf + GetSequenceId(i)", 10000},
    {"LoopUriList", "NumberOf + GetActionListURI(i)", 10000},
    {"ReadIdList", "whole read of n text ids, per id", 10000, true},
    {"CopyTexts", "vector<u16string> copy, per text", 10000, true},
    {"ChainBesideIndex", "chain with ids beside an index", 10000},
    {"FirstOfRepeatedId", "delete first of k holders, resolve", 100000},
    {"AttachRepeatedChain", "attach chain of one id, per level", 30000},
};

const long kLoopSizes[] = {1000, 10000, 20000, 30000, 100000};

class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) failed_ = true;
      if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
      const double ns =
          run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const std::string name = run.run_name.function_name;
      const long size = std::atol(run.run_name.args.c_str());
      times_[name][size].push_back(ns);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  bool Failed() const { return failed_; }

  void PrintTables() const {
    PrintTable("per call (ns; ratio = 10^5 / 10^3)", kPerCall, 1);
    PrintTable("whole documents (ms; per object in ns; ratio of the per-object cost)", kWhole,
               1e-6);
    PrintLoops();
  }

 private:
  double Median(const std::string& name, long size) const {
    const auto byName = times_.find(name);
    if (byName == times_.end()) return -1;
    const auto bySize = byName->second.find(size);
    if (bySize == byName->second.end()) return -1;
    std::vector<double> t = bySize->second;
    std::sort(t.begin(), t.end());
    return t.size() % 2 == 1 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
  }

  void PrintLoops() const {
    bool header = false;
    for (const LoopRow& row : kLoops) {
      std::string line = std::string("  ") + row.label;
      line.resize(40, ' ');
      bool any = false;
      const auto step = [&](long size) {
        const double t = Median(row.name, size);
        return row.perEntry && t > 0 ? t / static_cast<double>(size) : t;
      };
      for (long size : kLoopSizes) {
        const double t = step(size);
        char cell[32];
        if (t < 0) {
          std::snprintf(cell, sizeof cell, "%12s", "-");
        } else {
          std::snprintf(cell, sizeof cell, "%12.1f", t);
        }
        any |= t >= 0;
        line += cell;
      }
      if (!any) continue;
      const double small = step(1000);
      const double large = step(row.compared);
      if (small > 0 && large > 0) {
        char cell[48];
        std::snprintf(cell, sizeof cell, "%9.2f (%ld)", large / small, row.compared);
        line += cell;
      }
      if (!header) {
        std::printf("\nloops and changes (ns per step; ratio = the size named / 10^3):\n  %-38s",
                    "operation");
        for (long size : kLoopSizes) std::printf("%12ld", size);
        std::printf("%9s\n", "ratio");
        header = true;
      }
      std::printf("%s\n", line.c_str());
    }
    const double read = Median("ReadIdList", 1000);
    const double copy = Median("CopyTexts", 1000);
    if (read > 0 && copy > 0) {
      std::printf("  whole read of 10^3 text ids / vector<u16string> copy: %.2f\n", read / copy);
    }
  }

  template <std::size_t N>
  void PrintTable(const char* title, const Row (&rows)[N], double scale) const {
    bool header = false;
    for (const Row& row : rows) {
      std::string line = std::string("  ") + row.label;
      line.resize(40, ' ');
      bool any = false;
      for (long size : kSizes) {
        double t = Median(row.name, size);
        if (row.perChild && t > 0) t /= static_cast<double>(size);
        char cell[32];
        if (t < 0) {
          std::snprintf(cell, sizeof cell, "%15s", "-");
        } else if (scale == 1) {
          std::snprintf(cell, sizeof cell, "%15.1f", t);
        } else {
          std::snprintf(cell, sizeof cell, "%9.2f /%5.0f", t * scale, t / size);
        }
        any |= t >= 0;
        line += cell;
      }
      if (!any) continue;
      const double small = Median(row.name, 1000);
      const double large = Median(row.name, 100000);
      const bool perObject = scale != 1 || row.perChild;
      if (small > 0 && large > 0) {
        const double ratio = perObject ? (large / 100000) / (small / 1000) : large / small;
        char cell[32];
        std::snprintf(cell, sizeof cell, "%9.2f", ratio);
        line += cell;
      }
      if (!header) {
        std::printf("\n%s:\n  %-38s%15s%15s%15s%15s%9s\n", title, "operation", "10^3", "10^4",
                    "10^5", "10^6", "ratio");
        header = true;
      }
      std::printf("%s\n", line.c_str());
    }
  }

  std::map<std::string, std::map<long, std::vector<double>>> times_;
  bool failed_ = false;
};

// A whole document per iteration: enough of them to steady the figure, while they are quick.
long Repetitions(long size) { return size >= 1000000 ? 1 : std::max(3L, 100000 / size); }

// A loop's run per iteration: the loops over reference lists and the deletions while walking cost
// O(n) a step, so the larger runs are few.
long LoopRepetitions(long size) { return size >= 100000 ? 1 : size >= 10000 ? 3 : 10; }

void RegisterAll() {
  struct Resolution {
    const char* name;
    bool hit;
    bool inTurn;
  };
  for (const Resolution& r :
       {Resolution{"ResolveOneIdHit", true, false}, Resolution{"ResolveOneIdMiss", false, false},
        Resolution{"ResolveIdHit", true, true}, Resolution{"ResolveIdMiss", false, true}}) {
    for (long size : kSizes) {
      benchmark::RegisterBenchmark(r.name, ResolveIds, r.hit, r.inTurn)->Arg(size);
    }
  }
  using Function = void (*)(benchmark::State&);
  const std::pair<const char*, Function> perCall[] = {
      {"DeleteElement", DeleteElement},
      {"SingleChildRead", SingleChildRead},
      {"ListChildren", ListChildren},
  };
  for (const auto& [name, function] : perCall) {
    for (long size : kSizes) benchmark::RegisterBenchmark(name, function)->Arg(size);
  }
  for (long size : kSizes) {
    benchmark::RegisterBenchmark("DeleteElementsByField", DeleteElementsByField)
        ->Arg(size)
        ->UseManualTime()
        ->Iterations(Repetitions(size));
  }
  const std::pair<const char*, Function> whole[] = {
      {"Build", Build},
      {"ResolveAll", ResolveAll},
      {"DeleteAllOneByOne", DeleteAllOneByOne},
      {"Destroy", Destroy},
      {"DestroyIndexed", DestroyIndexed},
  };
  for (const auto& [name, function] : whole) {
    for (long size : kSizes) {
      benchmark::RegisterBenchmark(name, function)
          ->Arg(size)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(Repetitions(size));
    }
  }
  struct Loop {
    const char* name;
    Function function;
    std::vector<long> sizes;
  };
  const std::vector<long> lists{1000, 10000, 20000, 100000};
  const std::vector<long> references{1000, 10000};
  const Loop loops[] = {
      {"LoopGet", LoopGet, lists},
      {"LoopGetAfterDeletion", LoopGetAfterDeletion, lists},
      {"EmptyFromFront", EmptyFromFront, lists},
      {"EmptyFromBack", EmptyFromBack, lists},
      {"DeleteEveryOther", DeleteEveryOther, lists},
      {"LoopIdList", LoopIdList, references},
      {"LoopUriList", LoopUriList, references},
      {"ChainBesideIndex", ChainBesideIndex, {1000, 10000, 30000}},
      {"AttachRepeatedChain", AttachRepeatedChain, {1000, 10000, 30000}},
  };
  for (const Loop& loop : loops) {
    for (long size : loop.sizes) {
      benchmark::RegisterBenchmark(loop.name, loop.function)
          ->Arg(size)
          ->UseManualTime()
          ->Iterations(LoopRepetitions(size));
    }
  }
  for (long size : references) {
    benchmark::RegisterBenchmark("ReadIdList", ReadIdList)->Arg(size);
    benchmark::RegisterBenchmark("CopyTexts", CopyTexts)->Arg(size);
  }
  for (long size : {1000L, 10000L, 100000L}) {
    benchmark::RegisterBenchmark("FirstOfRepeatedId", FirstOfRepeatedId)->Arg(size);
  }
}

}  // namespace

int main(int argc, char** argv) {
  kovra_api::Library::Initialize();
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTables();
  benchmark::Shutdown();
  if (reporter.Failed()) {
    std::fprintf(stderr, "a benchmark reported an error\n");
    return 1;
  }
  return 0;
}
