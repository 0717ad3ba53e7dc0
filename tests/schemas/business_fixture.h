#pragma once

// What the business schema tests share: a fixture that registers the classes and resets the
// library's hooks, the business names and keys, and readers for the library's call log.

#include <gtest/gtest.h>
#include <kovra_api/kovra_api.h>
#include <kovra_api/testing.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/call_log.h"

namespace schema_test {

namespace kt = kovra_api::testing;

using test_support::DescribeOf;
using test_support::kBusiness;
using test_support::kCore;
using test_support::Log;
using test_support::Logged;
using test_support::Only;
using test_support::Str;

// The registered name of a business class, and the element key of a business element field.
inline std::string Business(const std::string& name) { return kBusiness + ":" + name; }
inline std::string BusinessKey(const std::string& owner, const std::string& element) {
  return kBusiness + ":" + owner + ":" + element;
}

inline std::string InitData(short id) { return "InitData(" + std::to_string(id) + ")"; }

class BusinessTest : public ::testing::Test {
 protected:
  void SetUp() override { kovra_api::Library::Initialize(); }
  void TearDown() override {
    kt::ResetHooks();
    kt::StopCallLog();
  }
};

// What a construction logs from the construction of its library base kovra60::AttribOwner on:
// that constructor and the InitData calls of the module's classes.
inline Log ChainAfterAttribOwner(const Log& log) {
  auto start = std::find(log.begin(), log.end(), "AttribOwner()");
  Log chain;
  for (auto entry = start; entry != log.end(); ++entry) {
    if (*entry == "AttribOwner()" || entry->rfind("InitData(", 0) == 0) chain.push_back(*entry);
  }
  return chain;
}

}  // namespace schema_test
