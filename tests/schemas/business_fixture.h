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

namespace schema_test {

namespace kt = kovra_api::testing;

using Log = std::vector<std::string>;

inline const std::string kCore = KOVRA_BASE_NAMESPACE_URI;
inline const std::string kBusiness = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRABusinessSchema";

// The registered name of a business class, and the element key of a business element field.
inline std::string Business(const std::string& name) { return kBusiness + ":" + name; }
inline std::string BusinessKey(const std::string& owner, const std::string& element) {
  return kBusiness + ":" + owner + ":" + element;
}

inline std::string Str(const kovra_api::String& text) { return static_cast<const char*>(text); }

inline std::string InitData(short id) { return "InitData(" + std::to_string(id) + ")"; }

class BusinessTest : public ::testing::Test {
 protected:
  void SetUp() override { kovra_api::Library::Initialize(); }
  void TearDown() override {
    kt::ResetHooks();
    kt::StopCallLog();
  }
};

// The library's log of what the callable does.
template <class F>
Log Logged(F&& call) {
  kt::StartCallLog();
  call();
  Log log = kt::CallLog();
  kt::StopCallLog();
  return log;
}

// The entries that begin with one of the prefixes, in order.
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
