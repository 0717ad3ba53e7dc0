// The README's C++ examples, each compiled from the README's text into a test of its own (see
// extract_examples.py), followed by the values the README states for it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "errors.includes.h"
#include "ids.includes.h"
#include "kovra_api/Library.h"
#include "ownership.includes.h"
#include "uris.includes.h"
#include "using_a_class.includes.h"

namespace {

// Null data becomes an empty std::string before the conversion is tried, so a String without data
// fails a comparison with a literal as an ordinary mismatch.
std::string Narrow(const kovra_api::String& text) {
  return text.GetData() != nullptr ? std::string(text) : std::string();
}

// Initialize runs before each example. It is asserted rather than expected because a fatal failure
// in SetUp makes the test framework skip the test body.
class ReadmeExample : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kovra_api::Library::Initialize().Ok()); }
};

// The included body declares type, text, same, moniker, target, data and id in the scope of the
// test, so renaming one of them in the README example stops this file from compiling.
TEST_F(ReadmeExample, UsingAClass) {
#include "using_a_class.body.h"
  EXPECT_TRUE(type == kovra60::eRefEntityTypeEdge);
  EXPECT_STREQ(text, "edge");
  EXPECT_EQ(Narrow(same), "edge");
  EXPECT_EQ(moniker.GetTarget(), target) << "a child owned by moniker";
  EXPECT_EQ(target->GetMoniker(0), data);
  EXPECT_EQ(id, 42);
  EXPECT_EQ(Narrow(data->GetGuidId()), "guid-1");
}

TEST_F(ReadmeExample, Errors) {
#include "errors.body.h"
  EXPECT_EQ(code, kovra_api::kovraErrorBadIndex);
  // Checked by name and by number, because the README states the number itself.
  EXPECT_EQ(code, 16);
  EXPECT_EQ(what, "kovra_api::Exception 16: bad index");
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(first, kovra_api::kovraErrorNoValue);
  EXPECT_EQ(first, 32);
  EXPECT_EQ(Narrow(why), "HolePosition field \"position\" has no value");
}

TEST_F(ReadmeExample, Ids) {
#include "ids.body.h"
  // first, second, elsewhere, hole, now and again come from the included body.
  EXPECT_EQ(first, entry);
  EXPECT_EQ(Narrow(second), "p2");
  EXPECT_EQ(elsewhere, nullptr) << "an id of another document is not found";
  EXPECT_EQ(Narrow(hole.GetSequenceId(1)), "p2") << "the reference keeps the id of the destroyed";
  EXPECT_EQ(now, again);
}

TEST_F(ReadmeExample, Uris) {
#include "uris.body.h"
  EXPECT_TRUE(resolved.Ok());
  EXPECT_EQ(target, &part);
  // Fatal on a mismatch, since the two checks below read the entry at index 0.
  ASSERT_EQ(alone.GetErrorCount(), 1);
  EXPECT_EQ(alone.GetErrorCode(0), kovra_api::kovraErrorUnresolved);
  EXPECT_EQ(alone.GetErrorCode(0), 37);
}

TEST_F(ReadmeExample, Ownership) {
#include "ownership.body.h"
  EXPECT_NE(target, nullptr);
  EXPECT_EQ(twice, nullptr);
  EXPECT_TRUE(set.Ok());
  EXPECT_EQ(moniker.GetTarget(), replacement);
  EXPECT_EQ(old, nullptr) << "the child Set replaced is destroyed";
  EXPECT_EQ(kept.GetObject(), nullptr);
  EXPECT_EQ(left, 1);
}

}  // namespace
