#pragma once

// What the library's translation units share and nobody else sees.

#include <atomic>
#include <string>
#include <string_view>

#include "kovra_api/LinkNode.h"
#include "kovra_api/Reference.h"
#include "kovra_api/String.h"

namespace kovra_api {

// Reads and writes a reference's parts: the library gives handle references texts of their own.
class ReferenceAccess {
 public:
  static const String& Text(const Reference& reference) { return reference.text_; }
  static Object* Target(const Reference& reference) { return reference.object_; }
  static void Assign(Reference& reference, const String& text, Object* target) {
    reference.text_ = text;
    reference.object_ = target;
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
