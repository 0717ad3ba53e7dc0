/*
 * Drives the attribute calls of an object (set, get, add, reset, has) through each value form and
 * checks both the Result and what is left in the caller's variable. Most tests store a value, read
 * it into a variable that already holds something else and compare, so that a read which did
 * nothing shows up. Refused calls are checked twice: for their error code and message, and for
 * leaving store and outputs as they were. The call log, the failure hooks and the allocation
 * counters live outside the fixture, so a test that uses them has to start, stop or sample them
 * around exactly the calls it measures.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "heap_counter.h"
#include "kovra_api/testing.h"
#include "test_classes.h"

namespace {

using kovra_api::Array;
using kovra_api::Handle;
using kovra_api::Reference;
using kovra_api::Result;
using kovra_api::String;
using kovra_api::Vector;
using sdk_test::Str;

// The lookup kind these tests hand to HasField. It appears as 2 in the call log, and the reset
// test passes 3 as a kind that is not known.
constexpr int kAttribute = kovra_api::kovraLookupAttribute;

// GoogleTest builds a new fixture object for each test, so a field set in one test is absent again
// in the next.
class FieldStorageTest : public ::testing::Test {
 protected:
  // Runs even when a failed ASSERT has left the test body early. Without it a log still recording,
  // or a hook still refusing calls, would carry over into the next test.
  void TearDown() override {
    kovra_api::testing::StopCallLog();
    kovra_api::testing::ResetHooks();
  }
  // Must stay declared before sample: members are built in this order and destroyed in reverse, so
  // the registration is there for the sample's whole life.
  sdk_test::Registration registration;
  sdk_test::Sample sample;
};

TEST_F(FieldStorageTest, ScalarFormsRoundTrip) {
  // The bytes c3 a9 are one non-ASCII character in UTF-8, so the text has four characters in five
  // bytes. Reading back the same bytes shows that the conversion into String and out through Str
  // loses nothing.
  ASSERT_TRUE(sample.SetAttributeValue("label", String("caf\xc3\xa9")).Ok());
  ASSERT_TRUE(sample.SetAttributeValue("Caption", String("shown")).Ok());
  ASSERT_TRUE(sample.SetAttributeValue("format", String("stl")).Ok());
  ASSERT_TRUE(sample.SetAttributeValue("count", -12).Ok());
  ASSERT_TRUE(sample.SetAttributeValue("flag", 5).Ok()) << "a boolean keeps the int as given";
  // 0.125 is a power of two and so exact in binary, which lets the read below compare doubles with
  // EXPECT_EQ instead of a tolerance. The same goes for the 3.5 in the vector.
  ASSERT_TRUE(sample.SetAttributeValue("ratio", 0.125).Ok());
  ASSERT_TRUE(sample.SetAttributeValue("origin", Vector(1, -2, 3.5)).Ok());

  String text;
  int number = 0;
  double real = 0;
  Vector vector;
  // One variable serves all three text reads, so each must replace what the one before left there.
  EXPECT_TRUE(sample.GetAttributeValue("label", text).Ok());
  EXPECT_EQ(Str(text), "caf\xc3\xa9");
  EXPECT_TRUE(sample.GetAttributeValue("Caption", text).Ok());
  EXPECT_EQ(Str(text), "shown");
  EXPECT_TRUE(sample.GetAttributeValue("format", text).Ok());
  EXPECT_EQ(Str(text), "stl");
  EXPECT_TRUE(sample.GetAttributeValue("count", number).Ok());
  EXPECT_EQ(number, -12);
  EXPECT_TRUE(sample.GetAttributeValue("flag", number).Ok());
  EXPECT_EQ(number, 5);
  EXPECT_TRUE(sample.GetAttributeValue("ratio", real).Ok());
  EXPECT_EQ(real, 0.125);
  EXPECT_TRUE(sample.GetAttributeValue("origin", vector).Ok());
  EXPECT_TRUE(vector == Vector(1, -2, 3.5));

  ASSERT_TRUE(sample.SetAttributeValue("count", 99).Ok());
  // The result can be dropped here: if the read failed, number would still hold the 5 read from
  // "flag" and the check would fail.
  sample.GetAttributeValue("count", number);
  EXPECT_EQ(number, 99) << "a second set replaces the value";
}

TEST_F(FieldStorageTest, ListFormsRoundTripAndReplaceTheCallersArray) {
  Array<int> counts;
  for (int value : {4, 5, 6}) counts.Append(value);
  Array<double> ratios;
  ratios.Append(0.5);
  const double triple[] = {1.0, 2.0, 3.0};
  Array<double> tripleIn;
  tripleIn.Append(3, triple);
  ASSERT_TRUE(sample.SetAttributeValue("counts", counts).Ok());
  ASSERT_TRUE(sample.SetAttributeValue("ratios", ratios).Ok());
  ASSERT_TRUE(sample.SetAttributeValue("triple", tripleIn).Ok());

  Array<int> countsOut;
  // Five entries against a stored three tell the outcomes apart: appending would give 8,
  // overwriting without shrinking would give 5, and only a replacement gives 3.
  for (int value : {9, 9, 9, 9, 9}) countsOut.Append(value);
  EXPECT_TRUE(sample.GetAttributeValue("counts", countsOut).Ok());
  ASSERT_EQ(countsOut.GetCount(), 3) << "replaced, not appended";
  EXPECT_EQ(countsOut[0], 4);
  EXPECT_EQ(countsOut[2], 6);

  Array<double> doublesOut;
  EXPECT_TRUE(sample.GetAttributeValue("triple", doublesOut).Ok());
  ASSERT_EQ(doublesOut.GetCount(), 3);
  EXPECT_EQ(doublesOut[1], 2.0);
  // Reuses the array that holds three doubles from "triple", so it must shrink to the single 0.5.
  EXPECT_TRUE(sample.GetAttributeValue("ratios", doublesOut).Ok());
  ASSERT_EQ(doublesOut.GetCount(), 1);
  EXPECT_EQ(doublesOut[0], 0.5);

  counts.Append(7);  // the stored list is a copy
  EXPECT_TRUE(sample.GetAttributeValue("counts", countsOut).Ok());
  EXPECT_EQ(countsOut.GetCount(), 3);
}

TEST_F(FieldStorageTest, ReferenceListsRoundTripAndAppend) {
  // Counted before any list exists. The block below then bounds the lifetime of links and out, so
  // after it only what the store keeps can still add to this number.
  const int live = kovra_api::testing::LiveReferences();
  {
    Array<Reference> links;
    links.Append(Reference(String("urn:a")));
    links.Append(Reference(String("urn:b")));
    ASSERT_TRUE(sample.SetAttributeValue("links", links).Ok());
    // Add puts its entry at the end: the two entries set above keep their places and "urn:c" lands
    // at index 2, which makes the count of 3 below.
    ASSERT_TRUE(sample.AddAttributeValue("links", Reference(String("urn:c"))).Ok());
    ASSERT_TRUE(sample.AddAttributeValue("partRefs", Reference(String("p1"))).Ok())
        << "an absent list starts with the added entry";

    Array<Reference> out;
    out.Append(Reference(String("stale")));
    EXPECT_TRUE(sample.GetAttributeValue("links", out).Ok());
    ASSERT_EQ(out.GetCount(), 3);
    EXPECT_EQ(Str(out[0].GetString()), "urn:a");
    EXPECT_EQ(Str(out[2].GetString()), "urn:c");
    EXPECT_TRUE(sample.GetAttributeValue("partRefs", out).Ok());
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_EQ(Str(out[0].GetString()), "p1");
  }
  // The local arrays are gone by now, so these two resets have to bring the count back to live. An
  // entry left behind would leave it higher, an entry destroyed twice would push it lower.
  EXPECT_TRUE(sample.ResetAttributeValue("links").Ok());
  EXPECT_TRUE(sample.ResetAttributeValue("partRefs").Ok());
  EXPECT_EQ(kovra_api::testing::LiveReferences(), live) << "each reference destroyed once";
}

// Every refusal names the class and the field, and changes nothing.
TEST_F(FieldStorageTest, UnknownFieldsAndWrongFormsAreRefused) {
  // Known values for the two fields that most rows aim at. They are read again after the loop to
  // show that no refused call got through to the store.
  ASSERT_TRUE(sample.SetAttributeValue("title", String("kept")).Ok());
  ASSERT_TRUE(sample.SetAttributeValue("count", 3).Ok());
  Array<int> ints;
  Array<Reference> references;
  String text;
  int number = 0;
  double real = 0;
  Vector vector;
  Reference reference;
  // One refused call with the exact error expected from it. The calls capture the variables above
  // by reference and run only in the loop, so anything a refused read wrote would still be visible
  // in the checks after it.
  struct Case {
    const char* label;
    std::function<Result()> call;
    int code;
    const char* message;
  };
  // Two outcomes are covered. A name that is not found gives UnknownField; a field that is found
  // but has another form gives WrongForm, and its message names the form of the call, not that of
  // the field. List forms are written with brackets, so reading the scalar "count" into an
  // Array<int> reports "int[]". "triple" takes a list of doubles, not a Vector, and elements such
  // as "Child" and "Single" refuse the attribute calls.
  const std::vector<Case> cases = {
      {"unknown name", [&] { return sample.SetAttributeValue("titel", String("x")); },
       kovra_api::kovraErrorUnknownField, "Sample has no field \"titel\""},
      {"names are case-sensitive", [&] { return sample.GetAttributeValue("Title", text); },
       kovra_api::kovraErrorUnknownField, "Sample has no field \"Title\""},
      {"int on a string", [&] { return sample.SetAttributeValue("title", 4); },
       kovra_api::kovraErrorWrongForm, "Sample field \"title\" does not take the int form"},
      {"String on an int", [&] { return sample.SetAttributeValue("count", String("4")); },
       kovra_api::kovraErrorWrongForm, "Sample field \"count\" does not take the String form"},
      {"double on an int", [&] { return sample.GetAttributeValue("count", real); },
       kovra_api::kovraErrorWrongForm, "Sample field \"count\" does not take the double form"},
      {"int on a list", [&] { return sample.SetAttributeValue("counts", 1); },
       kovra_api::kovraErrorWrongForm, "Sample field \"counts\" does not take the int form"},
      {"list on a scalar", [&] { return sample.GetAttributeValue("count", ints); },
       kovra_api::kovraErrorWrongForm, "Sample field \"count\" does not take the int[] form"},
      {"Vector on a triple", [&] { return sample.GetAttributeValue("triple", vector); },
       kovra_api::kovraErrorWrongForm, "Sample field \"triple\" does not take the Vector form"},
      {"Reference on a string", [&] { return sample.GetAttributeValue("title", reference); },
       kovra_api::kovraErrorWrongForm, "Sample field \"title\" does not take the Reference form"},
      {"list on a single reference",
       [&] { return sample.SetAttributeValue("partRef", references); },
       kovra_api::kovraErrorWrongForm,
       "Sample field \"partRef\" does not take the Reference[] form"},
      {"adding to a single reference",
       [&] { return sample.AddAttributeValue("partRef", Reference()); },
       kovra_api::kovraErrorWrongForm, "Sample field \"partRef\" does not take the Reference form"},
      {"element as an attribute", [&] { return sample.GetAttributeValue("Child", text); },
       kovra_api::kovraErrorWrongForm, "Sample field \"Child\" does not take the String form"},
      {"reset of an element", [&] { return sample.ResetAttributeValue("Single"); },
       kovra_api::kovraErrorWrongForm, "Sample field \"Single\" does not take the attribute form"},
  };
  for (const Case& c : cases) {
    const Result result = c.call();
    // Exactly one error is expected, so a refusal must not report the same failure twice. The
    // ASSERT also keeps GetErrorCode(0) from being asked for an entry that does not exist.
    ASSERT_EQ(result.GetErrorCount(), 1) << c.label;
    EXPECT_EQ(result.GetErrorCode(0), c.code) << c.label;
    EXPECT_EQ(Str(result.GetMessage()), c.message) << c.label;
  }
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(real, 0);
  EXPECT_EQ(ints.GetCount(), 0);
  // text was just shown to be empty, so "kept" can only come from the store.
  sample.GetAttributeValue("title", text);
  EXPECT_EQ(Str(text), "kept");
  sample.GetAttributeValue("count", number);
  EXPECT_EQ(number, 3);
  // The refused int write to this list must not have created a value for it, not even an empty
  // one.
  EXPECT_EQ(sample.HasField("counts", kAttribute), 0);
}

TEST_F(FieldStorageTest, UnboundObjectHasNoFields) {
  sdk_test::Sample unbound;
  // Leaves the object without a class, and so with no fields to look up.
  unbound.InitData(0);
  const Result result = unbound.SetAttributeValue("count", 1);
  EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorNoClass);
  // There is no class name to report, but the message must still name the field. Only the quoted
  // name is searched for, so the wording around it may change.
  EXPECT_NE(Str(result.GetMessage()).find("\"count\""), std::string::npos);
  // HasField has no error to give: without a class it answers 0, just as for a field that is not
  // set.
  EXPECT_EQ(unbound.HasField("count", kAttribute), 0);
}

TEST_F(FieldStorageTest, AbsentValuesFailEvenWithARegisteredDefault) {
  // The outputs start with values that no field holds. That separates a read which leaves its
  // output alone from one that fails but clears it first.
  String text("untouched");
  Vector vector(7, 7, 7);
  Reference reference(String("untouched"));
  Result result = sample.GetAttributeValue("title", text);
  EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorNoValue);
  EXPECT_EQ(Str(result.GetMessage()), "Sample field \"title\" has no value");
  EXPECT_EQ(Str(text), "untouched");
  EXPECT_EQ(sample.GetAttributeValue("origin", vector).GetErrorCode(0),
            kovra_api::kovraErrorNoValue);
  EXPECT_TRUE(vector == Vector(7, 7, 7));
  EXPECT_EQ(sample.GetAttributeValue("partRef", reference).GetErrorCode(0),
            kovra_api::kovraErrorNoValue);
  EXPECT_EQ(Str(reference.GetString()), "untouched");

  // A default is a fact of the class, not a value of the object.
  int number = 5;
  double real = 5;
  EXPECT_EQ(sample.GetAttributeValue("label", text).GetErrorCode(0), kovra_api::kovraErrorNoValue);
  EXPECT_EQ(sample.GetAttributeValue("format", text).GetErrorCode(0), kovra_api::kovraErrorNoValue);
  EXPECT_EQ(Str(text), "untouched");
  EXPECT_EQ(sample.GetAttributeValue("flag", number).GetErrorCode(0), kovra_api::kovraErrorNoValue);
  EXPECT_EQ(sample.GetAttributeValue("level", number).GetErrorCode(0),
            kovra_api::kovraErrorNoValue);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(sample.GetAttributeValue("ratio", real).GetErrorCode(0), kovra_api::kovraErrorNoValue);
  EXPECT_EQ(real, 5);
  EXPECT_EQ(sample.HasField("label", kAttribute), 0);

  // Lists differ from scalars here: reading an absent list succeeds and empties the caller's
  // array, where an absent scalar fails and leaves the variable as it was. The entries put in
  // first show that the clearing really happens.
  Array<int> ints;
  ints.Append(1);
  Array<Reference> references;
  references.Append(Reference(String("stale")));
  EXPECT_TRUE(sample.GetAttributeValue("counts", ints).Ok());
  EXPECT_EQ(ints.GetCount(), 0);
  EXPECT_TRUE(sample.GetAttributeValue("links", references).Ok());
  EXPECT_EQ(references.GetCount(), 0);
}

TEST_F(FieldStorageTest, ResetRemovesTheValueAndSucceedsWhenThereIsNone) {
  // Nothing is stored yet, so this is the reset without a value. Callers need not ask HasField
  // first.
  EXPECT_TRUE(sample.ResetAttributeValue("label").Ok());
  ASSERT_TRUE(sample.SetAttributeValue("label", String("set")).Ok());
  EXPECT_EQ(sample.HasField("label", kAttribute), 1);
  EXPECT_TRUE(sample.ResetAttributeValue("label").Ok());
  EXPECT_EQ(sample.HasField("label", kAttribute), 0);
  String text;
  EXPECT_EQ(sample.GetAttributeValue("label", text).GetErrorCode(0), kovra_api::kovraErrorNoValue);
  // An unknown name also gives a plain 0, although getting or setting such a field is an error.
  EXPECT_EQ(sample.HasField("nothing", kAttribute), 0);
  EXPECT_EQ(sample.HasField("label", 3), 0) << "an unknown lookup";
}

TEST_F(FieldStorageTest, FieldsOfBaseClassesAreFound) {
  sdk_test::SpecialPart part;  // SpecialPart -> Part -> IdObject
  ASSERT_TRUE(part.SetAttributeValue("id", String("p-1")).Ok());
  ASSERT_TRUE(part.SetAttributeValue("name", String("bolt")).Ok());
  String text;
  EXPECT_TRUE(part.GetAttributeValue("id", text).Ok());
  EXPECT_EQ(Str(text), "p-1");
  // "count" is a field of Sample, which is not among the bases of SpecialPart. The message names
  // the object's own class, not the base class where the search ended.
  EXPECT_EQ(part.SetAttributeValue("count", 1).GetErrorCode(0), kovra_api::kovraErrorUnknownField);
  EXPECT_EQ(Str(part.SetAttributeValue("count", 1).GetMessage()),
            "SpecialPart has no field \"count\"");
}

// A text is kept as a text reference; a handle on an IdObject reads back with the object's id.
TEST_F(FieldStorageTest, StringAndReferenceFormsOfAReferenceFieldInteroperate) {
  // A reference field also takes the String form, which most other fields refuse. What comes back
  // is a reference without a handle.
  ASSERT_TRUE(sample.SetAttributeValue("partRef", String("p7")).Ok());
  Reference reference;
  EXPECT_TRUE(sample.GetAttributeValue("partRef", reference).Ok());
  EXPECT_EQ(Str(reference.GetString()), "p7");
  EXPECT_FALSE(reference.IsHandle());

  sdk_test::Part part;
  part.SetAttributeValue("id", String("p8"));
  ASSERT_TRUE(sample.SetAttributeValue("partRef", Reference(Handle(&part))).Ok());
  String text;
  // Nobody stored the text "p8": it is taken from the object behind the handle at the moment of
  // the read. That is why the later change to "p9" shows up without another write to partRef.
  EXPECT_TRUE(sample.GetAttributeValue("partRef", text).Ok());
  EXPECT_EQ(Str(text), "p8");
  EXPECT_TRUE(sample.GetAttributeValue("partRef", reference).Ok());
  EXPECT_EQ(reference.GetHandle().GetObject(), &part);
  // A reference read from a field carries the object's id as text next to its handle. One built
  // straight from a handle has no text, as ReferenceSetStringDropsTheHandle shows.
  EXPECT_EQ(Str(reference.GetString()), "p8");
  part.SetAttributeValue("id", String("p9"));
  sample.GetAttributeValue("partRef", text);
  EXPECT_EQ(Str(text), "p9") << "the id as it is now";

  sdk_test::Other plain;  // no IdObject: a handle without text
  sample.SetAttributeValue("contextRef", Reference(Handle(&plain)));
  // The field has a value, so the read succeeds even though there is no id to give. The output
  // becomes a null text, which tells this case from the NoValue error of an unset field.
  EXPECT_TRUE(sample.GetAttributeValue("contextRef", text).Ok());
  EXPECT_EQ(text.GetData(), nullptr);
  EXPECT_TRUE(sample.GetAttributeValue("contextRef", reference).Ok());
  EXPECT_EQ(reference.GetHandle().GetObject(), &plain);
  // The sample outlives part and plain, so the handles on them are taken out before the two locals
  // go.
  sample.ResetAttributeValue("partRef");
  sample.ResetAttributeValue("contextRef");
}

// A String handed over as a temporary is moved into the store: same result, same log, and no
// copy of its text; a reference field keeps it as a text reference all the same.
TEST_F(FieldStorageTest, MovedTextIsStoredWithoutACopy) {
  ASSERT_TRUE(sample.SetAttributeValue("title", String("first")).Ok());  // the slot exists
  // The field name is built before the counters are sampled, so that making a String for it cannot
  // be mistaken for a copy of the value.
  const String title("title");
  String moved("second");
  const auto before = kovra_api::testing::GetAllocatorCounts();
  EXPECT_TRUE(sample.SetAttributeValue(title, std::move(moved)).Ok());
  const auto after = kovra_api::testing::GetAllocatorCounts();
  EXPECT_EQ(after.allocates - before.allocates, 0) << "the text was not copied";
  String text;
  EXPECT_TRUE(sample.GetAttributeValue("title", text).Ok());
  EXPECT_EQ(Str(text), "second");
  kovra_api::testing::StartCallLog();
  // The temporary picks the moving overload. It must log one entry under the plain String form, so
  // a log does not reveal which overload ran, and no second entry may come from one overload
  // calling another.
  EXPECT_TRUE(sample.SetAttributeValue(title, String("third")).Ok());
  kovra_api::testing::StopCallLog();
  EXPECT_EQ(kovra_api::testing::CallLog(),
            (std::vector<std::string>{"SetAttributeValue(title, String)"}));

  ASSERT_TRUE(sample.SetAttributeValue("partRef", String("p7")).Ok());
  Reference reference;
  EXPECT_TRUE(sample.GetAttributeValue("partRef", reference).Ok());
  EXPECT_EQ(Str(reference.GetString()), "p7");
  EXPECT_FALSE(reference.IsHandle());

  String refusedText("kept");
  // std::move is only a cast, so the text is gone only once the callee takes it. The form
  // therefore has to be checked before the text is moved, or the caller would lose it to a call
  // that stored nothing.
  EXPECT_EQ(sample.SetAttributeValue("count", std::move(refusedText)).GetErrorCode(0),
            kovra_api::kovraErrorWrongForm);
  EXPECT_EQ(Str(refusedText), "kept") << "a refused call leaves the text alone";
}

TEST_F(FieldStorageTest, ReferenceSetStringDropsTheHandle) {
  sdk_test::Part part;
  // The braces matter: with parentheses this line would declare a function that takes a Handle&
  // named part, not a variable.
  Reference reference{Handle(&part)};
  EXPECT_TRUE(reference.IsHandle());
  EXPECT_EQ(reference.GetString().GetData(), nullptr) << "no text of its own";
  reference.SetString(String("urn:x"));
  EXPECT_FALSE(reference.IsHandle());
  EXPECT_EQ(reference.GetHandle().GetObject(), nullptr);
  EXPECT_EQ(Str(reference.GetString()), "urn:x");
  // Handles compare by the object they point to, so two built separately on the same part are
  // equal, and an empty one differs from both.
  EXPECT_TRUE(Handle(&part) == Handle(&part));
  EXPECT_TRUE(Handle() != Handle(&part));
}

TEST_F(FieldStorageTest, OperationsAreLoggedWithTheirForm) {
  // The type of each variable selects the overload, and with it the form that the log should show.
  String text;
  int number = 0;
  double real = 0;
  Vector vector;
  Reference reference;
  Array<int> ints;
  Array<double> doubles;
  Array<Reference> references;
  kovra_api::testing::StartCallLog();
  // Nothing has been stored, so the scalar reads fail and are logged all the same: the log records
  // calls, not successes. The results are dropped because only the log is checked here.
  sample.GetAttributeValue("title", text);
  sample.GetAttributeValue("count", number);
  sample.GetAttributeValue("ratio", real);
  sample.GetAttributeValue("origin", vector);
  sample.GetAttributeValue("partRef", reference);
  sample.GetAttributeValue("counts", ints);
  sample.GetAttributeValue("ratios", doubles);
  sample.GetAttributeValue("links", references);
  sample.SetAttributeValue("title", text);
  sample.SetAttributeValue("count", number);
  sample.SetAttributeValue("ratio", real);
  sample.SetAttributeValue("origin", vector);
  sample.SetAttributeValue("partRef", reference);
  sample.SetAttributeValue("counts", ints);
  sample.SetAttributeValue("ratios", doubles);
  sample.SetAttributeValue("links", references);
  sample.ResetAttributeValue("title");
  sample.AddAttributeValue("links", reference);
  sample.HasField("count", kAttribute);
  // Resolving has to read the field as well, yet only the call made here may appear in the log,
  // with no GetAttributeValue entry for its inner work.
  sample.ResolveAttributeValue("partRef", reference, nullptr);
  sample.ResolveAttributeValue("links", references, nullptr);
  kovra_api::testing::StopCallLog();
  // Compares the whole log at once, so a missing, extra or reordered entry fails. Get, set and
  // resolve carry the form, reset and add only the name, and HasField the number of its lookup
  // kind.
  EXPECT_EQ(kovra_api::testing::CallLog(),
            (std::vector<std::string>{"GetAttributeValue(title, String)",
                                      "GetAttributeValue(count, int)",
                                      "GetAttributeValue(ratio, double)",
                                      "GetAttributeValue(origin, Vector)",
                                      "GetAttributeValue(partRef, Reference)",
                                      "GetAttributeValue(counts, int[])",
                                      "GetAttributeValue(ratios, double[])",
                                      "GetAttributeValue(links, Reference[])",
                                      "SetAttributeValue(title, String)",
                                      "SetAttributeValue(count, int)",
                                      "SetAttributeValue(ratio, double)",
                                      "SetAttributeValue(origin, Vector)",
                                      "SetAttributeValue(partRef, Reference)",
                                      "SetAttributeValue(counts, int[])",
                                      "SetAttributeValue(ratios, double[])",
                                      "SetAttributeValue(links, Reference[])",
                                      "ResetAttributeValue(title)",
                                      "AddAttributeValue(links)",
                                      "HasField(count, 2)",
                                      "ResolveAttributeValue(partRef, Reference)",
                                      "ResolveAttributeValue(links, Reference[])"}));
}

TEST_F(FieldStorageTest, FailedOperationHookRefusesOnlyItsOperationAndName) {
  // Only this pair of operation and name is refused. Setting "level" and reading it back below use
  // another name and another operation, so both must go through.
  kovra_api::testing::FailOperation("SetAttributeValue", "count");
  const Result refused = sample.SetAttributeValue("count", 5);
  EXPECT_EQ(refused.GetErrorCode(0), kovra_api::kovraErrorRefused);
  EXPECT_EQ(sample.HasField("count", kAttribute), 0) << "nothing changed";
  EXPECT_TRUE(sample.SetAttributeValue("level", 5).Ok());
  int number = 0;
  EXPECT_TRUE(sample.GetAttributeValue("level", number).Ok());

  kovra_api::testing::FailOperation("GetAttributeValue", nullptr);  // every name
  // The last read left 5 here; -1 makes sure that a refused read which still delivered the stored
  // 5 is noticed.
  number = -1;
  EXPECT_EQ(sample.GetAttributeValue("level", number).GetErrorCode(0),
            kovra_api::kovraErrorRefused);
  EXPECT_EQ(number, -1);

  // Lifts the refusals within the test, so the same set of "count" that failed at the start can
  // now succeed.
  kovra_api::testing::ResetHooks();
  EXPECT_TRUE(sample.SetAttributeValue("count", 5).Ok());
}

// The hot path of a typed getter: build the name, read, drop the result.
TEST_F(FieldStorageTest, ScalarReadOfAStoredValueAllocatesNothing) {
  ASSERT_TRUE(sample.SetAttributeValue("count", 8).Ok());
  ASSERT_TRUE(sample.SetAttributeValue("ratio", 1.5).Ok());
  // The names are built ahead of the counters, so the loop measures only the reads and the
  // dropping of their results.
  const String count(u"count");
  const String ratio(u"ratio");
  int number = 0;
  double real = 0;
  sample.GetAttributeValue(count, number);  // lookups are built on first use
  // Two counters are sampled, one for the heap and one for the library's own allocator, since an
  // allocation might show in only one of them.
  const long before = sdk_test::HeapAllocations();
  const auto allocatorBefore = kovra_api::testing::GetAllocatorCounts();
  // A hundred rounds also catch an allocation that happens only now and then, such as a buffer
  // that grows. The checks wait until after the loop, so that their own work is not counted.
  for (int i = 0; i < 100; ++i) {
    sample.GetAttributeValue(count, number);
    sample.GetAttributeValue(ratio, real);
  }
  EXPECT_EQ(sdk_test::HeapAllocations(), before);
  EXPECT_EQ(kovra_api::testing::GetAllocatorCounts().allocates, allocatorBefore.allocates);
  EXPECT_EQ(number, 8);
  EXPECT_EQ(real, 1.5);
}

}  // namespace
