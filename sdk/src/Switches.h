#pragma once

// The switches of the test hooks (testing.h), which every call reads and only the hooks write.
// They fill one cache line of their own, so that no write of anything else takes that line from
// the caches of the threads that read it.

namespace kovra_api {
namespace internal {

struct alignas(64) Switches {
  bool logging;         // the call log records
  int logPause;         // the library's own work in progress: nothing is recorded
  bool hooksArmed;      // any refusal or failing operation pending: the cheap test first
  int failAllocations;  // Allocator::operator new and new[] calls still to refuse
};

// Plain data, constant-initialized: valid before any dynamic initializer and after every
// destructor.
extern Switches g_switches;

}  // namespace internal
}  // namespace kovra_api
