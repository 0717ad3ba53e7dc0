#include "ObjectCalls.h"

#include <new>

namespace kovra_api {
namespace internal {

void LogCall(const char* operation, const String& name) {
  Log(std::string(operation) + "(" + Narrow(name) + ")");
}

void LogCall(const char* operation, const String& name, const char* form) {
  Log(std::string(operation) + "(" + Narrow(name) + ", " + form + ")");
}

std::string Quoted(const String& text) { return "\"" + Narrow(text) + "\""; }

std::string ClassName(const ClassInfo* cls) {
  return cls != nullptr && !cls->Retired() ? std::string(cls->Name())
                                           : std::string("an object without a class");
}

Result Failure(int code, const std::string& message) {
  return Result(code, String(message.c_str()));
}

Result Refused(const char* operation, const String& nameOrKey) {
  return Failure(kovraErrorRefused,
                 std::string(operation) + " of " + Quoted(nameOrKey) + " was refused");
}

Result NoClass(const String& nameOrKey) {
  return Failure(kovraErrorNoClass,
                 "an object without a registered class has no field " + Quoted(nameOrKey));
}

// A retired class has no fields: its objects are answered as objects without a class.
Result UnknownField(const ClassInfo& cls, const String& name) {
  if (cls.Retired()) return NoClass(name);
  return Failure(kovraErrorUnknownField, ClassName(&cls) + " has no field " + Quoted(name));
}

Result UnknownKey(const ClassInfo& cls, const String& key) {
  if (cls.Retired()) return NoClass(key);
  return Failure(kovraErrorUnknownField, ClassName(&cls) + " has no element " + Quoted(key));
}

Result WrongForm(const ClassInfo& cls, const String& name, const char* form) {
  return Failure(kovraErrorWrongForm, ClassName(&cls) + " field " + Quoted(name) +
                                          " does not take the " + form + " form");
}

Result NoValue(const ClassInfo& cls, const String& name) {
  return Failure(kovraErrorNoValue, ClassName(&cls) + " field " + Quoted(name) + " has no value");
}

// Without the blocks of its message, the answer is the bare code, which needs none.
Result NoMemory(const ClassInfo& cls, const String& name) {
  try {
    return Failure(kovraErrorOutOfMemory,
                   ClassName(&cls) + " field " + Quoted(name) + ": the allocator refused a block");
  } catch (const std::bad_alloc&) {
    return Result(kovraErrorOutOfMemory);
  }
}

}  // namespace internal
}  // namespace kovra_api
