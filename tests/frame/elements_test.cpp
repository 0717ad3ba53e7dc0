// Child elements: child lists (GUIDTable "GUID", PartConstraints "Mass", VYRep "Representation",
// MonikerRef "Adjacent") and single children (MonikerRef "GUIDTable" and "Target").

#include <kovraExtensions/kovra60.h>

#include <string>
#include <vector>

#include "fixture.h"

namespace frame_test {
namespace {

using kovra_api::Array;

const std::string kGUIDKey = CoreKey("GUIDTable", "GUID");

class ElementsTest : public FrameTest {};

// A GUID table with three children made by the table itself.
class ElementsListTest : public FrameTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      children_.push_back(table_.AddGUID());
      ASSERT_NE(children_.back(), nullptr);
    }
  }
  std::vector<kovra60::GUID*> Listed() const {
    Array<kovra60::GUID*> listed;
    table_.GetGUIDs(listed);
    return std::vector<kovra60::GUID*>(listed.GetStorage(),
                                       listed.GetStorage() + listed.GetCount());
  }

  kovra60::GUIDTable table_;
  std::vector<kovra60::GUID*> children_;
};

TEST_F(ElementsListTest, AddCreatesAChildOfTheElementClassUnderTheKey) {
  kovra60::GUIDTable table;
  kovra60::GUID* child = nullptr;
  const Log log = Logged([&] { child = table.AddGUID(); });
  EXPECT_EQ(ObjectCalls(log), Log{"AddElement(" + kCore + ":GUID, " + kGUIDKey + ")"});
  EXPECT_EQ(Count(log, "InitData(" + std::to_string(kovra60::kovraClassGUID) + ")"), 1)
      << "built by the class's factory";
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetClassId(), kovra60::kovraClassGUID);
  EXPECT_EQ(child->GetOwner(), &table);
  EXPECT_EQ(table.NumberOfGUIDs(), 1);
}

TEST_F(ElementsListTest, AttachingAGivenChildUsesTheKeyAndRefusesNull) {
  kovra60::GUIDTable table;
  kovra_api::Result result;
  Log log = Logged([&] { result = table.AddGUID(nullptr); });
  EXPECT_EQ(Codes(result), std::vector<int>{kovra_api::kovraErrorBadArgument});
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
  EXPECT_EQ(table.NumberOfGUIDs(), 0);

  kovra60::GUID* child = new kovra60::GUID();
  log = Logged([&] { result = table.AddGUID(child); });
  EXPECT_TRUE(result.Ok()) << Str(result.GetMessage());
  EXPECT_EQ(log, Log{"SetOwner(" + kGUIDKey + ")"});
  EXPECT_EQ(table.GetGUID(0), child);  // now the table's

  // The library's refusal reaches the caller.
  kovra60::GUID* refused = new kovra60::GUID();
  kt::RefuseAttachments("no more GUIDs");
  result = table.AddGUID(refused);
  EXPECT_EQ(Codes(result), std::vector<int>{kovra_api::kovraErrorRefused});
  EXPECT_EQ(Str(result.GetMessage()), "no more GUIDs");
  kt::ResetHooks();
  EXPECT_EQ(table.NumberOfGUIDs(), 1);
  delete refused;
}

