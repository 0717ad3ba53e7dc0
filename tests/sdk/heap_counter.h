#pragma once

// Counts the calls of the global operator new of the whole test program, so that a test can show
// that an operation allocates nothing.

namespace sdk_test {
long HeapAllocations();
}  // namespace sdk_test
