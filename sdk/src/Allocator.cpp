#include "kovra_api/Allocator.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Hooks.h"
#include "kovra_api/testing.h"

namespace kovra_api {
namespace {

// Constant-initialized: objects may be allocated while static objects are being built. Exact
// whichever threads allocate; only the counts matter, so no ordering.
struct Counts {
  std::atomic<int> objectNews{0};
  std::atomic<int> objectDeletes{0};
  std::atomic<int> arrayNews{0};
  std::atomic<int> arrayDeletes{0};
  std::atomic<int> allocates{0};
  std::atomic<int> deallocates{0};
};
Counts g_counts;

void Count(std::atomic<int>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }

int Read(const std::atomic<int>& counter) { return counter.load(std::memory_order_relaxed); }

// Storage comes from the process's global allocation functions and goes back to them, so that it
// pairs with whatever the module's global operator delete receives: storage an application (or
// its own allocator) gave through the global operator new. Every request gets at least one byte,
// so that a zero-size request still yields a distinct block.
void* Obtain(std::size_t size) { return ::operator new(size != 0 ? size : 1, std::nothrow); }
void* ObtainArray(std::size_t size) { return ::operator new[](size != 0 ? size : 1, std::nothrow); }

}  // namespace

// Every call is counted, the failed ones included.
void* Allocator::operator new(std::size_t size) noexcept {
  Count(g_counts.objectNews);
  if (internal::TakeAllocationFailure()) return nullptr;
  return Obtain(size);
}

void* Allocator::operator new[](std::size_t size) noexcept {
  Count(g_counts.arrayNews);
  if (internal::TakeAllocationFailure()) return nullptr;
  return ObtainArray(size);
}

void Allocator::operator delete(void* pointer) noexcept {
  Count(g_counts.objectDeletes);
  ::operator delete(pointer);
}

void Allocator::operator delete[](void* pointer) noexcept {
  Count(g_counts.arrayDeletes);
  ::operator delete[](pointer);
}

void* Allocator::allocate(std::size_t bytes) {
  Count(g_counts.allocates);
  return Obtain(bytes);
}

// The global operator delete also takes what an application's new-expression gave: the module
// routes its global operator delete here.
void Allocator::deallocate(void* pointer) {
  Count(g_counts.deallocates);
  ::operator delete(pointer);
}

// The mem* functions must not see a null pointer, not even with a zero size.
void Allocator::set(void* destination, int byte, std::size_t bytes) {
  if (bytes != 0 && destination != nullptr) std::memset(destination, byte, bytes);
}

void Allocator::copy(void* destination, const void* source, std::size_t bytes) {
  if (bytes != 0 && destination != nullptr && source != nullptr) {
    std::memcpy(destination, source, bytes);
  }
}

int Allocator::compare(const void* first, const void* second, std::size_t bytes) {
  if (bytes == 0 || first == second) return 0;
  if (first == nullptr || second == nullptr) return first == nullptr ? -1 : 1;
  return std::memcmp(first, second, bytes);
}

void Allocator::move(void* destination, const void* source, std::size_t bytes) {
  if (bytes != 0 && destination != nullptr && source != nullptr) {
    std::memmove(destination, source, bytes);
  }
}

namespace testing {
AllocatorCounts GetAllocatorCounts() {
  return {Read(g_counts.objectNews),   Read(g_counts.objectDeletes), Read(g_counts.arrayNews),
          Read(g_counts.arrayDeletes), Read(g_counts.allocates),     Read(g_counts.deallocates)};
}
}  // namespace testing

}  // namespace kovra_api