TEST_F(ElementsListTest, IndexesOutsideTheListGiveNullOrThrowSixteen) {
  EXPECT_EQ(table_.NumberOfGUIDs(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(table_.GetGUID(i), children_[i]);
  EXPECT_EQ(table_.GetGUID(-1), nullptr);
  EXPECT_EQ(table_.GetGUID(3), nullptr);

  const LiveCounts live = Live();
  for (int index : {-1, 3}) {
    SCOPED_TRACE(index);
    const Log log = Logged([&] { EXPECT_EQ(ThrownCode([&] { table_.DeleteGUID(index); }), 16); });
    EXPECT_EQ(Count(log, "DeleteElement()"), 0);
    EXPECT_EQ(table_.NumberOfGUIDs(), 3);
  }
  // The temporary list and key went with the exception.
  EXPECT_EQ(Live(), live);
}

TEST_F(ElementsListTest, ListingEmptiesTheCallersArrayFirst) {
  kovra60::GUID stale;
  Array<kovra60::GUID*> listed;
  listed.Append(&stale);
  listed.Append(&stale);
  kovra60::GUIDTable empty;
  empty.GetGUIDs(listed);
  EXPECT_EQ(listed.GetCount(), 0);

  table_.GetGUIDs(listed);
  ASSERT_EQ(listed.GetCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(listed[i], children_[i]);
}

TEST_F(ElementsListTest, DeletingByIndexByChildAndAll) {
  table_.DeleteGUID(1);
  EXPECT_EQ(Listed(), (std::vector<kovra60::GUID*>{children_[0], children_[2]}));
  const Log log = Logged([&] { table_.DeleteGUID(children_[2]); });
  EXPECT_EQ(ObjectCalls(log), Log{"DeleteElement()"});
  EXPECT_EQ(Listed(), std::vector<kovra60::GUID*>{children_[0]});
  table_.AddGUID();
  const Log all = Logged([&] { table_.DeleteGUIDs(); });
  EXPECT_EQ(ObjectCalls(all), Log{"DeleteElementsByField(" + kGUIDKey + ")"});
  EXPECT_EQ(table_.NumberOfGUIDs(), 0);
}

TEST_F(ElementsTest, MassesFollowTheListPluralAndTheirOwnKey) {
  kovra60::PartConstraints part;
  kovra60::MassConstraints* first = part.AddMass();
  kovra60::MassConstraints* second = part.AddMass();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetClassId(), kovra60::kovraClassMassConstraints);
  const Log log = Logged([&] { EXPECT_EQ(part.NumberOfMasses(), 2); });
  EXPECT_EQ(log, Log{"GetElementsByField(" + CoreKey("PartConstraints", "Mass") + ")"});
  Array<kovra60::MassConstraints*> masses;
  part.GetMasses(masses);
  ASSERT_EQ(masses.GetCount(), 2);
  EXPECT_EQ(masses[0], first);
  EXPECT_EQ(masses[1], second);
  part.DeleteMass(0);
  EXPECT_EQ(part.GetMass(0), second);
  part.DeleteMasses();
  EXPECT_EQ(part.NumberOfMasses(), 0);
}

TEST_F(ElementsTest, RepresentationsAreOfTheLibrarysClass) {
  kovra60::VYRep rep;
  kovra60::Representation* child = rep.AddRepresentation();
  ASSERT_NE(child, nullptr);
  const kovra_api::ClassDescriptor* descriptor =
      kovra_api::Library::FindClass(kovra_api::String((kCore + ":Representation").c_str()));
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(child->GetClassId(), descriptor->GetId());
  EXPECT_EQ(rep.NumberOfRepresentations(), 1);
  EXPECT_EQ(rep.GetRepresentation(0), child);
}

// ---------------------------------------------------------------------------------------------
// Single children.

class ElementsSingleTest : public FrameTest {
 protected:
  kovra60::MonikerRef moniker_;
};

TEST_F(ElementsSingleTest, AddAsksWhetherTheChildExistsFirst) {
  const std::string key = CoreKey("MonikerRef", "GUIDTable");
  kovra60::GUIDTable* table = nullptr;
  Log log = Logged([&] { table = moniker_.AddGUIDTable(); });
  EXPECT_EQ(ObjectCalls(log),
            (Log{"HasField(" + key + ", 4)", "AddElement(" + kCore + ":GUIDTable, " + key + ")"}));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetClassId(), kovra60::kovraClassGUIDTable);

  kovra60::GUIDTable* second = reinterpret_cast<kovra60::GUIDTable*>(1);
  log = Logged([&] { second = moniker_.AddGUIDTable(); });
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(log, Log{"HasField(" + key + ", 4)"});
  EXPECT_EQ(moniker_.GetGUIDTable(), table);
}

TEST_F(ElementsSingleTest, SetGetAndDeleteTheTarget) {
  const std::string key = CoreKey("MonikerRef", "Target");
  EXPECT_EQ(moniker_.GetTarget(), nullptr);
  Log log = Logged([&] {
    EXPECT_EQ(Codes(moniker_.SetTarget(nullptr)),
              std::vector<int>{kovra_api::kovraErrorBadArgument});
  });
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);

  kovra60::MonikerRefSet* target = new kovra60::MonikerRefSet();
  log = Logged([&] { EXPECT_TRUE(moniker_.SetTarget(target).Ok()); });
  EXPECT_EQ(log, Log{"SetOwner(" + key + ")"});
  EXPECT_EQ(moniker_.GetTarget(), target);
  EXPECT_EQ(moniker_.NumberOfAdjacents(), 0) << "filed under its own key only";

  log = Logged([&] { moniker_.DeleteTarget(); });
  EXPECT_EQ(ObjectCalls(log), Log{"DeleteElementsByField(" + key + ")"});
  EXPECT_EQ(moniker_.GetTarget(), nullptr);
}

TEST_F(ElementsSingleTest, DeletingAChildThroughAnotherFieldsMemberReachesTheLibrary) {
  kovra60::MonikerRefSet* target = moniker_.AddTarget();
  kovra60::MonikerRefSet* adjacent = moniker_.AddAdjacent();
  ASSERT_NE(target, nullptr);
  ASSERT_NE(adjacent, nullptr);
  const Log log = Logged([&] { moniker_.DeleteAdjacent(target); });
  EXPECT_EQ(ObjectCalls(log), Log{"DeleteElement()"});
  // The library deletes any child of the object it is given.
  EXPECT_EQ(moniker_.GetTarget(), nullptr);
  EXPECT_EQ(moniker_.GetAdjacent(0), adjacent);
}

}  // namespace
}  // namespace frame_test
