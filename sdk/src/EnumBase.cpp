#include "kovra_api/EnumBase.h"

#include <atomic>
#include <string>

#include "Access.h"
#include "CallLog.h"
#include "Text.h"
#include "kovra60/Enumerations.h"
#include "kovra_api/Constants.h"
#include "kovra_api/Result.h"

namespace kovra_api {
namespace {

// The ids after those of the library's own enumerations; constant-initialized, so that the static
// objects of a module may ask for ids before any dynamic initializer of the library has run.
#define KOVRA60_ONE_MORE(Name, kindId, list) +1
std::atomic<int> g_nextKind{kovraFirstEnumFieldKind KOVRA60_LIBRARY_ENUMS(KOVRA60_ONE_MORE)};
#undef KOVRA60_ONE_MORE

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
  if (internal::Logging()) {
    internal::Log("~EnumBase(" +
                  (value_ != nullptr ? std::string(value_) : internal::Narrow(text_)) + ")");
  }
}

int EnumBase::Init() {
  const int id = g_nextKind.fetch_add(1);
  if (internal::Logging()) internal::Log("Init(" + std::to_string(id) + ")");
  return id;
}

// A text whose copy lost its block would read as a real one: the member has no error channel, so
// it throws.
String EnumBase::ToString() const {
  String text = value_ != nullptr ? String(value_) : text_;
  if (StringAccess::Lost(text)) throw Exception(kovraErrorOutOfMemory);
  return text;
}

const char* EnumBase::GetValue() const { return value_; }

const String& EnumBase::GetText() const { return text_; }

}  // namespace kovra_api
