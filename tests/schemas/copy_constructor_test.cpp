// The private copy operations of the business and route list classes: the copy constructor builds
// the bases as the default constructor does, with their InitData calls, but binds no class of its
// own and copies nothing; the copy assignment changes nothing.

#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_bus60.h>
#include <kovraExtensions/kovra_rl60.h>

#include <string>
#include <vector>

#include "support/exported.h"
#include "support/schema_fixture.h"

namespace schema_test {
namespace {

class CopyOperationsTest : public SchemaTest {};
class RouteListCopyTest : public SchemaTest {};

// Copies an object whose string field holds a value: the copy's log from the library base's
// constructor on must show the InitData calls of the bases only, and the copy holds nothing. The
// copy operations are private; the test reaches them by the names the module exports.
template <class T>
void ExpectCopyBindsOnlyItsBases(const char* ns, const char* name, const char* libraryBase,
                                 const char* field, std::vector<const short*> bases) {
  SCOPED_TRACE(name);
  T original;
  ASSERT_TRUE(original.SetAttributeValue(kovra_api::String(field), kovra_api::String("v1")).Ok());

  T* copy = nullptr;
  const Log log = Logged([&] { copy = ExportedCopy(ns, name, original); });
  ASSERT_NE(copy, nullptr);
  const std::string constructed = std::string(libraryBase) + "()";
  Log expected = {constructed};
  for (const short* id : bases) expected.push_back(InitData(*id));
  EXPECT_EQ(ChainAfter(constructed, log), expected);

  // Without a class of its own the copy stays bound to its nearest module base, or to the
  // library base when there is none.
  const kovra_api::ClassDescriptor* bound =
      bases.empty() ? Core.Find(libraryBase) : kovra_api::Library::FindClass(*bases.back());
  EXPECT_EQ(copy->GetDescriptor(), bound);
  EXPECT_EQ(copy->HasField(kovra_api::String(field), kovra_api::kovraLookupAttribute), 0);

  const Log assignment =
      Logged([&] { EXPECT_EQ(ExportedAssign(ns, name, *copy, original), copy); });
  EXPECT_TRUE(assignment.empty()) << ::testing::PrintToString(assignment);
  EXPECT_EQ(copy->HasField(kovra_api::String(field), kovra_api::kovraLookupAttribute), 0);
  delete copy;
}

TEST_F(CopyOperationsTest, CopyConstructorBindsTheBasesButNotItsOwnClassAndCopiesNothing) {
  using namespace kovra_bus60;
  const char* ns = "kovra_bus60";
  ExpectCopyBindsOnlyItsBases<ItemTypeDef>(ns, "ItemTypeDef", "AttribOwner", "cName",
                                           {&kovraClassBusinessDataDef, &kovraClassDataTypeDef});
  ExpectCopyBindsOnlyItsBases<PropertyBusinessOperation>(
      ns, "PropertyBusinessOperation", "AttribOwner", "version",
      {&kovraClassBusinessRule, &kovraClassBusinessOperation});
  ExpectCopyBindsOnlyItsBases<AuthorisationRule>(ns, "AuthorisationRule", "AttribOwner", "version",
                                                 {&kovraClassBusinessRule});
  ExpectCopyBindsOnlyItsBases<BusinessRule>(ns, "BusinessRule", "AttribOwner", "version", {});
}

TEST_F(RouteListCopyTest, CopyConstructorBindsTheBasesButNotItsOwnClass) {
  using namespace kovra_rl60;
  const char* ns = "kovra_rl60";
  ExpectCopyBindsOnlyItsBases<HarnessComponent>(
      ns, "HarnessComponent", "DescriptionObject", "instanceName",
      {&kovraClassRouteListElement, &kovraClassIdentifiedRouteListElement,
       &kovraClassElectricalComponentUsage});
  ExpectCopyBindsOnlyItsBases<ConductorOccurrence>(
      ns, "ConductorOccurrence", "DescriptionObject", "uniqueId",
      {&kovraClassRouteListElement, &kovraClassIdentifiedRouteListElement});
  ExpectCopyBindsOnlyItsBases<Wire>(ns, "Wire", "DescriptionObject", "type",
                                    {&kovraClassRouteListElement});
}

}  // namespace
}  // namespace schema_test
