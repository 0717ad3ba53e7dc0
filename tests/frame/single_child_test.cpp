// Single children (Linked "Head"): setting a second child makes one attachment and nothing
// else; what becomes of the earlier child is the library's rule for a single element field.

#include <gtest/gtest.h>
#include <kovraExtensions/kovra_test60.h>
#include <kovra_api/Constants.h>
#include <kovra_api/Library.h>
#include <kovra_api/testing.h>

#include <string>
#include <vector>

namespace {

namespace kt = kovra_api::testing;

using kovra_api::Array;
using kovra_api::Object;
using kovra_api::String;

const std::string kHeadKey = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRAFamiliesTest:Linked:Head";

// The object operations of a log, without the constructions and destructions of library bases.
std::vector<std::string> ObjectCalls(const std::vector<std::string>& log) {
  static const char* const prefixes[] = {"SetOwner", "HasField(", "AddElement(",
                                         "GetElementsByField(", "DeleteElement"};
  std::vector<std::string> kept;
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

class SingleChildTest : public ::testing::Test {
 protected:
  SingleChildTest() : registration_(kovra_api::Library::Initialize()) {}
  void SetUp() override { ASSERT_TRUE(registration_.Ok()); }
  void TearDown() override {
    kt::ResetHooks();
    kt::StopCallLog();
  }

  kovra_api::Result registration_;
  kovra_test60::Linked linked_;
};

TEST_F(SingleChildTest, SettingASecondChildOnlyAttachesIt) {
  kovra_test60::Coloured* earlier = new kovra_test60::Coloured();
  ASSERT_TRUE(linked_.SetHead(earlier).Ok());
  ASSERT_EQ(linked_.GetHead(), earlier);

  kovra_test60::Coloured* later = new kovra_test60::Coloured();
  kt::StartCallLog();
  EXPECT_TRUE(linked_.SetHead(later).Ok());
  const std::vector<std::string> log = kt::CallLog();
  kt::StopCallLog();
  EXPECT_EQ(ObjectCalls(log), std::vector<std::string>{"SetOwner(" + kHeadKey + ")"})
      << "no delete and no lookup of the earlier child";

  // The library keeps one child under a single element field: the later one.
  EXPECT_EQ(linked_.GetHead(), later);
  Array<Object*> children;
  ASSERT_TRUE(linked_.GetElementsByField(String(kHeadKey.c_str()), children).Ok());
  EXPECT_EQ(children.GetCount(), 1);
}

}  // namespace
