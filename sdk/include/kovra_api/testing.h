#pragma once

// Hooks for tests of the library and of extension modules. Production code never needs them.
//
// Threads: the hooks act on the whole process, whichever thread arms them (a failure or refusal
// armed is taken by whichever thread makes the call next), so every call of this header is made
// while no other thread uses the library, after a synchronisation (a join, a mutex) with the
// threads that used it.

#include <string>
#include <vector>

#include "kovra_api/Export.h"

namespace kovra_api {
namespace testing {

// The call log: while started, the library records its calls in order, one text each.
//   Descriptor calls:
//     "GetClass()", "SetVersion(<text>)", "SetName(<text>)", "SetSchemaName(<text>)",
//     "SetNamespace(<uri>, <prefix>)", "SetMakeFunction()", "SetBaseClass(<text>)",
//     "SetEquivalenceClass(<text>)", "SetIsAbstract(<n>)", "SetDeprecated(<n>)",
//     "RegisterField(<name>, <kind>)", "SetFieldClass(<name>, <class>, <n>)",
//     "SetFieldAllowedValues(<name>, <v1>|<v2>|...)", "SetFieldLength(<name>, <n>)",
//     "SetFieldRequired(<name>, <n>)", "SetFieldDefault(<name>, <text>)",
//     "SetFieldDeprecated(<name>, <n>)"; a text that is the shared empty string shows as
//     "EmptyString", e.g. "SetEquivalenceClass(EmptyString)".
//   Objects:
//     "InitData(<id>)", "SetOwner()", "SetOwner(<key>)", "HasField(<name>, <lookup>)",
//     "GetAttributeValue(<name>, <form>)", "SetAttributeValue(<name>, <form>)",
//     "ResetAttributeValue(<name>)", "AddAttributeValue(<name>)",
//     "ResolveAttributeValue(<name>, <form>)", "AddElement(<class>, <key>)",
//     "GetElementsByField(<key>)", "DeleteElement()", "DeleteElementsByField(<key>)",
//     where <form> is String, int, double, Vector, Reference, int[], double[] or Reference[];
//     the library's classes log their constructions and destructions: "<Name>()", "~<Name>()".
//   Start-up and unload:
//     "Init(<id>)", "EnumBase()", "~EnumBase(<value or kept text>)", "LinkNode()",
//     "~LinkNode(<class name, or empty when it never registered>)".
// The log outlives every static object, so it can be read after a module is unloaded.
KOVRA_API void StartCallLog();  // clears the log and starts recording
KOVRA_API void StopCallLog();
KOVRA_API std::vector<std::string> CallLog();

// Allocation failures: the next count calls of Allocator::operator new or operator new[] yield
// null.
KOVRA_API void FailAllocations(int count);

// The allocator's calls, counted as the live instances below are.

struct AllocatorCounts {
  int objectNews;     // Allocator::operator new
  int objectDeletes;  // Allocator::operator delete
  int arrayNews;      // Allocator::operator new[]
  int arrayDeletes;   // Allocator::operator delete[]
  int allocates;      // Allocator::allocate
  int deallocates;    // Allocator::deallocate
};
KOVRA_API AllocatorCounts GetAllocatorCounts();

// Attachments: while refused, every SetOwner fails with kovraErrorRefused and this message.
KOVRA_API void RefuseAttachments(const char* message);

// Field operations: every call of the operation (e.g. "SetAttributeValue") on the field name or
// key fails with kovraErrorRefused and changes nothing, until the hooks are reset.
KOVRA_API void FailOperation(const char* operation, const char* nameOrKey);

// Live instances (constructed and not yet destroyed), whichever threads make and destroy them.
// Each thread counts in storage of its own, at no cost to the other threads; a reading sums the
// counts of the threads, those that have ended included. A thread's counts join the sums, its
// earlier ones with them, at its first reading or its first use that registers it: making a String
// other than from 16-bit text or by copying, destroying a String without a block of its own (a
// text of at most 31 units, not asked for its narrow form), making a Reference, or making or
// destroying an object or array through Allocator. Every typed member registers its thread (it
// destroys its field name), and so does every object made or destroyed. A thread that ends having
// made no such use leaves its counts out.
KOVRA_API int LiveStrings();
KOVRA_API int LiveReferences();

// The class names of the live link nodes in the order they were built ("" for a node whose
// initializer has not run or was refused).
KOVRA_API std::vector<std::string> LinkNodeClasses();

// The descriptor initializers of the live link nodes, in the order the nodes were built.
KOVRA_API std::vector<int (*)(void*)> LinkNodeFunctions();

// Back to normal: no refusals, no failures (the call log and the counters are left as they are).
KOVRA_API void ResetHooks();

}  // namespace testing
}  // namespace kovra_api
