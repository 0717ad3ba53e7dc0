// Registration: the descriptor initializers the link nodes hand to the library, the facts they
// give each descriptor, the class ids and the factories.

#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_bus60.h>
#include <kovraExtensions/kovra_test60.h>

#include <string>
#include <vector>

#include "fixture.h"

namespace frame_test {
namespace {

using kovra_api::ClassDescriptor;
using kovra_api::Library;
using kovra_api::LinkRecord;

// The calls every core descriptor receives before its fields.
Log CoreHeader(const std::string& name, const std::string& xmlType, const std::string& base,
               const std::string& equivalence) {
  return {"GetClass()",
          "SetVersion(6.0 KOVRAVYSSchema.xsd)",
          "SetName(" + name + ")",
          "SetSchemaName(" + xmlType + ")",
          "SetNamespace(" + kCore + ", )",
          "SetMakeFunction()",
          "SetBaseClass(" + base + ")",
          "SetEquivalenceClass(" + equivalence + ")"};
}

Log Joined(Log first, const Log& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::string AllowedValues(const char* const* values) {
  std::string joined;
  for (const char* const* value = values; *value != nullptr; ++value) {
    if (value != values) joined += "|";
    joined += *value;
  }
  return joined;
}

class RegistrationTest : public FrameTest {};

// Must run before anything in the process registered the classes: with ctest each test has a
// process of its own; in a single-process run an earlier test may already have registered them.
TEST(RegistrationBeforeInitialize, ClassIdsAreUnregisteredAndConstructorsPassThem) {
  if (Library::GetClassCount() > 0) GTEST_SKIP() << "classes already registered in this process";
  const short* ids[] = {&kovra60::kovraClassGUID,
                        &kovra60::kovraClassGUIDTable,
                        &kovra60::kovraClassMassConstraints,
                        &kovra60::kovraClassMonikerContext,
                        &kovra60::kovraClassMonikerDataRef,
                        &kovra60::kovraClassMonikerGUIDRef,
                        &kovra60::kovraClassMonikerPath,
                        &kovra60::kovraClassMonikerRef,
                        &kovra60::kovraClassMonikerRefSet,
                        &kovra60::kovraClassPartConstraints,
                        &kovra60::kovraClassRepresentationData,
                        &kovra60::kovraClassVYRep,
                        &kovra_bus60::kovraClassTransferMode,
                        &kovra_test60::kovraClassSequenced,
                        &kovra_test60::kovraClassColoured};
  for (const short* id : ids) EXPECT_EQ(*id, kovra_api::kovraClassUnregistered);

  const Log log = Logged([] { kovra60::GUID guid; });
  EXPECT_EQ(Count(log, "InitData(-999)"), 1) << ::testing::PrintToString(log);
}

TEST_F(RegistrationTest, InitializeRegistersEveryClassOfBothModules) {
  // No class refused (the families description links a derived class before its base), and a
  // further run registers nothing new and refuses nothing.
  EXPECT_TRUE(registration_.Ok()) << Str(registration_.GetMessage());
  const int classes = Library::GetClassCount();
  kovra_api::Result again = Library::Initialize();
  EXPECT_TRUE(again.Ok()) << Str(again.GetMessage());
  EXPECT_EQ(Library::GetClassCount(), classes);

  const std::string core = kCore + ":";
  const std::string business = kBusiness + ":";
  const std::string families = kFamilies + ":";
  const std::vector<std::pair<std::string, const short*>> cases = {
      {core + "GUID", &kovra60::kovraClassGUID},
      {core + "GUIDTable", &kovra60::kovraClassGUIDTable},
      {core + "MonikerRef", &kovra60::kovraClassMonikerRef},
      {core + "VYRep", &kovra60::kovraClassVYRep},
      {core + "PartConstraints", &kovra60::kovraClassPartConstraints},
      {business + "TransferMode", &kovra_bus60::kovraClassTransferMode},
      {business + "AliasTypeDef", &kovra_bus60::kovraClassAliasTypeDef},
      {families + "Sequenced", &kovra_test60::kovraClassSequenced},
      {families + "Coloured", &kovra_test60::kovraClassColoured},
  };
  std::vector<short> seen;
  for (const auto& [name, id] : cases) {
    SCOPED_TRACE(name);
    const ClassDescriptor* descriptor = Library::FindClass(kovra_api::String(name.c_str()));
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(*id, descriptor->GetId());
    EXPECT_NE(*id, kovra_api::kovraClassUnregistered);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), *id), 0) << "id given twice";
    seen.push_back(*id);
  }
}

