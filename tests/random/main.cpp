// The randomized test of the module: random sequences of typed calls over every class and field
// of the described schemas, each read checked against a shadow model, and the library's live
// counters back at their start at the end.
//
//   random_tests [--count N] [--seed S] [--runs R] [--dangling 0|1] [-h | --help]
//
// Each value is a whole decimal number within its flag's range; anything else on the command line
// says what was wrong, prints the usage and exits 2.
//
// Run r uses seed S + r. A failure prints its seed and operation index and exits 1; the same
// seed and a count of index + 1 replay it. A report that cannot be written is a failure too.

#include <kovra_api/Library.h>
#include <kovra_api/testing.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/random/families.h"

namespace {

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

// The command line. Every flag takes a whole number; a default-constructed Options holds the
// defaults.
struct Options {
  unsigned long long count = 20000;
  unsigned long long seed = 1;
  unsigned long long runs = 1;
  // Operations that destroy objects that references designate: on, the shadow expects such
  // references to read as references whose object is null.
  unsigned long long dangling = 1;
  bool help = false;
  std::string problem;  // not empty: the command line is refused
};

struct Flag {
  const char* name;
  const char* value;  // the value's name in the usage
  unsigned long long min;
  unsigned long long max;
  unsigned long long Options::*field;
  const char* meaning;
};

const Flag kFlags[] = {
    {"--count", "N", 0, LONG_MAX, &Options::count, "typed calls per run"},
    {"--seed", "S", 0, ULLONG_MAX, &Options::seed, "the seed of the first run; run r uses S + r"},
    {"--runs", "R", 1, INT_MAX, &Options::runs, "the number of runs"},
    {"--dangling", "0|1", 0, 1, &Options::dangling,
     "1: some calls destroy objects that references designate"},
};

void Usage(std::FILE* to) {
  std::fprintf(to, "usage: random_tests");
  for (const Flag& flag : kFlags) std::fprintf(to, " [%s %s]", flag.name, flag.value);
  std::fprintf(to, " [-h | --help]\n");
}

// Output that cannot be written is a failure (what: "the report").
int Flushed(const char* what) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "random_tests: cannot write %s: %s\n", what, std::strerror(errno));
    return 1;
  }
  return 0;
}

int Help() {
  Usage(stdout);
  std::printf(
      "\nRandom typed calls over every class and field of the module, each read checked "
      "against a\nshadow model. A failure prints its seed and operation index; the same "
      "seed and a count of\nindex + 1 replay it.\n\noptions:\n");
  const Options defaults;
  for (const Flag& flag : kFlags) {
    std::printf("  %-16s %s (default %llu)\n", (std::string(flag.name) + " " + flag.value).c_str(),
                flag.meaning, defaults.*flag.field);
  }
  std::printf("  %-16s this text\n", "-h, --help");
  return Flushed("the help text");
}

// A whole number of at most max, written in decimal digits alone: no sign, no space, nothing
// after it.
bool Whole(const char* text, unsigned long long max, unsigned long long& value) {
  if (*text == '\0') return false;
  value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    const unsigned digit = static_cast<unsigned>(*c - '0');
    if (digit > max || value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

const Flag* FindFlag(const char* name) {
  for (const Flag& flag : kFlags) {
    if (std::strcmp(flag.name, name) == 0) return &flag;
  }
  return nullptr;
}

// Sets the flag's field from its value, or says what is wrong with the value.
void SetFlag(const Flag& flag, const char* value, Options& options) {
  unsigned long long number = 0;
  if (value == nullptr) {
    options.problem = std::string(flag.name) + " needs a value";
  } else if (!Whole(value, flag.max, number) || number < flag.min) {
    options.problem = std::string(flag.name) + " takes a whole number from " +
                      std::to_string(flag.min) + " to " + std::to_string(flag.max) + ", not \"" +
                      value + "\"";
  } else {
    options.*flag.field = number;
  }
}

Options ParseCommandLine(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc && options.problem.empty(); ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      options.help = true;
    } else if (const Flag* flag = FindFlag(argv[i])) {
      const char* value = i + 1 < argc ? argv[++i] : nullptr;
      SetFlag(*flag, value, options);
    } else {
      options.problem = std::string("unknown argument \"") + argv[i] + "\"";
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseCommandLine(argc, argv);
  if (!options.problem.empty()) {
    std::fprintf(stderr, "random_tests: %s\n", options.problem.c_str());
    Usage(stderr);
    return 2;
  }
  if (options.help) return Help();
  kovra_api::Library::Initialize();
  const long count = static_cast<long>(options.count);
  const int runs = static_cast<int>(options.runs);
  for (int r = 0; r < runs; ++r) {
    if (Run(options.seed + r, count, options.dangling != 0) != 0) return 1;
  }
  std::printf("%d run(s) of %ld operations from seed %llu: no failure\n", runs, count,
              options.seed);
  return Flushed("the report");
}
