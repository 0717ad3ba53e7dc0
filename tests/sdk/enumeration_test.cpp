#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "kovra60/Enumerations.h"
#include "kovra_api/Constants.h"
#include "kovra_api/Result.h"
#include "kovra_api/testing.h"
#include "support/text.h"

namespace {

using kovra60::eRepresentationFormatType;
using kovra60::eUserValueDataType;
using kovra_api::String;
using test_support::Str;

TEST(EnumBaseTest, InitGivesNewIdsPastEveryKindCodeAndTheLibraryIds) {
  EXPECT_EQ(kovra60::kovraFieldEnumRepresentationFormatType, 100);
  EXPECT_EQ(kovra60::kovraFieldEnumUserValueDataType, 101);
  kovra_api::testing::StartCallLog();
  const int first = kovra_api::EnumBase::Init();
  const int second = kovra_api::EnumBase::Init();
  kovra_api::testing::StopCallLog();
  EXPECT_GE(first, 102);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(kovra_api::testing::CallLog(),
            (std::vector<std::string>{"Init(" + std::to_string(first) + ")",
                                      "Init(" + std::to_string(second) + ")"}));
}

TEST(EnumBaseTest, ConstructionAndDestructionAreLogged) {
  kovra_api::testing::StartCallLog();
  {
    const eRepresentationFormatType valued("stl");
    const eRepresentationFormatType unvalued("bogus");
    const eRepresentationFormatType copy(unvalued);
  }
  kovra_api::testing::StopCallLog();
  EXPECT_EQ(kovra_api::testing::CallLog(),
            (std::vector<std::string>{"EnumBase()", "EnumBase()", "EnumBase()", "~EnumBase(bogus)",
                                      "~EnumBase(bogus)", "~EnumBase(stl)"}));
}

// A kept text long enough to need a block of its own: a refused copy is no text to hand out.
TEST(EnumBaseTest, ToStringThrowsOutOfMemoryWhenItsCopyIsRefused) {
  const std::string text(40, 'k');
  const eRepresentationFormatType kept(text.c_str());
  sdk_test::RefuseNothrowBlock(1);
  try {
    (void)kept.ToString();
    ADD_FAILURE() << "no exception";
  } catch (const kovra_api::Exception& exception) {
    EXPECT_EQ(exception.GetCode(), kovra_api::kovraErrorOutOfMemory);
  }
  sdk_test::RefuseNothrowBlock(0);
  EXPECT_EQ(test_support::Str(kept.ToString()), text);
}

TEST(LibraryEnumerationTest, ValueTablesAreTheAgreedLists) {
  ASSERT_EQ(kovra60::kRepresentationFormatValueCount, 41);
  EXPECT_EQ(kovra60::kRepresentationFormatValues[41], nullptr);
  EXPECT_STREQ(kovra60::kRepresentationFormatValues[0], "unset");
  EXPECT_STREQ(kovra60::kRepresentationFormatValues[8], "vyPart");
  EXPECT_STREQ(kovra60::kRepresentationFormatValues[40], "other");
  ASSERT_EQ(kovra60::kUserValueDataTypeValueCount, 13);
  EXPECT_EQ(kovra60::kUserValueDataTypeValues[13], nullptr);
  EXPECT_STREQ(kovra60::kUserValueDataTypeValues[0], "unset");
  EXPECT_STREQ(kovra60::kUserValueDataTypeValues[12], "ints");

  // Matching takes the first equal entry: a repeated entry could never be selected.
  const std::set<std::string> formats(kovra60::kRepresentationFormatValues,
                                      kovra60::kRepresentationFormatValues + 41);
  EXPECT_EQ(formats.size(), 41u);
  const std::set<std::string> types(kovra60::kUserValueDataTypeValues,
                                    kovra60::kUserValueDataTypeValues + 13);
  EXPECT_EQ(types.size(), 13u);
}

// The two library enumerations behave alike; each case runs on both.
template <class E>
struct Traits;

template <>
struct Traits<eRepresentationFormatType> {
  static const char* const* Table() { return kovra60::kRepresentationFormatValues; }
  static constexpr const char* kValue = "vyPart";
  static constexpr const char* kOther = "iges";
  static constexpr const char* kForeign = "reals";  // a value of the other enumeration
  static constexpr const char* kWrongCase = "VyPart";
  static constexpr const char* kName = "eRepresentationFormatType";
};

template <>
struct Traits<eUserValueDataType> {
  static const char* const* Table() { return kovra60::kUserValueDataTypeValues; }
  static constexpr const char* kValue = "dateTime";
  static constexpr const char* kOther = "int";
  static constexpr const char* kForeign = "stl";
  static constexpr const char* kWrongCase = "DateTime";
  static constexpr const char* kName = "eUserValueDataType";
};

template <class E>
class LibraryEnumTest : public ::testing::Test {
 protected:
  using T = Traits<E>;
  const char* Entry(const char* text) {
    for (const char* const* entry = T::Table(); *entry != nullptr; ++entry) {
      if (std::strcmp(*entry, text) == 0) return *entry;
    }
    return nullptr;
  }
};

using LibraryEnums = ::testing::Types<eRepresentationFormatType, eUserValueDataType>;
TYPED_TEST_SUITE(LibraryEnumTest, LibraryEnums);

TYPED_TEST(LibraryEnumTest, ConstructionFromTexts) {
  using T = Traits<TypeParam>;
  const char* unset = T::Table()[0];
  struct Case {
    const char* label;
    TypeParam object;
    const char* value;  // the table's own entry, or null: no value
    const char* kept;
  };
  const std::vector<Case> cases = {
      {"default", TypeParam(), unset, ""},
      {"null chars", TypeParam(static_cast<const char*>(nullptr)), unset, ""},
      {"chars unset", TypeParam("unset"), unset, ""},
      {"chars value", TypeParam(T::kValue), this->Entry(T::kValue), ""},
      {"empty chars", TypeParam(""), nullptr, ""},
      {"chars wrong case", TypeParam(T::kWrongCase), nullptr, T::kWrongCase},
      {"chars foreign", TypeParam(T::kForeign), nullptr, T::kForeign},
      {"String without data", TypeParam(String()), unset, ""},
      {"empty String", TypeParam(String("")), unset, ""},
      {"String value", TypeParam(String(T::kValue)), this->Entry(T::kValue), ""},
      {"String wrong case", TypeParam(String(T::kWrongCase)), nullptr, T::kWrongCase},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.object.GetValue(), c.value) << c.label << ": the table's own pointer";
    EXPECT_EQ(Str(c.object.GetText()), c.kept) << c.label;
    EXPECT_EQ(Str(c.object.ToString()), c.value != nullptr ? c.value : c.kept) << c.label;
  }
  EXPECT_NE(TypeParam(""), TypeParam(String(""))) << "unvalued vs unset";
}

