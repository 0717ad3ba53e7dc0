// The randomized test of the module: random sequences of typed calls over every class and field
// of the described schemas, each read checked against a shadow model, and the library's live
// counters back at their start at the end.
//
//   random_tests [--count N] [--seed S] [--runs R] [--dangling 0|1]
//
// Each value is a whole decimal number; anything else on the command line prints the usage and
// exits 2.
//
// Run r uses seed S + r. A failure prints its seed and operation index and exits 1; the same
// seed and a count of index + 1 replay it.

#include <kovra_api/Library.h>
#include <kovra_api/testing.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/random/families.h"

namespace {

// Operations that destroy objects that references designate: on, the shadow expects such
// references to read as references whose object is null.
constexpr bool kDanglingDefault = true;

struct Counters {
  int strings;
  int references;
  int objects;
  int arrays;
  int blocks;
};

Counters Now() {
  const kovra_api::testing::AllocatorCounts counts = kovra_api::testing::GetAllocatorCounts();
  return Counters{kovra_api::testing::LiveStrings(), kovra_api::testing::LiveReferences(),
                  counts.objectNews - counts.objectDeletes, counts.arrayNews - counts.arrayDeletes,
                  counts.allocates - counts.deallocates};
}

int Run(std::uint64_t seed, long count, bool dangling) {
  const Counters before = Now();
  long done = 0;
  {
    kovra_random::Driver driver(seed, dangling);
    try {
      driver.Run(count, done);
      driver.DestroyAll();
    } catch (const kovra_random::Failure& failure) {
      std::printf("FAILED: seed %llu, operation %ld: %s\n", static_cast<unsigned long long>(seed),
                  done, failure.message.c_str());
      std::fflush(stdout);
      std::_Exit(1);  // the objects are left as they are
    }
  }
  const Counters after = Now();
  if (after.strings != before.strings || after.references != before.references ||
      after.objects != before.objects || after.arrays != before.arrays) {
    std::printf(
        "FAILED: seed %llu: live counters changed (strings %d, references %d, objects %d, "
        "arrays %d, blocks %d)\n",
        static_cast<unsigned long long>(seed), after.strings - before.strings,
        after.references - before.references, after.objects - before.objects,
        after.arrays - before.arrays, after.blocks - before.blocks);
    return 1;
  }
  return 0;
}

void Usage(std::FILE* to, const char* program) {
  std::fprintf(to, "usage: %s [--count N] [--seed S] [--runs R] [--dangling 0|1]\n", program);
}

// A whole number of at most max, written in decimal digits alone: no sign, no space, nothing
// after it.
bool Whole(const char* text, unsigned long long max, unsigned long long& value) {
  if (text == nullptr || *text == '\0') return false;
  value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    const unsigned digit = static_cast<unsigned>(*c - '0');
    if (digit > max || value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long count = 20000;
  unsigned long long seed = 1;
  int runs = 1;
  bool dangling = kDanglingDefault;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      Usage(stdout, argv[0]);
      return 0;
    }
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    unsigned long long number = 0;
    bool ok = false;
    if (std::strcmp(argv[i], "--count") == 0) {
      ok = Whole(value, LONG_MAX, number);
      count = static_cast<long>(number);
    } else if (std::strcmp(argv[i], "--seed") == 0) {
      ok = Whole(value, ULLONG_MAX, number);
      seed = number;
    } else if (std::strcmp(argv[i], "--runs") == 0) {
      ok = Whole(value, INT_MAX, number);
      runs = static_cast<int>(number);
    } else if (std::strcmp(argv[i], "--dangling") == 0) {
      ok = Whole(value, 1, number);
      dangling = number != 0;
    }
    if (!ok) {
      Usage(stderr, argv[0]);
      return 2;
    }
    ++i;
  }
  kovra_api::Library::Initialize();
  for (int r = 0; r < runs; ++r) {
    if (Run(seed + r, count, dangling) != 0) return 1;
  }
  std::printf("%d run(s) of %ld operations from seed %llu: no failure\n", runs, count, seed);
  return 0;
}
