#pragma once

// The text of a library string as a std::string, for comparisons in expectations: every C++ suite
// reads library strings through this one helper.

#include <kovra_api/String.h>

#include <string>

namespace test_support {

inline std::string Str(const kovra_api::String& text) { return static_cast<const char*>(text); }

}  // namespace test_support
