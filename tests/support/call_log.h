#pragma once

// What the test suites of the module share: the namespace URIs, and readers for the library's
// call log.

#include <kovra_api/Constants.h>
#include <kovra_api/String.h>
#include <kovra_api/testing.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace test_support {

using Log = std::vector<std::string>;

// The base namespace URI (core schema and library classes) and the business namespace URI.
inline const std::string kCore = KOVRA_BASE_NAMESPACE_URI;
inline const std::string kBusiness = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRABusinessSchema";

inline std::string Str(const kovra_api::String& text) { return static_cast<const char*>(text); }

// The library's log of what the callable does.
template <class F>
Log Logged(F&& call) {
  kovra_api::testing::StartCallLog();
  call();
  Log log = kovra_api::testing::CallLog();
  kovra_api::testing::StopCallLog();
  return log;
}

// The log entries that begin with one of the prefixes, in order.
inline Log Only(const Log& log, std::initializer_list<const char*> prefixes) {
  Log kept;
  for (const std::string& entry : log) {
    for (const char* prefix : prefixes) {
      if (entry.rfind(prefix, 0) == 0) {
        kept.push_back(entry);
        break;
      }
    }
  }
  return kept;
}

}  // namespace test_support
