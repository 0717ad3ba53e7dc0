// The double triple (Coloured "colour"): a getter given no buffer still reads, copies nothing and
// answers the read's result.

#include <kovraExtensions/kovra_test60.h>

#include <string>
#include <vector>

#include "support/fixture.h"

namespace frame_test {
namespace {

using kovra_api::Array;
using kovra_api::Result;
using kovra_api::String;

class DoubleTripleTest : public FrameTest {
 protected:
  void SetUp() override { ASSERT_TRUE(registration_.Ok()); }
};

TEST_F(DoubleTripleTest, NullBufferCopiesNothingAndAnswersTheRead) {
  struct Case {
    const char* label;
    std::vector<double> stored;  // empty: nothing stored
    bool failRead;
  };
  const std::vector<Case> cases = {
      {"absent", {}, false},
      {"three stored", {0.2, 0.4, 0.6}, false},
      {"four stored", {1, 2, 3, 4}, false},
      {"failed read", {0.2, 0.4, 0.6}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    kovra_test60::Coloured coloured;
    if (!c.stored.empty()) {
      Array<double> list;
      for (double value : c.stored) list.Append(value);
      ASSERT_TRUE(coloured.SetAttributeValue(String("colour"), list).Ok());
    }
    if (c.failRead) kt::FailOperation("GetAttributeValue", "colour");
    Array<double> direct;
    const std::vector<int> answer = Codes(coloured.GetAttributeValue(String("colour"), direct));

    Result result;
    const Log log = Logged([&] { result = coloured.GetColour(nullptr); });
    kt::ResetHooks();

    EXPECT_EQ(Codes(result), answer);
    if (c.failRead) {
      EXPECT_TRUE(result.HasError());
    }
    EXPECT_EQ(log, Log{"GetAttributeValue(colour, double[])"});
    // The value stays as it was stored.
    double buffer[3] = {9, 9, 9};
    if (!c.failRead && c.stored.size() >= 3) {
      ASSERT_TRUE(coloured.GetColour(buffer).Ok());
      EXPECT_EQ(std::vector<double>(buffer, buffer + 3),
                std::vector<double>(c.stored.begin(), c.stored.begin() + 3));
    }
  }
}

}  // namespace
}  // namespace frame_test
