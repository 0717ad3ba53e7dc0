// The private copy operations of the business classes: the copy constructor builds the bases as
// the default constructor does but binds no class of its own and copies nothing; the copy
// assignment changes nothing.

#include <kovraExtensions/kovra60.h>

#include "business_fixture.h"

// The copy operations are private, and their behaviour is what this test is about: this one file
// opens the business classes' declarations up to reach them. Everything else is included before,
// so that only those declarations see the change.
#define private public
#include <kovraExtensions/kovra_bus60.h>
#undef private

namespace schema_test {
namespace {

class CopyOperationsTest : public BusinessTest {};

// Copies an object whose string field holds a value: the copy's log from the library base's
// constructor on must show the InitData calls of the bases only, and the copy holds nothing.
template <class T>
void ExpectCopyBindsOnlyItsBases(const char* name, const char* field,
                                 std::vector<const short*> bases) {
  SCOPED_TRACE(name);
  T original;
  ASSERT_TRUE(original.SetAttributeValue(kovra_api::String(field), kovra_api::String("v1")).Ok());

  T* copy = nullptr;
  const Log log = Logged([&] { copy = new T(original); });
  ASSERT_NE(copy, nullptr);
  Log expected = {"AttribOwner()"};
  for (const short* id : bases) expected.push_back(InitData(*id));
  EXPECT_EQ(ChainAfterAttribOwner(log), expected);

  // Without a class of its own the copy stays bound to its direct base (the library's
  // AttribOwner when there is no module base).
  const kovra_api::ClassDescriptor* bound =
      bases.empty()
          ? kovra_api::Library::FindClass(kovra_api::String((kCore + ":AttribOwner").c_str()))
          : kovra_api::Library::FindClass(*bases.back());
  EXPECT_EQ(copy->GetDescriptor(), bound);
  EXPECT_EQ(copy->HasField(kovra_api::String(field), kovra_api::kovraLookupAttribute), 0);

  const Log assignment = Logged([&] { EXPECT_EQ(&(*copy = original), copy); });
  EXPECT_TRUE(assignment.empty()) << ::testing::PrintToString(assignment);
  EXPECT_EQ(copy->HasField(kovra_api::String(field), kovra_api::kovraLookupAttribute), 0);
  delete copy;
}

TEST_F(CopyOperationsTest, CopyConstructorBindsTheBasesButNotItsOwnClassAndCopiesNothing) {
  ExpectCopyBindsOnlyItsBases<kovra_bus60::ItemTypeDef>(
      "ItemTypeDef", "cName",
      {&kovra_bus60::kovraClassBusinessDataDef, &kovra_bus60::kovraClassDataTypeDef});
  ExpectCopyBindsOnlyItsBases<kovra_bus60::PropertyBusinessOperation>(
      "PropertyBusinessOperation", "version",
      {&kovra_bus60::kovraClassBusinessRule, &kovra_bus60::kovraClassBusinessOperation});
  ExpectCopyBindsOnlyItsBases<kovra_bus60::AuthorisationRule>(
      "AuthorisationRule", "version", {&kovra_bus60::kovraClassBusinessRule});
  ExpectCopyBindsOnlyItsBases<kovra_bus60::BusinessRule>("BusinessRule", "version", {});
}

}  // namespace
}  // namespace schema_test
