// The private copy constructor of the route list classes: it builds the module bases as the
// default constructor does, with their InitData calls, binds no class of its own and copies
// nothing.

#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_bus60.h>

#include "routelist_fixture.h"

// The copy operations are private, and their behaviour is what this test is about: this one file
// opens the route list classes' declarations up to reach them. Everything else is included
// before, so that only those declarations see the change.
#define private public
#include <kovraExtensions/kovra_rl60.h>
#undef private

namespace routelist_test {
namespace {

class RouteListCopyTest : public RouteListTest {};

template <class T>
void ExpectCopyBindsOnlyItsBases(const char* name, const char* libraryBase, const char* field,
                                 std::vector<const short*> bases) {
  ASSERT_FALSE(bases.empty());
  SCOPED_TRACE(name);
  T original;
  ASSERT_TRUE(original.SetAttributeValue(kovra_api::String(field), kovra_api::String("v1")).Ok());

  T* copy = nullptr;
  const Log log = Logged([&] { copy = new T(original); });
  ASSERT_NE(copy, nullptr);
  Log expected = {std::string(libraryBase) + "()"};
  for (const short* id : bases) expected.push_back(InitData(*id));
  EXPECT_EQ(ChainAfter(libraryBase, log), expected);

  // The copy stays bound to its nearest module base, or to the library base.
  const kovra_api::ClassDescriptor* bound =
      bases.empty()
          ? kovra_api::Library::FindClass(kovra_api::String(InLibrary(libraryBase).c_str()))
          : kovra_api::Library::FindClass(*bases.back());
  EXPECT_EQ(copy->GetDescriptor(), bound);
  EXPECT_EQ(copy->HasField(kovra_api::String(field), kovra_api::kovraLookupAttribute), 0);

  const Log assignment = Logged([&] { EXPECT_EQ(&(*copy = original), copy); });
  EXPECT_TRUE(assignment.empty()) << ::testing::PrintToString(assignment);
  delete copy;
}

TEST_F(RouteListCopyTest, CopyConstructorBindsTheBasesButNotItsOwnClass) {
  using namespace kovra_rl60;
  ExpectCopyBindsOnlyItsBases<HarnessComponent>(
      "HarnessComponent", "DescriptionObject", "instanceName",
      {&kovraClassRouteListElement, &kovraClassIdentifiedRouteListElement,
       &kovraClassElectricalComponentUsage});
  ExpectCopyBindsOnlyItsBases<ConductorOccurrence>(
      "ConductorOccurrence", "DescriptionObject", "uniqueId",
      {&kovraClassRouteListElement, &kovraClassIdentifiedRouteListElement});
  ExpectCopyBindsOnlyItsBases<Wire>("Wire", "DescriptionObject", "type",
                                    {&kovraClassRouteListElement});
}

}  // namespace
}  // namespace routelist_test
