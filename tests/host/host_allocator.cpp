// A host program with global allocation functions of its own, as many applications and allocators
// have: every block carries a header before it, and a block that these functions did not give, or
// gave in the other form (single or array), ends the program. It uses the module the ways an
// application does and exits 0 when every block went back where it came from.

#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_rl60.h>
#include <kovra_api/Library.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

constexpr std::uint32_t kSingle = 0x51A6B10C;
constexpr std::uint32_t kArray = 0xA77A7B10;

// 16 bytes keep the block behind it aligned as malloc's is.
struct alignas(16) Header {
  std::uint32_t magic;
  std::uint32_t unused;
  std::size_t size;
};

long g_live = 0;  // blocks given and not yet taken back

void* Give(std::size_t size, std::uint32_t magic) {
  void* raw = std::malloc(sizeof(Header) + size);
  if (raw == nullptr) return nullptr;
  Header* header = static_cast<Header*>(raw);
  header->magic = magic;
  header->size = size;
  ++g_live;
  return header + 1;
}

void Take(void* block, std::uint32_t magic) {
  if (block == nullptr) return;
  Header* header = static_cast<Header*>(block) - 1;
  if (header->magic != magic) {
    std::fprintf(stderr, "host allocator: %p is no %s block of this program\n", block,
                 magic == kSingle ? "single" : "array");
    std::abort();
  }
  header->magic = 0;
  --g_live;
  std::free(header);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = Give(size, kSingle)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* block = Give(size, kArray)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Give(size, kSingle); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Give(size, kArray);
}
void operator delete(void* block) noexcept { Take(block, kSingle); }
void operator delete[](void* block) noexcept { Take(block, kArray); }
void operator delete(void* block, std::size_t) noexcept { Take(block, kSingle); }
void operator delete[](void* block, std::size_t) noexcept { Take(block, kArray); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Take(block, kSingle); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Take(block, kArray); }

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "FAILED: %s\n", what);
  ++g_failures;
}

// Longer than a string's inline storage, so that its units live in a block of their own.
const char* const kLongText = "a text well beyond the inline storage of a library string";

void Objects() {
  // With new, a child by a typed member, values of every storage form.
  auto* moniker = new kovra60::MonikerRef;
  Check(moniker->SetType(kovra60::eRefEntityTypeEdge).Ok(), "SetType");
  kovra60::MonikerRefSet* target = moniker->AddTarget();
  Check(target != nullptr, "AddTarget");
  for (int i = 0; i < 3; ++i) {
    kovra60::MonikerDataRef* data = target->AddMoniker();
    Check(data != nullptr && data->SetEntityId(42 + i).Ok(), "SetEntityId");
    Check(data->SetGuidId(kLongText) == 1, "SetGuidId");
  }
  kovra_api::Array<kovra60::MonikerDataRef*> monikers;
  target->GetMonikers(monikers);
  Check(monikers.GetCount() == 3 && monikers[2]->GetEntityId() == 44, "GetMonikers");
  Check(std::string(monikers[0]->GetGuidId()) == kLongText, "GetGuidId");
  delete moniker;

  // Through the library's factory and a global-scope delete.
  kovra_api::Object* created =
      kovra_api::Library::CreateObject(KOVRA_BASE_NAMESPACE_URI ":HoleFeature");
  Check(created != nullptr, "CreateObject");
  ::delete created;

  // The owner constructor: the owner destroys what it holds.
  kovra60::HoleFeature hole;
  auto* position = new kovra60::HolePosition(&hole);
  Check(position->SetAttributeValue("id", kovra_api::String(kLongText)).Ok(), "id");
  Check(hole.AddSequenceRef(position) == 1, "AddSequenceRef");
  Check(hole.AddSequenceId("s-2") == 1, "AddSequenceId");
  kovra_api::Array<kovra_api::String> ids;
  hole.GetSequenceIds(ids);
  Check(ids.GetCount() == 2 && std::string(ids[0]) == kLongText, "GetSequenceIds");
  kovra_api::Array<kovra60::IdObject*> resolved;
  hole.ResolveSequenceRefs(resolved, nullptr);
  Check(resolved.GetCount() == 2 && resolved[0] == position, "ResolveSequenceRefs");
}

void Enumerations() {
  auto* type = new kovra60::eRefEntityType("face");
  Check(std::string(type->ToString()) == "face", "enumeration from text");
  delete type;
  auto* kept = new kovra60::eRefEntityType(kovra_api::String(kLongText));
  Check(std::string(kept->GetText()) == kLongText, "enumeration keeps a text of no value");
  delete kept;
  auto* several = new kovra60::eRefEntityType[3];
  several[1] = kovra60::eRefEntityTypeBody;
  Check(several[1] == kovra60::eRefEntityTypeBody, "enumeration array");
  delete[] several;
  auto* list = new kovra_api::Array<kovra60::eRefEntityType>;
  list->Append(kovra60::eRefEntityTypeVertex);
  delete list;
}

}  // namespace

int main() {
  Check(kovra_api::Library::Initialize().Ok(), "Initialize");
  // The first round also makes what the library keeps from first use on (class tables).
  Objects();
  Enumerations();
  const long before = g_live;
  Objects();
  Enumerations();
  Check(g_live == before, "every block of the second round was taken back");
  if (g_failures != 0) return 1;
  std::printf("every block went back to the allocator that gave it\n");
  return 0;
}
