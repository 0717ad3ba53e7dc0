#include "kovra_api/Result.h"

#include <new>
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

namespace {

// The answer "out of memory" takes no block: a result that holds it points at this tag, which
// reads as one error of that code without a message, and is never deleted.
char g_outOfMemoryTag;

template <class Errors>
Errors* OutOfMemory() {
  return reinterpret_cast<Errors*>(&g_outOfMemoryTag);
}

template <class Errors>
bool IsOutOfMemory(const Errors* errors) {
  return errors == OutOfMemory<Errors>();
}

// Out of line, so that destroying a success (the common case) is a test and a return.
template <class Errors>
__attribute__((noinline)) void DeleteErrors(Errors* errors) {
  if (!IsOutOfMemory(errors)) delete errors;
}

// A copy of a list of errors; when its blocks are refused, the copy reads as out of memory.
template <class Errors>
Errors* CopyOf(Errors* errors) {
  if (errors == nullptr || IsOutOfMemory(errors)) return errors;
  try {
    return new Errors(*errors);
  } catch (const std::bad_alloc&) {
    return OutOfMemory<Errors>();
  }
}

}  // namespace

// Success allocates nothing; only the first error creates the list.
Result::Result() : errors_(nullptr) {}

Result::Result(int code) : errors_(nullptr) {
  if (code == kovraErrorOutOfMemory) {
    errors_ = OutOfMemory<Errors>();
  } else if (code != 0) {
    AddError(Error(code));
  }
}

// Code 0 is success whatever the message.
Result::Result(int code, const String& message) : errors_(nullptr) {
  if (code != 0) AddError(Error(code, message));
}

Result::Result(const Result& other) : errors_(CopyOf(other.errors_)) {}

Result& Result::operator=(const Result& other) {
  if (this == &other) return *this;
  Errors* copy = CopyOf(other.errors_);
  if (errors_ != nullptr) DeleteErrors(errors_);
  errors_ = copy;
  return *this;
}

Result& Result::operator=(Result&& other) noexcept {
  if (this == &other) return *this;
  if (errors_ != nullptr) DeleteErrors(errors_);
  errors_ = other.errors_;
  other.errors_ = nullptr;
  return *this;
}

Result::~Result() {
  if (errors_ != nullptr) DeleteErrors(errors_);
}

int Result::HasError() const {
  return errors_ != nullptr && (IsOutOfMemory(errors_) || !errors_->list.empty());
}

int Result::Ok() const { return !HasError(); }

// An error of code 0 is no error and is not kept. An error whose blocks are refused leaves the
// result out of memory, with the errors it held before dropped: that answer needs no block.
void Result::AddError(const Error& error) {
  if (error.GetCode() == 0) return;
  try {
    if (errors_ == nullptr) {
      errors_ = new Errors;
    } else if (IsOutOfMemory(errors_)) {
      auto* errors = new Errors;
      errors_ = errors;  // the out-of-memory error first, as it was added first
      errors->list.push_back(Error(kovraErrorOutOfMemory));
    }
    errors_->list.push_back(error);
  } catch (const std::bad_alloc&) {
    if (errors_ != nullptr) DeleteErrors(errors_);
    errors_ = OutOfMemory<Errors>();
  }
}

// Without the block the joined text needs, the messages read as none.
String Result::GetMessage() const {
  if (errors_ == nullptr || IsOutOfMemory(errors_)) return String();
  try {
    std::u16string joined;
    for (const Error& error : errors_->list) {
      if (error.GetMessage().IsEmpty()) continue;
      if (!joined.empty()) joined += u"; ";
      joined += internal::View(error.GetMessage());
    }
    return internal::FromUtf16(joined);
  } catch (const std::bad_alloc&) {
    return String();
  }
}

int Result::GetErrorCount() const {
  if (errors_ == nullptr) return 0;
  return IsOutOfMemory(errors_) ? 1 : static_cast<int>(errors_->list.size());
}

int Result::GetErrorCode(int index) const {
  if (index < 0 || index >= GetErrorCount()) return 0;
  return IsOutOfMemory(errors_) ? kovraErrorOutOfMemory : errors_->list[index].GetCode();
}

String Result::GetErrorMessage(int index) const {
  if (index < 0 || index >= GetErrorCount() || IsOutOfMemory(errors_)) return String();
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
