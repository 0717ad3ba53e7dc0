#pragma once

// The frame's one text helper: the library's String of a 16-bit literal of the generated code (a
// field name, an element key, a schema text).

#include <kovra_api/String.h>

namespace kovra_frame {

// A field name or element key, zero-terminated.
typedef const char16_t* Name;

// The library's String for a name, built for one call.
inline kovra_api::String Text(Name name) {
  return kovra_api::String(reinterpret_cast<const unsigned short*>(name), -1);
}

}  // namespace kovra_frame
