// What the mechatronics schema makes particular: the open list of doubles, the four classes built
// on classes of the module, the registration body that three classes share, the two enumerations
// with the same texts, the order of eCoordinateExtentEnum, the colour of Route, and the deprecated
// alias LocationAssigment.

#include <kovraExtensions/kovra60.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/schema_fixture.h"

namespace schema_test {
namespace {

std::vector<double> Values(const Array<double>& array) {
  std::vector<double> values;
  for (int i = 0; i < array.GetCount(); ++i) values.push_back(array[i]);
  return values;
}

void Fill(Array<double>& array, const std::vector<double>& values) {
  for (double value : values) array.Append(value);
}

class MechatronicsTest : public SchemaTest {};

// --- The open list of doubles of RouteSection

TEST_F(MechatronicsTest, SpaceFactorsPassTheCallersArrayThroughInBothDirections) {
  const std::vector<std::vector<double>> lists = {
      {},
      {0.5, 1.25, -3.0, 4.0, 1e-9, 6.5, 7.0, 8.75, 9.0, 10.0, 11.0, 12.0, 13.5, 14.0, 15.0, 16.0}};
  for (const std::vector<double>& list : lists) {
    SCOPED_TRACE(std::to_string(list.size()) + " values");
    kovra60::RouteSection section;
    Array<double> in;
    Fill(in, list);

    kovra_api::Result set;
    const Log setLog = Logged([&] { set = section.SetSpaceFactors(in); });
    EXPECT_TRUE(set.Ok());
    EXPECT_EQ(setLog, Log{"SetAttributeValue(spaceFactors, double[])"});
    EXPECT_EQ(Values(in), list);              // the caller's array is left as it was
    EXPECT_NE(section.HasSpaceFactors(), 0);  // an empty list is stored, not unset

    Array<double> out;
    Fill(out, {99.0});
    kovra_api::Result get;
    const Log getLog = Logged([&] { get = section.GetSpaceFactors(out); });
    EXPECT_TRUE(get.Ok());
    EXPECT_EQ(getLog, Log{"GetAttributeValue(spaceFactors, double[])"});
    EXPECT_EQ(Values(out), list);  // the library fills the caller's array, nothing cuts it
  }
}

TEST_F(MechatronicsTest, SpaceFactorsGetterLeavesTheCallersArrayToTheLibrary) {
  kovra60::RouteSection section;
  Array<double> stored;
  Fill(stored, {1.0, 2.0});
  ASSERT_TRUE(section.SetSpaceFactors(stored).Ok());

  // When the read fails the library leaves the array alone, and so does the member: it is not
  // emptied first and nothing is copied into it afterwards.
  kt::FailOperation("GetAttributeValue", "spaceFactors");
  Array<double> out;
  Fill(out, {7.0, 8.0, 9.0});
  const kovra_api::Result result = section.GetSpaceFactors(out);
  EXPECT_TRUE(result.HasError());
  EXPECT_EQ(Values(out), (std::vector<double>{7.0, 8.0, 9.0}));

  kt::ResetHooks();
  const Log unset = Logged([&] { EXPECT_TRUE(section.UnsetSpaceFactors().Ok()); });
  EXPECT_EQ(unset, Log{"ResetAttributeValue(spaceFactors)"});
  EXPECT_EQ(section.HasSpaceFactors(), 0);
}

// --- The four classes built on classes of the module

struct Chain {
  const char* name;
  const char* libraryBase;  // the library constructor that runs first
  const short* baseId;
  const short* ownId;
  Object* (*construct)();
  Object* (*constructWithOwner)(Object* owner);
};

template <class C>
Object* Construct() {
  return new C();
}
template <class C>
Object* ConstructWithOwner(Object* owner) {
  return new C(owner);
}

const Chain kChains[] = {
    {"FrameSignal", "Structure()", &kovra60::kovraClassSignal, &kovra60::kovraClassFrameSignal,
     Construct<kovra60::FrameSignal>, ConstructWithOwner<kovra60::FrameSignal>},
    {"FrameSignalRevision", "StructureRevision()", &kovra60::kovraClassSignalRevision,
     &kovra60::kovraClassFrameSignalRevision, Construct<kovra60::FrameSignalRevision>,
     ConstructWithOwner<kovra60::FrameSignalRevision>},
    {"AllocationGroup", "Managed()", &kovra60::kovraClassGeneralRelationGroup,
     &kovra60::kovraClassAllocationGroup, Construct<kovra60::AllocationGroup>,
     ConstructWithOwner<kovra60::AllocationGroup>},
    {"AllocationGroupRevision", "Managed()", &kovra60::kovraClassGeneralRelationGroupRevision,
     &kovra60::kovraClassAllocationGroupRevision, Construct<kovra60::AllocationGroupRevision>,
     ConstructWithOwner<kovra60::AllocationGroupRevision>},
};

TEST_F(MechatronicsTest, ChainedClassesGiveInitDataTheBaseIdFirstAndTheirOwnLast) {
  for (const Chain& chain : kChains) {
    ASSERT_NE(*chain.baseId, kovra_api::kovraClassUnregistered) << chain.name;
    ASSERT_NE(*chain.baseId, *chain.ownId) << chain.name;
    const Log expected = {chain.libraryBase, InitData(*chain.baseId), InitData(*chain.ownId)};
    for (int way = 0; way < 3; ++way) {
      SCOPED_TRACE(std::string(chain.name) + (way == 0   ? " default constructor"
                                              : way == 1 ? " owner constructor, no owner"
                                                         : " factory"));
      Object* object = nullptr;
      const Log log = Logged([&] {
        object = way == 0   ? chain.construct()
                 : way == 1 ? chain.constructWithOwner(nullptr)
                            : Core.Create(chain.name);
      });
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(ChainAfter(chain.libraryBase, log), expected);
      EXPECT_EQ(object->GetClassId(), *chain.ownId);
      EXPECT_EQ(object->GetDescriptor(), Core.Find(chain.name));
      delete object;
    }
  }
}

TEST_F(MechatronicsTest, ChainedClassRefusedByItsOwnerClearsTheDataAfterBothIds) {
  kovra60::Signal owner;
  for (const Chain& chain : kChains) {
    SCOPED_TRACE(chain.name);
    kt::RefuseAttachments("the owner takes no more children");
    int code = 0;
    std::string message;
    const Log log = Logged([&] {
      try {
        delete chain.constructWithOwner(&owner);
      } catch (const kovra_api::Exception& exception) {
        code = exception.GetCode();
        message = Str(exception.GetMessage());
      }
    });
    kt::ResetHooks();
    EXPECT_EQ(code, kovra_api::kovraErrorBadArgument);
    EXPECT_EQ(message, "the owner takes no more children");
    EXPECT_EQ(Only(log, {"InitData("}),
              (Log{InitData(*chain.baseId), InitData(*chain.ownId), InitData(0)}));
  }
}

TEST_F(MechatronicsTest, ChainedClassesRegisterOnlyTheirOwnFieldsAndInheritTheBasesMembers) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> own = {
      {"FrameSignal", {}},
      {"FrameSignalRevision", {}},
      {"AllocationGroup", {"structureRefs", "targetRef", "sourceRef"}},
      {"AllocationGroupRevision", {}},
  };
  for (const auto& [name, fields] : own) {
    const ClassDescriptor* descriptor = Core.Find(name);
    ASSERT_NE(descriptor, nullptr) << name;
    std::vector<std::string> registered;
    for (int i = 0; i < descriptor->GetFieldCount(); ++i) {
      registered.push_back(Str(descriptor->GetField(i).GetName()));
    }
    EXPECT_EQ(registered, fields) << name;
  }

