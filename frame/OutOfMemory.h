#pragma once

// How a member with no error channel (a getter returning its value, a count, a pointer, void)
// reports a block the allocator refused: it throws Exception(kovraErrorOutOfMemory) rather than
// return what would read as a real value. Both helpers are out of line and cold, so that a member's
// usual path carries no more than the test that leads to them.

#include <kovra_api/Result.h>

namespace kovra_frame {

[[noreturn]] __attribute__((noinline, cold)) void ThrowOutOfMemory();

// Whether the result holds kovraErrorOutOfMemory among its errors.
__attribute__((noinline, cold)) bool OutOfMemory(const kovra_api::Result& result);

// Throws as above when the result holds that code; returns for success and any other error.
inline void ThrowIfOutOfMemory(const kovra_api::Result& result) {
  if (result.HasError() && OutOfMemory(result)) ThrowOutOfMemory();
}

// The same for a call given a text the member built (an element key, too long to be kept inside
// the string): one that lost its block is the member's own refused block, which the library
// answers as a key it does not know.
inline void ThrowIfOutOfMemory(const kovra_api::Result& result, const kovra_api::String& built) {
  if (result.HasError() && (built.GetData() == nullptr || OutOfMemory(result))) {
    ThrowOutOfMemory();
  }
}

}  // namespace kovra_frame
