#pragma once

// The call log (testing.h). Kept in immortal storage so it can be read after static destruction.

#include <string>

namespace kovra_api {
namespace internal {

extern bool g_logging;
extern int g_logPause;
inline bool Logging() { return g_logging && g_logPause == 0; }
void Log(std::string text);

// Suspends the log while the library does work of its own (its own class registration).
class LogPause {
 public:
  LogPause() { ++g_logPause; }
  ~LogPause() { --g_logPause; }
  LogPause(const LogPause&) = delete;
  LogPause& operator=(const LogPause&) = delete;
};

}  // namespace internal
}  // namespace kovra_api
