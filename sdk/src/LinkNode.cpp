#include "kovra_api/LinkNode.h"

#include <string>

#include "Access.h"
#include "CallLog.h"
#include "Registry.h"
#include "Text.h"

namespace kovra_api {
namespace {

// Constant-initialized: a module's static nodes may be built before any dynamic initializer of the
// library has run.
LinkNode* g_firstNode = nullptr;
LinkNode* g_lastNode = nullptr;

}  // namespace

LinkNode* LinkNodeAccess::First() { return g_firstNode; }

LinkNode::LinkNode(DescribeFunction describe, int flags)
    : describe_(describe),
      flags_(flags),
      previous_(g_lastNode),
      next_(nullptr),
      descriptor_(nullptr),
      ran_(false) {
  if (g_lastNode != nullptr) {
    g_lastNode->next_ = this;
  } else {
    g_firstNode = this;
  }
  g_lastNode = this;
  if (internal::Logging()) internal::Log("LinkNode()");
}

// The class goes with its node, so that a module can be unloaded and loaded again.
LinkNode::~LinkNode() {
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else {
    g_firstNode = next_;
  }
  if (next_ != nullptr) {
    next_->previous_ = previous_;
  } else {
    g_lastNode = previous_;
  }
  // The name is read before the class goes, and only for the log.
  std::string name;
  const bool logging = internal::Logging();
  if (descriptor_ != nullptr) {
    if (logging) name = internal::Narrow(descriptor_->GetName());
    internal::TheRegistry().Remove(descriptor_);
    descriptor_ = nullptr;
  } else if (ran_) {
    internal::TheRegistry().Forget(this);  // it may wait to be offered again
  }
  if (logging) internal::Log("~LinkNode(" + name + ")");
}

DescribeFunction LinkNode::GetFunction() const { return describe_; }

}  // namespace kovra_api
