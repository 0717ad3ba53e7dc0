#pragma once

// The global allocation functions of a whole test program: every block carries a header that
// says which form (single or array) gave it, and a block these functions did not give, or gave
// in the other form, ends the program. So a mismatched pair is caught in every build, as a
// sanitizer's own check would catch it, and the calls are counted: a test can show that an
// operation allocates nothing, or that every block went back.

namespace sdk_test {

long HeapAllocations();  // calls of every form of the global operator new
long LiveBlocks();       // blocks given and not yet taken back

// The nth call from now of a nothrow operator new (either form) yields null, and with
// andEveryLater every call after it as well; 0 refuses none. NothrowCalls counts those calls, the
// refused ones included.
void RefuseNothrowBlock(long nth, bool andEveryLater = false);
long NothrowCalls();
// The same over every form: with throwingToo the throwing operator new is counted among those
// calls too, and a refused call of it throws std::bad_alloc (a host whose memory ran out).
void RefuseBlock(long nth, bool andEveryLater, bool throwingToo);

}  // namespace sdk_test
