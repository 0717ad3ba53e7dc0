// Child elements on the families description: the child lists of Linked ("Sequence" of a
// module class, "Entry" of a library class with a stated plural) and its single child "Head".

#include <kovraExtensions/kovra_later60.h>
#include <kovraExtensions/kovra_test60.h>

#include <string>
#include <vector>

#include "support/fixture.h"

namespace frame_test {
namespace {

using kovra_api::Array;

const std::string kSequenceKey = Families.Key("Linked", "Sequence");
const std::string kHeadKey = Families.Key("Linked", "Head");

class ElementsTest : public FrameTest {};

// A Linked object with three children made by the object itself.
class ElementsListTest : public FrameTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      children_.push_back(linked_.AddSequence());
      ASSERT_NE(children_.back(), nullptr);
    }
  }
  std::vector<kovra_test60::Sequenced*> Listed() const {
    Array<kovra_test60::Sequenced*> listed;
    linked_.GetSequences(listed);
    return std::vector<kovra_test60::Sequenced*>(listed.GetStorage(),
                                                 listed.GetStorage() + listed.GetCount());
  }

  kovra_test60::Linked linked_;
  std::vector<kovra_test60::Sequenced*> children_;
};

TEST_F(ElementsListTest, AddCreatesAChildOfTheElementClassUnderTheKey) {
  kovra_test60::Linked owner;
  kovra_test60::Sequenced* child = nullptr;
  const Log log = Logged([&] { child = owner.AddSequence(); });
  EXPECT_EQ(ObjectCalls(log),
            Log{"AddElement(" + Families("Sequenced") + ", " + kSequenceKey + ")"});
  EXPECT_EQ(Count(log, "InitData(" + std::to_string(kovra_test60::kovraClassSequenced) + ")"), 1)
      << "built by the class's factory";
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetClassId(), kovra_test60::kovraClassSequenced);
  EXPECT_EQ(child->GetOwner(), &owner);
  EXPECT_EQ(owner.NumberOfSequences(), 1);
}

TEST_F(ElementsListTest, AttachingAGivenChildUsesTheKeyAndRefusesNull) {
  kovra_test60::Linked owner;
  kovra_api::Result result;
  Log log = Logged([&] { result = owner.AddSequence(nullptr); });
  EXPECT_EQ(Codes(result), std::vector<int>{kovra_api::kovraErrorBadArgument});
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
  EXPECT_EQ(owner.NumberOfSequences(), 0);

  kovra_test60::Sequenced* child = new kovra_test60::Sequenced();
  log = Logged([&] { result = owner.AddSequence(child); });
  EXPECT_TRUE(result.Ok()) << Str(result.GetMessage());
  EXPECT_EQ(log, Log{"SetOwner(" + kSequenceKey + ")"});
  EXPECT_EQ(owner.GetSequence(0), child);  // now the owner's

  // The library's refusal reaches the caller.
  kovra_test60::Sequenced* refused = new kovra_test60::Sequenced();
  kt::RefuseAttachments("no more children");
  result = owner.AddSequence(refused);
  EXPECT_EQ(Codes(result), std::vector<int>{kovra_api::kovraErrorRefused});
  EXPECT_EQ(Str(result.GetMessage()), "no more children");
  kt::ResetHooks();
  EXPECT_EQ(owner.NumberOfSequences(), 1);
  delete refused;
}

