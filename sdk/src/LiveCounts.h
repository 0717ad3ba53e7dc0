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

// A thread's counts join the sums once the thread is registered: by its first registering count
// (below) or its first reading. Until then each count is below zero; registration rebases them
// all to kRegistered plus the true count, those made before included, so the sign of the sum is
// the whole test for a first count: one branch on the flags of the addition.
constexpr long kUnregistered = -(1L << 61);
constexpr long kRegistered = 1L << 61;

// At a fixed offset from the thread pointer, reached without a call (the library is loaded with
// the program or with a module that links it; a few bytes of static thread storage do either way).
extern __thread long t_counts[kCountKinds] __attribute__((tls_model("initial-exec")));

[[gnu::cold]] void RegisterThread() noexcept;

// Whether the count made is the thread's first: the caller then registers the thread, in a cold
// path that it takes as its last call where it can, so that the test costs it no frame.
inline bool CountIsFirst(CountKind kind, long delta) {
  return __builtin_expect((t_counts[kind] += delta) < 0, 0);
}

// Where the test costs a branch: at the end of a constructor, or in a function with a frame.
inline void CountRegistering(CountKind kind, long delta) {
  if (CountIsFirst(kind, delta)) RegisterThread();
}

// One addition, where the test would cost the function a frame on the typed members' path (a
// string made from 16-bit text or copied, one with blocks destroyed, a block) or another count of
// the same call makes it (a reference's, with its text's): the thread's other uses register it.
inline void Count(CountKind kind, long delta) { t_counts[kind] += delta; }

// The true counts, summed over every thread: only while no other thread uses the library.
void ReadCounts(long (&counts)[kCountKinds]);

}  // namespace internal
}  // namespace kovra_api
