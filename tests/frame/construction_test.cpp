// Construction and destruction of generated classes: the base chain, InitData with the class ids,
// attachment to an owner, and where the storage goes.

#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_test60.h>

#include <string>

#include "fixture.h"

namespace frame_test {
namespace {

std::string InitData(short id) { return "InitData(" + std::to_string(id) + ")"; }

class ConstructionTest : public FrameTest {};

TEST_F(ConstructionTest, DefaultAndNullOwnerConstructionBindTheClassOnceAfterTheBase) {
  const Log plain = Logged([] { kovra60::GUID guid; });
  const Log nullOwner = Logged([] { kovra60::GUID guid(nullptr); });
  for (const Log& log : {plain, nullOwner}) {
    // What follows the library base's constructor is the one binding to the class's own id.
    const Log afterBase = After(log, "DescriptionObject()");
    ASSERT_LT(afterBase.size(), log.size())
        << "no base construction: " << ::testing::PrintToString(log);
    EXPECT_EQ(Only(afterBase, {"InitData(", "SetOwner"}), Log{InitData(kovra60::kovraClassGUID)})
        << ::testing::PrintToString(log);
    EXPECT_EQ(Count(log, InitData(kovra60::kovraClassGUID)), 1);
    EXPECT_TRUE(Only(log, {"SetOwner"}).empty());
  }
  kovra60::GUID guid;
  EXPECT_EQ(guid.GetClassId(), kovra60::kovraClassGUID);
  EXPECT_EQ(guid.GetOwner(), nullptr);
}

TEST_F(ConstructionTest, RefusedOwnerClearsTheClassThrowsTheMessageAndReleasesTheStorage) {
  // A '%' in the message shows it is passed on as text, never used as a format.
  const char* const message = "owner full: 100%s of %d slots";
  kovra60::GUIDTable owner;
  kt::RefuseAttachments(message);
  const kt::AllocatorCounts before = kt::GetAllocatorCounts();

  int code = 0;
  std::string thrown;
  const Log log = Logged([&] {
    try {
      kovra60::GUID* guid = new kovra60::GUID(&owner);
      ADD_FAILURE() << "constructed despite the refusal";
      delete guid;
    } catch (const kovra_api::Exception& exception) {
      code = exception.GetCode();
      thrown = Str(exception.GetMessage());
    }
  });
  const kt::AllocatorCounts after = kt::GetAllocatorCounts();

  EXPECT_EQ(code, kovra_api::kovraErrorBadArgument);
  EXPECT_EQ(thrown, message);
  EXPECT_EQ(
      Only(After(log, "DescriptionObject()"), {"InitData(", "SetOwner", "~DescriptionObject()"}),
      (Log{InitData(kovra60::kovraClassGUID), "SetOwner()", "InitData(0)",
           "~DescriptionObject()"}));
  EXPECT_EQ(after.objectNews, before.objectNews + 1);
  EXPECT_EQ(after.objectDeletes, before.objectDeletes + 1);
  kt::ResetHooks();
  EXPECT_EQ(owner.NumberOfGUIDs(), 0);
}

TEST_F(ConstructionTest, AcceptedOwnerTakesTheObjectAsItsChild) {
  kovra60::GUIDTable owner;
  kovra60::GUID* guid = nullptr;
  const Log log = Logged([&] { guid = new kovra60::GUID(&owner); });
  EXPECT_EQ(Only(log, {"SetOwner"}), Log{"SetOwner()"});
  EXPECT_EQ(Count(log, "InitData(0)"), 0);
  EXPECT_EQ(guid->GetOwner(), &owner);
  EXPECT_EQ(owner.NumberOfGUIDs(), 1);
  EXPECT_EQ(owner.GetGUID(0), guid);
  // The owner destroys its child.
}

TEST_F(ConstructionTest, DeleteThroughObjectPointerRunsTheChainAndTheClassDeallocation) {
  kovra_api::Object* object = new kovra60::GUID();
  const kt::AllocatorCounts before = kt::GetAllocatorCounts();
  const Log log = Logged([&] { delete object; });
  const kt::AllocatorCounts after = kt::GetAllocatorCounts();
  EXPECT_EQ(Count(log, "~DescriptionObject()"), 1) << ::testing::PrintToString(log);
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

}  // namespace
}  // namespace frame_test
