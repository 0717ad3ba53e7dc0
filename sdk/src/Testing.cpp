#include "kovra_api/testing.h"

#include <utility>

#include "Access.h"
#include "CallLog.h"
#include "Hooks.h"
#include "LiveCounts.h"
#include "Text.h"
#include "kovra_api/ClassDescriptor.h"

namespace kovra_api {
namespace internal {

// Plain data, constant-initialized: valid before any dynamic initializer and after every
// destructor.
bool g_logging = false;
int g_logPause = 0;
bool g_hooksArmed = false;
std::atomic<int> g_liveStrings{0};
std::atomic<int> g_liveReferences{0};

namespace {

int g_failAllocations = 0;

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
  g_hooksArmed = state.refuse || !state.failing.empty();
}

}  // namespace

void Log(std::string text) { State().log.push_back(std::move(text)); }

bool OperationFails(const char* operation, const String& nameOrKey) {
  if (!g_hooksArmed) return false;
  const char* name = nameOrKey;
  for (const auto& entry : State().failing) {
    if (entry.first == operation && (entry.second.empty() || entry.second == name)) return true;
  }
  return false;
}

bool AttachmentsRefused(std::string& message) {
  if (!g_hooksArmed || !State().refuse) return false;
  message = State().refuseMessage;
  return true;
}

bool TakeAllocationFailure() {
  if (g_failAllocations <= 0) return false;
  --g_failAllocations;
  return true;
}

}  // namespace internal

namespace testing {

void StartCallLog() {
  internal::State().log.clear();
  internal::g_logging = true;
}

void StopCallLog() { internal::g_logging = false; }

std::vector<std::string> CallLog() { return internal::State().log; }

void FailAllocations(int count) { internal::g_failAllocations = count > 0 ? count : 0; }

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

int LiveStrings() { return internal::g_liveStrings.load(std::memory_order_relaxed); }
int LiveReferences() { return internal::g_liveReferences.load(std::memory_order_relaxed); }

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
  internal::g_failAllocations = 0;
  internal::State().refuse = false;
  internal::State().refuseMessage.clear();
  internal::State().failing.clear();
  internal::Rearm();
}

}  // namespace testing
}  // namespace kovra_api
