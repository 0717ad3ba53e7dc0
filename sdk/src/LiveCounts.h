#pragma once

// The counts of live strings and references (testing.h).

#include <atomic>

namespace kovra_api {
namespace internal {

extern std::atomic<int> g_liveStrings;
extern std::atomic<int> g_liveReferences;

// A plain load and store, no locked read-modify-write: every string pays for it, and only tests
// read the count. Exact while one thread at a time makes and destroys the instances.
inline void CountLive(std::atomic<int>& counter, int delta) {
  counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

}  // namespace internal
}  // namespace kovra_api
