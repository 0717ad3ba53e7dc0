/*
 * Exercises the module's object and raw-block allocation, mostly by comparing counter snapshots
 * taken before and after a few calls. Object news, array news and raw blocks are separate counters
 * shared by the whole process, so the tests compare differences and not absolute values. Failures
 * are injected through hooks that are global too, and the fixture clears them after each test. The
 * byte operations are checked on their results alone.
 */
#include "kovra_api/Allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kovra_api/testing.h"
#include "test_classes.h"

namespace {

using kovra_api::Allocator;
using kovra_api::testing::GetAllocatorCounts;

class AllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override { sdk_test::RegisterTestClasses(); }
  // Runs even after a failed assertion, so pending failures or a running call log cannot leak into
  // the next test.
  void TearDown() override {
    kovra_api::testing::ResetHooks();
    kovra_api::testing::StopCallLog();
  }
};

TEST_F(AllocatorTest, ObjectNewAndDeleteAreCounted) {
  const auto before = GetAllocatorCounts();
  kovra_api::Object* object = new sdk_test::Other;
  delete object;
  // An array counts as one news and one delete however many elements it has: three objects here
  // add 1 to each array counter.
  sdk_test::Other* several = new sdk_test::Other[3];
  delete[] several;
  const auto after = GetAllocatorCounts();
  EXPECT_EQ(after.objectNews, before.objectNews + 1);
  EXPECT_EQ(after.objectDeletes, before.objectDeletes + 1);
  EXPECT_EQ(after.arrayNews, before.arrayNews + 1);
  EXPECT_EQ(after.arrayDeletes, before.arrayDeletes + 1);
}

// A new-expression then yields null and runs no constructor, as a factory relies on.
TEST_F(AllocatorTest, PendingFailuresMakeTheNextObjectNewsYieldNull) {
  const int live = sdk_test::Other::live;
  // Single and array news draw on the same pending count, so the two expressions below use up both
  // failures.
  kovra_api::testing::FailAllocations(2);
  kovra_api::testing::StartCallLog();
  EXPECT_EQ(new sdk_test::Other, nullptr);
  EXPECT_EQ(new sdk_test::Other[2], nullptr);
  EXPECT_EQ(sdk_test::Other::live, live);
  EXPECT_TRUE(kovra_api::testing::CallLog().empty()) << "no constructor ran";

  kovra_api::Object* made = sdk_test::Other::Make();
  ASSERT_NE(made, nullptr) << "only two failures were asked for";
  delete made;

  kovra_api::testing::FailAllocations(5);
  kovra_api::testing::ResetHooks();
  made = sdk_test::Other::Make();
  EXPECT_NE(made, nullptr) << "ResetHooks drops pending failures";
  delete made;
}

TEST_F(AllocatorTest, AllocateAndDeallocateAreCountedAndTakeGlobalNewStorage) {
  const auto before = GetAllocatorCounts();
  void* block = Allocator::allocate(64);
  ASSERT_NE(block, nullptr);
  Allocator::deallocate(block);
  // The module's global operator delete routes what a new-expression gave here.
  Allocator::deallocate(::operator new(16));
  // Null is counted as well: the 64-byte block, the 16-byte block and this call make the three
  // deallocates expected below.
  Allocator::deallocate(nullptr);
  const auto after = GetAllocatorCounts();
  EXPECT_EQ(after.allocates, before.allocates + 1);
  EXPECT_EQ(after.deallocates, before.deallocates + 3);
}

TEST_F(AllocatorTest, ByteOperationsAreHarmlessWithNullAndZeroBytes) {
  Allocator::set(nullptr, 0, 0);
  Allocator::copy(nullptr, nullptr, 0);
  Allocator::move(nullptr, nullptr, 0);
  EXPECT_EQ(Allocator::compare(nullptr, nullptr, 0), 0);
  char text[] = "abc";
  EXPECT_EQ(Allocator::compare(text, nullptr, 0), 0);
}

TEST_F(AllocatorTest, ByteOperationsWork) {
  char buffer[] = "abcdefgh";
  // A plain forward byte loop would read bytes it had already overwritten and give "abababah".
  Allocator::move(buffer + 2, buffer, 5);  // overlapping
  EXPECT_STREQ(buffer, "ababcdeh");
  Allocator::copy(buffer, "xy", 2);
  EXPECT_STREQ(buffer, "xyabcdeh");
  Allocator::set(buffer + 4, '-', 3);
  EXPECT_STREQ(buffer, "xyab---h");
  EXPECT_EQ(Allocator::compare("same", "same", 4), 0);
  EXPECT_NE(Allocator::compare("same", "sane", 4), 0);
}

}  // namespace
