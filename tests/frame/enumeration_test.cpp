// Enumeration classes: construction from texts, Set, assignment, equality, copies and the value
// objects, on the core schema's eRefEntityType.

#include <kovraExtensions/kovra60.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"

namespace frame_test {
namespace {

using kovra60::eRefEntityType;
using kovra_api::String;

// What an enumeration object holds: a value (the table's own entry) or a kept text.
struct Held {
  const char* value;  // null: no value
  std::string kept;
};

// The table's own entry for a value, as the value objects hold it.
const char* Entry(const char* value) {
  for (const eRefEntityType* object :
       {&kovra60::eRefEntityTypeUnset, &kovra60::eRefEntityTypeVertex, &kovra60::eRefEntityTypeEdge,
        &kovra60::eRefEntityTypeFace, &kovra60::eRefEntityTypeBody}) {
    if (std::strcmp(object->GetValue(), value) == 0) return object->GetValue();
  }
  return nullptr;
}

void ExpectHolds(const eRefEntityType& object, const Held& held) {
  if (held.value == nullptr) {
    EXPECT_EQ(object.GetValue(), nullptr);
    EXPECT_EQ(Str(object.GetText()), held.kept);
  } else {
    // The very pointer of the table, never a copy of the caller's text.
    EXPECT_EQ(object.GetValue(), Entry(held.value));
  }
}

TEST(Enumeration, ConstructionFromTexts) {
  struct Case {
    const char* label;
    std::function<eRefEntityType()> make;
    Held held;
  };
  const std::vector<Case> cases = {
      {"default", [] { return eRefEntityType(); }, {"unset", ""}},
      {"null char*",
       [] { return eRefEntityType(static_cast<const char*>(nullptr)); },
       {"unset", ""}},
      {"\"unset\"", [] { return eRefEntityType("unset"); }, {"unset", ""}},
      {"\"face\"", [] { return eRefEntityType("face"); }, {"face", ""}},
      {"empty char*", [] { return eRefEntityType(""); }, {nullptr, ""}},
      {"wrong case", [] { return eRefEntityType("Face"); }, {nullptr, "Face"}},
      {"another class's value", [] { return eRefEntityType("kilograms"); }, {nullptr, "kilograms"}},
      {"empty String", [] { return eRefEntityType(String("")); }, {"unset", ""}},
      {"String without data", [] { return eRefEntityType(String()); }, {"unset", ""}},
      {"String \"edge\"", [] { return eRefEntityType(String("edge")); }, {"edge", ""}},
      {"String wrong case", [] { return eRefEntityType(String("EDGE")); }, {nullptr, "EDGE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExpectHolds(c.make(), c.held);
  }
}

TEST(Enumeration, ValueOutlivesTheCallersText) {
  char buffer[] = "face";
  eRefEntityType fromText(buffer);
  std::strcpy(buffer, "body");
  EXPECT_EQ(fromText.GetValue(), kovra60::eRefEntityTypeFace.GetValue());
  EXPECT_STREQ(fromText.GetValue(), "face");

  eRefEntityType* fromString = nullptr;
  {
    String text("vertex");
    fromString = new eRefEntityType(text);
  }
  EXPECT_EQ(fromString->GetValue(), kovra60::eRefEntityTypeVertex.GetValue());
  delete fromString;
}

TEST(Enumeration, DeletingAnObjectGoesThroughTheLibrarysDeallocation) {
  // What destroying the object releases by itself, then the same with its storage.
  int scopeEnd = 0;
  {
    eRefEntityType object("edge");
    scopeEnd = kt::GetAllocatorCounts().deallocates;
  }
  const int destroyed = kt::GetAllocatorCounts().deallocates - scopeEnd;
  eRefEntityType* object = new eRefEntityType("edge");
  const int before = kt::GetAllocatorCounts().deallocates;
  delete object;
  EXPECT_EQ(kt::GetAllocatorCounts().deallocates - before, destroyed + 1);
}

TEST(Enumeration, SetAcceptsTableEntriesOnly) {
  struct Case {
    const char* label;
    std::function<int(eRefEntityType&)> set;
    int result;
    const char* value;  // after the call, from "vertex"
  };
  const std::vector<Case> cases = {
      {"\"edge\"", [](eRefEntityType& e) { return e.Set("edge"); }, 1, "edge"},
      {"\"unset\"", [](eRefEntityType& e) { return e.Set("unset"); }, 1, "unset"},
      {"null", [](eRefEntityType& e) { return e.Set(static_cast<const char*>(nullptr)); }, 1,
       "unset"},
      {"empty", [](eRefEntityType& e) { return e.Set(""); }, 0, "vertex"},
      {"capitals", [](eRefEntityType& e) { return e.Set("EDGE"); }, 0, "vertex"},
      {"String \"body\"", [](eRefEntityType& e) { return e.Set(String("body")); }, 1, "body"},
      {"empty String", [](eRefEntityType& e) { return e.Set(String("")); }, 0, "vertex"},
      {"String capitals", [](eRefEntityType& e) { return e.Set(String("Body")); }, 0, "vertex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    eRefEntityType object("vertex");
    EXPECT_EQ(c.set(object), c.result);
    ExpectHolds(object, {c.value, ""});
  }

  // Set(const String&) reaches the class's Set(const char*) through the virtual table.
  kovra_api::EnumBase& base = *new eRefEntityType("vertex");
  EXPECT_EQ(base.Set(String("face")), 1);
  EXPECT_EQ(base.GetValue(), kovra60::eRefEntityTypeFace.GetValue());
  delete &base;
}

TEST(Enumeration, SetKeepsAStaleKeptText) {
  eRefEntityType object("Face");
  ASSERT_EQ(object.Set("edge"), 1);
  EXPECT_EQ(object.GetValue(), kovra60::eRefEntityTypeEdge.GetValue());
  EXPECT_EQ(Str(object.GetText()), "Face");
  EXPECT_EQ(Str(object.ToString()), "edge");
  // Invisible to equality, carried by copies.
  EXPECT_TRUE(object == kovra60::eRefEntityTypeEdge);
  eRefEntityType copy(object);
  EXPECT_EQ(Str(copy.GetText()), "Face");
}

TEST(Enumeration, AssignmentOfAForeignTextThrowsAndChangesNothing) {
  struct Case {
    const char* label;
    std::function<void(eRefEntityType&)> assign;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"char*", [](eRefEntityType& e) { e = "kilograms"; },
       "kilograms is not a valid eRefEntityType"},
      {"String", [](eRefEntityType& e) { e = String("kilograms"); },
       "kilograms is not a valid eRefEntityType"},
      {"empty char*", [](eRefEntityType& e) { e = ""; }, " is not a valid eRefEntityType"},
      // The caller's text is an argument of the message, never its format.
      {"text with %", [](eRefEntityType& e) { e = "50%s%n"; },
       "50%s%n is not a valid eRefEntityType"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    eRefEntityType object("face");
    try {
      c.assign(object);
      ADD_FAILURE() << "no exception";
    } catch (const kovra_api::Exception& exception) {
      EXPECT_EQ(exception.GetCode(), kovra_api::kovraErrorBadArgument);
      EXPECT_EQ(Str(exception.GetMessage()), c.message);
    }
    ExpectHolds(object, {"face", ""});
  }
}

TEST(Enumeration, AssignmentOfTableTextsAndNull) {
  eRefEntityType object("Face");
  const eRefEntityType& result = (object = "body");
  EXPECT_EQ(&result, &object);
  EXPECT_EQ(object.GetValue(), kovra60::eRefEntityTypeBody.GetValue());
  object = String("edge");
  EXPECT_EQ(object.GetValue(), kovra60::eRefEntityTypeEdge.GetValue());
  EXPECT_NO_THROW(object = static_cast<const char*>(nullptr));
  EXPECT_EQ(object.GetValue(), kovra60::eRefEntityTypeUnset.GetValue());
}

TEST(Enumeration, EqualityComparesValuesOrElseKeptTexts) {
  struct Case {
    const char* label;
    eRefEntityType first;
    eRefEntityType second;
    int equal;
  };
  const std::vector<Case> cases = {
      {"both face", eRefEntityType("face"), eRefEntityType(String("face")), 1},
      {"face and edge", eRefEntityType("face"), eRefEntityType("edge"), 0},
      {"same kept text", eRefEntityType("Face"), eRefEntityType(String("Face")), 1},
      {"different kept texts", eRefEntityType("Face"), eRefEntityType("FACE"), 0},
      {"both empty kept texts", eRefEntityType(""), eRefEntityType(""), 1},
      {"empty char* and empty String", eRefEntityType(""), eRefEntityType(String("")), 0},
      {"valued unset and unvalued \"Unset\"", eRefEntityType(), eRefEntityType("Unset"), 0},
      {"valued with stale text and valued",
       [] {
         eRefEntityType stale("Body");
         stale.Set("body");
         return stale;
       }(),
       eRefEntityType("body"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.first == c.second, c.equal);
    EXPECT_EQ(c.second == c.first, c.equal);
    EXPECT_EQ(c.first != c.second, c.equal ? 0 : 1);
    EXPECT_EQ(c.second != c.first, c.equal ? 0 : 1);
  }
}

TEST(Enumeration, CopiesCompareEqualToTheirSource) {
  for (const eRefEntityType& source : {eRefEntityType("vertex"), eRefEntityType("Vertex")}) {
    SCOPED_TRACE(Str(source.ToString()));
    eRefEntityType constructed(source);
    EXPECT_TRUE(constructed == source);
    EXPECT_EQ(constructed.GetValue(), source.GetValue());
    EXPECT_EQ(Str(constructed.GetText()), Str(source.GetText()));

    eRefEntityType assigned("body");
    eRefEntityType& result = (assigned = source);
    EXPECT_EQ(&result, &assigned);
    EXPECT_TRUE(assigned == source);
    EXPECT_EQ(assigned.GetValue(), source.GetValue());
    EXPECT_EQ(Str(assigned.GetText()), Str(source.GetText()));
  }
}

TEST(Enumeration, ValueObjectsHoldTheirTableEntries) {
  struct Case {
    const kovra_api::EnumBase* object;
    const char* value;
  };
  const std::vector<Case> cases = {
      {&kovra60::eRefEntityTypeUnset, "unset"},
      {&kovra60::eRefEntityTypeVertex, "vertex"},
      {&kovra60::eRefEntityTypeEdge, "edge"},
      {&kovra60::eRefEntityTypeFace, "face"},
      {&kovra60::eRefEntityTypeBody, "body"},
      {&kovra60::eMassConstraintsUnitTypeUnset, "unset"},
      {&kovra60::eMassConstraintsUnitTypeMilligrams, "milligrams"},
      {&kovra60::eMassConstraintsUnitTypeKilograms, "kilograms"},
      {&kovra60::eMassConstraintsUnitTypePounds, "pounds"},
      {&kovra60::eMassConstraintsUnitTypeGrams, "grams"},
      {&kovra60::ePartUnitsTypeUnset, "unset"},
      {&kovra60::ePartUnitsTypeMillimetres, "millimetres"},
      {&kovra60::ePartUnitsTypeInches, "inches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_NE(c.object->GetValue(), nullptr);
    EXPECT_STREQ(c.object->GetValue(), c.value);
    EXPECT_EQ(Str(c.object->ToString()), c.value);
  }
  // Objects built from a text share the value object's entry.
  EXPECT_EQ(kovra60::eMassConstraintsUnitType("grams").GetValue(),
            kovra60::eMassConstraintsUnitTypeGrams.GetValue());
  EXPECT_EQ(kovra60::ePartUnitsType(String("inches")).GetValue(),
            kovra60::ePartUnitsTypeInches.GetValue());
  // Field-kind ids are distinct.
  EXPECT_NE(kovra60::kovraFieldEnumRefEntityType, kovra60::kovraFieldEnumMassConstraintsUnitType);
  EXPECT_NE(kovra60::kovraFieldEnumMassConstraintsUnitType, kovra60::kovraFieldEnumPartUnitsType);
}

TEST(Enumeration, ToStringGivesTheValueOrTheKeptText) {
  EXPECT_EQ(Str(eRefEntityType("body").ToString()), "body");
  EXPECT_EQ(Str(eRefEntityType("Body").ToString()), "Body");
  EXPECT_EQ(Str(eRefEntityType().ToString()), "unset");
}

}  // namespace
}  // namespace frame_test
