// Single children (Linked "Head"): setting a second child makes one attachment and nothing
// else; what becomes of the earlier child is the library's rule for a single element field.

#include <kovraExtensions/kovra_test60.h>

#include <string>

#include "support/fixture.h"

namespace frame_test {
namespace {

using kovra_api::Array;
using kovra_api::Object;
using kovra_api::String;

const std::string kHeadKey = Families.Key("Linked", "Head");

class SingleChildTest : public FrameTest {
 protected:
  void SetUp() override { ASSERT_TRUE(registration_.Ok()); }

  kovra_test60::Linked linked_;
};

TEST_F(SingleChildTest, SettingASecondChildOnlyAttachesIt) {
  kovra_test60::Coloured* earlier = new kovra_test60::Coloured();
  ASSERT_TRUE(linked_.SetHead(earlier).Ok());
  ASSERT_EQ(linked_.GetHead(), earlier);

  kovra_test60::Coloured* later = new kovra_test60::Coloured();
  const Log log = Logged([&] { EXPECT_TRUE(linked_.SetHead(later).Ok()); });
  // The object operations, without the constructions and destructions of library bases.
  EXPECT_EQ(
      Only(log, {"SetOwner", "HasField(", "AddElement(", "GetElementsByField(", "DeleteElement"}),
      Log{"SetOwner(" + kHeadKey + ")"})
      << "no delete and no lookup of the earlier child";

  // The library keeps one child under a single element field: the later one.
  EXPECT_EQ(linked_.GetHead(), later);
  Array<Object*> children;
  ASSERT_TRUE(linked_.GetElementsByField(String(kHeadKey.c_str()), children).Ok());
  EXPECT_EQ(children.GetCount(), 1);
}

}  // namespace
}  // namespace frame_test
