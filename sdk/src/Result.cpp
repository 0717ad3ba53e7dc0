#include "kovra_api/Result.h"

#include <string>
#include <vector>

#include "Text.h"
#include "kovra_api/Constants.h"

namespace kovra_api {

Error::Error(int code) : code_(code) {}

Error::Error(int code, const String& message) : code_(code), message_(message) {}

int Error::GetCode() const { return code_; }

const String& Error::GetMessage() const { return message_; }

struct Result::Errors {
  std::vector<Error> list;
};

// Success allocates nothing; only the first error creates the list.
Result::Result() : errors_(nullptr) {}

Result::Result(int code) : errors_(nullptr) {
  if (code != 0) AddError(Error(code));
}

// Code 0 is success whatever the message.
Result::Result(int code, const String& message) : errors_(nullptr) {
  if (code != 0) AddError(Error(code, message));
}

Result::Result(const Result& other)
    : errors_(other.errors_ != nullptr ? new Errors(*other.errors_) : nullptr) {}

Result& Result::operator=(const Result& other) {
  if (this == &other) return *this;
  Errors* copy = other.errors_ != nullptr ? new Errors(*other.errors_) : nullptr;
  delete errors_;
  errors_ = copy;
  return *this;
}

Result& Result::operator=(Result&& other) noexcept {
  if (this == &other) return *this;
  delete errors_;
  errors_ = other.errors_;
  other.errors_ = nullptr;
  return *this;
}

namespace {

// Out of line, so that destroying a success (the common case) is a test and a return.
template <class Errors>
__attribute__((noinline)) void DeleteErrors(Errors* errors) {
  delete errors;
}

}  // namespace

Result::~Result() {
  if (errors_ != nullptr) DeleteErrors(errors_);
}

int Result::HasError() const { return errors_ != nullptr && !errors_->list.empty(); }

int Result::Ok() const { return !HasError(); }

// An error of code 0 is no error and is not kept.
void Result::AddError(const Error& error) {
  if (error.GetCode() == 0) return;
  if (errors_ == nullptr) errors_ = new Errors;
  errors_->list.push_back(error);
}

String Result::GetMessage() const {
  std::u16string joined;
  if (errors_ != nullptr) {
    for (const Error& error : errors_->list) {
      if (error.GetMessage().IsEmpty()) continue;
      if (!joined.empty()) joined += u"; ";
      joined += internal::View(error.GetMessage());
    }
  }
  return internal::FromUtf16(joined);
}

int Result::GetErrorCount() const {
  return errors_ != nullptr ? static_cast<int>(errors_->list.size()) : 0;
}

int Result::GetErrorCode(int index) const {
  if (index < 0 || index >= GetErrorCount()) return 0;
  return errors_->list[index].GetCode();
}

String Result::GetErrorMessage(int index) const {
  if (index < 0 || index >= GetErrorCount()) return String();
  return errors_->list[index].GetMessage();
}

namespace {

// The words for the library's codes, as its messages name them.
struct CodeWords {
  int code;
  const char* words;
};
constexpr CodeWords kCodeWords[] = {
    {kovraErrorBadArgument, "bad argument"},
    {kovraErrorBadIndex, "bad index"},
    {kovraErrorNoValue, "no value"},
    {kovraErrorUnknownField, "unknown field"},
    {kovraErrorWrongForm, "wrong form"},
    {kovraErrorNoClass, "no class"},
    {kovraErrorRefused, "refused"},
    {kovraErrorUnresolved, "unresolved"},
    {kovraErrorUnknownClass, "unknown class"},
    {kovraErrorDuplicateClass, "duplicate class"},
    {kovraErrorBadRegistration, "bad registration"},
    {kovraErrorOutOfMemory, "out of memory"},
    {kovraErrorWrongTarget, "wrong target"},
};

constexpr const char* WordsOf(int code) {
  for (const CodeWords& entry : kCodeWords) {
    if (entry.code == code) return entry.words;
  }
  return nullptr;
}

// what() must not allocate (an exception may report that memory ran out): the texts for codes
// without a message are built at compile time, "kovra_api::Exception 16: bad index".
const int kCodeTexts = 128;
struct CodeTexts {
  char text[kCodeTexts][48];
};

constexpr CodeTexts MakeCodeTexts() {
  CodeTexts table{};
  const char prefix[] = "kovra_api::Exception ";
  for (int code = 0; code < kCodeTexts; ++code) {
    int i = 0;
    for (; prefix[i] != 0; ++i) table.text[code][i] = prefix[i];
    if (code >= 100) table.text[code][i++] = static_cast<char>('0' + code / 100);
    if (code >= 10) table.text[code][i++] = static_cast<char>('0' + code / 10 % 10);
    table.text[code][i++] = static_cast<char>('0' + code % 10);
    if (const char* words = WordsOf(code)) {
      table.text[code][i++] = ':';
      table.text[code][i++] = ' ';
      for (int w = 0; words[w] != 0; ++w) table.text[code][i++] = words[w];
    }
    table.text[code][i] = 0;
  }
  return table;
}

constexpr CodeTexts kTexts = MakeCodeTexts();

}  // namespace

Exception::Exception(int code) : code_(code) {}

Exception::Exception(int code, const String& message) : code_(code), message_(message) {}

Exception::Exception(const Exception& other)
    : std::exception(other), code_(other.code_), message_(other.message_) {}

Exception& Exception::operator=(const Exception& other) {
  std::exception::operator=(other);
  code_ = other.code_;
  message_ = other.message_;
  return *this;
}

Exception::~Exception() = default;

int Exception::GetCode() const { return code_; }

const String& Exception::GetMessage() const { return message_; }

const char* Exception::what() const noexcept {
  if (!message_.IsEmpty()) return message_;
  if (code_ >= 0 && code_ < kCodeTexts) return kTexts.text[code_];
  return "kovra_api::Exception";
}

}  // namespace kovra_api
