#pragma once

// The refusals and failures a test arms (testing.h).

#include <string>

#include "kovra_api/String.h"

namespace kovra_api {
namespace internal {

extern bool g_hooksArmed;  // any refusal or failing operation pending: the cheap test first
bool OperationFails(const char* operation, const String& nameOrKey);
bool AttachmentsRefused(std::string& message);
bool TakeAllocationFailure();  // consumes one pending Allocator::operator new failure

}  // namespace internal
}  // namespace kovra_api