  // The base's members work on the derived object's own storage, under the base's fields.
  kovra60::FrameSignalRevision revision;
  EXPECT_TRUE(revision.SetValueURI(String("#signal-value-1")).Ok());
  EXPECT_EQ(Str(revision.GetValueURI()), "#signal-value-1");
  EXPECT_NE(revision.HasValueURI(), 0);

  kovra60::AllocationGroup group;
  EXPECT_TRUE(group.SetGroupId(String("G-17")).Ok());
  EXPECT_EQ(Str(group.GetGroupId()), "G-17");
  EXPECT_TRUE(group.UnsetGroupId().Ok());
  EXPECT_EQ(group.HasGroupId(), 0);

  kovra60::AllocationGroupRevision groupRevision;
  EXPECT_TRUE(groupRevision.AddMemberURI(String("#relation-1")).Ok());
  EXPECT_TRUE(groupRevision.SetRevision(String("B")).Ok());
  EXPECT_EQ(groupRevision.NumberOfMemberURIs(), 1);
  EXPECT_EQ(Str(groupRevision.GetRevision()), "B");
}

// --- The registration body shared by three measured properties

struct MeasuredProperty {
  const char* name;
  short* id;
  Log (*members)();  // what AddValueWithUnit, AddRangeWithUnit, Get.. and Delete.. ask for
};

template <class C>
Log MembersOf() {
  C property;
  return Logged([&] {
    property.AddValueWithUnit();
    property.AddRangeWithUnit();
    property.GetRangeWithUnit();
    property.DeleteValueWithUnit();
  });
}

TEST_F(MechatronicsTest, SharedRegistrationBodyRegistersTheSameFieldsWhileEachClassKeepsItsKeys) {
  const MeasuredProperty properties[] = {
      {"CompatibleWireSize", &kovra60::kovraClassCompatibleWireSize,
       MembersOf<kovra60::CompatibleWireSize>},
      {"CrossSectionalArea", &kovra60::kovraClassCrossSectionalArea,
       MembersOf<kovra60::CrossSectionalArea>},
      {"OutsideDiameter", &kovra60::kovraClassOutsideDiameter, MembersOf<kovra60::OutsideDiameter>},
  };
  const std::string value = Core("ValueWithUnit");
  const std::string range = Core("RangeWithUnit");
  const Log fields = {
      "RegisterField(ValueWithUnit, 7)", "SetFieldClass(ValueWithUnit, " + value + ", 0)",
      "RegisterField(RangeWithUnit, 7)", "SetFieldClass(RangeWithUnit, " + range + ", 0)"};
  for (const MeasuredProperty& property : properties) {
    SCOPED_TRACE(property.name);
    const Log calls = DescriptorCalls(property.name, *property.id);
    EXPECT_EQ(Only(calls, {"RegisterField(", "SetField"}), fields);
    EXPECT_EQ(calls.back(), fields.back());

    const std::string valueKey = Core.Key(property.name, "ValueWithUnit");
    const std::string rangeKey = Core.Key(property.name, "RangeWithUnit");
    EXPECT_EQ(
        Only(property.members(),
             {"HasField(", "AddElement(", "GetElementsByField(", "DeleteElementsByField("}),
        (Log{"HasField(" + valueKey + ", 4)", "AddElement(" + value + ", " + valueKey + ")",
             "HasField(" + rangeKey + ", 4)", "AddElement(" + range + ", " + rangeKey + ")",
             "GetElementsByField(" + rangeKey + ")", "DeleteElementsByField(" + valueKey + ")"}));
  }
}

// --- eRatedCurrentEnum and eRatedVoltageEnum: the same texts, two classes

template <class A, class B, class = void>
struct Comparable : std::false_type {};
template <class A, class B>
struct Comparable<A, B, std::void_t<decltype(std::declval<const A&>() == std::declval<const B&>())>>
    : std::true_type {};

static_assert(Comparable<kovra60::eRatedCurrentEnum, kovra60::eRatedCurrentEnum>::value);
static_assert(Comparable<kovra60::eRatedVoltageEnum, kovra60::eRatedVoltageEnum>::value);
static_assert(!Comparable<kovra60::eRatedCurrentEnum, kovra60::eRatedVoltageEnum>::value,
              "no operator compares a current rating type with a voltage rating type");
static_assert(!Comparable<kovra60::eRatedVoltageEnum, kovra60::eRatedCurrentEnum>::value);

TEST_F(MechatronicsTest, RatedCurrentAndVoltageTypesShareTheirTextsButNotTheirIdsOrValueObjects) {
  using namespace kovra60;
  EXPECT_NE(kovraFieldEnumRatedCurrentEnum, kovraFieldEnumRatedVoltageEnum);

  const kovra_api::FieldDescriptor* current = Core.Find("RatedCurrent")->FindField(String("type"));
  const kovra_api::FieldDescriptor* voltage = Core.Find("RatedVoltage")->FindField(String("type"));
  ASSERT_NE(current, nullptr);
  ASSERT_NE(voltage, nullptr);
  EXPECT_EQ(current->GetKind(), kovraFieldEnumRatedCurrentEnum);
  EXPECT_EQ(voltage->GetKind(), kovraFieldEnumRatedVoltageEnum);
  EXPECT_EQ(Str(current->GetClass()), "RatedCurrentEnum");
  EXPECT_EQ(Str(voltage->GetClass()), "RatedVoltageEnum");
  ASSERT_EQ(current->GetAllowedValueCount(), 5);
  ASSERT_EQ(voltage->GetAllowedValueCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Str(current->GetAllowedValue(i)), Str(voltage->GetAllowedValue(i)));
  }

