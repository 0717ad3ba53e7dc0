#include "kovra_api/Allocator.h"

#include <cstdlib>
#include <cstring>

#include "Internal.h"
#include "kovra_api/testing.h"

namespace kovra_api {
namespace {

// Constant-initialized: objects may be allocated while static objects are being built.
testing::AllocatorCounts g_counts = {0, 0, 0, 0, 0, 0};

// Every request gets at least one byte, so that a zero-size request still yields a distinct block.
void* Obtain(std::size_t size) { return std::malloc(size != 0 ? size : 1); }

}  // namespace

// Every call is counted, the failed ones included.
void* Allocator::operator new(std::size_t size) noexcept {
  ++g_counts.objectNews;
  if (internal::TakeAllocationFailure()) return nullptr;
  return Obtain(size);
}

void* Allocator::operator new[](std::size_t size) noexcept {
  ++g_counts.arrayNews;
  if (internal::TakeAllocationFailure()) return nullptr;
  return Obtain(size);
}

void Allocator::operator delete(void* pointer) noexcept {
  ++g_counts.objectDeletes;
  std::free(pointer);
}

void Allocator::operator delete[](void* pointer) noexcept {
  ++g_counts.arrayDeletes;
  std::free(pointer);
}

void* Allocator::allocate(std::size_t bytes) {
  ++g_counts.allocates;
  return Obtain(bytes);
}

// free() also takes what the platform's malloc gave: the module routes its global delete here.
void Allocator::deallocate(void* pointer) {
  ++g_counts.deallocates;
  std::free(pointer);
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
AllocatorCounts GetAllocatorCounts() { return g_counts; }
}  // namespace testing

}  // namespace kovra_api