TYPED_TEST(LibraryEnumTest, ValueOutlivesTheCallersBuffer) {
  std::string buffer = Traits<TypeParam>::kValue;
  const TypeParam object(buffer.c_str());
  buffer.assign(buffer.size(), 'x');
  EXPECT_STREQ(object.GetValue(), Traits<TypeParam>::kValue);
}

TYPED_TEST(LibraryEnumTest, SetMatchesOrChangesNothingAndNeverTouchesTheKeptText) {
  using T = Traits<TypeParam>;
  TypeParam object("stale");
  EXPECT_EQ(object.Set(T::kValue), 1);
  EXPECT_EQ(object.GetValue(), this->Entry(T::kValue));
  for (const char* refused : {"", T::kWrongCase, T::kForeign}) {
    EXPECT_EQ(object.Set(refused), 0) << refused;
    EXPECT_EQ(object.GetValue(), this->Entry(T::kValue)) << refused;
  }
  EXPECT_EQ(object.Set(String(T::kOther)), 1);
  EXPECT_STREQ(object.GetValue(), T::kOther);
  EXPECT_EQ(object.Set(static_cast<const char*>(nullptr)), 1);
  EXPECT_STREQ(object.GetValue(), "unset");
  EXPECT_EQ(Str(object.GetText()), "stale");
  EXPECT_EQ(object.Set(String()), 0) << "no data reads as the empty text";
}

