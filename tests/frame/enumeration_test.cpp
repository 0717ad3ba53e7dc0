// Enumeration classes: construction from texts, Set, assignment, equality, copies and the value
// objects, on the families description's eFacet (and eShade beside it).

#include <kovraExtensions/kovra_test60.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace frame_test {
namespace {

using kovra_api::String;
using kovra_test60::eFacet;

// What an enumeration object holds: a value (the table's own entry) or a kept text.
struct Held {
  const char* value;  // null: no value
  std::string kept;
};

// The table's own entry for a value, as the value objects hold it.
const char* Entry(const char* value) {
  // Five objects stand for the whole eFacet table, so a new value has to be added here before a
  // case can name it. The text is found with strcmp, but what comes back is the object's own
  // pointer, which lets callers compare addresses.
  for (const eFacet* object :
       {&kovra_test60::eFacetUnset, &kovra_test60::eFacetVertex, &kovra_test60::eFacetEdge,
        &kovra_test60::eFacetFace, &kovra_test60::eFacetBody}) {
    if (std::strcmp(object->GetValue(), value) == 0) return object->GetValue();
  }
  return nullptr;
}

// The kept text is checked only for an object without a value. An object with a value may still
// carry an old text, so GetText is left out of that branch and SetKeepsAStaleKeptText looks at it
// separately.
void ExpectHolds(const eFacet& object, const Held& held) {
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
    // A factory rather than a finished object, so that each construction runs inside the loop
    // under its own case's label.
    std::function<eFacet()> make;
    Held held;
  };
  // The two kinds of empty text differ: an empty char* leaves the object without a value and keeps
  // "", while an empty String gives the valued "unset", as a null pointer does. Every other text
  // must match an entry exactly; "Face", "edg", "faces" and "fade" all stay without a value and
  // are kept as given.
  const std::vector<Case> cases = {
      {"default", [] { return eFacet(); }, {"unset", ""}},
      {"null char*", [] { return eFacet(static_cast<const char*>(nullptr)); }, {"unset", ""}},
      {"\"unset\"", [] { return eFacet("unset"); }, {"unset", ""}},
      {"\"face\"", [] { return eFacet("face"); }, {"face", ""}},
      {"empty char*", [] { return eFacet(""); }, {nullptr, ""}},
      {"wrong case", [] { return eFacet("Face"); }, {nullptr, "Face"}},
      {"another class's value", [] { return eFacet("dark"); }, {nullptr, "dark"}},
      {"empty String", [] { return eFacet(String("")); }, {"unset", ""}},
      {"String without data", [] { return eFacet(String()); }, {"unset", ""}},
      {"String \"edge\"", [] { return eFacet(String("edge")); }, {"edge", ""}},
      {"String wrong case", [] { return eFacet(String("EDGE")); }, {nullptr, "EDGE"}},
      // A value's prefix, a value with more after it and a value's length with other units.
      {"String prefix of a value", [] { return eFacet(String("edg")); }, {nullptr, "edg"}},
      {"String value and more", [] { return eFacet(String("faces")); }, {nullptr, "faces"}},
      {"String same length", [] { return eFacet(String("fade")); }, {nullptr, "fade"}},
      {"String non-ASCII",
       [] {
         // The literal is split because a hexadecimal escape takes every hex digit that follows
         // it. Written in one piece, the c and e of "ce" would be read as part of the escape after
         // \xC3.
         return eFacet(
             String("f\xC3\xA4"
                    "ce"));
       },
       {nullptr,
        "f\xC3\xA4"
        "ce"}},
      // No value: the whole text counts (its narrow form reads "face" up to the zero unit).
      {"String with a zero unit after a value",
       [] { return eFacet(String(u"face\0junk", 9)); },
       {nullptr, "face"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExpectHolds(c.make(), c.held);
  }
}

// Both halves take the caller's text away after construction, one by overwriting the buffer and
// one by destroying the String. The value must still be the table's pointer, which shows that the
// object does not point into the caller's memory.
TEST(Enumeration, ValueOutlivesTheCallersText) {
  char buffer[] = "face";
  eFacet fromText(buffer);
  // "body" has the length of "face", so it fits the five-byte array exactly, terminator included.
  std::strcpy(buffer, "body");
  EXPECT_EQ(fromText.GetValue(), kovra_test60::eFacetFace.GetValue());
  EXPECT_STREQ(fromText.GetValue(), "face");

  // Declared outside the block so that the object is still reachable after the String it was built
  // from has been destroyed at the closing brace.
  eFacet* fromString = nullptr;
  {
    String text("vertex");
    fromString = new eFacet(text);
  }
  EXPECT_EQ(fromString->GetValue(), kovra_test60::eFacetVertex.GetValue());
  delete fromString;
}

TEST(Enumeration, DeletingAnObjectGoesThroughTheLibrarysDeallocation) {
  // What destroying the object releases by itself, then the same with its storage.
  int scopeEnd = 0;
  {
    eFacet object("edge");
    // Read as the last statement of the scope, because the destructor runs at the closing brace.
    // The difference taken after the block therefore counts only what destruction itself releases.
    scopeEnd = kt::GetAllocatorCounts().deallocates;
  }
  const int destroyed = kt::GetAllocatorCounts().deallocates - scopeEnd;
  eFacet* object = new eFacet("edge");
  // Read after the new expression, so nothing released during construction is counted. If
  // destruction alone releases n blocks, the delete must account for n + 1, the extra one being
  // the object's own storage.
  const int before = kt::GetAllocatorCounts().deallocates;
  delete object;
  EXPECT_EQ(kt::GetAllocatorCounts().deallocates - before, destroyed + 1);
}

// Each case starts from "vertex", a value no case sets, so a refusal (0, still "vertex") can be
// told from an accepted text. Null is accepted and means "unset", but an empty text is refused in
// both forms, although the constructor turns an empty String into "unset".
TEST(Enumeration, SetAcceptsTableEntriesOnly) {
  struct Case {
    const char* label;
    std::function<int(eFacet&)> set;
    int result;
    const char* value;  // after the call, from "vertex"
  };
  const std::vector<Case> cases = {
      {"\"edge\"", [](eFacet& e) { return e.Set("edge"); }, 1, "edge"},
      {"\"unset\"", [](eFacet& e) { return e.Set("unset"); }, 1, "unset"},
      {"null", [](eFacet& e) { return e.Set(static_cast<const char*>(nullptr)); }, 1, "unset"},
      {"empty", [](eFacet& e) { return e.Set(""); }, 0, "vertex"},
      {"capitals", [](eFacet& e) { return e.Set("EDGE"); }, 0, "vertex"},
      {"String \"body\"", [](eFacet& e) { return e.Set(String("body")); }, 1, "body"},
      {"empty String", [](eFacet& e) { return e.Set(String("")); }, 0, "vertex"},
      {"String capitals", [](eFacet& e) { return e.Set(String("Body")); }, 0, "vertex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    eFacet object("vertex");
    EXPECT_EQ(c.set(object), c.result);
    ExpectHolds(object, {c.value, ""});
  }

  // Set(const String&) reaches the class's Set(const char*) through the virtual table.
  kovra_api::EnumBase& base = *new eFacet("vertex");
  // The call goes through the base type with a String. The pointer comparison that follows shows
  // that the text was looked up in eFacet's own table.
  EXPECT_EQ(base.Set(String("face")), 1);
  EXPECT_EQ(base.GetValue(), kovra_test60::eFacetFace.GetValue());
  delete &base;
}

// "Face" is in no table entry, so construction keeps it as text. A later Set supplies a value
// without clearing that text, and from then on GetText and ToString differ: the first still gives
// "Face", the second the value "edge".
TEST(Enumeration, SetKeepsAStaleKeptText) {
  eFacet object("Face");
  ASSERT_EQ(object.Set("edge"), 1);
  EXPECT_EQ(object.GetValue(), kovra_test60::eFacetEdge.GetValue());
  EXPECT_EQ(Str(object.GetText()), "Face");
  EXPECT_EQ(Str(object.ToString()), "edge");
  // Invisible to equality, carried by copies.
  EXPECT_TRUE(object == kovra_test60::eFacetEdge);
  eFacet copy(object);
  EXPECT_EQ(Str(copy.GetText()), "Face");
}

// Assignment is stricter than the other two ways in: the constructor keeps a foreign text and Set
// answers 0, but the operator throws. The message begins with the refused text, so for an empty
// one it begins with the space.
TEST(Enumeration, AssignmentOfAForeignTextThrowsAndChangesNothing) {
  struct Case {
    const char* label;
    std::function<void(eFacet&)> assign;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"char*", [](eFacet& e) { e = "dark"; }, "dark is not a valid eFacet"},
      {"String", [](eFacet& e) { e = String("dark"); }, "dark is not a valid eFacet"},
      {"empty char*", [](eFacet& e) { e = ""; }, " is not a valid eFacet"},
      // The caller's text is an argument of the message, never its format.
      {"text with %", [](eFacet& e) { e = "50%s%n"; }, "50%s%n is not a valid eFacet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    eFacet object("face");
    try {
      c.assign(object);
      // Reached only when the assignment returned normally; without it a missing exception would
      // pass unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const kovra_api::Exception& exception) {
      EXPECT_EQ(exception.GetCode(), kovra_api::kovraErrorBadArgument);
      EXPECT_EQ(Str(exception.GetMessage()), c.message);
    }
    // Checked after the handler, so it covers the state the exception left behind: still "face",
    // with no trace of the refused text.
    ExpectHolds(object, {"face", ""});
  }
}

// Starting from an object without a value shows that assignment can supply one. Null does not
// count as a foreign text here: it sets "unset" instead of throwing.
TEST(Enumeration, AssignmentOfTableTextsAndNull) {
  eFacet object("Face");
  const eFacet& result = (object = "body");
  EXPECT_EQ(&result, &object);
  EXPECT_EQ(object.GetValue(), kovra_test60::eFacetBody.GetValue());
  object = String("edge");
  EXPECT_EQ(object.GetValue(), kovra_test60::eFacetEdge.GetValue());
  EXPECT_NO_THROW(object = static_cast<const char*>(nullptr));
  EXPECT_EQ(object.GetValue(), kovra_test60::eFacetUnset.GetValue());
}

TEST(Enumeration, EqualityComparesValuesOrElseKeptTexts) {
  struct Case {
    const char* label;
    eFacet first;
    eFacet second;
    int equal;
  };
  // Two values decide by themselves, two kept texts are compared with case, and a value never
  // equals a kept text. That is why eFacet("") and eFacet(String("")) differ: the first has no
  // value, the second holds "unset".
  const std::vector<Case> cases = {
      {"both face", eFacet("face"), eFacet(String("face")), 1},
      {"face and edge", eFacet("face"), eFacet("edge"), 0},
      {"same kept text", eFacet("Face"), eFacet(String("Face")), 1},
      {"different kept texts", eFacet("Face"), eFacet("FACE"), 0},
      {"both empty kept texts", eFacet(""), eFacet(""), 1},
      {"empty char* and empty String", eFacet(""), eFacet(String("")), 0},
      {"valued unset and unvalued \"Unset\"", eFacet(), eFacet("Unset"), 0},
      {"valued with stale text and valued",
       [] {
         // The object first keeps "Body" and then gains the value "body". It must equal a plain
         // "body", so the old text takes no part once there is a value.
         eFacet stale("Body");
         stale.Set("body");
         return stale;
       }(),
       eFacet("body"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both operand orders and both operators are checked, so the relation has to be symmetric and
    // != its exact negation.
    EXPECT_EQ(c.first == c.second, c.equal);
    EXPECT_EQ(c.second == c.first, c.equal);
    EXPECT_EQ(c.first != c.second, c.equal ? 0 : 1);
    EXPECT_EQ(c.second != c.first, c.equal ? 0 : 1);
  }
}

// One source has a value and the other only a kept text, so both kinds of content pass through the
// copy constructor and the assignment.
TEST(Enumeration, CopiesCompareEqualToTheirSource) {
  for (const eFacet& source : {eFacet("vertex"), eFacet("Vertex")}) {
    SCOPED_TRACE(Str(source.ToString()));
    eFacet constructed(source);
    EXPECT_TRUE(constructed == source);
    EXPECT_EQ(constructed.GetValue(), source.GetValue());
    EXPECT_EQ(Str(constructed.GetText()), Str(source.GetText()));

    // Starts with a value of its own, which the second source, having none, must replace with
    // null.
    eFacet assigned("body");
    eFacet& result = (assigned = source);
    EXPECT_EQ(&result, &assigned);
    EXPECT_TRUE(assigned == source);
    EXPECT_EQ(assigned.GetValue(), source.GetValue());
    EXPECT_EQ(Str(assigned.GetText()), Str(source.GetText()));
  }
}

TEST(Enumeration, ValueObjectsHoldTheirTableEntries) {
  struct Case {
    // Held by the base type so that eFacet and eShade objects can share one table of cases.
    const kovra_api::EnumBase* object;
    const char* value;
  };
  const std::vector<Case> cases = {
      {&kovra_test60::eFacetUnset, "unset"}, {&kovra_test60::eFacetVertex, "vertex"},
      {&kovra_test60::eFacetEdge, "edge"},   {&kovra_test60::eFacetFace, "face"},
      {&kovra_test60::eFacetBody, "body"},   {&kovra_test60::eShadeUnset, "unset"},
      {&kovra_test60::eShadeLight, "light"}, {&kovra_test60::eShadeDark, "dark"},
      {&kovra_test60::eShadeMixed, "mixed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_NE(c.object->GetValue(), nullptr);
    EXPECT_STREQ(c.object->GetValue(), c.value);
    EXPECT_EQ(Str(c.object->ToString()), c.value);
  }
  // Objects built from a text share the value object's entry.
  EXPECT_EQ(kovra_test60::eShade("mixed").GetValue(), kovra_test60::eShadeMixed.GetValue());
  EXPECT_EQ(kovra_test60::eFacet(String("edge")).GetValue(), kovra_test60::eFacetEdge.GetValue());
  // Field-kind ids are distinct.
  EXPECT_NE(kovra_test60::kovraFieldEnumFacet, kovra_test60::kovraFieldEnumShade);
}

TEST(Enumeration, ToStringGivesTheValueOrTheKeptText) {
  EXPECT_EQ(Str(eFacet("body").ToString()), "body");
  EXPECT_EQ(Str(eFacet("Body").ToString()), "Body");
  EXPECT_EQ(Str(eFacet().ToString()), "unset");
}

}  // namespace
}  // namespace frame_test
