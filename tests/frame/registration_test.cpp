// Registration on the families description: the descriptor initializers the link nodes hand to
// the library, the facts they give each descriptor (every facet, in order), the class ids and the
// factories, a deprecated alias class included.

#include <kovraExtensions/kovra_test60.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace frame_test {
namespace {

using kovra_api::ClassDescriptor;
using kovra_api::Library;
using kovra_api::LinkRecord;

// The calls every descriptor of the families description receives before its class facts; a
// deprecated class gets no version.
Log Header(const std::string& name, const std::string& xmlType, const std::string& base,
           const std::string& equivalence, bool deprecated = false) {
  // The descriptor's GetClass() call comes ahead of its facts, and the logs are compared entry by
  // entry, so a describe run that stated a fact before asking for the class would not match.
  Log log = {"GetClass()"};
  const Log facts = DescriptorHeader(deprecated ? "" : "6.0 KOVRAFamiliesTest.xsd", kFamilies,
                                     "kovra_test", name, xmlType, base, equivalence);
  log.insert(log.end(), facts.begin(), facts.end());
  return log;
}

// Takes the first log by value and appends to that copy, so a caller can pass the temporary from
// Header together with a braced list of the class's own entries.
Log Joined(Log first, const Log& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Builds the text that SetFieldAllowedValues shows in the log. The array must end with a null
// pointer, which stops the loop; the separator goes before each value but the first, so {"unset",
// "int", "real", nullptr} gives "unset|int|real" and an array holding just the null pointer gives
// an empty text.
std::string AllowedValues(const char* const* values) {
  std::string joined;
  for (const char* const* value = values; *value != nullptr; ++value) {
    if (value != values) joined += "|";
    joined += *value;
  }
  return joined;
}

// Holds the address of the class id variable, not its value: registration writes the variable
// after this table is built, and a copied id would stay at what it was before.
struct ClassCase {
  const char* name;
  short* id;
};

// Local class names, turned into full names with Families() before a lookup. The deprecated alias
// has its own entry because it has an id variable of its own.
const std::vector<ClassCase> kClasses = {
    {"Coloured", &kovra_test60::kovraClassColoured},
    {"Sequenced", &kovra_test60::kovraClassSequenced},
    {"Valued", &kovra_test60::kovraClassValued},
    {"Linked", &kovra_test60::kovraClassLinked},
    {"OldSequenced", &kovra_test60::kovraClassOldSequenced},
};

class RegistrationTest : public FrameTest {};

// Must run before anything in the process registered the classes: with ctest each test has a
// process of its own; in a single-process run an earlier test may already have registered them.
TEST(RegistrationBeforeInitialize, ClassIdsAreUnregisteredAndConstructorsPassThem) {
  // The registry is shared by the whole process, so a count above zero means the ids may already
  // be set and the expectations below could not hold; the test is then skipped, not failed.
  if (Library::GetClassCount() > 0) GTEST_SKIP() << "classes already registered in this process";
  for (const ClassCase& c : kClasses) EXPECT_EQ(*c.id, kovra_api::kovraClassUnregistered) << c.name;

  // The constructor hands on whatever the class id variable holds. Before registration that is the
  // unregistered value, which the log shows as -999.
  const Log log = Logged([] { kovra_test60::Valued valued; });
  EXPECT_EQ(Count(log, "InitData(-999)"), 1) << ::testing::PrintToString(log);
}

TEST_F(RegistrationTest, InitializeRegistersEveryClassOnce) {
  // No class refused (the description links a derived class before its base), and a further run
  // registers nothing new and refuses nothing.
  EXPECT_TRUE(registration_.Ok()) << Str(registration_.GetMessage());
  // Counted after the first registration, so that the second Initialize can be compared with it:
  // an equal count shows that no class was added again.
  const int classes = Library::GetClassCount();
  kovra_api::Result again = Library::Initialize();
  EXPECT_TRUE(again.Ok()) << Str(again.GetMessage());
  EXPECT_EQ(Library::GetClassCount(), classes);

  std::vector<short> seen;
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    const ClassDescriptor* descriptor =
        Library::FindClass(kovra_api::String(Families(c.name).c_str()));
    // An assertion and not an expectation, because the descriptor is dereferenced next; a class
    // that is not found ends the whole loop.
    ASSERT_NE(descriptor, nullptr);
    // The id is kept in two places, the module's variable and the library's descriptor, and both
    // must agree, since constructors read the variable while lookups go through the descriptor.
    EXPECT_EQ(*c.id, descriptor->GetId());
    EXPECT_NE(*c.id, kovra_api::kovraClassUnregistered);
    // Looks among the ids of the earlier classes only. The current id is added afterwards; added
    // before, it would count itself and fail every time.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), *c.id), 0) << "id given twice";
    seen.push_back(*c.id);
  }
}

TEST_F(RegistrationTest, DescribeWithoutRecordOrDescriptorDoesNothing) {
  kovra_api::DescribeFunction describe = DescribeOf("Valued");
  ASSERT_NE(describe, nullptr);
  // A copy of the registered id, to show after each call that describe left the variable alone.
  const short id = kovra_test60::kovraClassValued;

  // Starts at a value that describe is not expected to return, so the 0 below must come from the
  // call.
  int result = -1;
  Log log = Logged([&] { result = describe(nullptr); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(kovra_test60::kovraClassValued, id);
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);

  // Its address serves only as a recognisable library pointer: describe has to leave it in the
  // record as it was given.
  int sentinel = 0;
  LinkRecord record = {&sentinel, nullptr, nullptr};
  log = Logged([&] { result = describe(&record); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(record.library, &sentinel);
  EXPECT_EQ(record.descriptor, nullptr);
  EXPECT_EQ(record.classId, nullptr);
  EXPECT_EQ(kovra_test60::kovraClassValued, id);
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}

TEST_F(RegistrationTest, DescribeTakesTheIdPublishesItsVariableAndFillsTheDescriptor) {
  kovra_api::DescribeFunction describe = DescribeOf("Linked");
  ASSERT_NE(describe, nullptr);
  // The describe call below writes 42 into a variable that the whole process shares, so the guard
  // is put on it first.
  ClassIdGuard guard(kovra_test60::kovraClassLinked);
  // The number 42 can be followed through the test: from this descriptor into the class id
  // variable, and from there into the InitData(42) of an object the factory makes.
  ClassDescriptor descriptor(42);
  int sentinel = 0;
  LinkRecord record = {&sentinel, &descriptor, nullptr};

  int result = -1;
  const Log log = Logged([&] { result = describe(&record); });

  EXPECT_EQ(result, 1);
  EXPECT_EQ(kovra_test60::kovraClassLinked, 42);
  // The record receives the address of the variable, not the id in it, so whoever holds the record
  // can reach the module's own variable later.
  EXPECT_EQ(record.classId, &kovra_test60::kovraClassLinked);
  EXPECT_EQ(record.library, &sentinel);
  EXPECT_EQ(record.descriptor, &descriptor);
  EXPECT_EQ(
      log,
      Joined(
          Header("Linked", "LinkedType", kCore + ":IdObject", "EmptyString"),
          {"RegisterField(targetRef, 5)", "SetFieldClass(targetRef, " + kCore + ":IdObject, 0)",
           "RegisterField(sourceRef, 9)", "SetFieldClass(sourceRef, " + Families("Valued") + ", 0)",
           "RegisterField(viewRefs, 10)", "RegisterField(Head, 7)",
           "SetFieldClass(Head, " + Families("Coloured") + ", 0)", "RegisterField(Sequence, 8)",
           "SetFieldClass(Sequence, " + Families("Sequenced") + ", 0)", "RegisterField(Entry, 8)",
           "SetFieldClass(Entry, " + kCore + ":UserList, 0)", "RegisterField(Tail, 7)",
           "SetFieldClass(Tail, " KOVRA_SCHEMAS_BASE_URI "/Schemas/KOVRALaterTest:Tail, 0)"}));

  // The factory given is the class's: it builds a Linked object bound to the id just taken.
  kovra_api::MakeFunction make = descriptor.GetMakeFunction();
  ASSERT_NE(make, nullptr);
  kovra_api::Object* made = nullptr;
  const Log madeLog = Logged([&] { made = make(); });
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<kovra_test60::Linked*>(made), nullptr);
  // The log is cut at the base constructor's entry before it is filtered, so InitData entries
  // ahead of that point do not count. Exactly one must remain, with the new id.
  EXPECT_EQ(Only(After(madeLog, "IdObject()"), {"InitData("}), Log{"InitData(42)"})
      << ::testing::PrintToString(madeLog);
  // The factory's caller owns the object, so the test deletes it.
  delete made;
}

TEST_F(RegistrationTest, RerunOverwritesTheClassIdAndRepeatsEveryStep) {
  kovra_api::DescribeFunction describe = DescribeOf("Valued");
  ASSERT_NE(describe, nullptr);
  ClassIdGuard guard(kovra_test60::kovraClassValued);
  std::vector<Log> logs;
  // Two fresh descriptors with different ids: the variable must follow from 7 to 9, which shows
  // that an id already set does not stop a second run.
  for (short id : {7, 9}) {
    ClassDescriptor descriptor(id);
    LinkRecord record = {nullptr, &descriptor, nullptr};
    logs.push_back(Logged([&] { EXPECT_EQ(describe(&record), 1); }));
    EXPECT_EQ(kovra_test60::kovraClassValued, id);
  }
  // Two empty logs would also be equal, so the comparison below needs this check first.
  EXPECT_FALSE(logs[0].empty());
  EXPECT_EQ(logs[0], logs[1]);
}

TEST_F(RegistrationTest, EveryFacetOfEveryValueFamilyInOrder) {
  // The kind ids of enumerated fields are variables read at run time, unlike the literal kinds of
  // the other fields, so the expected entries are put together from their current values.
  const std::string shade = std::to_string(kovra_test60::kovraFieldEnumShade);
  const std::string format = std::to_string(kovra60::kovraFieldEnumRepresentationFormatType);
  const std::string dataType = std::to_string(kovra60::kovraFieldEnumUserValueDataType);
  const DescribeRun run = RunDescribe("Valued", kovra_test60::kovraClassValued);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(
      run.log,
      Joined(
          Header("Valued", "ValuedType", kCore + ":DescriptionObject", "EmptyString"),
          {"SetIsAbstract(0)", "RegisterField(enabled, 1)", "SetFieldDefault(enabled, true)",
           "RegisterField(count, 2)", "SetFieldRequired(count, 1)", "RegisterField(weight, 3)",
           // The stated facet order: the default before the required mark.
           "RegisterField(label, 4)", "SetFieldDefault(label, none)", "SetFieldRequired(label, 1)",
           "RegisterField(Note, 13)", "SetFieldClass(Note, String, 0)", "SetFieldLength(Note, 1)",
           "RegisterField(counts, 2)", "SetFieldLength(counts, 0)",
           "RegisterField(shade, " + shade + ")", "SetFieldClass(shade, Shade, 0)",
           "SetFieldAllowedValues(shade, unset|light|dark|mixed)", "SetFieldDefault(shade, dark)",
           "RegisterField(format, " + format + ")",
           "SetFieldClass(format, RepresentationFormatType, 0)",
           "SetFieldAllowedValues(format, " + AllowedValues(kovra60::kRepresentationFormatValues) +
               ")",
           std::string("SetFieldDefault(format, ") + kovra60::kRepresentationFormatValues[8] + ")",
           "RegisterField(dataType, " + dataType + ")",
           "SetFieldClass(dataType, UserValueDataType, 0)",
           "SetFieldAllowedValues(dataType, unset|int|real)", "RegisterField(legacyWeight, 3)",
           "SetFieldDeprecated(legacyWeight, 1)"}));
}

TEST_F(RegistrationTest, DeprecatedAliasRegistersItselfAndMakesTheClassItStandsFor) {
  const DescribeRun run = RunDescribe("OldSequenced", kovra_test60::kovraClassOldSequenced, 43);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.log, Joined(Header("OldSequenced", "OldSequencedType", kCore + ":IdObject",
                                   "IdObject", true),
                            {"SetDeprecated(1)", "RegisterField(sequenceRefs, 6)",
                             "SetFieldClass(sequenceRefs, " + kCore + ":IdObject, 0)",
                             "SetFieldRequired(sequenceRefs, 1)", "RegisterField(direction, 20)",
                             "SetFieldLength(direction, 3)", "RegisterField(position, 20)",
                             "SetFieldLength(position, 3)", "SetFieldRequired(position, 1)"}));

  const ClassDescriptor* alias =
      Library::FindClass(kovra_api::String(Families("OldSequenced").c_str()));
  const ClassDescriptor* target =
      Library::FindClass(kovra_api::String(Families("Sequenced").c_str()));
  ASSERT_NE(alias, nullptr);
  ASSERT_NE(target, nullptr);
  // Alias and target are two registered classes with separate ids that share one factory function.
  EXPECT_EQ(alias->GetMakeFunction(), target->GetMakeFunction());
  EXPECT_NE(alias->GetId(), target->GetId());
  kovra_api::Object* made = alias->GetMakeFunction()();
  ASSERT_NE(made, nullptr);
  // An object made through the alias carries the target's id and type, so callers cannot cast it
  // to OldSequenced.
  EXPECT_EQ(made->GetClassId(), kovra_test60::kovraClassSequenced);
  EXPECT_EQ(dynamic_cast<kovra_test60::OldSequenced*>(made), nullptr);
  delete made;
}

TEST_F(RegistrationTest, EnumeratedFieldTakesTheFieldKindIdHeldAtRegistration) {
  // The id is read when the descriptor is filled, not copied when the module was loaded.
  const int saved = kovra_test60::kovraFieldEnumShade;
  // A value set only for this run: if it turns up in the RegisterField entry, the kind was read
  // during the describe call.
  kovra_test60::kovraFieldEnumShade = 4242;
  DescribeRun run = RunDescribe("Valued", kovra_test60::kovraClassValued);
  // Put back straight after the run, before any check, because later registrations in this process
  // read the same variable.
  kovra_test60::kovraFieldEnumShade = saved;
  EXPECT_EQ(Count(run.log, "RegisterField(shade, 4242)"), 1) << ::testing::PrintToString(run.log);
}

TEST_F(RegistrationTest, FactoryWithoutMemoryReturnsNullAndConstructsNothing) {
  const ClassDescriptor* descriptor =
      Library::FindClass(kovra_api::String(Families("Valued").c_str()));
  ASSERT_NE(descriptor, nullptr);
  kovra_api::MakeFunction make = descriptor->GetMakeFunction();
  ASSERT_NE(make, nullptr);

  const kt::AllocatorCounts before = kt::GetAllocatorCounts();
  // A non-null marker that is never dereferenced, so the null expected below has to be the
  // factory's own result.
  kovra_api::Object* made = reinterpret_cast<kovra_api::Object*>(1);
  const Log log = Logged([&] {
    // Armed directly before the factory call, so that the allocation that fails is the one for the
    // object.
    kt::FailAllocations(1);
    made = make();
  });
  const kt::AllocatorCounts after = kt::GetAllocatorCounts();
  EXPECT_EQ(made, nullptr);
  // The attempt is counted although it fails, while the delete count stays the same because there
  // is no object to release.
  EXPECT_EQ(after.objectNews, before.objectNews + 1);
  EXPECT_EQ(after.objectDeletes, before.objectDeletes);
  // No base constructor and no InitData may appear: the factory has to notice the missing memory
  // before it constructs anything.
  EXPECT_TRUE(Only(log, {"DescriptionObject()", "IdObject()", "InitData("}).empty())
      << ::testing::PrintToString(log);

  // With memory the same factory builds a registered object.
  made = make();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClassId(), kovra_test60::kovraClassValued);
  delete made;
}

}  // namespace
}  // namespace frame_test
