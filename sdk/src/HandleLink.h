#pragma once

// What the handles on one object share, and its end when the object goes.

#include <atomic>

#include "kovra_api/Reference.h"

namespace kovra_api {
namespace internal {

// The object holds one share until it is destroyed, each handle one more; the last one frees it.
// A destroyed IdObject leaves its id here.
struct HandleLink {
  std::atomic<int> shares;
  Object* object;  // null once the object is destroyed
  String id;       // the id the object had when it was destroyed
};

// The link of an object's handles (made on first use), and the end of it when the object goes:
// called by the destructors of the library's classes (while an IdObject is still one, so that its
// id can be kept) and by Object's own. It reads nothing of the object's class, which may be gone:
// a host may destroy a module's object after the module's static objects took its class away.
HandleLink* LinkOf(Object* object);
void ReleaseHandles(Object* object);

}  // namespace internal
}  // namespace kovra_api