  // Value objects of the same texts, one set per class.
  const std::pair<const eRatedCurrentEnum*, const eRatedVoltageEnum*> pairs[] = {
      {&eRatedCurrentEnumUnset, &eRatedVoltageEnumUnset},
      {&eRatedCurrentEnumAc5Phase, &eRatedVoltageEnumAc5Phase},
      {&eRatedCurrentEnumAc3Phase, &eRatedVoltageEnumAc3Phase},
      {&eRatedCurrentEnumDc, &eRatedVoltageEnumDc},
      {&eRatedCurrentEnumAcSinglePhase, &eRatedVoltageEnumAcSinglePhase},
  };
  for (const auto& [c, v] : pairs) {
    ASSERT_NE(c->GetValue(), nullptr);
    ASSERT_NE(v->GetValue(), nullptr);
    EXPECT_STREQ(c->GetValue(), v->GetValue());
  }

  // Each rating stores the text and reads back an object of its own class.
  RatedCurrent ratedCurrent;
  RatedVoltage ratedVoltage;
  ASSERT_TRUE(ratedCurrent.SetType(eRatedCurrentEnumAc3Phase).Ok());
  ASSERT_TRUE(ratedVoltage.SetType(eRatedVoltageEnumAc3Phase).Ok());
  EXPECT_EQ(ratedCurrent.GetType(), eRatedCurrentEnumAc3Phase);
  EXPECT_EQ(ratedVoltage.GetType(), eRatedVoltageEnumAc3Phase);
  EXPECT_EQ(ratedVoltage.GetType(), eRatedVoltageEnum("ac3Phase"));

