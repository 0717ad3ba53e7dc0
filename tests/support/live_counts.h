#pragma once

// Live library strings and references: a member that throws or fails must release its
// temporaries, so a test compares the counts before and after.

#include <kovra_api/testing.h>

#include <ostream>

namespace test_support {

struct LiveCounts {
  int strings;
  int references;
  bool operator==(const LiveCounts& other) const {
    return strings == other.strings && references == other.references;
  }
};

inline LiveCounts Live() {
  return {kovra_api::testing::LiveStrings(), kovra_api::testing::LiveReferences()};
}

inline void PrintTo(const LiveCounts& counts, std::ostream* os) {
  *os << "{strings " << counts.strings << ", references " << counts.references << "}";
}

}  // namespace test_support
