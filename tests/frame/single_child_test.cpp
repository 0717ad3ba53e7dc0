// Single children (MonikerRef "Target"): setting a second child makes one attachment and nothing
// else; what becomes of the earlier child is the library's rule for a single element field.

#include <gtest/gtest.h>
#include <kovraExtensions/kovra60.h>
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

const std::string kTargetKey = KOVRA_BASE_NAMESPACE_URI ":MonikerRef:Target";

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
  kovra60::MonikerRef moniker_;
};

TEST_F(SingleChildTest, SettingASecondChildOnlyAttachesIt) {
  kovra60::MonikerRefSet* earlier = new kovra60::MonikerRefSet();
  ASSERT_TRUE(moniker_.SetTarget(earlier).Ok());
  ASSERT_EQ(moniker_.GetTarget(), earlier);

  kovra60::MonikerRefSet* later = new kovra60::MonikerRefSet();
  kt::StartCallLog();
  EXPECT_TRUE(moniker_.SetTarget(later).Ok());
  const std::vector<std::string> log = kt::CallLog();
  kt::StopCallLog();
  EXPECT_EQ(ObjectCalls(log), std::vector<std::string>{"SetOwner(" + kTargetKey + ")"})
      << "no delete and no lookup of the earlier child";

  // The library keeps one child under a single element field: the later one.
  EXPECT_EQ(moniker_.GetTarget(), later);
  Array<Object*> children;
  ASSERT_TRUE(moniker_.GetElementsByField(String(kTargetKey.c_str()), children).Ok());
  EXPECT_EQ(children.GetCount(), 1);
}

}  // namespace
