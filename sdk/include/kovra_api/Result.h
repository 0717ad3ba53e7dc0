#pragma once

#include <exception>

#include "kovra_api/Export.h"
#include "kovra_api/String.h"

namespace kovra_api {

// One error: a code and, from the library, a message.
class KOVRA_API Error {
 public:
  explicit Error(int code);
  Error(int code, const String& message);

  int GetCode() const;
  const String& GetMessage() const;

 private:
  int code_;
  String message_;
};

// The status of a library operation: success, or the errors it met, in the order they were added.
class KOVRA_API Result {
 public:
  Result();                   // success
  explicit Result(int code);  // 0: success; any other code: one error
  Result(int code, const String& message);
  Result(const Result& other);
  // A moved-from result is a success.
  Result(Result&& other) noexcept : errors_(other.errors_) { other.errors_ = nullptr; }
  Result& operator=(const Result& other);
  Result& operator=(Result&& other) noexcept;
  virtual ~Result();

  int HasError() const;
  int Ok() const;  // !HasError()
  void AddError(const Error& error);
  String GetMessage() const;  // the errors' messages, joined with "; "

  int GetErrorCount() const;
  int GetErrorCode(int index) const;  // 0 outside 0..count-1
  String GetErrorMessage(int index) const;

 private:
  struct Errors;
  Errors* errors_;  // null while there is no error
};

// What the library and its extensions throw. The message is kept as given (never used as a
// format).
class KOVRA_API Exception : public std::exception {
 public:
  explicit Exception(int code);
  Exception(int code, const String& message);
  Exception(const Exception& other);
  Exception& operator=(const Exception& other);
  ~Exception() override;

  int GetCode() const;
  const String& GetMessage() const;
  // The message; without one, the code and, for the library's codes, their words:
  // "kovra_api::Exception 16: bad index".
  const char* what() const noexcept override;

 private:
  int code_;
  String message_;
};

}  // namespace kovra_api
