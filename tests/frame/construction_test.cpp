// Construction and destruction of generated classes: the base chain, InitData with the class ids,
// attachment to an owner, where the storage goes, and a deprecated alias class.

#include <kovraExtensions/kovra_test60.h>

#include <string>

#include "support/fixture.h"

namespace frame_test {
namespace {

class ConstructionTest : public FrameTest {};

TEST_F(ConstructionTest, DefaultAndNullOwnerConstructionBindTheClassOnceAfterTheBase) {
  const Log plain = Logged([] { kovra_test60::Sequenced sequenced; });
  const Log nullOwner = Logged([] { kovra_test60::Sequenced sequenced(nullptr); });
  for (const Log& log : {plain, nullOwner}) {
    // What follows the library base's constructor is the one binding to the class's own id.
    const Log afterBase = After(log, "IdObject()");
    ASSERT_LT(afterBase.size(), log.size())
        << "no base construction: " << ::testing::PrintToString(log);
    EXPECT_EQ(Only(afterBase, {"InitData(", "SetOwner"}),
              Log{InitData(kovra_test60::kovraClassSequenced)})
        << ::testing::PrintToString(log);
    EXPECT_EQ(Count(log, InitData(kovra_test60::kovraClassSequenced)), 1);
    EXPECT_TRUE(Only(log, {"SetOwner"}).empty());
  }
  kovra_test60::Sequenced sequenced;
  EXPECT_EQ(sequenced.GetClassId(), kovra_test60::kovraClassSequenced);
  EXPECT_EQ(sequenced.GetOwner(), nullptr);
}

TEST_F(ConstructionTest, RefusedOwnerClearsTheClassThrowsTheMessageAndReleasesTheStorage) {
  // A '%' in the message shows it is passed on as text, never used as a format.
  const char* const message = "owner full: 100%s of %d slots";
  kovra_test60::Linked owner;
  kt::RefuseAttachments(message);
  const kt::AllocatorCounts before = kt::GetAllocatorCounts();

  int code = 0;
  std::string thrown;
  const Log log = Logged([&] {
    try {
      kovra_test60::Sequenced* sequenced = new kovra_test60::Sequenced(&owner);
      ADD_FAILURE() << "constructed despite the refusal";
      delete sequenced;
    } catch (const kovra_api::Exception& exception) {
      code = exception.GetCode();
      thrown = Str(exception.GetMessage());
    }
  });
  const kt::AllocatorCounts after = kt::GetAllocatorCounts();

  EXPECT_EQ(code, kovra_api::kovraErrorBadArgument);
  EXPECT_EQ(thrown, message);
  EXPECT_EQ(Only(After(log, "IdObject()"), {"InitData(", "SetOwner", "~IdObject()"}),
            (Log{InitData(kovra_test60::kovraClassSequenced), "SetOwner()", "InitData(0)",
                 "~IdObject()"}));
  EXPECT_EQ(after.objectNews, before.objectNews + 1);
  EXPECT_EQ(after.objectDeletes, before.objectDeletes + 1);
  kt::ResetHooks();
  EXPECT_EQ(owner.NumberOfSequences(), 0);
}

TEST_F(ConstructionTest, AcceptedOwnerTakesTheObjectAsItsChild) {
  kovra_test60::Linked owner;
  kovra_test60::Sequenced* sequenced = nullptr;
  const Log log = Logged([&] { sequenced = new kovra_test60::Sequenced(&owner); });
  EXPECT_EQ(Only(log, {"SetOwner"}), Log{"SetOwner()"});
  EXPECT_EQ(Count(log, "InitData(0)"), 0);
  EXPECT_EQ(sequenced->GetOwner(), &owner);
  EXPECT_EQ(owner.NumberOfSequences(), 1);
  EXPECT_EQ(owner.GetSequence(0), sequenced);
  // The owner destroys its child.
}

TEST_F(ConstructionTest, DeleteThroughObjectPointerRunsTheChainAndTheClassDeallocation) {
  kovra_api::Object* object = new kovra_test60::Sequenced();
  const kt::AllocatorCounts before = kt::GetAllocatorCounts();
  const Log log = Logged([&] { delete object; });
  const kt::AllocatorCounts after = kt::GetAllocatorCounts();
  EXPECT_EQ(Count(log, "~IdObject()"), 1) << ::testing::PrintToString(log);
  EXPECT_EQ(after.objectDeletes, before.objectDeletes + 1);
}

TEST_F(ConstructionTest, DerivedGeneratedClassBindsEachClassOfItsChainTopDown) {
  const Log log = Logged([] { kovra_test60::Coloured coloured; });
  EXPECT_EQ(Only(After(log, "IdObject()"), {"InitData("}),
            (Log{InitData(kovra_test60::kovraClassSequenced),
                 InitData(kovra_test60::kovraClassColoured)}))
      << ::testing::PrintToString(log);

  kovra_test60::Coloured coloured;
  EXPECT_EQ(coloured.GetClassId(), kovra_test60::kovraClassColoured);
  EXPECT_NE(kovra_test60::kovraClassColoured, kovra_test60::kovraClassSequenced);
}

TEST_F(ConstructionTest, DeprecatedAliasBindsItsObjectsToTheClassItStandsFor) {
  const Log plain = Logged([] { kovra_test60::OldSequenced alias; });
  EXPECT_EQ(Only(After(plain, "IdObject()"), {"InitData("}),
            Log{InitData(kovra_test60::kovraClassSequenced)});
  kovra_test60::Linked owner;
  kovra_test60::OldSequenced* alias = nullptr;
  const Log owned = Logged([&] { alias = new kovra_test60::OldSequenced(&owner); });
  EXPECT_EQ(Only(After(owned, "IdObject()"), {"InitData(", "SetOwner"}),
            (Log{InitData(kovra_test60::kovraClassSequenced), "SetOwner()"}));
  EXPECT_EQ(alias->GetClassId(), kovra_test60::kovraClassSequenced);
  EXPECT_EQ(owner.NumberOfSequences(), 1);
}

}  // namespace
}  // namespace frame_test
