// Value fields on the families description (Valued): the scalar families in one table, the
// integer list, the enumerated fields of a module and of a library enumeration, and a field whose
// members act on another field.

#include <kovraExtensions/kovra_test60.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "support/fixture.h"

namespace frame_test {
namespace {

using kovra_api::Array;
using kovra_api::Result;
using kovra_api::String;
using kovra_test60::Valued;

class ValuesTest : public FrameTest {};

// The text stored under a field, read through the generic interface.
std::string StoredText(const kovra_api::Object& object, const char* name) {
  String text;
  object.GetAttributeValue(String(name), text);
  return Str(text);
}

// A value as expectations compare it: a library string by its text.
template <class T>
auto Plain(const T& value) {
  if constexpr (std::is_same_v<T, String>) {
    return Str(value);
  } else {
    return value;
  }
}

// The four members of a scalar field: absent reads give the empty value, Has tells a stored
// empty value, a failed read gives the empty value again, each member makes its one call on its
// own field, and the setter and unsetter pass the library's result.
template <class T, class P>
void RoundTrip(const std::string& field, const std::string& form, T (Valued::*get)() const,
               int (Valued::*has)() const, Result (Valued::*set)(P), Result (Valued::*unset)(),
               const T& empty, const T& value) {
  SCOPED_TRACE(field);
  Valued object;
  EXPECT_EQ(Plain((object.*get)()), Plain(empty));
  EXPECT_EQ((object.*has)(), 0);

  ASSERT_TRUE((object.*set)(empty).Ok());
  EXPECT_EQ((object.*has)(), 1) << "a stored empty value is a value";
  const Log log = Logged([&] {
    EXPECT_TRUE((object.*set)(value).Ok());
    EXPECT_EQ((object.*has)(), 1);
    EXPECT_EQ(Plain((object.*get)()), Plain(value));
    EXPECT_TRUE((object.*unset)().Ok());
  });
  EXPECT_EQ(log,
            (Log{"SetAttributeValue(" + field + ", " + form + ")", "HasField(" + field + ", 2)",
                 "GetAttributeValue(" + field + ", " + form + ")",
                 "ResetAttributeValue(" + field + ")"}));
  EXPECT_EQ((object.*has)(), 0);

  ASSERT_TRUE((object.*set)(value).Ok());
  kt::FailOperation("GetAttributeValue", field.c_str());
  EXPECT_EQ(Plain((object.*get)()), Plain(empty)) << "a failed read gives the empty value";
  kt::FailOperation("ResetAttributeValue", field.c_str());
  EXPECT_EQ(Codes((object.*unset)()), std::vector<int>{kovra_api::kovraErrorRefused});
  kt::ResetHooks();
  EXPECT_EQ((object.*has)(), 1);
  ASSERT_TRUE((object.*unset)().Ok());
  kt::FailOperation("SetAttributeValue", field.c_str());
  EXPECT_EQ(Codes((object.*set)(value)), std::vector<int>{kovra_api::kovraErrorRefused});
  kt::ResetHooks();
  EXPECT_EQ((object.*has)(), 0);
}

TEST_F(ValuesTest, ScalarFamiliesRoundTrip) {
  static_assert(std::is_same_v<decltype(std::declval<Valued&>().GetLabel()), String>);
  static_assert(std::is_same_v<decltype(std::declval<Valued&>().GetNote()), String>);
  const std::vector<std::function<void()>> cases = {
      [] {
        RoundTrip("enabled", "int", &Valued::GetEnabled, &Valued::HasEnabled, &Valued::SetEnabled,
                  &Valued::UnsetEnabled, 0, 1);
      },
      [] {
        RoundTrip("count", "int", &Valued::GetCount, &Valued::HasCount, &Valued::SetCount,
                  &Valued::UnsetCount, 0, -17);
      },
      [] {
        RoundTrip("weight", "double", &Valued::GetWeight, &Valued::HasWeight, &Valued::SetWeight,
                  &Valued::UnsetWeight, 0.0, 2.75);
      },
      [] {
        RoundTrip("label", "String", &Valued::GetLabel, &Valued::HasLabel, &Valued::SetLabel,
                  &Valued::UnsetLabel, String::EmptyString(), String("0f3a-77"));
      },
      [] {
        RoundTrip("Note", "String", &Valued::GetNote, &Valued::HasNote, &Valued::SetNote,
                  &Valued::UnsetNote, String::EmptyString(), String("PartRevision"));
      },
  };
  for (const auto& check : cases) check();
}

TEST_F(ValuesTest, StringGetterNeverHandsOutWhatAFailedReadLeft) {
  Valued object;
  ASSERT_TRUE(object.SetLabel("kept").Ok());
  kt::FailOperation("GetAttributeValue", "label");
  const String read = object.GetLabel();
  EXPECT_TRUE(read == String::EmptyString());
  EXPECT_NE(read.GetData(), nullptr) << "an empty text rather than no data";
}

TEST_F(ValuesTest, ActsOnMembersReadAndWriteTheOtherField) {
  Valued object;
  const Log log = Logged([&] {
    EXPECT_TRUE(object.SetLegacyWeight(4.5).Ok());
    EXPECT_EQ(object.HasLegacyWeight(), 1);
  });
  EXPECT_EQ(log, (Log{"SetAttributeValue(weight, double)", "HasField(weight, 2)"}));
  EXPECT_EQ(object.GetWeight(), 4.5);
  ASSERT_TRUE(object.UnsetLegacyWeight().Ok());
  EXPECT_EQ(object.HasWeight(), 0);
}

TEST_F(ValuesTest, IntegerListPassesTheCallersArrays) {
  Valued object;
  Array<int> read;
  Array<int> direct;
  EXPECT_EQ(Codes(object.GetCounts(read)),
            Codes(object.GetAttributeValue(String("counts"), direct)));
  EXPECT_EQ(object.HasCounts(), 0);

  Array<int> written;
  for (int value : {3, 1, 4, 1, 5}) written.Append(value);
  Log log = Logged([&] { ASSERT_TRUE(object.SetCounts(written).Ok()); });
  EXPECT_EQ(log, Log{"SetAttributeValue(counts, int[])"});
  EXPECT_EQ(object.HasCounts(), 1);

  // The library fills the caller's own array (it replaces what the array held).
  read.Append(99);
  log = Logged([&] { ASSERT_TRUE(object.GetCounts(read).Ok()); });
  EXPECT_EQ(log, Log{"GetAttributeValue(counts, int[])"});
  EXPECT_EQ(std::vector<int>(read.GetStorage(), read.GetStorage() + read.GetCount()),
            (std::vector<int>{3, 1, 4, 1, 5}));

  kt::FailOperation("GetAttributeValue", "counts");
  EXPECT_EQ(Codes(object.GetCounts(read)), std::vector<int>{kovra_api::kovraErrorRefused});
  kt::ResetHooks();
  ASSERT_TRUE(object.UnsetCounts().Ok());
  EXPECT_EQ(object.HasCounts(), 0);
}

TEST_F(ValuesTest, EnumeratedGetterBuildsFromTheStoredText) {
  Valued object;
  // Absent: no text at all gives "unset", and the failed read is no error of the getter's.
  EXPECT_EQ(object.GetShade().GetValue(), kovra_test60::eShadeUnset.GetValue());
  kt::FailOperation("GetAttributeValue", "shade");
  ASSERT_TRUE(object.SetAttributeValue(String("shade"), String("light")).Ok());
  EXPECT_EQ(object.GetShade().GetValue(), kovra_test60::eShadeUnset.GetValue());
  kt::ResetHooks();

  Log log = Logged([&] { ASSERT_TRUE(object.SetShade(kovra_test60::eShadeDark).Ok()); });
  EXPECT_EQ(log, Log{"SetAttributeValue(shade, String)"});
  EXPECT_EQ(StoredText(object, "shade"), "dark");
  log =
      Logged([&] { EXPECT_EQ(object.GetShade().GetValue(), kovra_test60::eShadeDark.GetValue()); });
  EXPECT_EQ(Only(log, {"GetAttributeValue"}), Log{"GetAttributeValue(shade, String)"});

  // A text outside the table: no value, the text kept, and no error anywhere.
  ASSERT_TRUE(object.SetAttributeValue(String("shade"), String("pale")).Ok());
  const kovra_test60::eShade shade = object.GetShade();
  EXPECT_EQ(shade.GetValue(), nullptr);
  EXPECT_EQ(Str(shade.GetText()), "pale");

  // An unvalued object stores its kept text unchecked; a refused write passes the result.
  ASSERT_TRUE(object.SetShade(kovra_test60::eShade("Dusky")).Ok());
  EXPECT_EQ(StoredText(object, "shade"), "Dusky");
  kt::FailOperation("SetAttributeValue", "shade");
  EXPECT_EQ(Codes(object.SetShade(kovra_test60::eShadeLight)),
            std::vector<int>{kovra_api::kovraErrorRefused});
}

TEST_F(ValuesTest, LibraryEnumerationsRoundTripLikeTheModulesOwn) {
  static_assert(std::is_same_v<decltype(std::declval<Valued&>().GetFormat()),
                               kovra60::eRepresentationFormatType>);
  Valued object;
  kt::FailOperation("GetAttributeValue", "format");
  EXPECT_STREQ(object.GetFormat().GetValue(), "unset");
  kt::ResetHooks();
  const char* const native = kovra60::kRepresentationFormatValues[8];
  const kovra60::eRepresentationFormatType chosen(native);
  ASSERT_NE(chosen.GetValue(), nullptr);
  ASSERT_TRUE(object.SetFormat(chosen).Ok());
  EXPECT_EQ(StoredText(object, "format"), native);
  EXPECT_TRUE(object.GetFormat() == chosen);

  ASSERT_TRUE(object.SetDataType(kovra60::eUserValueDataType("real")).Ok());
  EXPECT_EQ(StoredText(object, "dataType"), "real");
  EXPECT_STREQ(object.GetDataType().GetValue(), "real");
}

}  // namespace
}  // namespace frame_test