TYPED_TEST(LibraryEnumTest, AssignmentThrowsForTextsOutsideTheTable) {
  using T = Traits<TypeParam>;
  TypeParam object(T::kValue);
  const char* hostile = "%s%n%x";
  for (const char* text : {T::kForeign, hostile, ""}) {
    try {
      object = text;
      ADD_FAILURE() << "no exception for " << text;
    } catch (const kovra_api::Exception& exception) {
      EXPECT_EQ(exception.GetCode(), kovra_api::kovraErrorBadArgument);
      EXPECT_EQ(Str(exception.GetMessage()), std::string(text) + " is not a valid " + T::kName);
    }
    EXPECT_STREQ(object.GetValue(), T::kValue) << "unchanged";
  }
  EXPECT_THROW(object = String(T::kWrongCase), kovra_api::Exception);
  EXPECT_THROW(object = String(), kovra_api::Exception) << "no data reads as the empty text";
  EXPECT_STREQ(object.GetValue(), T::kValue);

  object = String(T::kOther);
  EXPECT_STREQ(object.GetValue(), T::kOther);
  EXPECT_NO_THROW(object = static_cast<const char*>(nullptr));
  EXPECT_STREQ(object.GetValue(), "unset");
}

TYPED_TEST(LibraryEnumTest, Equality) {
  using T = Traits<TypeParam>;
  TypeParam revalued("stale");  // valued by Set, yet still keeping its old text
  revalued.Set(T::kValue);
  struct Case {
    const char* label;
    TypeParam first;
    TypeParam second;
    int equal;
  };
  const std::vector<Case> cases = {
      {"same value", TypeParam(T::kValue), TypeParam(String(T::kValue)), 1},
      {"other value", TypeParam(T::kValue), TypeParam(T::kOther), 0},
      {"unset twice", TypeParam(), TypeParam(static_cast<const char*>(nullptr)), 1},
      {"unvalued, same text", TypeParam("stale"), TypeParam(String("stale")), 1},
      {"unvalued, other text", TypeParam("stale"), TypeParam("fresh"), 0},
      {"valued vs unvalued with its text", revalued, TypeParam("stale"), 0},
      {"stale text is invisible", revalued, TypeParam(T::kValue), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.first == c.second, c.equal) << c.label;
    EXPECT_EQ(c.second == c.first, c.equal) << c.label;
    EXPECT_EQ(c.first != c.second, !c.equal) << c.label;
  }
}

TYPED_TEST(LibraryEnumTest, CopiesCompareEqualWithTheirSource) {
  for (const TypeParam& source : {TypeParam(Traits<TypeParam>::kValue), TypeParam("unknown")}) {
    const TypeParam copy(source);
    TypeParam assigned(Traits<TypeParam>::kOther);
    assigned = source;
    EXPECT_EQ(copy, source);
    EXPECT_EQ(assigned, source);
    EXPECT_EQ(assigned.GetValue(), source.GetValue());
    EXPECT_EQ(Str(assigned.GetText()), Str(source.GetText()));
  }
}

// Set(String) and the assignment from a String reach the virtual overloads.
TEST(LibraryEnumerationTest, StringOperationsGoThroughTheVirtualTable) {
  struct Recording : eRepresentationFormatType {
    using eRepresentationFormatType::operator=;
    int Set(const char* text) override {
      calls.push_back(std::string("chars:") + (text != nullptr ? text : "null"));
      return eRepresentationFormatType::Set(text);
    }
    int Set(const String& text) override {
      calls.push_back("String:" + Str(text));
      return eRepresentationFormatType::Set(text);
    }
    std::vector<std::string> calls;
  };
  Recording object;
  object = String("stl");
  object = "iges";
  EXPECT_EQ(object.calls, (std::vector<std::string>{"String:stl", "chars:stl", "chars:iges"}));
}

}  // namespace
