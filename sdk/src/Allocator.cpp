#include "kovra_api/Allocator.h"

#include <cstring>
#include <new>

#include "Hooks.h"
#include "LiveCounts.h"
#include "kovra_api/testing.h"

namespace kovra_api {
namespace {

// Storage comes from the process's global allocation functions and goes back to them, so that it
// pairs with whatever the module's global operator delete receives: storage an application (or
// its own allocator) gave through the global operator new. Every request gets at least one byte,
// so that a zero-size request still yields a distinct block.
// (size + (size == 0) is one instruction less than a choice.)
void* Obtain(std::size_t size) { return ::operator new(size + (size == 0), std::nothrow); }
void* ObtainArray(std::size_t size) { return ::operator new[](size + (size == 0), std::nothrow); }

// A thread's first count registers it (LiveCounts.h): these cold paths do so and then what their
// caller would have done, as the caller's last call, so that the test costs the caller no frame.
[[gnu::cold, gnu::noinline]] void FreeRegistering(void* pointer) {
  internal::RegisterThread();
  ::operator delete(pointer);
}

[[gnu::cold, gnu::noinline]] void FreeArrayRegistering(void* pointer) {
  internal::RegisterThread();
  ::operator delete[](pointer);
}

}  // namespace

// Every call is counted, the failed ones included.
void* Allocator::operator new(std::size_t size) noexcept {
  internal::CountRegistering(internal::kObjectNews, 1);
  if (internal::TakeAllocationFailure()) return nullptr;
  return Obtain(size);
}

void* Allocator::operator new[](std::size_t size) noexcept {
  internal::CountRegistering(internal::kArrayNews, 1);
  if (internal::TakeAllocationFailure()) return nullptr;
  return ObtainArray(size);
}

void Allocator::operator delete(void* pointer) noexcept {
  if (internal::CountIsFirst(internal::kObjectDeletes, 1)) return FreeRegistering(pointer);
  ::operator delete(pointer);
}

void Allocator::operator delete[](void* pointer) noexcept {
  if (internal::CountIsFirst(internal::kArrayDeletes, 1)) return FreeArrayRegistering(pointer);
  ::operator delete[](pointer);
}

void* Allocator::allocate(std::size_t bytes) {
  internal::Count(internal::kAllocates, 1);
  return Obtain(bytes);
}

// The global operator delete also takes what an application's new-expression gave: the module
// routes its global operator delete here.
void Allocator::deallocate(void* pointer) {
  internal::Count(internal::kDeallocates, 1);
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
  long counts[internal::kCountKinds];
  internal::ReadCounts(counts);
  const auto count = [&](internal::CountKind kind) { return static_cast<int>(counts[kind]); };
  return {count(internal::kObjectNews), count(internal::kObjectDeletes),
          count(internal::kArrayNews),  count(internal::kArrayDeletes),
          count(internal::kAllocates),  count(internal::kDeallocates)};
}
}  // namespace testing

}  // namespace kovra_api
