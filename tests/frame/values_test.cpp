// Value fields: string, integer, double and enumerated attributes of the core classes, the string
// element and the integer list of the business schema.

#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_bus60.h>

#include <string>
#include <type_traits>
#include <vector>

#include "fixture.h"

namespace frame_test {
namespace {

using kovra_api::Array;
using kovra_api::String;

class ValuesTest : public FrameTest {};

// The text stored under a field, read through the generic interface.
std::string StoredText(const kovra_api::Object& object, const char* name) {
  String text;
  object.GetAttributeValue(String(name), text);
  return Str(text);
}

TEST_F(ValuesTest, StringAttributeReadsEmptyWhenAbsentOrWhenTheReadFails) {
  kovra60::GUID guid;
  EXPECT_EQ(Str(guid.GetValue()), "");
  EXPECT_TRUE(guid.GetValue() == String::EmptyString());
  EXPECT_EQ(guid.HasValue(), 0);

  ASSERT_TRUE(guid.SetValue("0f3a-77").Ok());
  EXPECT_EQ(Str(guid.GetValue()), "0f3a-77");
  EXPECT_EQ(guid.HasValue(), 1);

  // A failed read never hands out what the library may have left in the value: the getter gives
  // a copy of the shared empty string, an empty text rather than no data.
  kt::FailOperation("GetAttributeValue", "value");
  EXPECT_EQ(Str(guid.GetValue()), "");
  EXPECT_TRUE(guid.GetValue() == String::EmptyString());
  EXPECT_NE(guid.GetValue().GetData(), nullptr);
  kt::ResetHooks();

  ASSERT_TRUE(guid.UnsetValue().Ok());
  EXPECT_EQ(guid.HasValue(), 0);
  EXPECT_EQ(Str(guid.GetValue()), "");
}

TEST_F(ValuesTest, NumbersReadZeroWhenAbsentAndHasTellsAStoredZero) {
  kovra60::MonikerDataRef data;
  EXPECT_EQ(data.GetEntityId(), 0);
  EXPECT_EQ(data.HasEntityId(), 0);
  ASSERT_TRUE(data.SetEntityId(0).Ok());
  EXPECT_EQ(data.GetEntityId(), 0);
  EXPECT_EQ(data.HasEntityId(), 1);
  ASSERT_TRUE(data.SetEntityId(-17).Ok());
  EXPECT_EQ(data.GetEntityId(), -17);
  // A failed read gives 0, not the stored value.
  kt::FailOperation("GetAttributeValue", "entityId");
  EXPECT_EQ(data.GetEntityId(), 0);

  kovra60::MassConstraints mass;
  EXPECT_EQ(mass.GetMaximum(), 0.0);
  EXPECT_EQ(mass.HasMaximum(), 0);
  ASSERT_TRUE(mass.SetMaximum(0.0).Ok());
  EXPECT_EQ(mass.HasMaximum(), 1);
  ASSERT_TRUE(mass.SetMinimum(2.75).Ok());
  EXPECT_EQ(mass.GetMinimum(), 2.75);
  EXPECT_EQ(mass.GetMaximum(), 0.0);
  kt::FailOperation("GetAttributeValue", "minimum");
  EXPECT_EQ(mass.GetMinimum(), 0.0);
}

TEST_F(ValuesTest, SettersAndUnsettersPassTheLibrarysResult) {
  kovra60::GUID guid;
  kt::FailOperation("SetAttributeValue", "value");
  kovra_api::Result refused = guid.SetValue("x");
  EXPECT_EQ(Codes(refused), std::vector<int>{kovra_api::kovraErrorRefused});
  EXPECT_EQ(guid.HasValue(), 0);
  kt::ResetHooks();

  kovra60::MassConstraints mass;
  ASSERT_TRUE(mass.SetMaximum(9.5).Ok());
  kt::FailOperation("ResetAttributeValue", "maximum");
  EXPECT_EQ(Codes(mass.UnsetMaximum()), std::vector<int>{kovra_api::kovraErrorRefused});
  EXPECT_EQ(mass.GetMaximum(), 9.5);
  kt::FailOperation("SetAttributeValue", "units");
  EXPECT_EQ(Codes(mass.SetUnits(kovra60::eMassConstraintsUnitTypeGrams)),
            std::vector<int>{kovra_api::kovraErrorRefused});

  // Each member makes its one call on its own field.
  kt::ResetHooks();
  kovra60::MonikerPath path;
  const Log log = Logged([&] {
    path.SetPath("a/b");
    path.HasPath();
    path.GetPath();
    path.UnsetPath();
  });
  EXPECT_EQ(log, (Log{"SetAttributeValue(path, String)", "HasField(path, 2)",
                      "GetAttributeValue(path, String)", "ResetAttributeValue(path)"}));
}

TEST_F(ValuesTest, EnumeratedGetterBuildsFromTheStoredText) {
  kovra60::MassConstraints mass;
  // Absent: built from whatever text the library reads (none, or a default it supplies).
  EXPECT_TRUE(mass.GetUnits() ==
              kovra60::eMassConstraintsUnitType(String(StoredText(mass, "units").c_str())));
  // No text at all: "unset", and the failed read is no error of the getter's.
  kt::FailOperation("GetAttributeValue", "units");
  EXPECT_EQ(mass.GetUnits().GetValue(), kovra60::eMassConstraintsUnitTypeUnset.GetValue());
  kt::ResetHooks();

  ASSERT_TRUE(mass.SetUnits(kovra60::eMassConstraintsUnitTypePounds).Ok());
  EXPECT_EQ(StoredText(mass, "units"), "pounds");
  EXPECT_EQ(mass.GetUnits().GetValue(), kovra60::eMassConstraintsUnitTypePounds.GetValue());

  // A text outside the table: no value, the text kept, and no error anywhere.
  ASSERT_TRUE(mass.SetAttributeValue(String("units"), String("tonnes")).Ok());
  kovra60::eMassConstraintsUnitType units = mass.GetUnits();
  EXPECT_EQ(units.GetValue(), nullptr);
  EXPECT_EQ(Str(units.GetText()), "tonnes");

  // An unvalued object stores its kept text unchecked.
  ASSERT_TRUE(mass.SetUnits(kovra60::eMassConstraintsUnitType("Stone")).Ok());
  EXPECT_EQ(StoredText(mass, "units"), "Stone");

  const Log log = Logged([&] { mass.GetUnits(); });
  EXPECT_EQ(Only(log, {"GetAttributeValue"}), Log{"GetAttributeValue(units, String)"});
}

TEST_F(ValuesTest, UnitsIsTextInRepresentationDataAndAnEnumerationInVYRep) {
  static_assert(
      std::is_same_v<decltype(std::declval<kovra60::RepresentationData&>().GetUnits()), String>);
  static_assert(std::is_same_v<decltype(std::declval<kovra60::VYRep&>().GetUnits()),
                               kovra60::ePartUnitsType>);

  kovra60::RepresentationData data;
  EXPECT_EQ(data.HasUnits(), 0);
  ASSERT_TRUE(data.SetUnits("furlongs").Ok());
  EXPECT_EQ(Str(data.GetUnits()), "furlongs");
  EXPECT_EQ(data.HasUnits(), 1);
  ASSERT_TRUE(data.UnsetUnits().Ok());
  EXPECT_EQ(data.HasUnits(), 0);

  kovra60::VYRep rep;
  ASSERT_TRUE(rep.SetUnits(kovra60::ePartUnitsTypeInches).Ok());
  EXPECT_EQ(rep.GetUnits().GetValue(), kovra60::ePartUnitsTypeInches.GetValue());
  EXPECT_EQ(StoredText(rep, "units"), "inches");
}

// VYRep and RepresentationData share the format members.
template <class C>
void ExpectFormatRoundTrip() {
  C object;
  kt::FailOperation("GetAttributeValue", "format");
  EXPECT_STREQ(object.GetFormat().GetValue(), "unset");
  kt::ResetHooks();
  const char* const native = kovra60::kRepresentationFormatValues[8];
  const kovra60::eRepresentationFormatType chosen(native);
  ASSERT_NE(chosen.GetValue(), nullptr);
  ASSERT_TRUE(object.SetFormat(chosen).Ok());
  EXPECT_EQ(StoredText(object, "format"), native);
  EXPECT_TRUE(object.GetFormat() == chosen);
}

TEST_F(ValuesTest, FormatRoundTripsThroughTheLibrarysEnumeration) {
  {
    SCOPED_TRACE("VYRep");
    ExpectFormatRoundTrip<kovra60::VYRep>();
  }
  {
    SCOPED_TRACE("RepresentationData");
    ExpectFormatRoundTrip<kovra60::RepresentationData>();
  }
}

TEST_F(ValuesTest, StringElementOfTheBusinessSchema) {
  kovra_bus60::AliasTypeDef alias;
  EXPECT_EQ(alias.HasAliasClassName(), 0);
  EXPECT_EQ(Str(alias.GetAliasClassName()), "");
  const Log log = Logged([&] { EXPECT_TRUE(alias.SetAliasClassName("PartRevision").Ok()); });
  EXPECT_EQ(log, Log{"SetAttributeValue(AliasClassName, String)"});
  EXPECT_EQ(alias.HasAliasClassName(), 1);
  EXPECT_EQ(Str(alias.GetAliasClassName()), "PartRevision");
  ASSERT_TRUE(alias.UnsetAliasClassName().Ok());
  EXPECT_EQ(alias.HasAliasClassName(), 0);
  EXPECT_EQ(Str(alias.GetAliasClassName()), "");
}

TEST_F(ValuesTest, IntegerListPassesTheCallersArrays) {
  kovra_bus60::ListOfValuesFilter filter;
  Array<int> read;
  Array<int> direct;
  EXPECT_EQ(Codes(filter.GetFilterIndices(read)),
            Codes(filter.GetAttributeValue(String("filterIndices"), direct)));
  EXPECT_EQ(filter.HasFilterIndices(), 0);

  Array<int> written;
  for (int value : {3, 1, 4, 1, 5}) written.Append(value);
  ASSERT_TRUE(filter.SetFilterIndices(written).Ok());
  EXPECT_EQ(filter.HasFilterIndices(), 1);

  // The library fills the caller's own array (it replaces what the array held).
  read.Append(99);
  ASSERT_TRUE(filter.GetFilterIndices(read).Ok());
  EXPECT_EQ(std::vector<int>(read.GetStorage(), read.GetStorage() + read.GetCount()),
            (std::vector<int>{3, 1, 4, 1, 5}));

  kt::FailOperation("GetAttributeValue", "filterIndices");
  EXPECT_EQ(Codes(filter.GetFilterIndices(read)), std::vector<int>{kovra_api::kovraErrorRefused});
  kt::ResetHooks();
  ASSERT_TRUE(filter.UnsetFilterIndices().Ok());
  EXPECT_EQ(filter.HasFilterIndices(), 0);
}

}  // namespace
}  // namespace frame_test
