#pragma once

// What the test suites of the module share: the namespace URIs, readers for the library's call
// log, and the link nodes' descriptor initializers.

#include <kovra_api/Constants.h>
#include <kovra_api/LinkNode.h>
#include <kovra_api/String.h>
#include <kovra_api/testing.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/text.h"

namespace test_support {

using Log = std::vector<std::string>;

// The base namespace URI (core schema and library classes) and the business namespace URI.
inline const std::string kCore = KOVRA_BASE_NAMESPACE_URI;
inline const std::string kBusiness = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRABusinessSchema";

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

// The descriptor initializer of a registered class, found through the live link nodes.
inline kovra_api::DescribeFunction DescribeOf(const std::string& className) {
  const std::vector<int (*)(void*)> functions = kovra_api::testing::LinkNodeFunctions();
  const std::vector<std::string> classes = kovra_api::testing::LinkNodeClasses();
  for (std::size_t i = 0; i < functions.size() && i < classes.size(); ++i) {
    if (classes[i] == className) return functions[i];
  }
  return nullptr;
}

}  // namespace test_support
