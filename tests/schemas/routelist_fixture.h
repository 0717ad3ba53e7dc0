#pragma once

// What the route list tests share: a fixture that registers the classes and resets the library's
// hooks, the route list names, and the construction chain read from the library's call log.

#include <gtest/gtest.h>
#include <kovra_api/kovra_api.h>
#include <kovra_api/testing.h>

#include <algorithm>
#include <string>

#include "support/call_log.h"

namespace routelist_test {

namespace kt = kovra_api::testing;

using test_support::DescribeOf;
using test_support::kCore;
using test_support::Log;
using test_support::Logged;
using test_support::Only;
using test_support::Str;

inline const std::string kRouteList = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRARouteListSchema";

// The registered name of a route list class, and of a library class.
inline std::string InRouteList(const std::string& name) { return kRouteList + ":" + name; }
inline std::string InLibrary(const std::string& name) { return kCore + ":" + name; }

inline std::string InitData(short id) { return "InitData(" + std::to_string(id) + ")"; }

class RouteListTest : public ::testing::Test {
 protected:
  void SetUp() override { kovra_api::Library::Initialize(); }
  void TearDown() override {
    kt::ResetHooks();
    kt::StopCallLog();
  }
};

// What a construction logs from its library base's constructor on: that constructor, the
// InitData calls of the module's classes and the attachment to an owner.
inline Log ChainAfter(const std::string& libraryBase, const Log& log) {
  const std::string constructed = libraryBase + "()";
  Log chain;
  for (auto entry = std::find(log.begin(), log.end(), constructed); entry != log.end(); ++entry) {
    if (*entry == constructed || entry->rfind("InitData(", 0) == 0 ||
        entry->rfind("SetOwner(", 0) == 0) {
      chain.push_back(*entry);
    }
  }
  return chain;
}

}  // namespace routelist_test
