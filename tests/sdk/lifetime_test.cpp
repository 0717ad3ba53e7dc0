#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kovra_api/LinkNode.h"
#include "kovra_api/String.h"
#include "kovra_api/testing.h"

namespace {

// Destroyed after everything that was built later, as a module's static objects are at unload.
struct ReadsAtExit {
  ~ReadsAtExit() {
    { kovra_api::LinkNode node(nullptr, 0); }
    for (const std::string& line : kovra_api::testing::CallLog()) {
      std::fprintf(stderr, "[%s]", line.c_str());
    }
    const kovra_api::String& empty = kovra_api::String::EmptyString();
    std::fprintf(stderr, "[EmptyString %s]\n", empty.GetData() != nullptr ? "alive" : "gone");
  }
};

// In a fresh process, so that this object is built before the library's state is first used.
TEST(LifetimeDeathTest, LogAndSharedStateOutliveEveryStaticObject) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static ReadsAtExit reader;
        kovra_api::testing::StartCallLog();
        { kovra_api::LinkNode node(nullptr, 0); }  // the log holds storage at exit
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      R"((\[LinkNode\(\)\]\[~LinkNode\(\)\]){2}\[EmptyString alive\])");
}

}  // namespace
