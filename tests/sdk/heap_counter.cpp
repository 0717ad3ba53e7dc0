#include "heap_counter.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

constexpr std::uint32_t kSingle = 0x51A6B10C;
constexpr std::uint32_t kArray = 0xA77A7B10;

// 16 bytes keep the block behind it aligned as malloc's is.
struct alignas(16) Header {
  std::uint32_t magic;
  std::uint32_t unused;
  std::size_t size;
};

// Constant-initialized: static objects allocate before any dynamic initializer has run.
std::atomic<long> g_allocations{0};
std::atomic<long> g_live{0};
std::atomic<long> g_nothrowCalls{0};
std::atomic<long> g_refused{0};          // the value of g_nothrowCalls whose call yields null
std::atomic<bool> g_refusedOn{false};    // and every later one
std::atomic<bool> g_throwingToo{false};  // the throwing forms are counted and refused as well

void* Give(std::size_t size, std::uint32_t magic) {
  ++g_allocations;
  void* raw = std::malloc(sizeof(Header) + size);
  if (raw == nullptr) return nullptr;
  Header* header = static_cast<Header*>(raw);
  header->magic = magic;
  header->size = size;
  ++g_live;
  return header + 1;
}

// Whether the next counted call is refused.
bool Refuses() {
  const long call = ++g_nothrowCalls;
  const long refused = g_refused.load();
  return refused != 0 && (call == refused || (call > refused && g_refusedOn.load()));
}

void* GiveOrRefuse(std::size_t size, std::uint32_t magic) {
  if (Refuses()) {
    ++g_allocations;
    return nullptr;
  }
  return Give(size, magic);
}

void* GiveOrThrow(std::size_t size, std::uint32_t magic) {
  void* block = g_throwingToo.load() ? GiveOrRefuse(size, magic) : Give(size, magic);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Take(void* block, std::uint32_t magic) {
  if (block == nullptr) return;
  Header* header = static_cast<Header*>(block) - 1;
  if (header->magic != magic) {
    std::fprintf(stderr, "heap counter: %p is no %s block of this program\n", block,
                 magic == kSingle ? "single" : "array");
    std::abort();
  }
  header->magic = 0;
  --g_live;
  std::free(header);
}

}  // namespace

namespace sdk_test {
long HeapAllocations() { return g_allocations.load(); }
long LiveBlocks() { return g_live.load(); }
void RefuseNothrowBlock(long nth, bool andEveryLater) { RefuseBlock(nth, andEveryLater, false); }
void RefuseBlock(long nth, bool andEveryLater, bool throwingToo) {
  g_throwingToo = nth > 0 && throwingToo;
  g_refusedOn = andEveryLater;
  g_refused = nth > 0 ? g_nothrowCalls.load() + nth : 0;
}
long NothrowCalls() { return g_nothrowCalls.load(); }
}  // namespace sdk_test

// Every form is replaced: a sanitizer's runtime serves the forms a program leaves out on its own,
// and their blocks would then reach these operator deletes.
void* operator new(std::size_t size) { return GiveOrThrow(size, kSingle); }
void* operator new[](std::size_t size) { return GiveOrThrow(size, kArray); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return GiveOrRefuse(size, kSingle);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return GiveOrRefuse(size, kArray);
}
void operator delete(void* block) noexcept { Take(block, kSingle); }
void operator delete[](void* block) noexcept { Take(block, kArray); }
void operator delete(void* block, std::size_t) noexcept { Take(block, kSingle); }
void operator delete[](void* block, std::size_t) noexcept { Take(block, kArray); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Take(block, kSingle); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Take(block, kArray); }
