#include "kovra_api/testing.h"

#include <pthread.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <type_traits>
#include <utility>

#include "Access.h"
#include "CallLog.h"
#include "Hooks.h"
#include "LiveCounts.h"
#include "Text.h"
#include "kovra_api/ClassDescriptor.h"

namespace kovra_api {
namespace internal {

Switches g_switches = {false, 0, false, 0};

__thread long t_counts[kCountKinds] = {kUnregistered, kUnregistered, kUnregistered, kUnregistered,
                                       kUnregistered, kUnregistered, kUnregistered, kUnregistered};

namespace {

struct HookState {
  std::vector<std::string> log;
  bool refuse = false;
  std::string refuseMessage;
  std::vector<std::pair<std::string, std::string>> failing;  // operation, name or key ("" = any)
};

// Leaked on purpose: the log must outlive every static object (modules unloaded at exit).
HookState& State() {
  static HookState* state = new HookState;
  return *state;
}

void Rearm() {
  const HookState& state = State();
  g_switches.hooksArmed = state.refuse || !state.failing.empty();
}

// A registered thread's place among those a reading sums.
struct Registration {
  long* counts;  // the thread's t_counts
  Registration* next;
  Registration* previous;
};
__thread Registration t_registration = {nullptr, nullptr, nullptr};

// Set once the thread's registration has ended: what it counts after that (destructors that run
// later) goes to the sum of the ended threads when it registers again.
__thread bool t_ended = false;

// The registered threads, and the true counts of those that have ended. Constant-initialized
// and never destroyed: valid before any dynamic initializer and after every destructor.
// Registering allocates nothing: a thread's first count may be a destruction, or a test's reading
// between two counts of the heap.
struct CountedThreads {
  std::mutex lock;
  Registration* first = nullptr;
  long ended[kCountKinds] = {};
  bool endingMade = false;
  pthread_key_t ending;  // its destructor runs as a registered thread ends, after its C++ ones
};
static_assert(std::is_trivially_destructible<CountedThreads>::value, "never destroyed");
CountedThreads g_counted;

// As a registered thread ends: its counts go to the ended threads' sum, its place out of the list.
void End(void* /*registration*/) {
  const std::lock_guard<std::mutex> guard(g_counted.lock);
  for (int kind = 0; kind < kCountKinds; ++kind) {
    g_counted.ended[kind] += t_counts[kind] - kRegistered;
    t_counts[kind] = kUnregistered;
  }
  Registration& own = t_registration;
  (own.previous != nullptr ? own.previous->next : g_counted.first) = own.next;
  if (own.next != nullptr) own.next->previous = own.previous;
  t_ended = true;
}

// With the lock held.
void Register() {
  if (t_ended) {
    for (int kind = 0; kind < kCountKinds; ++kind) {
      g_counted.ended[kind] += t_counts[kind] - kUnregistered;
      t_counts[kind] = kUnregistered;
    }
    return;
  }
  if (!g_counted.endingMade) g_counted.endingMade = pthread_key_create(&g_counted.ending, End) == 0;
  for (long& count : t_counts) count += kRegistered - kUnregistered;
  Registration& own = t_registration;
  own = {t_counts, g_counted.first, nullptr};
  if (g_counted.first != nullptr) g_counted.first->previous = &own;
  g_counted.first = &own;
  pthread_setspecific(g_counted.ending, &own);
}

// The library may be unloaded (a module loaded with dlopen brought it, and goes) while registered
// threads run: their end must then not call into it.
[[gnu::destructor]] void ForgetEnding() {
  const std::lock_guard<std::mutex> guard(g_counted.lock);
  if (g_counted.endingMade) pthread_key_delete(g_counted.ending);
  g_counted.endingMade = false;
}

}  // namespace

void RegisterThread() noexcept {
  const std::lock_guard<std::mutex> guard(g_counted.lock);
  Register();
}

// The reading thread is registered first, so that its own counts are in the sums.
void ReadCounts(long (&counts)[kCountKinds]) {
  const std::lock_guard<std::mutex> guard(g_counted.lock);
  if (t_counts[kStrings] < 0) Register();
  std::copy(std::begin(g_counted.ended), std::end(g_counted.ended), counts);
  for (const Registration* thread = g_counted.first; thread != nullptr; thread = thread->next) {
    for (int kind = 0; kind < kCountKinds; ++kind)
      counts[kind] += thread->counts[kind] - kRegistered;
  }
}

void Log(std::string text) { State().log.push_back(std::move(text)); }

bool OperationFails(const char* operation, const String& nameOrKey) {
  if (!HooksArmed()) return false;
  const char* name = nameOrKey;
  for (const auto& entry : State().failing) {
    if (entry.first == operation && (entry.second.empty() || entry.second == name)) return true;
  }
  return false;
}

bool AttachmentsRefused(std::string& message) {
  if (!HooksArmed() || !State().refuse) return false;
  message = State().refuseMessage;
  return true;
}

bool TakeAllocationFailure() {
  if (g_switches.failAllocations <= 0) return false;
  --g_switches.failAllocations;
  return true;
}

}  // namespace internal

namespace testing {

void StartCallLog() {
  internal::State().log.clear();
  internal::g_switches.logging = true;
}

void StopCallLog() { internal::g_switches.logging = false; }

std::vector<std::string> CallLog() { return internal::State().log; }

void FailAllocations(int count) { internal::g_switches.failAllocations = count > 0 ? count : 0; }

void RefuseAttachments(const char* message) {
  internal::State().refuse = true;
  internal::State().refuseMessage = message != nullptr ? message : "";
  internal::Rearm();
}

// A null or empty name fails every call of the operation.
void FailOperation(const char* operation, const char* nameOrKey) {
  if (operation == nullptr) return;
  internal::State().failing.emplace_back(operation, nameOrKey != nullptr ? nameOrKey : "");
  internal::Rearm();
}

int LiveStrings() {
  long counts[internal::kCountKinds];
  internal::ReadCounts(counts);
  return static_cast<int>(counts[internal::kStrings]);
}

int LiveReferences() {
  long counts[internal::kCountKinds];
  internal::ReadCounts(counts);
  return static_cast<int>(counts[internal::kReferences]);
}

std::vector<std::string> LinkNodeClasses() {
  std::vector<std::string> names;
  for (const LinkNode* node = LinkNodeAccess::First(); node != nullptr;
       node = LinkNodeAccess::Next(node)) {
    const ClassDescriptor* descriptor = LinkNodeAccess::Descriptor(node);
    names.push_back(descriptor != nullptr ? internal::Narrow(descriptor->GetName()) : "");
  }
  return names;
}

std::vector<int (*)(void*)> LinkNodeFunctions() {
  std::vector<int (*)(void*)> functions;
  for (const LinkNode* node = LinkNodeAccess::First(); node != nullptr;
       node = LinkNodeAccess::Next(node)) {
    functions.push_back(node->GetFunction());
  }
  return functions;
}

void ResetHooks() {
  internal::g_switches.failAllocations = 0;
  internal::State().refuse = false;
  internal::State().refuseMessage.clear();
  internal::State().failing.clear();
  internal::Rearm();
}

}  // namespace testing
}  // namespace kovra_api
