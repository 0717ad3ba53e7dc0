/*
 * Pins down how errors travel as values and as exceptions. Errors go into a Result in order, are
 * read back by index or as one joined text, and pass on by copy or by move; an Exception carries
 * one code and one text and turns them into what(). Several tests read a heap counter before and
 * after a step, so whatever may allocate for another reason has to happen before the first
 * reading. One test also makes an allocation fail and resets that before its checks run.
 */
#include "kovra_api/Result.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "heap_counter.h"
#include "kovra_api/Constants.h"
#include "support/text.h"

namespace {

using kovra_api::Error;
using kovra_api::Exception;
using kovra_api::Result;
using kovra_api::String;
using test_support::Str;

TEST(ResultTest, SuccessCarriesNoErrorAndAllocatesNothing) {
  const String& message = String::EmptyString();  // made on first use
  // Read after EmptyString has made its object, so that first-use allocation is not counted
  // against the results below.
  const long before = sdk_test::HeapAllocations();
  {
    const Result success;
    const Result zero(0);
    // Code 0 decides alone: a message given with it still makes no error.
    const Result zeroWithMessage(0, message);
    Result copy(success);
    copy = zero;
    for (const Result* result :
         {&success, &zero, &zeroWithMessage, static_cast<const Result*>(&copy)}) {
      EXPECT_FALSE(result->HasError());
      EXPECT_TRUE(result->Ok());
      EXPECT_EQ(result->GetErrorCount(), 0);
    }
  }
  EXPECT_EQ(sdk_test::HeapAllocations(), before);
}

// The answer a refused block leads to needs no block itself, and reads as one error of its code.
TEST(ResultTest, OutOfMemoryTakesNoBlockAndReadsAsOneError) {
  const long before = sdk_test::HeapAllocations();
  {
    const Result result(kovra_api::kovraErrorOutOfMemory);
    Result copy(result);
    Result assigned;
    assigned = copy;
    Result moved(std::move(copy));
    for (const Result* each :
         {&result, static_cast<const Result*>(&assigned), static_cast<const Result*>(&moved)}) {
      EXPECT_TRUE(each->HasError());
      EXPECT_FALSE(each->Ok());
      EXPECT_EQ(each->GetErrorCount(), 1);
      EXPECT_EQ(each->GetErrorCode(0), kovra_api::kovraErrorOutOfMemory);
      EXPECT_EQ(each->GetErrorCode(1), 0);
      EXPECT_TRUE(each->GetErrorMessage(0).IsEmpty());
      EXPECT_TRUE(each->GetMessage().IsEmpty());
    }
  }
  EXPECT_EQ(sdk_test::HeapAllocations(), before);
}

// An error added to it comes after it; an error whose list is refused leaves the result out of
// memory rather than letting std::bad_alloc out.
TEST(ResultTest, AnErrorWithoutItsBlocksLeavesTheResultOutOfMemory) {
  Result result(kovra_api::kovraErrorOutOfMemory);
  result.AddError(Error(kovra_api::kovraErrorBadIndex, String("second")));
  ASSERT_EQ(result.GetErrorCount(), 2);
  EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorOutOfMemory);
  EXPECT_EQ(result.GetErrorCode(1), kovra_api::kovraErrorBadIndex);
  EXPECT_EQ(Str(result.GetMessage()), "second");

  // Both starts end the same: an empty result goes from 0 errors to 1, and one that held
  // kovraErrorNoValue stays at 1, with out of memory in place of the earlier code.
  for (const bool earlier : {false, true}) {
    Result refused;
    if (earlier) refused = Result(kovra_api::kovraErrorNoValue);
    // Built before the refusal is set up, so the refused block belongs to AddError and not to this
    // object.
    const Error error(kovra_api::kovraErrorBadIndex);
    sdk_test::RefuseBlock(1, true, true);
    refused.AddError(error);
    const Result copy(refused);
    // Reset after the copy, which is thus made of a result that has already lost its list, and
    // before the checks, which may need memory to report a failure.
    sdk_test::RefuseBlock(0, false, false);
    for (const Result* each : {static_cast<const Result*>(&refused), &copy}) {
      EXPECT_EQ(each->GetErrorCount(), 1) << earlier;
      EXPECT_EQ(each->GetErrorCode(0), kovra_api::kovraErrorOutOfMemory) << earlier;
    }
  }
}

