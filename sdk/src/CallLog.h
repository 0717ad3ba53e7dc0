#pragma once

// The call log (testing.h). Kept in immortal storage so it can be read after static destruction.

#include <string>

#include "Switches.h"

namespace kovra_api {
namespace internal {

inline bool Logging() { return g_switches.logging && g_switches.logPause == 0; }
void Log(std::string text);

// Suspends the log while the library does work of its own (its own class registration).
class LogPause {
 public:
  LogPause() { ++g_switches.logPause; }
  ~LogPause() { --g_switches.logPause; }
  LogPause(const LogPause&) = delete;
  LogPause& operator=(const LogPause&) = delete;
};

}  // namespace internal
}  // namespace kovra_api
