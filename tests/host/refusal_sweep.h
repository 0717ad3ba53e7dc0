#pragma once

// Sweeps a refusing allocator over one operation: the operation runs in a child process once for
// each of its nothrow blocks (or, for a host whose memory ran out, each block of every form, the
// throwing operator new then throwing std::bad_alloc), with that block refused
// (tests/sdk/heap_counter.cpp), or with that block and every later one refused (memory that stays
// out), and each run reports what it met. A crash is a signal in the child (std::terminate's
// among them); a std::bad_alloc that the operation let out is caught in the child and reported.
// The parent tallies and prints the lot.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "sdk/heap_counter.h"

namespace refusal_sweep {

// What a run reports, as its exit status.
enum Outcome {
  kError = 10,  // the operation answered an error and kept what was there
  kDone = 11,   // it answered Ok and did all it was asked (the refusal was absorbed)
  kWrong = 12,  // it answered Ok for what it did not do, or changed what it answered an error for
  kNotReached = 13,  // the operation asked for fewer blocks: the sweep is over
  kEscaped = 14,     // std::bad_alloc came out of the operation
};

// Whether a run refuses one block or every block from it on, and the throwing forms too.
inline bool g_everyLater = false;
inline bool g_throwingToo = false;

// Refuses the nth block from now; Reached then tells whether the operation asked for it.
class Refusal {
 public:
  explicit Refusal(long nth) : nth_(nth), start_(sdk_test::NothrowCalls()) {
    sdk_test::RefuseBlock(nth, g_everyLater, g_throwingToo);
  }
  ~Refusal() { sdk_test::RefuseBlock(0, false, false); }
  bool Reached() {
    sdk_test::RefuseBlock(0, false, false);
    return sdk_test::NothrowCalls() - start_ >= nth_;
  }

 private:
  long nth_;
  long start_;
};

struct Tally {
  int runs = 0;
  int crashes = 0;
  int errors = 0;
  int done = 0;
  int wrong = 0;
  int escaped = 0;
  bool Sound() const { return runs > 0 && crashes == 0 && wrong == 0 && escaped == 0; }
};

// run(nth) returns an Outcome; it runs in a child, never in this process.
template <class Run>
Tally Sweep(const char* label, Run run, bool everyLater = false, bool throwingToo = false) {
  g_everyLater = everyLater;
  g_throwingToo = throwingToo;
  Tally tally;
  for (long nth = 1;; ++nth) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      int outcome = kEscaped;
      try {
        outcome = run(nth);
      } catch (const std::bad_alloc&) {
        sdk_test::RefuseBlock(0, false, false);
      }
      _exit(outcome);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
      std::fprintf(stderr, "%s: no child for block %ld\n", label, nth);
      ++tally.crashes;
      break;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotReached) break;
    ++tally.runs;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kError) {
      ++tally.errors;
    } else if (code == kDone) {
      ++tally.done;
    } else if (code == kWrong) {
      ++tally.wrong;
      std::fprintf(stderr, "%s: block %ld refused: Ok for what was not done\n", label, nth);
    } else if (code == kEscaped) {
      ++tally.escaped;
      std::fprintf(stderr, "%s: block %ld refused: std::bad_alloc escaped\n", label, nth);
    } else {
      ++tally.crashes;
      std::fprintf(stderr, "%s: block %ld refused: %s %d\n", label, nth,
                   WIFSIGNALED(status) ? "signal" : "exit status",
                   WIFSIGNALED(status) ? WTERMSIG(status) : code);
    }
  }
  std::printf(
      "%s, %s%s: %d runs, %d crashes, %d errors, %d done whole, %d Ok for what was not "
      "done, %d std::bad_alloc escaped\n",
      label, everyLater ? "each block and every later one refused" : "each block refused",
      throwingToo ? " (every form)" : "", tally.runs, tally.crashes, tally.errors, tally.done,
      tally.wrong, tally.escaped);
  return tally;
}

}  // namespace refusal_sweep
