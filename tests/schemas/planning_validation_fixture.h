#pragma once

// What the validation rule and planning tests share: their namespace URIs, a fixture that
// registers the classes and resets the library's hooks, and a reader of one class's descriptor
// calls.

#include <gtest/gtest.h>
#include <kovra_api/kovra_api.h>
#include <kovra_api/testing.h>

#include <string>
#include <vector>

#include "support/call_log.h"

namespace schema_test {

using test_support::kCore;
using test_support::Log;
using test_support::Logged;
using test_support::Only;
using test_support::Str;

inline const std::string kRule = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRAValidationRuleSchema";
inline const std::string kPlanning = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRAORVSchema";

inline std::string InitData(short id) { return "InitData(" + std::to_string(id) + ")"; }

class RegisteredTest : public ::testing::Test {
 protected:
  void SetUp() override { kovra_api::Library::Initialize(); }
  void TearDown() override {
    kovra_api::testing::ResetHooks();
    kovra_api::testing::StopCallLog();
  }
};

// The calls a class's descriptor initializer makes on a fresh descriptor, after GetClass. The
// class id keeps the value registration gave it.
inline Log DescriptorCalls(const std::string& className, short& classId) {
  kovra_api::DescribeFunction describe = test_support::DescribeOf(className);
  if (describe == nullptr) {
    ADD_FAILURE() << className << " has no link node";
    return {};
  }
  const short registered = classId;
  kovra_api::ClassDescriptor descriptor(7);
  kovra_api::LinkRecord record = {nullptr, &descriptor, nullptr};
  int described = 0;
  Log log = Logged([&] { described = describe(&record); });
  classId = registered;
  EXPECT_EQ(described, 1) << className;
  EXPECT_EQ(Str(descriptor.GetProblems()), "") << className;
  if (!log.empty() && log.front() == "GetClass()") log.erase(log.begin());
  return log;
}

// The codes of the errors a Result carries, in order.
inline std::vector<int> ErrorCodes(const kovra_api::Result& result) {
  std::vector<int> codes;
  for (int i = 0; i < result.GetErrorCount(); ++i) codes.push_back(result.GetErrorCode(i));
  return codes;
}

// The code of the kovra_api::Exception the callable throws; 0 when it throws none.
template <class F>
int ThrownCode(F&& call) {
  try {
    call();
  } catch (const kovra_api::Exception& exception) {
    return exception.GetCode();
  }
  return 0;
}

}  // namespace schema_test
