// The README's example, built against the installed module; exits with 1 on any value that
// differs from what the README states.

#include <kovraExtensions/kovra60.h>
#include <kovra_api/Library.h>

#include <cstdio>
#include <cstring>

namespace {

// Counts the expectations that did not hold. Expect only adds to it and main goes on, so one run
// reports each mismatch it reaches.
int failures = 0;

void Expect(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "consumer: %s does not hold\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  kovra_api::Result initialized = kovra_api::Library::Initialize();
  Expect(initialized.Ok(), "Initialize() succeeds");

  kovra60::MonikerRef moniker;
  Expect(moniker.SetType(kovra60::eRefEntityTypeEdge).Ok(), "SetType(edge) succeeds");
  kovra60::eRefEntityType type = moniker.GetType();
  const char* text = type.GetValue();
  Expect(type == kovra60::eRefEntityTypeEdge, "GetType() == eRefEntityTypeEdge");
  // The null test comes first because strcmp must not be given a null pointer.
  Expect(text != nullptr && std::strcmp(text, "edge") == 0, "GetValue() is \"edge\"");
  Expect(std::strcmp(type.ToString(), "edge") == 0, "ToString() is \"edge\"");

  kovra60::MonikerRefSet* target = moniker.AddTarget();
  // Compares addresses: GetTarget has to return the very child that AddTarget gave.
  Expect(target != nullptr && moniker.GetTarget() == target, "AddTarget() gives the child");
  kovra60::MonikerDataRef* data = target != nullptr ? target->AddMoniker() : nullptr;
  // A non-null data implies a non-null target, since the line above leaves data null otherwise;
  // the && therefore guards the call through target.
  Expect(data != nullptr && target->NumberOfMonikers() == 1, "AddMoniker() adds one child");
  if (data != nullptr) {
    Expect(data->SetEntityId(42).Ok(), "SetEntityId(42) succeeds");
    // This setter's answer is compared with 1, unlike SetEntityId's, which is asked for Ok().
    Expect(data->SetGuidId("guid-1") == 1, "SetGuidId(\"guid-1\") returns 1");
    Expect(data->GetEntityId() == 42, "GetEntityId() is 42");
    Expect(data->GetGuidId() == "guid-1", "GetGuidId() is \"guid-1\"");
  }

  if (failures == 0) std::printf("consumer: the example's values hold\n");
  // Three failures still exit with 1, not 3.
  return failures == 0 ? 0 : 1;
}
