#pragma once

// What every host program checks with: a failed check prints what failed and counts, and the
// program's exit status is whether any did. A check given a literal builds no string, so that it
// takes no block of a host whose allocation is counted or refused.

#include <kovra_api/String.h>

#include <cstdio>
#include <string>

namespace host_check {

inline int g_failures = 0;

inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "FAILED: %s\n", what);
  ++g_failures;
}

inline void Check(bool ok, const std::string& what) { Check(ok, what.c_str()); }

inline std::string Text(const kovra_api::String& text) { return static_cast<const char*>(text); }

}  // namespace host_check
