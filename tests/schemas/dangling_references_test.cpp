// References through typed members whose targets are destroyed (by the application, by the
// library replacing a single child, with their owner): each reads as unresolved, an IdObject's id
// kept as the text; ID-reference fields refusing objects of other classes; and list edits that
// leave the other entries as they were.

#include <gtest/gtest.h>
#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_bus60.h>
#include <kovra_api/kovra_api.h>
#include <kovra_api/testing.h>

#include <string>

#include "support/text.h"

namespace dangling_references_test {
namespace {

namespace kt = kovra_api::testing;

using kovra_api::Handle;
using kovra_api::Library;
using kovra_api::Reference;
using kovra_api::Result;
using kovra_api::String;
using test_support::Str;

kovra60::GUID* NewGuid(const char* id) {
  auto* guid = new kovra60::GUID;
  guid->SetAttributeValue(u"id", String(id));
  return guid;
}

// Every test checks that the library's strings and references are all released again.
class DanglingReferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Library::Initialize();
    strings = kt::LiveStrings();
    references = kt::LiveReferences();
  }
  void TearDown() override {
    EXPECT_EQ(kt::LiveStrings(), strings);
    EXPECT_EQ(kt::LiveReferences(), references);
  }

  int strings = 0;
  int references = 0;
};

TEST_F(DanglingReferencesTest, IdReferenceToAnObjectTheApplicationDeleted) {
  kovra60::GUID* target = NewGuid("g1");
  {
    kovra60::MonikerGUIDRef ref;
    ASSERT_EQ(ref.SetGuidRef(target), 1);
    delete target;
    EXPECT_EQ(Str(ref.GetGuidId()), "g1");
    EXPECT_EQ(ref.HasGuidRef(), 1);
    EXPECT_EQ(ref.ResolveGuidRef(nullptr), nullptr);
  }
}

TEST_F(DanglingReferencesTest, UriReferenceToASingleChildTheLibraryReplaced) {
  kovra60::MonikerContext context;
  kovra60::MonikerRef moniker;
  ASSERT_TRUE(context.SetContextURI(Handle(moniker.AddTarget())).Ok());
  ASSERT_TRUE(moniker.SetTarget(new kovra60::MonikerRefSet).Ok());  // destroys the first
  EXPECT_EQ(Str(context.GetContextURI()), "") << "a MonikerRefSet has no id";
  Handle handle(&moniker);
  EXPECT_TRUE(context.GetContextURI(handle).Ok());
  EXPECT_EQ(handle.GetObject(), nullptr);
  handle = Handle(&moniker);
  EXPECT_EQ(context.ResolveContextURI(handle, nullptr).GetErrorCode(0),
            kovra_api::kovraErrorUnresolved);
  EXPECT_EQ(handle.GetObject(), nullptr);

  // A handle on an IdObject that goes keeps its id as the text.
  kovra60::GUID* guid = NewGuid("c1");
  ASSERT_TRUE(context.SetContextURI(Handle(guid)).Ok());
  delete guid;
  EXPECT_EQ(Str(context.GetContextURI()), "c1");
}

TEST_F(DanglingReferencesTest, UriListEntriesOnChildrenOfADeletedOwner) {
  kovra_bus60::TransferMode mode;
  auto* owner = new kovra60::MonikerContext;
  kovra60::GUID* guid = owner->AddGUID();
  guid->SetAttributeValue(u"id", String("g2"));
  auto* moniker = new kovra60::MonikerRef;
  ASSERT_TRUE(mode.AddActionListURI(Handle(moniker->AddTarget())).Ok());
  ASSERT_TRUE(mode.AddActionListURI(Handle(guid)).Ok());
  ASSERT_TRUE(mode.AddActionListURI(String("urn:kept")).Ok());
  delete moniker;
  delete owner;

  EXPECT_EQ(mode.NumberOfActionListURIs(), 3);
  EXPECT_EQ(Str(mode.GetActionListURI(0)), "");
  EXPECT_EQ(Str(mode.GetActionListURI(1)), "g2");
  EXPECT_EQ(Str(mode.GetActionListURI(2)), "urn:kept");
  for (int i = 0; i < 2; ++i) {
    Handle handle(&mode);
    EXPECT_TRUE(mode.GetActionListURI(i, handle).Ok());
    EXPECT_EQ(handle.GetObject(), nullptr) << i;
    handle = Handle(&mode);
    EXPECT_TRUE(mode.ResolveActionListURI(i, handle, nullptr).HasError()) << i;
  }
}

