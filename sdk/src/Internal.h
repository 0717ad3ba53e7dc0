#pragma once

// What the library's translation units share and nobody else sees.

#include <atomic>
#include <string>
#include <string_view>

#include "kovra_api/LinkNode.h"
#include "kovra_api/Reference.h"
#include "kovra_api/String.h"

namespace kovra_api {

namespace internal {

// What the handles on one object share. The object holds one share until it is destroyed, each
// handle one more; the last one frees it. A destroyed IdObject leaves its id here.
struct HandleLink {
  std::atomic<int> shares;
  Object* object;     // null once the object is destroyed
  std::u16string id;  // the id the object had when it was destroyed
};

// The link of an object's handles (made on first use), and the end of it when the object goes:
// called by the destructors of the library's classes (while an IdObject is still one, so that its
// id can be kept) and by Object's own.
HandleLink* LinkOf(Object* object);
void ReleaseHandles(Object* object);

// The "id" stored in an IdObject, or null when it has none (or an empty one).
const String* StoredId(const Object* object);

}  // namespace internal

// Reads and writes a reference's parts: the library gives handle references texts of their own.
class ReferenceAccess {
 public:
  static const String& Text(const Reference& reference) { return reference.text_; }
  static const Handle& HandleOf(const Reference& reference) { return reference.handle_; }
  static Object* Target(const Reference& reference) { return reference.handle_.GetObject(); }
  static internal::HandleLink* Link(const Handle& handle) { return handle.link_; }
  // A handle whose object was destroyed.
  static bool Gone(const Reference& reference) {
    return reference.handle_.link_ != nullptr && reference.handle_.link_->object == nullptr;
  }
  // Whether the text is the target's id as the library read it (so not the caller's own).
  static bool TextOfTarget(const Reference& reference) { return reference.textOfTarget_ != 0; }
  static void Assign(Reference& reference, const String& text, const Handle& handle,
                     bool textOfTarget) {
    reference.text_ = text;
    reference.handle_ = handle;
    reference.textOfTarget_ = textOfTarget ? 1 : 0;
  }
  // What is stored follows its target: a text the library gave a handle is not kept.
  static void DropTextOfTarget(Reference& reference) {
    if (reference.textOfTarget_ == 0) return;
    reference.text_ = String();
    reference.textOfTarget_ = 0;
  }
};

// The chain of link nodes, in the order they were built.
class LinkNodeAccess {
 public:
  static LinkNode* First();
  static LinkNode* Next(const LinkNode* node) { return node->next_; }
  static ClassDescriptor* Descriptor(const LinkNode* node) { return node->descriptor_; }
};

namespace internal {

// --- Call log (testing.h). Kept in immortal storage so it can be read after static destruction.
extern bool g_logging;
extern int g_logPause;
inline bool Logging() { return g_logging && g_logPause == 0; }
void Log(std::string text);

// Suspends the log while the library does work of its own (its own class registration).
class LogPause {
 public:
  LogPause() { ++g_logPause; }
  ~LogPause() { --g_logPause; }
  LogPause(const LogPause&) = delete;
  LogPause& operator=(const LogPause&) = delete;
};

// --- Hooks (testing.h).
extern bool g_hooksArmed;  // any refusal or failing operation pending: the cheap test first
bool OperationFails(const char* operation, const String& nameOrKey);
bool AttachmentsRefused(std::string& message);
bool TakeAllocationFailure();  // consumes one pending Allocator::operator new failure

// --- Live-instance counters.
extern std::atomic<int> g_liveStrings;
extern std::atomic<int> g_liveReferences;

// --- Text helpers.
inline std::u16string_view View(const String& text) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(text.GetData()),
                             text.GetData() == nullptr ? 0 : text.GetLength());
}
// The narrow text for log lines and messages.
inline std::string Narrow(const String& text) {
  return std::string(static_cast<const char*>(text));
}
String FromUtf16(std::u16string_view text);

// The no-data string that readers hand out for facts never given; never destroyed.
const String& NoDataString();

}  // namespace internal
}  // namespace kovra_api
