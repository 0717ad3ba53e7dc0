// A host whose allocator refuses one block while the module loads (dlopen) and registers its
// classes (Library::Initialize), swept over every block of that window: no refusal may crash,
// and Initialize answers an error whenever registration lost a block, never Ok with a registry
// that differs from the true one. Exit status 0 when that holds.

#include <dlfcn.h>
#include <kovra_api/kovra_api.h>

#include <cstdio>
#include <string>

#include "host/refusal_sweep.h"

namespace {

using kovra_api::ClassDescriptor;
using kovra_api::FieldDescriptor;
using kovra_api::Library;
using kovra_api::String;
namespace sweep = refusal_sweep;

std::string Text(const String& text) {
  return text.GetData() == nullptr ? "(none)"
                                   : std::string("\"") + static_cast<const char*>(text) + "\"";
}

// Every fact of every registered class, one line a class or field.
std::string Listing() {
  std::string listing;
  for (int i = 0; i < Library::GetClassCount(); ++i) {
    const ClassDescriptor& c = *Library::GetClassAt(i);
    listing += std::to_string(c.GetId()) + " " + Text(c.GetName()) + " " + Text(c.GetSchemaName()) +
               " " + Text(c.GetNamespaceURI()) + " " + Text(c.GetPrefix()) + " " +
               Text(c.GetBaseClass()) + " " + Text(c.GetEquivalenceClass()) + " " +
               (c.HasVersion() ? Text(c.GetVersion()) : "-") + " " +
               std::to_string(c.HasAbstract() ? c.IsAbstract() : -1) + " " +
               std::to_string(c.IsDeprecated()) + "\n";
    for (int k = 0; k < c.GetFieldCount(); ++k) {
      const FieldDescriptor& f = c.GetField(k);
      listing += "  " + Text(f.GetName()) + " " + std::to_string(f.GetKind()) + " " +
                 (f.HasClass() ? Text(f.GetClass()) : "-") + " " +
                 (f.HasLength() ? std::to_string(f.GetLength()) : "-") + " " +
                 std::to_string(f.IsRequired()) + " " +
                 (f.HasDefault() ? Text(f.GetDefault()) : "-") + " " +
                 std::to_string(f.IsDeprecated());
      for (int v = 0; f.HasAllowedValues() && v < f.GetAllowedValueCount(); ++v) {
        listing += " " + Text(f.GetAllowedValue(v));
      }
      listing += "\n";
    }
  }
  return listing;
}

std::string g_true;  // the listing of a load without refusals

int LoadAndRegister(long nth) {
  sweep::Refusal refusal(nth);
  void* module = dlopen(KOVRA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  const kovra_api::Result result = module != nullptr
                                       ? Library::Initialize()
                                       : kovra_api::Result(kovra_api::kovraErrorBadArgument);
  if (!refusal.Reached()) return sweep::kNotReached;
  if (module == nullptr) return sweep::kError;
  if (result.HasError()) return sweep::kError;
  return Listing() == g_true ? sweep::kDone : sweep::kWrong;
}

}  // namespace

int main() {
  // The true listing, from a child, so that this process never loads the module.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return 1;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    if (dlopen(KOVRA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL) == nullptr ||
        !Library::Initialize().Ok()) {
      _exit(1);
    }
    const std::string listing = Listing();
    _exit(write(pipe_ends[1], listing.data(), listing.size()) ==
                  static_cast<ssize_t>(listing.size())
              ? 0
              : 1);
  }
  close(pipe_ends[1]);
  char buffer[65536];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    g_true.append(buffer, got);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || g_true.empty()) {
    std::fprintf(stderr, "the module did not load and register without refusals\n");
    return 1;
  }
  bool sound = true;
  for (const bool everyLater : {false, true}) {
    sound = sweep::Sweep("load and registration", LoadAndRegister, everyLater).Sound() && sound;
  }
  return sound ? 0 : 1;
}
