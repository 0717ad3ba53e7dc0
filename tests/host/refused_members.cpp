// A host whose allocator refuses one block during a list read, a triple set and a text set, swept
// over every block each asks for: no refusal may crash, and each answers Ok only for what it did;
// when it answers an error, the object and the caller's array keep what they held. Exit status 0
// when that holds.

#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_rl60.h>
#include <kovra_api/Library.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/refusal_sweep.h"

namespace {

using kovra_api::Array;
using kovra_api::String;
namespace sweep = refusal_sweep;

const char* const kLong = "a text well beyond the inline storage of a library string";

std::vector<double> Values(const Array<double>& values) {
  return std::vector<double>(values.GetStorage(), values.GetStorage() + values.GetCount());
}

std::vector<double> Factors(const kovra60::RouteSection& section) {
  Array<double> read;
  return section.GetSpaceFactors(read).Ok() ? Values(read) : std::vector<double>{};
}

std::vector<double> Colour(const kovra_rl60::Wire& wire) {
  double colour[3] = {0, 0, 0};
  wire.GetColour(colour);
  return {colour[0], colour[1], colour[2]};
}

// What each run starts from, built before the sweep: a child inherits it.
const std::vector<double> kFactors = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5};
kovra60::RouteSection* g_section;
kovra_rl60::Wire* g_wire;
kovra60::GUID* g_guid;

// Into an array that held two values of its own, with no room for more.
int ListRead(long nth) {
  Array<double> read;
  read.Resize(2, 0);
  read.SetAt(0, 7.0);
  read.SetAt(1, 8.0);
  sweep::Refusal refusal(nth);
  const kovra_api::Result result = g_section->GetSpaceFactors(read);
  if (!refusal.Reached()) return sweep::kNotReached;
  if (read.GetCount() > read.GetCapacity()) return sweep::kWrong;
  if (Factors(*g_section) != kFactors) return sweep::kWrong;
  if (result.Ok()) return Values(read) == kFactors ? sweep::kDone : sweep::kWrong;
  return read.GetCount() == 0 || Values(read) == std::vector<double>{7.0, 8.0} ? sweep::kError
                                                                               : sweep::kWrong;
}

int TripleSet(long nth) {
  const double colour[] = {0.25, 0.5, 0.75};
  sweep::Refusal refusal(nth);
  const kovra_api::Result result = g_wire->SetColour(colour);
  if (!refusal.Reached()) return sweep::kNotReached;
  const std::vector<double> now = Colour(*g_wire);
  if (result.Ok())
    return now == std::vector<double>{0.25, 0.5, 0.75} ? sweep::kDone : sweep::kWrong;
  return now == std::vector<double>{1.0, 2.0, 3.0} ? sweep::kError : sweep::kWrong;
}

// The caller's text is converted by the caller: that copy may lose its block as well.
int TextSet(long nth) {
  sweep::Refusal refusal(nth);
  const kovra_api::Result result = g_guid->SetValue(kLong);
  if (!refusal.Reached()) return sweep::kNotReached;
  const std::string now(g_guid->GetValue());
  if (result.Ok()) return now == kLong ? sweep::kDone : sweep::kWrong;
  return now == "before" ? sweep::kError : sweep::kWrong;
}

}  // namespace

int main() {
  if (!kovra_api::Library::Initialize().Ok()) return 1;
  kovra60::RouteSection section;
  Array<double> factors;
  factors.Append(static_cast<int>(kFactors.size()), kFactors.data());
  kovra_rl60::Wire wire;
  const double colour[] = {1.0, 2.0, 3.0};
  kovra60::GUID guid;
  if (!section.SetSpaceFactors(factors).Ok() || !wire.SetColour(colour).Ok() ||
      !guid.SetValue("before").Ok()) {
    std::fprintf(stderr, "the objects could not be set up\n");
    return 1;
  }
  g_section = &section;
  g_wire = &wire;
  g_guid = &guid;
  bool sound = true;
  for (const bool everyLater : {false, true}) {
    sound = sweep::Sweep("list read", ListRead, everyLater).Sound() && sound;
    sound = sweep::Sweep("triple set", TripleSet, everyLater).Sound() && sound;
    sound = sweep::Sweep("text set", TextSet, everyLater).Sound() && sound;
  }
  return sound ? 0 : 1;
}