TEST_F(RegistrationTest, DescribeWithoutRecordOrDescriptorDoesNothing) {
  kovra_api::DescribeFunction describe = DescribeOf("GUID");
  ASSERT_NE(describe, nullptr);
  const short id = kovra60::kovraClassGUID;

  int result = -1;
  Log log = Logged([&] { result = describe(nullptr); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(kovra60::kovraClassGUID, id);
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);

  int sentinel = 0;
  LinkRecord record = {&sentinel, nullptr, nullptr};
  log = Logged([&] { result = describe(&record); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(record.library, &sentinel);
  EXPECT_EQ(record.descriptor, nullptr);
  EXPECT_EQ(record.classId, nullptr);
  EXPECT_EQ(kovra60::kovraClassGUID, id);
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}

TEST_F(RegistrationTest, DescribeGUIDTakesTheIdPublishesItsVariableAndFillsTheDescriptor) {
  kovra_api::DescribeFunction describe = DescribeOf("GUID");
  ASSERT_NE(describe, nullptr);
  ClassIdGuard guard(kovra60::kovraClassGUID);
  ClassDescriptor descriptor(42);
  int sentinel = 0;
  LinkRecord record = {&sentinel, &descriptor, nullptr};

  int result = -1;
  const Log log = Logged([&] { result = describe(&record); });

  EXPECT_EQ(result, 1);
  EXPECT_EQ(kovra60::kovraClassGUID, 42);
  EXPECT_EQ(record.classId, &kovra60::kovraClassGUID);
  EXPECT_EQ(record.library, &sentinel);
  EXPECT_EQ(record.descriptor, &descriptor);
  EXPECT_EQ(log, Joined(CoreHeader("GUID", "GUIDType", kCore + ":DescriptionObject", "EmptyString"),
                        {"RegisterField(value, 4)", "SetFieldRequired(value, 1)"}));

  // The factory given is the class's: it builds a GUID bound to the id just taken.
  kovra_api::MakeFunction make = descriptor.GetMakeFunction();
  ASSERT_NE(make, nullptr);
  kovra_api::Object* made = nullptr;
  const Log madeLog = Logged([&] { made = make(); });
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<kovra60::GUID*>(made), nullptr);
  EXPECT_EQ(Only(After(madeLog, "DescriptionObject()"), {"InitData("}), Log{"InitData(42)"})
      << ::testing::PrintToString(madeLog);
  delete made;
}

TEST_F(RegistrationTest, RerunOverwritesTheClassId) {
  kovra_api::DescribeFunction describe = DescribeOf("GUID");
  ASSERT_NE(describe, nullptr);
  ClassIdGuard guard(kovra60::kovraClassGUID);
  for (short id : {7, 9}) {
    ClassDescriptor descriptor(id);
    LinkRecord record = {nullptr, &descriptor, nullptr};
    Log log = Logged([&] { EXPECT_EQ(describe(&record), 1); });
    EXPECT_EQ(kovra60::kovraClassGUID, id);
    EXPECT_EQ(log.size(), 10u) << "every run repeats every step";
  }
}

TEST_F(RegistrationTest, CoreDescriptorsReceiveTheirFactsInOrder) {
  const std::string refEntity = std::to_string(kovra60::kovraFieldEnumRefEntityType);
  const std::string mass = std::to_string(kovra60::kovraFieldEnumMassConstraintsUnitType);
  struct Case {
    std::string name;
    short* id;
    Log expected;
  };
  const std::vector<Case> cases = {
      {"MassConstraints", &kovra60::kovraClassMassConstraints,
       Joined(CoreHeader("MassConstraints", "MassConstraintsType", "Object", "EmptyString"),
              {"RegisterField(maximum, 3)", "RegisterField(minimum, 3)",
               "RegisterField(units, " + mass + ")",
               "SetFieldClass(units, MassConstraintsUnitType, 0)",
               "SetFieldAllowedValues(units, unset|milligrams|kilograms|pounds|grams)",
               "SetFieldDefault(units, kilograms)"})},
      {"MonikerRef", &kovra60::kovraClassMonikerRef,
       Joined(
           CoreHeader("MonikerRef", "EntityMonikerRefType", kCore + ":EntityRef", "EntityRef"),
           {"RegisterField(type, " + refEntity + ")", "SetFieldClass(type, RefEntityType, 0)",
            "SetFieldAllowedValues(type, unset|vertex|edge|face|body)",
            "SetFieldDefault(type, face)", "RegisterField(GUIDTable, 7)",
            "SetFieldClass(GUIDTable, " + kCore + ":GUIDTable, 0)", "RegisterField(Target, 7)",
            "SetFieldClass(Target, " + kCore + ":MonikerRefSet, 0)", "RegisterField(Adjacent, 8)",
            "SetFieldClass(Adjacent, " + kCore + ":MonikerRefSet, 0)"})},
      // The qualified base, the plain equivalence class and no field class for the URI reference.
      {"MonikerContext", &kovra60::kovraClassMonikerContext,
       Joined(CoreHeader("MonikerContext", "MonikerContextPropertyType", kCore + ":Attribute",
                         "Attribute"),
              {"RegisterField(contextRef, 9)", "RegisterField(GUID, 8)",
               "SetFieldClass(GUID, " + kCore + ":GUID, 0)"})},
      {"MonikerDataRef", &kovra60::kovraClassMonikerDataRef,
       Joined(CoreHeader("MonikerDataRef", "MonikerDataRefType", "Object", "EmptyString"),
              {"RegisterField(guidRef, 5)", "SetFieldClass(guidRef, " + kCore + ":IdObject, 0)",
               "SetFieldRequired(guidRef, 1)", "RegisterField(entityId, 2)",
               "SetFieldRequired(entityId, 1)"})},
      {"MonikerRefSet", &kovra60::kovraClassMonikerRefSet,
       Joined(
           CoreHeader("MonikerRefSet", "MonikerRefType", "Object", "EmptyString"),
           {"RegisterField(Moniker, 8)", "SetFieldClass(Moniker, " + kCore + ":MonikerDataRef, 0)",
            "RegisterField(MonikerGUID, 7)",
            "SetFieldClass(MonikerGUID, " + kCore + ":MonikerGUIDRef, 0)",
            "RegisterField(MonikerPath, 7)",
            "SetFieldClass(MonikerPath, " + kCore + ":MonikerPath, 0)"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DescribeRun run = RunDescribe(c.name, *c.id);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.log, c.expected);
  }
}

TEST_F(RegistrationTest, EnumeratedFieldTakesTheFieldKindIdHeldAtRegistration) {
  // The id is read when the descriptor is filled, not copied when the module was loaded.
  const int saved = kovra60::kovraFieldEnumMassConstraintsUnitType;
  kovra60::kovraFieldEnumMassConstraintsUnitType = 4242;
  DescribeRun run = RunDescribe("MassConstraints", kovra60::kovraClassMassConstraints);
  kovra60::kovraFieldEnumMassConstraintsUnitType = saved;
  EXPECT_EQ(Count(run.log, "RegisterField(units, 4242)"), 1) << ::testing::PrintToString(run.log);
}

TEST_F(RegistrationTest, FormatFieldsShareOneListAndDifferInDefaultAndRequired) {
  ASSERT_EQ(kovra60::kRepresentationFormatValueCount, 41);
  ASSERT_EQ(kovra60::kRepresentationFormatValues[41], nullptr);
  ASSERT_STREQ(kovra60::kRepresentationFormatValues[0], "unset");
  const std::string format = std::to_string(kovra60::kovraFieldEnumRepresentationFormatType);
  const std::string allowed =
      "SetFieldAllowedValues(format, " + AllowedValues(kovra60::kRepresentationFormatValues) + ")";

  DescribeRun vyrep = RunDescribe("VYRep", kovra60::kovraClassVYRep);
  DescribeRun data = RunDescribe("RepresentationData", kovra60::kovraClassRepresentationData);

  const Log vyrepFacets = Only(
      vyrep.log, {"RegisterField(format", "SetFieldClass(format", "SetFieldAllowedValues(format",
                  "SetFieldRequired(format", "SetFieldDefault(format"});
  EXPECT_EQ(vyrepFacets, (Log{"RegisterField(format, " + format + ")",
                              "SetFieldClass(format, RepresentationFormatType, 0)", allowed,
                              std::string("SetFieldDefault(format, ") +
                                  kovra60::kRepresentationFormatValues[8] + ")"}));
  const Log dataFacets = Only(
      data.log, {"RegisterField(format", "SetFieldClass(format", "SetFieldAllowedValues(format",
                 "SetFieldRequired(format", "SetFieldDefault(format"});
  EXPECT_EQ(dataFacets, (Log{"RegisterField(format, " + format + ")",
                             "SetFieldClass(format, RepresentationFormatType, 0)", allowed,
                             "SetFieldRequired(format, 1)"}));

  // "units": an enumeration with its default in VYRep, a plain string in RepresentationData.
  const std::string parts = std::to_string(kovra60::kovraFieldEnumPartUnitsType);
  EXPECT_EQ(Only(vyrep.log, {"RegisterField(units", "SetFieldClass(units",
                             "SetFieldAllowedValues(units", "SetFieldDefault(units"}),
            (Log{"RegisterField(units, " + parts + ")", "SetFieldClass(units, PartUnitsType, 0)",
                 "SetFieldAllowedValues(units, unset|millimetres|inches)",
                 "SetFieldDefault(units, millimetres)"}));
  EXPECT_EQ(Only(data.log, {"RegisterField(units", "SetField"}),
            (Log{"RegisterField(units, 4)", "SetFieldClass(format, RepresentationFormatType, 0)",
                 allowed, "SetFieldRequired(format, 1)"}));
}

TEST_F(RegistrationTest, FactoryWithoutMemoryReturnsNullAndConstructsNothing) {
  const ClassDescriptor* descriptor =
      Library::FindClass(kovra_api::String((kCore + ":GUID").c_str()));
  ASSERT_NE(descriptor, nullptr);
  kovra_api::MakeFunction make = descriptor->GetMakeFunction();
  ASSERT_NE(make, nullptr);

  const kt::AllocatorCounts before = kt::GetAllocatorCounts();
  kovra_api::Object* made = reinterpret_cast<kovra_api::Object*>(1);
  const Log log = Logged([&] {
    kt::FailAllocations(1);
    made = make();
  });
  const kt::AllocatorCounts after = kt::GetAllocatorCounts();
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(after.objectNews, before.objectNews + 1);
  EXPECT_EQ(after.objectDeletes, before.objectDeletes);
  EXPECT_TRUE(Only(log, {"DescriptionObject()", "IdObject()", "InitData("}).empty())
      << ::testing::PrintToString(log);

  // With memory the same factory builds a registered GUID.
  made = make();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClassId(), kovra60::kovraClassGUID);
  delete made;
}

}  // namespace
}  // namespace frame_test