  // Each class has its own message.
  eRatedVoltageEnum held("dc");
  try {
    held = "Ac3Phase";
    ADD_FAILURE() << "no exception";
  } catch (const kovra_api::Exception& exception) {
    EXPECT_EQ(exception.GetCode(), kovra_api::kovraErrorBadArgument);
    EXPECT_EQ(Str(exception.GetMessage()), "Ac3Phase is not a valid eRatedVoltageEnum");
  }
  EXPECT_EQ(held, eRatedVoltageEnumDc);
  eRatedCurrentEnum currentHeld("dc");
  try {
    currentHeld = "Ac3Phase";
    ADD_FAILURE() << "no exception";
  } catch (const kovra_api::Exception& exception) {
    EXPECT_EQ(Str(exception.GetMessage()), "Ac3Phase is not a valid eRatedCurrentEnum");
  }
}

// --- eCoordinateExtentEnum: z before x and y

TEST_F(MechatronicsTest, CoordinateExtentTypesAreZThenXThenY) {
  using namespace kovra60;
  const kovra_api::FieldDescriptor* type = Core.Find("CoordinateExtent")->FindField(String("type"));
  ASSERT_NE(type, nullptr);
  std::vector<std::string> allowed;
  for (int i = 0; i < type->GetAllowedValueCount(); ++i) {
    allowed.push_back(Str(type->GetAllowedValue(i)));
  }
  EXPECT_EQ(allowed, (std::vector<std::string>{"unset", "z", "x", "y"}));
  EXPECT_NE(type->IsRequired(), 0);

  const std::pair<const char*, const eCoordinateExtentEnum*> values[] = {
      {"unset", &eCoordinateExtentEnumUnset},
      {"z", &eCoordinateExtentEnumZ},
      {"x", &eCoordinateExtentEnumX},
      {"y", &eCoordinateExtentEnumY}};
  for (const auto& [text, object] : values) {
    EXPECT_STREQ(object->GetValue(), text);
    EXPECT_EQ(eCoordinateExtentEnum(text), *object) << text;
  }
}