TEST_F(ElementsListTest, IndexesOutsideTheListGiveNullOrThrowSixteen) {
  EXPECT_EQ(linked_.NumberOfSequences(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(linked_.GetSequence(i), children_[i]);
  EXPECT_EQ(linked_.GetSequence(-1), nullptr);
  EXPECT_EQ(linked_.GetSequence(3), nullptr);

  const LiveCounts live = Live();
  for (int index : {-1, 3}) {
    SCOPED_TRACE(index);
    const Log log =
        Logged([&] { EXPECT_EQ(ThrownCode([&] { linked_.DeleteSequence(index); }), 16); });
    EXPECT_EQ(Count(log, "DeleteElement()"), 0);
    EXPECT_EQ(linked_.NumberOfSequences(), 3);
  }
  // The temporary list and key went with the exception.
  EXPECT_EQ(Live(), live);
}

TEST_F(ElementsListTest, ListingEmptiesTheCallersArrayFirst) {
  kovra_test60::Sequenced stale;
  Array<kovra_test60::Sequenced*> listed;
  listed.Append(&stale);
  listed.Append(&stale);
  kovra_test60::Linked empty;
  empty.GetSequences(listed);
  EXPECT_EQ(listed.GetCount(), 0);

  linked_.GetSequences(listed);
  ASSERT_EQ(listed.GetCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(listed[i], children_[i]);
}

TEST_F(ElementsListTest, DeletingByIndexByChildAndAll) {
  linked_.DeleteSequence(1);
  EXPECT_EQ(Listed(), (std::vector<kovra_test60::Sequenced*>{children_[0], children_[2]}));
  const Log log = Logged([&] { linked_.DeleteSequence(children_[2]); });
  EXPECT_EQ(ObjectCalls(log), Log{"DeleteElement()"});
  EXPECT_EQ(Listed(), std::vector<kovra_test60::Sequenced*>{children_[0]});
  linked_.AddSequence();
  const Log all = Logged([&] { linked_.DeleteSequences(); });
  EXPECT_EQ(ObjectCalls(all), Log{"DeleteElementsByField(" + kSequenceKey + ")"});
  EXPECT_EQ(linked_.NumberOfSequences(), 0);
}

TEST_F(ElementsTest, AStatedPluralNamesTheListMembersAndALibraryClassMakesTheChildren) {
  kovra_test60::Linked linked;
  kovra60::UserList* first = linked.AddEntry();
  kovra60::UserList* second = linked.AddEntry();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const kovra_api::ClassDescriptor* descriptor =
      kovra_api::Library::FindClass(kovra_api::String((kCore + ":UserList").c_str()));
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(first->GetClassId(), descriptor->GetId());
  const Log log = Logged([&] { EXPECT_EQ(linked.NumberOfEntryList(), 2); });
  EXPECT_EQ(log, Log{"GetElementsByField(" + Families.Key("Linked", "Entry") + ")"});
  Array<kovra60::UserList*> entries;
  linked.GetEntryList(entries);
  ASSERT_EQ(entries.GetCount(), 2);
  EXPECT_EQ(entries[0], first);
  EXPECT_EQ(entries[1], second);
  linked.DeleteEntry(0);
  EXPECT_EQ(linked.GetEntry(0), second);
  EXPECT_EQ(linked.NumberOfSequences(), 0) << "each list under its own key";
  linked.DeleteEntryList();
  EXPECT_EQ(linked.NumberOfEntryList(), 0);
}

// ---------------------------------------------------------------------------------------------
// Single children.

class ElementsSingleTest : public FrameTest {
 protected:
  kovra_test60::Linked linked_;
};

TEST_F(ElementsSingleTest, AddAsksWhetherTheChildExistsFirst) {
  kovra_test60::Coloured* head = nullptr;
  Log log = Logged([&] { head = linked_.AddHead(); });
  EXPECT_EQ(ObjectCalls(log), (Log{"HasField(" + kHeadKey + ", 4)",
                                   "AddElement(" + Families("Coloured") + ", " + kHeadKey + ")"}));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetClassId(), kovra_test60::kovraClassColoured);

  kovra_test60::Coloured* second = reinterpret_cast<kovra_test60::Coloured*>(1);
  log = Logged([&] { second = linked_.AddHead(); });
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(log, Log{"HasField(" + kHeadKey + ", 4)"});
  EXPECT_EQ(linked_.GetHead(), head);
}

TEST_F(ElementsSingleTest, SetGetAndDeleteTheHead) {
  EXPECT_EQ(linked_.GetHead(), nullptr);
  Log log = Logged([&] {
    EXPECT_EQ(Codes(linked_.SetHead(nullptr)), std::vector<int>{kovra_api::kovraErrorBadArgument});
  });
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);

  kovra_test60::Coloured* target = new kovra_test60::Coloured();
  log = Logged([&] { EXPECT_TRUE(linked_.SetHead(target).Ok()); });
  EXPECT_EQ(log, Log{"SetOwner(" + kHeadKey + ")"});
  EXPECT_EQ(linked_.GetHead(), target);
  EXPECT_EQ(linked_.NumberOfSequences(), 0) << "filed under its own key only";

  log = Logged([&] { linked_.DeleteHead(); });
  EXPECT_EQ(ObjectCalls(log), Log{"DeleteElementsByField(" + kHeadKey + ")"});
  EXPECT_EQ(linked_.GetHead(), nullptr);
}

// Setting a second child makes one attachment and nothing else; what becomes of the earlier
// child is the library's rule for a single element field.
TEST_F(ElementsSingleTest, SettingASecondChildOnlyAttachesIt) {
  ASSERT_TRUE(registration_.Ok());
  kovra_test60::Coloured* earlier = new kovra_test60::Coloured();
  ASSERT_TRUE(linked_.SetHead(earlier).Ok());
  ASSERT_EQ(linked_.GetHead(), earlier);

  kovra_test60::Coloured* later = new kovra_test60::Coloured();
  const Log log = Logged([&] { EXPECT_TRUE(linked_.SetHead(later).Ok()); });
  EXPECT_EQ(ObjectCalls(log), Log{"SetOwner(" + kHeadKey + ")"})
      << "no delete and no lookup of the earlier child";

  // The library keeps one child under a single element field: the later one.
  EXPECT_EQ(linked_.GetHead(), later);
  Array<kovra_api::Object*> children;
  ASSERT_TRUE(linked_.GetElementsByField(kovra_api::String(kHeadKey.c_str()), children).Ok());
  EXPECT_EQ(children.GetCount(), 1);
}

TEST_F(ElementsSingleTest, DeletingAChildThroughAnotherFieldsMemberReachesTheLibrary) {
  kovra_test60::Coloured* target = linked_.AddHead();
  kovra_test60::Sequenced* adjacent = linked_.AddSequence();
  ASSERT_NE(target, nullptr);
  ASSERT_NE(adjacent, nullptr);
  const Log log = Logged([&] { linked_.DeleteSequence(target); });
  EXPECT_EQ(ObjectCalls(log), Log{"DeleteElement()"});
  // The library deletes any child of the object it is given.
  EXPECT_EQ(linked_.GetHead(), nullptr);
  EXPECT_EQ(linked_.GetSequence(0), adjacent);
}

TEST_F(ElementsSingleTest, AnElementClassOfALaterNamespaceIsMadeByItsOwnFactory) {
  kovra_later60::Tail* tail = nullptr;
  const Log log = Logged([&] { tail = linked_.AddTail(); });
  const std::string later = KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRALaterTest";
  EXPECT_EQ(ObjectCalls(log),
            (Log{"HasField(" + Families.Key("Linked", "Tail") + ", 4)",
                 "AddElement(" + later + ":Tail, " + Families.Key("Linked", "Tail") + ")"}));
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail->GetClassId(), kovra_later60::kovraClassTail);
  EXPECT_EQ(linked_.GetTail(), tail);
  EXPECT_EQ(linked_.GetHead(), nullptr);
}

}  // namespace
}  // namespace frame_test