TEST(ResultTest, KeepsEveryErrorInOrderAndJoinsTheMessages) {
  Result result(kovra_api::kovraErrorNoValue, String("first"));
  result.AddError(Error(kovra_api::kovraErrorBadIndex));  // no message: not in the joined text
  result.AddError(Error(kovra_api::kovraErrorUnresolved, String("third")));
  result.AddError(Error(0));  // code 0 is no error

  EXPECT_TRUE(result.HasError());
  EXPECT_FALSE(result.Ok());
  // Four errors were offered and three count: indexes 0 to 2 are valid, and -1 and 3, just outside
  // them, answer 0.
  ASSERT_EQ(result.GetErrorCount(), 3);
  EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorNoValue);
  EXPECT_EQ(result.GetErrorCode(1), kovra_api::kovraErrorBadIndex);
  EXPECT_EQ(result.GetErrorCode(2), kovra_api::kovraErrorUnresolved);
  EXPECT_EQ(result.GetErrorCode(-1), 0);
  EXPECT_EQ(result.GetErrorCode(3), 0);
  EXPECT_EQ(Str(result.GetErrorMessage(2)), "third");
  // An error without a message and an index out of range give the same answer, a string with no
  // data, so the message alone cannot tell them apart.
  EXPECT_EQ(result.GetErrorMessage(1).GetData(), nullptr);
  EXPECT_EQ(result.GetErrorMessage(7).GetData(), nullptr);
  EXPECT_EQ(Str(result.GetMessage()), "first; third");
}

TEST(ResultTest, CodeAloneIsAnErrorWithoutMessage) {
  const Result result(kovra_api::kovraErrorBadArgument);
  EXPECT_TRUE(result.HasError());
  EXPECT_EQ(result.GetErrorCode(0), 2);
  EXPECT_TRUE(result.GetMessage().IsEmpty());
}

TEST(ResultTest, CopiesAreIndependent) {
  Result original(kovra_api::kovraErrorNoValue, String("original"));
  Result copy(original);
  copy.AddError(Error(kovra_api::kovraErrorBadIndex));
  EXPECT_EQ(original.GetErrorCount(), 1);
  EXPECT_EQ(copy.GetErrorCount(), 2);

  Result assigned;
  assigned = copy;
  copy = Result();
  EXPECT_EQ(assigned.GetErrorCount(), 2);
  EXPECT_TRUE(copy.Ok());

  const Result& self = assigned;
  // An assignment that released its own errors before reading the source would lose both here, as
  // source and target are one object.
  assigned = self;
  EXPECT_EQ(assigned.GetErrorCount(), 2);
  EXPECT_EQ(Str(assigned.GetMessage()), "original");
}

// A move hands the errors over without copying them and leaves a success behind.
TEST(ResultTest, MovesHandTheErrorsOverAndLeaveASuccess) {
  Result failed(kovra_api::kovraErrorNoValue, String("first"));
  failed.AddError(Error(kovra_api::kovraErrorBadIndex, String("second")));
  // Holds an error of its own, so the move assignment below has something to replace: the count
  // must become 2, not 3.
  Result target(kovra_api::kovraErrorUnresolved, String("replaced"));
  const long before = sdk_test::HeapAllocations();

  Result moved(std::move(failed));
  EXPECT_TRUE(failed.Ok());
  EXPECT_EQ(failed.GetErrorCount(), 0);
  ASSERT_EQ(moved.GetErrorCount(), 2);
  EXPECT_EQ(moved.GetErrorCode(1), kovra_api::kovraErrorBadIndex);

  target = std::move(moved);
  EXPECT_TRUE(moved.Ok());
  ASSERT_EQ(target.GetErrorCount(), 2);
  EXPECT_EQ(target.GetErrorCode(0), kovra_api::kovraErrorNoValue);
  // Taken here because joining the messages below may allocate. The final comparison with before
  // therefore covers the move construction and the first move assignment, not the self-move or the
  // last move.
  const long afterMoves = sdk_test::HeapAllocations();
  EXPECT_EQ(Str(target.GetMessage()), "first; second") << "the messages came along";

  Result& alias = target;
  target = std::move(alias);
  EXPECT_EQ(target.GetErrorCount(), 2) << "moving into itself keeps the errors";

  target = std::move(moved);  // a success moved over errors
  EXPECT_TRUE(target.Ok());
  EXPECT_EQ(afterMoves, before) << "moves copy nothing";

  // A moved-from result can take errors again.
  failed.AddError(Error(kovra_api::kovraErrorBadArgument));
  EXPECT_EQ(failed.GetErrorCode(0), kovra_api::kovraErrorBadArgument);
}