// --- The colour of Route

TEST_F(MechatronicsTest, RouteColourGivenANullBufferCopiesNothing) {
  kovra60::Route route;
  const double colour[3] = {0.2, 0.4, 0.6};
  ASSERT_TRUE(route.SetColour(colour).Ok());

  kovra_api::Result result;
  const Log log = Logged([&] { result = route.GetColour(nullptr); });
  EXPECT_TRUE(result.Ok());  // the library's result of the read, unchanged
  EXPECT_EQ(log, Log{"GetAttributeValue(colour, double[])"});

  double out[4] = {9.0, 9.0, 9.0, 9.0};
  ASSERT_TRUE(route.GetColour(out).Ok());
  EXPECT_EQ(std::vector<double>(out, out + 4), (std::vector<double>{0.2, 0.4, 0.6, 9.0}));
}

// --- The deprecated alias LocationAssigment

TEST_F(MechatronicsTest, LocationAssigmentIsAnAliasOfLocationAssignment) {
  using namespace kovra60;
  ASSERT_NE(kovraClassLocationAssignment, kovraClassLocationAssigment);

  // Its constructors install its own class but give InitData LocationAssignment's id.
  for (const bool withOwner : {false, true}) {
    SCOPED_TRACE(withOwner ? "owner constructor, no owner" : "default constructor");
    LocationAssigment* alias = nullptr;
    const Log log = Logged(
        [&] { alias = withOwner ? new LocationAssigment(nullptr) : new LocationAssigment(); });
    EXPECT_EQ(Only(log, {"InitData("}), Log{InitData(kovraClassLocationAssignment)});
    EXPECT_EQ(alias->GetClassId(), kovraClassLocationAssignment);
    delete alias;
  }

  // The library builds a LocationAssignment wherever it creates an object for the alias.
  Object* made = nullptr;
  const Log log = Logged([&] { made = Core.Create("LocationAssigment"); });
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Only(log, {"InitData("}), Log{InitData(kovraClassLocationAssignment)});
  EXPECT_EQ(made->GetClassId(), kovraClassLocationAssignment);
  EXPECT_EQ(made->GetDescriptor(), Core.Find("LocationAssignment"));
  EXPECT_NE(dynamic_cast<LocationAssignment*>(made), nullptr);
  delete made;

  // Its descriptor: no version, the plain base text, SetDeprecated(1) last and no fields; only
  // its initializer writes its own class id.
  const Log calls = DescriptorCalls("LocationAssigment", kovraClassLocationAssigment);
  EXPECT_EQ(Only(calls, {"SetVersion("}), Log{});
  EXPECT_EQ(Only(calls, {"SetBaseClass(", "SetEquivalenceClass("}),
            (Log{"SetBaseClass(GeneralRelation)", "SetEquivalenceClass(GeneralRelation)"}));
  EXPECT_EQ(Only(calls, {"RegisterField("}), Log{});
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "SetDeprecated(1)");
  const Log assignment = DescriptorCalls("LocationAssignment", kovraClassLocationAssignment);
  EXPECT_EQ(Only(assignment, {"SetVersion("}), Log{"SetVersion(6.0 KOVRAMechatronicsSchema.xsd)"});
  EXPECT_EQ(Only(assignment, {"SetBaseClass("}),
            Log{"SetBaseClass(" + Core("GeneralRelation") + ")"});
}

}  // namespace
}  // namespace schema_test
