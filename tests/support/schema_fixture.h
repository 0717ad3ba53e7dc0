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

using namespace test_support;

using kovra_api::Array;
using kovra_api::ClassDescriptor;
using kovra_api::Library;
using kovra_api::Object;
using kovra_api::Result;
using kovra_api::String;

inline const std::string kRouteList = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRARouteListSchema";
inline const std::string kRule = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRAValidationRuleSchema";
inline const std::string kPlanning = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRAORVSchema";

inline const SchemaNames InRouteList{kRouteList};
inline const SchemaNames Rule{kRule};
inline const SchemaNames Planning{kPlanning};

// Every schema test starts from registered classes and leaves no hook behind.
using SchemaTest = RegisteredTest;

}  // namespace schema_test