TEST(ErrorTest, CarriesCodeAndMessage) {
  const Error plain(16);
  EXPECT_EQ(plain.GetCode(), 16);
  EXPECT_EQ(plain.GetMessage().GetData(), nullptr);
  const Error withText(33, String("Sample has no field \"x\""));
  EXPECT_EQ(withText.GetCode(), 33);
  EXPECT_EQ(Str(withText.GetMessage()), "Sample has no field \"x\"");
}

TEST(ExceptionTest, KeepsTheMessageVerbatim) {
  // The percent sequences would be read as conversions if the text went through a printf-style
  // format; it must come out byte for byte.
  const char* text = "%s%n%d is not a valid eX: 100%";
  try {
    throw Exception(kovra_api::kovraErrorBadArgument, String(text));
  } catch (const std::exception& caught) {
    // Catching by the base class shows that Exception can be handled as a std::exception; the cast
    // gets back to the code and message, which the base does not have.
    const auto* exception = dynamic_cast<const Exception*>(&caught);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetCode(), 2);
    EXPECT_EQ(Str(exception->GetMessage()), text);
    EXPECT_STREQ(caught.what(), text);
  }
}

// Without a message, what() names the code and, for each of the library's codes, its words.
TEST(ExceptionTest, WhatNamesTheCodeWhenThereIsNoMessage) {
  // Three kinds of row: codes with words, small codes without them such as 127, and -5 and 100000,
  // for which what() leaves out the number too. GetCode still returns the number given.
  const struct {
    int code;
    const char* what;
  } cases[] = {
      {kovra_api::kovraErrorBadArgument, "kovra_api::Exception 2: bad argument"},
      {kovra_api::kovraErrorBadIndex, "kovra_api::Exception 16: bad index"},
      {kovra_api::kovraErrorNoValue, "kovra_api::Exception 32: no value"},
      {kovra_api::kovraErrorUnknownField, "kovra_api::Exception 33: unknown field"},
      {kovra_api::kovraErrorWrongForm, "kovra_api::Exception 34: wrong form"},
      {kovra_api::kovraErrorNoClass, "kovra_api::Exception 35: no class"},
      {kovra_api::kovraErrorRefused, "kovra_api::Exception 36: refused"},
      {kovra_api::kovraErrorUnresolved, "kovra_api::Exception 37: unresolved"},
      {kovra_api::kovraErrorUnknownClass, "kovra_api::Exception 38: unknown class"},
      {kovra_api::kovraErrorDuplicateClass, "kovra_api::Exception 39: duplicate class"},
      {kovra_api::kovraErrorBadRegistration, "kovra_api::Exception 40: bad registration"},
      {kovra_api::kovraErrorOutOfMemory, "kovra_api::Exception 41: out of memory"},
      {kovra_api::kovraErrorWrongTarget, "kovra_api::Exception 42: wrong target"},
      {0, "kovra_api::Exception 0"},  // codes without words: the number alone
      {1, "kovra_api::Exception 1"},
      {127, "kovra_api::Exception 127"},
      {-5, "kovra_api::Exception"},
      {100000, "kovra_api::Exception"},
  };
  for (const auto& c : cases) {
    const Exception exception(c.code);
    EXPECT_STREQ(exception.what(), c.what);
    EXPECT_EQ(exception.GetCode(), c.code) << "the code is kept as given";
    EXPECT_EQ(exception.GetMessage().GetData(), nullptr) << "the words are no message";
  }
  // An empty message counts as none, so the text for the code is used. The temporary lives to the
  // end of this statement, which keeps the pointer from what() valid during the comparison.
  EXPECT_STREQ(Exception(16, String("")).what(), "kovra_api::Exception 16: bad index");
}

// The text comes from a table built at compile time: what() of an exception that reports that
// memory ran out takes no block.
TEST(ExceptionTest, WhatTakesNoBlock) {
  // Built before the counter is read, so the measurement covers what() and not the construction.
  const Exception exception(kovra_api::kovraErrorOutOfMemory);
  const long before = sdk_test::HeapAllocations();
  EXPECT_STREQ(exception.what(), "kovra_api::Exception 41: out of memory");
  EXPECT_EQ(sdk_test::HeapAllocations(), before);
}

TEST(ExceptionTest, CopiesCarryCodeAndMessage) {
  const Exception original(37, String("cannot resolve"));
  const Exception copy(original);
  Exception assigned(1);
  assigned = copy;
  EXPECT_EQ(assigned.GetCode(), 37);
  EXPECT_STREQ(assigned.what(), "cannot resolve");
  // Compares the two pointers, not the characters, which are equal.
  EXPECT_NE(assigned.what(), original.what()) << "each copy owns its text";
}

}  // namespace
