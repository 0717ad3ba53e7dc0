/*
 * Checks how the reference fields of an object are turned into handles. A test stores an id text,
 * a URI text or a handle in a field of holder, calls ResolveAttributeValue with or without a
 * Configuration, and compares the object found, the text beside it, the error code and the
 * message. Id texts are looked up in the document tree, URI texts in the configuration first and
 * then, after a "#", in the tree as well. Two tests also use the program-wide counters of
 * heap_counter, so a refusal switched on there has to be switched off again before the checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "heap_counter.h"
#include "kovra_api/testing.h"
#include "test_classes.h"

namespace {

using kovra_api::Array;
using kovra_api::Configuration;
using kovra_api::Handle;
using kovra_api::Object;
using kovra_api::Reference;
using kovra_api::Result;
using kovra_api::String;
using sdk_test::Add;
using sdk_test::AddPart;
using sdk_test::Qualified;
using sdk_test::Str;

// The document: root "root" holds, in this order, part "p1", a holder sample (itself holding a
// part "dup") and part "p2" whose id is "dup" as well. The holder's fields are under test.
class ReferencesTest : public ::testing::Test {
 protected:
  // The id "dup" occurs twice so that the search order shows: nested lies inside holder, which
  // comes before p2. A depth-first search meets nested first, a breadth-first one would meet p2.
  void SetUp() override {
    root.SetAttributeValue("id", String("root"));
    p1 = AddPart(root, "Part", "p1");
    holder = Add(root, Qualified("Sample"), "Item");
    nested = AddPart(*holder, "Child", "dup");
    p2 = AddPart(root, "Part", "dup");
  }

  // Resolves the single form; the target of a failure is left as it was.
  Object* Resolve(const char* field, const String& text, Configuration* configuration,
                  Result* result = nullptr) {
    holder->SetAttributeValue(field, text);
    // A target with a text of its own reveals a failed call that wrote to it; a default-built one
    // could not.
    Reference target(String("untouched"));
    const Result resolved = holder->ResolveAttributeValue(field, target, configuration);
    if (result != nullptr) *result = resolved;
    if (resolved.HasError()) {
      EXPECT_EQ(Str(target.GetString()), "untouched");
      EXPECT_FALSE(target.IsHandle());
    }
    // After a failure the target still holds just its text, so this yields null and callers
    // compare with nullptr.
    return target.GetHandle().GetObject();
  }

  // Members are built from top to bottom and destroyed in reverse, so registration is in place
  // before root is built and until root is gone.
  sdk_test::Registration registration;
  sdk_test::Assembly root;
  // Plain pointers that the fixture does not delete. A test that destroyed one of these objects
  // would leave its pointer dangling, so the URI test deletes a part of its own.
  Object* p1 = nullptr;
  Object* holder = nullptr;
  Object* nested = nullptr;
  Object* p2 = nullptr;
};

TEST_F(ReferencesTest, IdTextsResolveDepthFirstInTheDocumentTree) {
  EXPECT_EQ(Resolve("partRef", String("p1"), nullptr), p1);
  EXPECT_EQ(Resolve("partRef", String("root"), nullptr), &root) << "the root itself counts";
  EXPECT_EQ(Resolve("partRef", String("dup"), nullptr), nested)
      << "an earlier child's subtree comes before a later child";

  // Calls the library directly, as Resolve returns the object alone and the text kept beside the
  // handle is checked here.
  Reference target;
  holder->SetAttributeValue("partRef", String("p1"));
  ASSERT_TRUE(holder->ResolveAttributeValue("partRef", target, nullptr).Ok());
  EXPECT_EQ(Str(target.GetString()), "p1") << "the handle comes with the text";
}

// The configuration maps "p1" to outside, yet partRef still gives the p1 of the tree, and the id
// "far" is not found because its part was not added under root.
TEST_F(ReferencesTest, IdTextsIgnoreTheConfigurationAndTheWorldOutsideTheDocument) {
  sdk_test::Part outside;
  outside.SetAttributeValue("id", String("far"));
  Configuration configuration;
  configuration.Add(String("p1"), &outside);
  EXPECT_EQ(Resolve("partRef", String("p1"), &configuration), p1);

  Result result;
  EXPECT_EQ(Resolve("partRef", String("far"), nullptr, &result), nullptr);
  EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorUnresolved);
  EXPECT_EQ(Str(result.GetMessage()), "Sample field \"partRef\": cannot resolve \"far\"");
  // An empty text gets a message of its own, without a quoted text.
  EXPECT_EQ(Resolve("partRef", String(""), nullptr, &result), nullptr);
  EXPECT_EQ(Str(result.GetMessage()),
            "Sample field \"partRef\": cannot resolve an empty reference");
}

TEST_F(ReferencesTest, HandleResolvesToItsObjectWhereverItIs) {
  sdk_test::Part outside;
  outside.SetAttributeValue("id", String("far"));
  ASSERT_TRUE(holder->SetAttributeValue("partRef", Reference(Handle(&outside))).Ok());
  Reference target;
  ASSERT_TRUE(holder->ResolveAttributeValue("partRef", target, nullptr).Ok());
  EXPECT_EQ(target.GetHandle().GetObject(), &outside);
  // The reference was built from the handle alone; the text read back equals the id of the object.
  EXPECT_EQ(Str(target.GetString()), "far");
  // outside is a local and dies before the fixture's holder, so the field lets go of it while it
  // still exists.
  holder->ResetAttributeValue("partRef");
}

TEST_F(ReferencesTest, UriTextsResolveThroughTheConfigurationThenAsFragmentIds) {
  Configuration configuration;
  configuration.Add(String("urn:a"), p2);
  configuration.Add(String("#p1"), &root);  // the configuration comes first
  configuration.Add(String("urn:b"), p1);
  configuration.Add(String("urn:b"), nested);  // the last object given for a URI holds
  Object* gone = AddPart(root, "Part", "gone");
  configuration.Add(String("urn:gone"), gone);
  configuration.Add(String("#gone"), gone);
  root.DeleteElement(gone);  // the entries follow the destroyed object like handles

  struct Case {
    const char* text;
    bool withConfiguration;
    Object* expected;
  };
  // "#p1" gives root through its entry, but p1 when no configuration is passed. "#dup" has no
  // entry and falls back to the id "dup", which is nested. "p1" without "#" is no fragment and
  // fails. "#gone" fails both ways: the object of its entry is destroyed, and the tree no longer
  // holds that id.
  const std::vector<Case> cases = {
      {"urn:a", true, p2},         {"#p1", true, &root},        {"#p1", false, p1},
      {"#dup", true, nested},      {"urn:a", false, nullptr},   {"urn:none", true, nullptr},
      {"#missing", true, nullptr}, {"#", true, nullptr},        {"p1", false, nullptr},
      {"urn:b", true, nested},     {"urn:gone", true, nullptr}, {"#gone", true, nullptr},
  };
  for (const Case& c : cases) {
    Result result;
    EXPECT_EQ(Resolve("contextRef", String(c.text), c.withConfiguration ? &configuration : nullptr,
                      &result),
              c.expected)
        << c.text;
    if (c.expected == nullptr) {
      EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorUnresolved) << c.text;
      EXPECT_NE(Str(result.GetMessage()).find(std::string("\"") + c.text + "\""),
                std::string::npos);
    }
  }
}

TEST_F(ReferencesTest, AConfigurationLookupAllocatesNothing) {
  Configuration configuration;
  const String uri("urn:a-uri-longer-than-the-inline-storage-of-a-library-string");
  configuration.Add(uri, p2);
  // The long URI is built and filed before the count is read. The short String made for the second
  // lookup falls inside the measured span, so it must not allocate either.
  const long before = sdk_test::HeapAllocations();
  EXPECT_EQ(configuration.Resolve(uri), p2);
  EXPECT_EQ(configuration.Resolve(String("urn:unknown")), nullptr);
  EXPECT_EQ(sdk_test::HeapAllocations(), before);
}

// An entry is filed whole or not at all: a URI that lost its block is not filed under "", and an
// entry whose blocks are refused (either form) leaves the configuration as it was.
TEST_F(ReferencesTest, AConfigurationEntryWithoutItsBlocksIsRefusedVisibly) {
  const std::string text = "urn:a-uri-longer-than-the-inline-storage-of-a-library-string";
  Configuration configuration;
  configuration.Add(String(text.c_str()), p1);
  // True just for an Add that throws the library's out-of-memory code; a normal return or another
  // code gives false, and an exception of a foreign type is not caught here.
  const auto refusedAdd = [&](const String& uri, Object* target) {
    try {
      configuration.Add(uri, target);
    } catch (const kovra_api::Exception& exception) {
      return exception.GetCode() == kovra_api::kovraErrorOutOfMemory;
    }
    return false;
  };
  // The refusal covers the construction of lost and nothing else: 1 makes the next nothrow call
  // yield null, and 0 ends that before Add runs. Add thus has to reject the text although memory
  // is available again.
  sdk_test::RefuseNothrowBlock(1);
  const String lost(text.c_str());
  sdk_test::RefuseNothrowBlock(0);
  EXPECT_TRUE(refusedAdd(lost, p2));
  EXPECT_EQ(configuration.Resolve(String("")), nullptr);

  // Built before the refusal starts, so that the calls refused in the loop are those made by Add.
  const String other("urn:other");
  // With false the first allocation fails and the following ones succeed, with true they all fail.
  // The third argument brings in the throwing operator new too, so it does not matter which form
  // Add uses first.
  for (const bool everyLater : {false, true}) {
    sdk_test::RefuseBlock(1, everyLater, true);
    const bool refused = refusedAdd(other, p2);
    // Switched off before the checks, whose own allocations could otherwise be refused.
    sdk_test::RefuseBlock(0, false, false);
    EXPECT_TRUE(refused) << everyLater;
    EXPECT_EQ(configuration.Resolve(other), nullptr) << everyLater;
  }
  EXPECT_EQ(configuration.Resolve(String(text.c_str())), p1);
  configuration.Add(other, p2);
  EXPECT_EQ(configuration.Resolve(other), p2);
}

TEST_F(ReferencesTest, ConfigurationSubclassResolvesByItsOwnMeans) {
  struct Everything : Configuration {
    explicit Everything(Object* target) : target(target) {}
    Object* Resolve(const String& uri) const override {
      asked.push_back(Str(uri));
      return target;
    }
    Object* target;
    // Mutable because the override has to be const and still records its calls.
    mutable std::vector<std::string> asked;
  };
  Everything configuration(p2);
  EXPECT_EQ(Resolve("contextRef", String("anything:at-all"), &configuration), p2);
  // A list of exactly one text shows that the override was asked once and got the text unchanged.
  EXPECT_EQ(configuration.asked, (std::vector<std::string>{"anything:at-all"}));
}

TEST_F(ReferencesTest, ListResolutionResolvesEveryEntryInOrder) {
  Configuration configuration;
  configuration.Add(String("urn:root"), &root);
  holder->AddAttributeValue("links", Reference(String("#p1")));
  holder->AddAttributeValue("links", Reference(String("urn:missing")));
  holder->AddAttributeValue("links", Reference(Handle(p2)));
  holder->AddAttributeValue("links", Reference(String("urn:root")));

  Array<Reference> targets;
  // The count of 4 below, not 5, shows that the results replace what the array held.
  targets.Append(Reference(String("stale")));
  const Result result = holder->ResolveAttributeValue("links", targets, &configuration);
  // A failed entry does not stop the ones behind it. It keeps its slot with its text and an empty
  // handle, so targets[i] still belongs to entry i.
  ASSERT_EQ(result.GetErrorCount(), 1) << "one entry could not be resolved";
  EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorUnresolved);
  EXPECT_EQ(Str(result.GetMessage()), "Sample field \"links\": cannot resolve \"urn:missing\"");
  ASSERT_EQ(targets.GetCount(), 4);
  EXPECT_EQ(targets[0].GetHandle().GetObject(), p1);
  EXPECT_EQ(Str(targets[0].GetString()), "#p1");
  EXPECT_EQ(targets[1].GetHandle().GetObject(), nullptr);
  EXPECT_EQ(Str(targets[1].GetString()), "urn:missing");
  EXPECT_EQ(targets[2].GetHandle().GetObject(), p2);
  EXPECT_EQ(Str(targets[2].GetString()), "dup");
  EXPECT_EQ(targets[3].GetHandle().GetObject(), &root);

  holder->AddAttributeValue("partRefs", Reference(String("dup")));
  holder->AddAttributeValue("partRefs", Reference(String("p1")));
  // The array is reused: its four results shrink to two, and "dup" finds nested as in the single
  // form.
  ASSERT_TRUE(holder->ResolveAttributeValue("partRefs", targets, nullptr).Ok());
  ASSERT_EQ(targets.GetCount(), 2);
  EXPECT_EQ(targets[0].GetHandle().GetObject(), nested);
  EXPECT_EQ(targets[1].GetHandle().GetObject(), p1);
}

TEST_F(ReferencesTest, SingleReferenceThroughTheListFormGivesAListOfOne) {
  holder->SetAttributeValue("partRef", String("p1"));
  Array<Reference> targets;
  ASSERT_TRUE(holder->ResolveAttributeValue("partRef", targets, nullptr).Ok());
  ASSERT_EQ(targets.GetCount(), 1);
  EXPECT_EQ(targets[0].GetHandle().GetObject(), p1);

  // Here the list form differs from the single one: targets still holds p1 from the call above,
  // and the failure replaces it with one entry whose handle is empty.
  holder->SetAttributeValue("contextRef", String("#nowhere"));
  const Result result = holder->ResolveAttributeValue("contextRef", targets, nullptr);
  EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorUnresolved);
  ASSERT_EQ(targets.GetCount(), 1);
  EXPECT_EQ(targets[0].GetHandle().GetObject(), nullptr);
}

// Three kinds of failure are kept apart: a known field without a value, a field whose form does
// not fit the target, and an unknown name.
TEST_F(ReferencesTest, AbsentOrMistypedFieldsDoNotResolve) {
  Reference target(String("untouched"));
  Array<Reference> targets;
  targets.Append(Reference(String("untouched")));
  EXPECT_EQ(holder->ResolveAttributeValue("partRef", target, nullptr).GetErrorCode(0),
            kovra_api::kovraErrorNoValue);
  EXPECT_EQ(holder->ResolveAttributeValue("links", targets, nullptr).GetErrorCode(0),
            kovra_api::kovraErrorNoValue);
  // Without a value no entry is tried, so the array keeps its content, unlike after an entry that
  // could not be resolved.
  EXPECT_EQ(targets.GetCount(), 1);
  EXPECT_EQ(holder->ResolveAttributeValue("links", target, nullptr).GetErrorCode(0),
            kovra_api::kovraErrorWrongForm);
  EXPECT_EQ(holder->ResolveAttributeValue("title", targets, nullptr).GetErrorCode(0),
            kovra_api::kovraErrorWrongForm);
  EXPECT_EQ(holder->ResolveAttributeValue("nothing", target, nullptr).GetErrorCode(0),
            kovra_api::kovraErrorUnknownField);
  EXPECT_EQ(Str(target.GetString()), "untouched");
}

}  // namespace