TEST_F(DanglingReferencesTest, IdListEntriesOnChildrenOfADeletedOwner) {
  kovra60::HoleFeature hole;
  auto* owner = new kovra60::MonikerContext;
  for (const char* id : {"s1", "s2"}) {
    kovra60::GUID* guid = owner->AddGUID();
    guid->SetAttributeValue(u"id", String(id));
    ASSERT_EQ(hole.AddSequenceRef(guid), 1);
  }
  ASSERT_EQ(hole.AddSequenceId(String("s3")), 1);
  delete owner;

  ASSERT_EQ(hole.NumberOfSequenceRefs(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Str(hole.GetSequenceId(i)), "s" + std::to_string(i + 1));
    EXPECT_EQ(hole.ResolveSequenceRef(i, nullptr), nullptr) << i;
  }
  hole.RemoveSequenceRef(String("s2"));  // the kept id names the entry
  EXPECT_EQ(hole.NumberOfSequenceRefs(), 2);
}

// The generic write is refused with its own code and changes nothing, and the typed resolver
// never hands out an object that is no IdObject.
TEST_F(DanglingReferencesTest, AnIdReferenceFieldRefusesObjectsOfAnotherClass) {
  kovra60::MonikerGUIDRef ref;
  kovra60::MassConstraints mass;
  ASSERT_EQ(ref.SetGuidId(String("g0")), 1);
  const Result refused = ref.SetAttributeValue(u"guidRef", Reference(Handle(&mass)));
  EXPECT_EQ(refused.GetErrorCode(0), kovra_api::kovraErrorWrongTarget);
  const std::string message = Str(refused.GetMessage());
  EXPECT_NE(message.find("MonikerGUIDRef field \"guidRef\" takes objects of \""), std::string::npos)
      << message;
  EXPECT_NE(message.find(":IdObject\", not MassConstraints"), std::string::npos) << message;
  EXPECT_EQ(Str(ref.GetGuidId()), "g0");
  EXPECT_EQ(ref.ResolveGuidRef(nullptr), nullptr);

  // Through the typed members: an IdObject the library knows as a MassConstraints (bound to
  // that class) is no IdObject of the field's class either.
  kovra60::GUID guid;
  guid.InitData(mass.GetClassId());
  EXPECT_EQ(ref.SetGuidRef(&guid), 0);
  EXPECT_EQ(Str(ref.GetGuidId()), "g0");
  kovra60::HoleFeature hole;
  ASSERT_EQ(hole.AddSequenceId(String("s0")), 1);
  EXPECT_EQ(hole.AddSequenceRef(&guid), 0);
  EXPECT_EQ(hole.SetSequenceRef(0, &guid), 0);
  EXPECT_EQ(hole.NumberOfSequenceRefs(), 1);
  EXPECT_EQ(Str(hole.GetSequenceId(0)), "s0");
}

// A typed edit of one entry writes the whole list back: the other entries stay handles that
// follow their objects.
TEST_F(DanglingReferencesTest, EditingOneEntryLeavesTheOtherHandlesAsTheyWere) {
  kovra60::GUID* first = NewGuid("a");
  kovra60::GUID* last = NewGuid("b");
  {
    kovra_bus60::TransferMode mode;
    mode.AddActionListURI(Handle(first));
    mode.AddActionListURI(String("urn:t"));
    mode.AddActionListURI(Handle(last));
    ASSERT_TRUE(mode.SetActionListURI(1, String("urn:u")).Ok());
    first->SetAttributeValue(u"id", String("a2"));
    EXPECT_EQ(Str(mode.GetActionListURI(0)), "a2") << "the entry follows its object";
    Handle handle;
    ASSERT_TRUE(mode.GetActionListURI(0, handle).Ok());
    EXPECT_EQ(handle.GetObject(), first);
    ASSERT_TRUE(mode.GetActionListURI(2, handle).Ok());
    EXPECT_EQ(handle.GetObject(), last);
    EXPECT_EQ(Str(mode.GetActionListURI(1)), "urn:u");

    kovra60::HoleFeature hole;
    hole.AddSequenceRef(first);
    hole.AddSequenceId(String("t"));
    ASSERT_EQ(hole.SetSequenceId(1, String("u")), 1);
    first->SetAttributeValue(u"id", String("a3"));
    EXPECT_EQ(Str(hole.GetSequenceId(0)), "a3");
    hole.RemoveSequenceRef(first);  // still found by its object
    EXPECT_EQ(hole.NumberOfSequenceRefs(), 1);
  }
  delete first;
  delete last;
}

}  // namespace
}  // namespace dangling_references_test
