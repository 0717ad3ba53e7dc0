#pragma once

// The library's reach into the private parts of its public classes (each names its reader a
// friend).

#include "HandleLink.h"
#include "kovra_api/LinkNode.h"
#include "kovra_api/Reference.h"
#include "kovra_api/String.h"

namespace kovra_api {

// Reads and writes a reference's parts: the library gives handle references texts of their own.
class ReferenceAccess {
 public:
  static const String& Text(const Reference& reference) { return reference.text_; }
  static const Handle& HandleOf(const Reference& reference) { return reference.handle_; }
  static Object* Target(const Reference& reference) { return reference.handle_.GetObject(); }
  static internal::HandleLink* Link(const Handle& handle) { return handle.link_; }
  // A handle on the object for the library's own calls: std::bad_alloc when the block of the
  // object's link is refused, which they answer (Handle's constructor gives no object instead).
  static Handle HandleOn(Object* object) {
    Handle handle;
    handle.link_ = object != nullptr ? internal::LinkOf(object) : nullptr;
    if (handle.link_ != nullptr) handle.link_->shares.fetch_add(1, std::memory_order_relaxed);
    return handle;
  }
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

// Reads a string's text without a call: the hot paths look up every field name.
class StringAccess {
 public:
  static const unsigned short* Data(const String& text) {
    if (text.form_ == String::kNoData) return nullptr;
    return text.form_ == String::kInline ? text.storage_.units : text.storage_.heap;
  }
  static int Length(const String& text) { return text.length_; }
  // A text whose block the allocator refused: reads as no data, and must not be stored as one.
  static bool Lost(const String& text) { return text.form_ == String::kLost; }
  // Whether a copy of the text takes a block of its own (and so may lose it).
  static bool TakesBlock(const String& text) { return text.form_ == String::kHeap; }
};

// The chain of link nodes, in the order they were built.
class LinkNodeAccess {
 public:
  static LinkNode* First();
  static LinkNode* Next(const LinkNode* node) { return node->next_; }
  static ClassDescriptor* Descriptor(const LinkNode* node) { return node->descriptor_; }
};

}  // namespace kovra_api
