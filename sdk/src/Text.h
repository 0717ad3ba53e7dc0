#pragma once

// The library's strings as views, narrow texts and back.

#include <string>
#include <string_view>

#include "Access.h"
#include "kovra_api/String.h"

namespace kovra_api {
namespace internal {

inline std::u16string_view View(const String& text) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(StringAccess::Data(text)),
                             StringAccess::Length(text));
}

// The narrow text for log lines and messages.
inline std::string Narrow(const String& text) {
  return std::string(static_cast<const char*>(text));
}

String FromUtf16(std::u16string_view text);

// The texts of this thread whose block was refused so far (String.cpp): a read that copies texts
// compares it before and after, rather than look at every copy.
extern __thread unsigned t_lostTexts __attribute__((tls_model("initial-exec")));

// The no-data string that readers hand out for facts never given; never destroyed.
const String& NoDataString();

}  // namespace internal
}  // namespace kovra_api
