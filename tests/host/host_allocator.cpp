// A host program with global allocation functions of its own, as many applications and allocators
// have (tests/sdk/heap_counter.cpp): every block carries a header before it, and a block that these
// functions did not give, or gave in the other form (single or array), ends the program. It uses
// the module the ways an application does and exits 0 when every block went back where it came
// from.

#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_rl60.h>
#include <kovra_api/Library.h>

#include <cstdio>
#include <string>

#include "host/host_check.h"
#include "sdk/heap_counter.h"

namespace {

using host_check::Check;
using host_check::g_failures;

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
  // Arrays of the library's objects take the library's array forms, which must pair.
  auto* objects = new kovra60::IdObject[2];
  Check(objects != nullptr, "an array of library objects");
  delete[] objects;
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
  const long before = sdk_test::LiveBlocks();
  Objects();
  Enumerations();
  Check(sdk_test::LiveBlocks() == before, "every block of the second round was taken back");
  if (g_failures != 0) return 1;
  std::printf("every block went back to the allocator that gave it\n");
  return 0;
}
