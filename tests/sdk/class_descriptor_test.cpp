/*
 * Checks that a ClassDescriptor keeps what its setters are given and hands it back through its
 * getters. Facts about the class go straight into the descriptor, while a field has to be
 * registered by name before its facets can be attached under that name. Misuse does not stop the
 * recording: it is gathered as text that GetProblems returns. The last test turns on a call log
 * kept outside the descriptor and compares what the setters wrote to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kovra_api/ClassDescriptor.h"
#include "kovra_api/Constants.h"
#include "kovra_api/testing.h"
#include "support/text.h"

namespace {

using kovra_api::ClassDescriptor;
using kovra_api::FieldDescriptor;
using kovra_api::String;
using test_support::Str;

// Only the address of this function matters: the tests store it, compare it and never call it.
kovra_api::Object* MakeNothing() { return nullptr; }

class ClassDescriptorTest : public ::testing::Test {
 protected:
  // Runs even when a fatal assertion has ended a test early, so logging cannot stay on for the
  // next test. It also runs after tests that never started the log.
  void TearDown() override { kovra_api::testing::StopCallLog(); }
};

TEST_F(ClassDescriptorTest, RecordsTheClassFacts) {
  ClassDescriptor descriptor(42);
  EXPECT_EQ(descriptor.GetClass(), 42);
  descriptor.GetClass() = 7;  // initializers get the id variable itself
  // The assignment through the returned reference must reach the stored id: 42 from the
  // constructor is gone and 7 is read back.
  EXPECT_EQ(descriptor.GetId(), 7);

  descriptor.SetVersion(String(u"6.0 KOVRAVYSSchema.xsd"));
  descriptor.SetName("GUID");
  descriptor.SetSchemaName("GUIDType");
  EXPECT_EQ(descriptor.SetNamespace(String(u"urn:ns"), String(u"p")), 1);
  descriptor.SetMakeFunction(&MakeNothing);
  EXPECT_EQ(descriptor.SetBaseClass("urn:ns:Base"), 1);
  EXPECT_EQ(descriptor.SetEquivalenceClass("Attribute"), 1);
  EXPECT_EQ(descriptor.SetIsAbstract(1), 1);
  descriptor.SetDeprecated(1);

  EXPECT_TRUE(descriptor.HasVersion());
  EXPECT_EQ(Str(descriptor.GetVersion()), "6.0 KOVRAVYSSchema.xsd");
  EXPECT_EQ(Str(descriptor.GetName()), "GUID");
  EXPECT_EQ(Str(descriptor.GetSchemaName()), "GUIDType");
  EXPECT_EQ(Str(descriptor.GetNamespaceURI()), "urn:ns");
  EXPECT_EQ(Str(descriptor.GetPrefix()), "p");
  // Joins the namespace URI and the name with a colon, "urn:ns" and "GUID"; neither the prefix "p"
  // nor the schema name takes part.
  EXPECT_EQ(Str(descriptor.GetQualifiedName()), "urn:ns:GUID");
  EXPECT_EQ(descriptor.GetMakeFunction(), &MakeNothing);
  EXPECT_EQ(Str(descriptor.GetBaseClass()), "urn:ns:Base");
  EXPECT_EQ(Str(descriptor.GetEquivalenceClass()), "Attribute");
  // HasAbstract tells whether the flag was ever given, IsAbstract what it was set to.
  EXPECT_TRUE(descriptor.HasAbstract());
  EXPECT_TRUE(descriptor.IsAbstract());
  EXPECT_TRUE(descriptor.IsDeprecated());
  EXPECT_FALSE(descriptor.IsFromLinkNode()) << "only the registry marks its descriptors";
  EXPECT_TRUE(descriptor.GetProblems().IsEmpty());
}

TEST_F(ClassDescriptorTest, FactsNeverGivenReadAsAbsent) {
  ClassDescriptor descriptor(1);
  descriptor.RegisterField("plain", kovra_api::kovraFieldString);
  EXPECT_FALSE(descriptor.HasVersion());
  // An absent text reads as a String whose data pointer is null, so check for that before using it
  // as characters.
  EXPECT_EQ(descriptor.GetVersion().GetData(), nullptr);
  EXPECT_EQ(descriptor.GetName().GetData(), nullptr);
  EXPECT_EQ(descriptor.GetMakeFunction(), nullptr);
  EXPECT_FALSE(descriptor.HasAbstract());
  EXPECT_FALSE(descriptor.IsDeprecated());

  const FieldDescriptor& field = descriptor.GetField(0);
  EXPECT_EQ(Str(field.GetName()), "plain");
  EXPECT_EQ(field.GetKind(), kovra_api::kovraFieldString);
  EXPECT_FALSE(field.HasClass());
  EXPECT_EQ(field.GetClass().GetData(), nullptr);
  EXPECT_FALSE(field.HasAllowedValues());
  EXPECT_EQ(field.GetAllowedValueCount(), 0);
  EXPECT_FALSE(field.HasLength());
  EXPECT_FALSE(field.IsRequired());
  EXPECT_FALSE(field.HasDefault());
  EXPECT_EQ(field.GetDefault().GetData(), nullptr);
  EXPECT_FALSE(field.IsDeprecated());
}

TEST_F(ClassDescriptorTest, RecordsFieldsInOrderWithTheirFacets) {
  ClassDescriptor descriptor(1);
  descriptor.RegisterField("units", 105);
  descriptor.SetFieldClass("units", "MassConstraintsUnitType", 0);
  {
    // The list lives only for the call.
    std::vector<std::string> texts = {"unset", "milligrams", "kilograms"};
    // The list is passed without a count, so the closing nullptr is what ends it; without it the
    // reader would run past the array.
    std::vector<const char*> list = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), nullptr};
    descriptor.SetFieldAllowedValues("units", list.data());
    // Overwrites the characters in place at the same length, so the pointers in the list still
    // point at them. A descriptor that had kept the pointers instead of copying would now read
    // "#####" for "unset".
    for (std::string& text : texts) text.assign(text.size(), '#');
  }
  descriptor.SetFieldDefault("units", "kilograms");
  descriptor.RegisterField("origin", kovra_api::kovraFieldVector);
  descriptor.SetFieldLength("origin", 3);
  descriptor.SetFieldRequired("origin", 1);
  descriptor.SetFieldDeprecated("origin", 1);

  // Fatal on purpose, since the lines below index fields 0 and 1.
  ASSERT_EQ(descriptor.GetFieldCount(), 2);
  const FieldDescriptor& units = descriptor.GetField(0);
  EXPECT_EQ(units.GetKind(), 105);
  EXPECT_EQ(Str(units.GetClass()), "MassConstraintsUnitType");
  ASSERT_EQ(units.GetAllowedValueCount(), 3);
  EXPECT_EQ(Str(units.GetAllowedValue(0)), "unset");
  EXPECT_EQ(Str(units.GetAllowedValue(2)), "kilograms");
  // The three texts have indexes 0 to 2. An index equal to the count gives null data, and the
  // terminator is not counted as a value.
  EXPECT_EQ(units.GetAllowedValue(3).GetData(), nullptr);
  EXPECT_EQ(Str(units.GetDefault()), "kilograms");

  const FieldDescriptor* origin = descriptor.FindField("origin");
  ASSERT_NE(origin, nullptr);
  // Both lookups lead to the same stored object, not to copies; origin has index 1 because it was
  // registered second.
  EXPECT_EQ(origin, &descriptor.GetField(1));
  EXPECT_TRUE(origin->HasLength());
  EXPECT_EQ(origin->GetLength(), 3);
  EXPECT_TRUE(origin->IsRequired());
  EXPECT_TRUE(origin->IsDeprecated());
  // Names match by exact case, and a name that is not found gives null.
  EXPECT_EQ(descriptor.FindField("Origin"), nullptr);
  EXPECT_TRUE(descriptor.GetProblems().IsEmpty());
}

TEST_F(ClassDescriptorTest, FacetsOfUnregisteredFieldsAndSecondRegistrationsAreProblems) {
  ClassDescriptor descriptor(1);
  descriptor.RegisterField("value", kovra_api::kovraFieldString);
  // Misspelled on purpose: the facet is dropped and noted, and neither creates a field nor lands
  // on "value".
  descriptor.SetFieldRequired("valeu", 1);
  descriptor.RegisterField("value", kovra_api::kovraFieldInt);

  ASSERT_EQ(descriptor.GetFieldCount(), 1);
  EXPECT_EQ(descriptor.GetField(0).GetKind(), kovra_api::kovraFieldString) << "the first stays";
  EXPECT_FALSE(descriptor.GetField(0).IsRequired());
  // Problems are listed in the order of the calls that caused them, with "; " only between
  // entries.
  EXPECT_EQ(Str(descriptor.GetProblems()),
            "SetFieldRequired for field \"valeu\", which is not registered; "
            "field \"value\" is registered twice");
}

TEST_F(ClassDescriptorTest, LogsEveryCall) {
  ClassDescriptor descriptor(3);
  const char* const allowed[] = {"unset", "a", "b", nullptr};
  // Started after the descriptor is built, so the expected list begins with GetClass.
  kovra_api::testing::StartCallLog();
  descriptor.GetClass();
  descriptor.SetVersion(String(u"6.0 X.xsd"));
  descriptor.SetName("Thing");
  descriptor.SetSchemaName("ThingType");
  descriptor.SetNamespace(String(u"urn:ns"), String(u""));
  descriptor.SetMakeFunction(&MakeNothing);
  descriptor.SetBaseClass("Object");
  // The log tells these two calls apart: the first is written by name, the second with nothing
  // between the parentheses.
  descriptor.SetEquivalenceClass(String::EmptyString());
  descriptor.SetEquivalenceClass(String(""));
  descriptor.SetIsAbstract(0);
  descriptor.SetDeprecated(1);
  descriptor.RegisterField("kind", 101);
  descriptor.SetFieldClass("kind", "UserValueDataType", 0);
  descriptor.SetFieldAllowedValues("kind", allowed);
  descriptor.SetFieldLength("kind", 0);
  descriptor.SetFieldRequired("kind", 1);
  descriptor.SetFieldDefault("kind", "a");
  descriptor.SetFieldDeprecated("kind", 1);
  kovra_api::testing::StopCallLog();
  // The entries stay readable after logging stops. The whole vector is compared, so a call added
  // above needs its entry at the same position here. Allowed values are joined with bars, without
  // the terminator, and the make function is logged without its argument.
  EXPECT_EQ(kovra_api::testing::CallLog(), (std::vector<std::string>{
                                               "GetClass()",
                                               "SetVersion(6.0 X.xsd)",
                                               "SetName(Thing)",
                                               "SetSchemaName(ThingType)",
                                               "SetNamespace(urn:ns, )",
                                               "SetMakeFunction()",
                                               "SetBaseClass(Object)",
                                               "SetEquivalenceClass(EmptyString)",
                                               "SetEquivalenceClass()",
                                               "SetIsAbstract(0)",
                                               "SetDeprecated(1)",
                                               "RegisterField(kind, 101)",
                                               "SetFieldClass(kind, UserValueDataType, 0)",
                                               "SetFieldAllowedValues(kind, unset|a|b)",
                                               "SetFieldLength(kind, 0)",
                                               "SetFieldRequired(kind, 1)",
                                               "SetFieldDefault(kind, a)",
                                               "SetFieldDeprecated(kind, 1)",
                                           }));
}

}  // namespace
