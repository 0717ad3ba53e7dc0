#pragma once

// The counts of testing.h: live strings and references, and the allocator's calls. Each thread
// counts in storage of its own, so that counting writes nothing another thread reads or writes;
// a reading sums the counts of the threads, those that have ended included (Testing.cpp).

namespace kovra_api {
namespace internal {

enum CountKind {
  kStrings,
  kReferences,
  kObjectNews,
  kObjectDeletes,
  kArrayNews,
  kArrayDeletes,
  kAllocates,
  kDeallocates,
  kCountKinds
};

// A thread's counts join the sums a reading makes (Testing.cpp) when the thread is registered:
// at its first object or array made or freed by the allocator, or its first reading. Until then
// each count is below zero; registration rebases them all to kRegistered plus the true count, so
// the sign of the sum is the whole test for a registering call, one branch on the flags of the
// addition.
constexpr long kUnregistered = -(1L << 61);
constexpr long kRegistered = 1L << 61;

// At a fixed offset from the thread pointer, reached without a call (the library is loaded with
// the program or with a module that links it; a few bytes of static thread storage do either way).
extern __thread long t_counts[kCountKinds] __attribute__((tls_model("initial-exec")));

[[gnu::cold]] void RegisterThread() noexcept;

// One addition: what strings, references and blocks count on the per-call path.
inline void Count(CountKind kind, long delta) { t_counts[kind] += delta; }

// The allocator's calls for objects and arrays, which have a frame for the test anyway.
inline void CountRegistering(CountKind kind) {
  if (__builtin_expect((t_counts[kind] += 1) < 0, 0)) RegisterThread();
}

// The true counts, summed over every thread: only while no other thread uses the library.
void ReadCounts(long (&counts)[kCountKinds]);

}  // namespace internal
}  // namespace kovra_api
