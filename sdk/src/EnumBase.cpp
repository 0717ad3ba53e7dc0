#include "kovra_api/EnumBase.h"

#include <atomic>

#include "CallLog.h"
#include "Text.h"

namespace kovra_api {
namespace {

// 100 and 101 are the library's own enumerations; constant-initialized, so that the static objects
// of a module may ask for ids before any dynamic initializer of the library has run.
std::atomic<int> g_nextKind{102};

}  // namespace

// Copies are logged like every other construction, so the log shows one line per destruction too.
EnumBase::EnumBase() : value_(nullptr) {
  if (internal::Logging()) internal::Log("EnumBase()");
}

EnumBase::EnumBase(const EnumBase& other) : value_(other.value_), text_(other.text_) {
  if (internal::Logging()) internal::Log("EnumBase()");
}

EnumBase& EnumBase::operator=(const EnumBase& other) {
  value_ = other.value_;
  text_ = other.text_;
  return *this;
}

EnumBase::~EnumBase() {
  if (internal::Logging()) internal::Log("~EnumBase(" + internal::Narrow(ToString()) + ")");
}

int EnumBase::Init() {
  const int id = g_nextKind.fetch_add(1);
  if (internal::Logging()) internal::Log("Init(" + std::to_string(id) + ")");
  return id;
}

String EnumBase::ToString() const { return value_ != nullptr ? String(value_) : text_; }

const char* EnumBase::GetValue() const { return value_; }

const String& EnumBase::GetText() const { return text_; }

}  // namespace kovra_api
