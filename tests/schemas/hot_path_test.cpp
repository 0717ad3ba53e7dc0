// What the scalar members and the enumeration getter of the shipped module allocate per call: the
// field name is built on every call, so a name kept outside the heap is what this shows, up to the
// longest field names.

#include <gtest/gtest.h>
#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_bus60.h>
#include <kovraExtensions/kovra_rl60.h>
#include <kovra_api/kovra_api.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/heap_counter.h"

namespace {

// Every heap block: the library's allocator takes its storage from the global operator new of the
// program too.
long Allocations() { return sdk_test::HeapAllocations(); }

const int kCalls = 16;

// Calls once (whatever is made on first use), then counts what kCalls more calls allocate.
long AllocationsPerCalls(const std::function<void()>& call) {
  call();
  const long before = Allocations();
  for (int i = 0; i < kCalls; ++i) call();
  return Allocations() - before;
}

class HotPathTest : public ::testing::Test {
 protected:
  HotPathTest() { kovra_api::Library::Initialize(); }
};

TEST_F(HotPathTest, ScalarGettersSettersAndPresenceTestsAllocateNothing) {
  kovra60::MonikerDataRef data;
  kovra_rl60::Cable cable;
  kovra_bus60::ApplicationInterface application;  // a 25-unit field name
  kovra60::ConnectorCavityGroup group;            // a 27-unit one, the longest
  ASSERT_TRUE(data.SetEntityId(42).Ok());
  ASSERT_TRUE(cable.SetCoverThickness(1.5).Ok());
  ASSERT_TRUE(application.SetIncrementalChangeRequired(1).Ok());
  ASSERT_TRUE(group.SetConnectorCavityGroupTypeURI(kovra_api::String("#type")).Ok());

  struct Case {
    const char* member;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {"GetEntityId", [&] { EXPECT_EQ(data.GetEntityId(), 42); }},
      {"SetEntityId", [&] { EXPECT_TRUE(data.SetEntityId(42).Ok()); }},
      {"HasEntityId", [&] { EXPECT_EQ(data.HasEntityId(), 1); }},
      {"GetCoverThickness", [&] { EXPECT_EQ(cable.GetCoverThickness(), 1.5); }},
      {"SetCoverThickness", [&] { EXPECT_TRUE(cable.SetCoverThickness(2.5).Ok()); }},
      {"HasCoverThickness", [&] { EXPECT_EQ(cable.HasCoverThickness(), 1); }},
      {"GetIncrementalChangeRequired",
       [&] { EXPECT_EQ(application.GetIncrementalChangeRequired(), 1); }},
      {"SetIncrementalChangeRequired",
       [&] { EXPECT_TRUE(application.SetIncrementalChangeRequired(0).Ok()); }},
      {"HasIncrementalChangeRequired",
       [&] { EXPECT_EQ(application.HasIncrementalChangeRequired(), 1); }},
      {"HasConnectorCavityGroupTypeURI",
       [&] { EXPECT_EQ(group.HasConnectorCavityGroupTypeURI(), 1); }},
  };
  for (const Case& c : cases) EXPECT_EQ(AllocationsPerCalls(c.call), 0) << c.member;
}

TEST_F(HotPathTest, EnumerationGetterAllocatesAtMostOnce) {
  kovra60::MonikerRef moniker;
  ASSERT_TRUE(moniker.SetType(kovra60::eRefEntityTypeEdge).Ok());
  const long allocations = AllocationsPerCalls(
      [&] { EXPECT_STREQ(moniker.GetType().GetValue(), kovra60::eRefEntityTypeEdge.GetValue()); });
  EXPECT_LE(allocations, kCalls);
}

}  // namespace
