#pragma once

// What the tests of the shipped schemas share: the names of each schema's namespace, the
// registration fixture and the readers of tests/support.

#include <gtest/gtest.h>
#include <kovra_api/kovra_api.h>
#include <kovra_api/testing.h>

#include <string>

#include "support/readers.h"

namespace schema_test {

namespace kt = kovra_api::testing;

using test_support::Business;
using test_support::ChainAfter;
using test_support::Codes;
using test_support::Core;
using test_support::Count;
using test_support::DescribeOf;
using test_support::DescribeRun;
using test_support::DescriptorCalls;
using test_support::InitData;
using test_support::kBusiness;
using test_support::kCore;
using test_support::Log;
using test_support::Logged;
using test_support::Only;
using test_support::RunDescribe;
using test_support::SchemaNames;
using test_support::StoredTexts;
using test_support::Str;
using test_support::ThrownCode;

inline const std::string kRouteList = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRARouteListSchema";
inline const std::string kRule = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRAValidationRuleSchema";
inline const std::string kPlanning = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRAORVSchema";

inline const SchemaNames InRouteList{kRouteList};
inline const SchemaNames Rule{kRule};
inline const SchemaNames Planning{kPlanning};

// Every schema test starts from registered classes and leaves no hook behind.
using SchemaTest = test_support::RegisteredTest;

}  // namespace schema_test
