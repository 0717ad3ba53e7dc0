#pragma once

// The counts of live strings and references (testing.h).

#include <atomic>

namespace kovra_api {
namespace internal {

extern std::atomic<int> g_liveStrings;
extern std::atomic<int> g_liveReferences;

// Exact whichever threads make and destroy the instances; only the count matters, so no ordering.
inline void CountLive(std::atomic<int>& counter, int delta) {
  counter.fetch_add(delta, std::memory_order_relaxed);
}

}  // namespace internal
}  // namespace kovra_api
