#pragma once

// The refusals and failures a test arms (testing.h).

#include <string>

#include "Switches.h"
#include "kovra_api/String.h"

namespace kovra_api {
namespace internal {

inline bool HooksArmed() { return g_switches.hooksArmed; }  // the cheap test first
bool OperationFails(const char* operation, const String& nameOrKey);
bool AttachmentsRefused(std::string& message);
bool TakeAllocationFailure();  // consumes one pending Allocator::operator new failure

}  // namespace internal
}  // namespace kovra_api
