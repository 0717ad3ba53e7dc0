/*
 * Exercises the class registry: a LinkNode carries a describe function, Library::Initialize runs
 * it and files the class under an id, and destroying the node takes the class out again. The tests
 * watch this through lookups, class counts, the ids stored in the classes and the library's call
 * log. The registry is shared by the tests of one process, so they compare with counts and ids
 * read at their start instead of fixed numbers. Their nodes are locals, which removes the added
 * classes when a test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "kovra_api/testing.h"
#include "test_classes.h"

namespace {

using kovra_api::ClassDescriptor;
using kovra_api::Library;
using kovra_api::LinkNode;
using kovra_api::LinkRecord;
using kovra_api::Object;
using kovra_api::Result;
using kovra_api::String;
using sdk_test::Qualified;
using sdk_test::Str;

const ClassDescriptor* Find(const std::string& qualifiedName) {
  return Library::FindClass(String(qualifiedName.c_str()));
}

// Holds copies of names and ids instead of descriptor pointers, so a snapshot can be compared
// after classes have come and gone. Keys are names, so a changed position in the registry does not
// matter.
std::map<std::string, short> RegisteredIds() {
  std::map<std::string, short> ids;
  for (int i = 0; i < Library::GetClassCount(); ++i) {
    ids[Str(Library::GetClassAt(i)->GetQualifiedName())] = Library::GetClassAt(i)->GetId();
  }
  return ids;
}

// Objects local to action are destroyed before the log stops, so their destructors are part of the
// result. The parameter is a plain function pointer: a lambda passed here cannot capture anything.
std::vector<std::string> LogOf(void (*action)()) {
  kovra_api::testing::StartCallLog();
  action();
  kovra_api::testing::StopCallLog();
  return kovra_api::testing::CallLog();
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { sdk_test::RegisterTestClasses(); }
  // Runs after a failed ASSERT as well, so neither a running log nor a planned allocation failure
  // reaches the next test.
  void TearDown() override {
    kovra_api::testing::StopCallLog();
    kovra_api::testing::ResetHooks();
  }
};

struct LibraryEntry {
  const char* name;
  const char* base;
};

// The list macro applies SDK_TEST_ENTRY to each class, and # turns name and base into text as they
// are spelled, so that a class directly on the root carries the base "kovra_api::Object".
const LibraryEntry kLibraryClasses[] = {
#define SDK_TEST_ENTRY(Name, Base) {#Name, #Base},
    KOVRA60_LIBRARY_CLASSES(SDK_TEST_ENTRY)
#undef SDK_TEST_ENTRY
};
const int kLibraryClassCount = sizeof(kLibraryClasses) / sizeof(kLibraryClasses[0]);

// The registry calls the root plain "Object", whereas the list spells it as C++ does; other bases
// are registered under their qualified library name.
std::string RegisteredBase(const LibraryEntry& entry) {
  return std::string(entry.base) == "kovra_api::Object" ? "Object"
                                                        : sdk_test::LibraryQualified(entry.base);
}

TEST_F(RegistryTest, LibraryClassesComeFirstInTheOrderOfTheirList) {
  // At least, not exactly: SetUp has registered the test classes behind those of the library.
  ASSERT_GE(Library::GetClassCount(), kLibraryClassCount);
  for (int i = 0; i < kLibraryClassCount; ++i) {
    const LibraryEntry& entry = kLibraryClasses[i];
    const ClassDescriptor* d = Library::GetClassAt(i);
    ASSERT_NE(d, nullptr);
    SCOPED_TRACE(entry.name);
    // Positions count from 0 and ids from 1, so the class at position 0 has id 1.
    EXPECT_EQ(d->GetId(), i + 1);
    EXPECT_EQ(Str(d->GetName()), entry.name);
    EXPECT_EQ(Str(d->GetSchemaName()), std::string(entry.name) + "Type");
    EXPECT_EQ(Str(d->GetNamespaceURI()), KOVRA_BASE_NAMESPACE_URI);
    EXPECT_EQ(Str(d->GetPrefix()), "");
    EXPECT_EQ(Str(d->GetBaseClass()), RegisteredBase(entry));
    // An empty text is not the same as a text without data: the equivalence class must have data,
    // and its length is zero.
    EXPECT_NE(d->GetEquivalenceClass().GetData(), nullptr);
    EXPECT_EQ(Str(d->GetEquivalenceClass()), "");
    EXPECT_FALSE(d->HasVersion());
    EXPECT_FALSE(d->HasAbstract());
    EXPECT_FALSE(d->IsFromLinkNode());
    EXPECT_NE(d->GetMakeFunction(), nullptr);
    EXPECT_EQ(Find(sdk_test::LibraryQualified(entry.name)), d);
    EXPECT_EQ(Library::FindClass(d->GetId()), d);
    // IdObject alone registers a field of its own; the others show 0 here even when they inherit
    // it.
    EXPECT_EQ(d->GetFieldCount(), std::string(entry.name) == "IdObject" ? 1 : 0);
  }
  const ClassDescriptor* idObject = Library::GetClassAt(0);
  ASSERT_EQ(idObject->GetFieldCount(), 1);
  EXPECT_EQ(Str(idObject->GetField(0).GetName()), "id");
  EXPECT_EQ(idObject->GetField(0).GetKind(), kovra_api::kovraFieldString);
}

// Each constructor of the chain logs itself, and binds without InitData.
TEST_F(RegistryTest, LibraryClassesAreBuiltThroughTheirWholeChain) {
  std::map<std::string, std::string> baseOf;
  for (const LibraryEntry& entry : kLibraryClasses) baseOf[entry.name] = entry.base;
  for (const LibraryEntry& entry : kLibraryClasses) {
    SCOPED_TRACE(entry.name);
    std::vector<std::string> built;
    // Walks from the class up to the root and puts each name in front, so the list ends up in
    // construction order: a class derived directly from IdObject gives "IdObject()" and then its
    // own entry. The walk stops only at the root, so each other base has to be an entry of the
    // list itself.
    for (std::string name = entry.name; name != "kovra_api::Object"; name = baseOf[name]) {
      built.insert(built.begin(), name + "()");
    }
    std::vector<std::string> destroyed;
    // Destructors run in the reverse order of the constructors.
    for (auto it = built.rbegin(); it != built.rend(); ++it) destroyed.push_back("~" + *it);

    kovra_api::testing::StartCallLog();
    Object* object = sdk_test::Create(sdk_test::LibraryQualified(entry.name));
    const std::vector<std::string> construction = kovra_api::testing::CallLog();
    // Starting again empties the log, so what follows is the destruction alone; construction
    // already holds its copy.
    kovra_api::testing::StartCallLog();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetDescriptor(), Find(sdk_test::LibraryQualified(entry.name)));
    EXPECT_EQ(object->GetClassId(), object->GetDescriptor()->GetId());
    // IdObject itself and the classes with a library base must be IdObjects; the others, built
    // directly on the root, must not.
    EXPECT_EQ(dynamic_cast<kovra60::IdObject*>(object) != nullptr,
              std::string(entry.name) == "IdObject" || baseOf[entry.name] != "kovra_api::Object");
    delete object;
    kovra_api::testing::StopCallLog();
    EXPECT_EQ(construction, built);
    EXPECT_EQ(kovra_api::testing::CallLog(), destroyed);
  }
}

// Base constructors run first, so InitData follows both of them. It appears once, with the id of
// Assembly: the library bases log their constructors but no such call.
TEST_F(RegistryTest, ModuleClassOnALibraryBaseShowsOnlyItsOwnInitData) {
  const std::vector<std::string> log = LogOf([] { delete new sdk_test::Assembly; });
  EXPECT_EQ(log, (std::vector<std::string>{
                     "IdObject()", "DescriptionObject()",
                     "InitData(" + std::to_string(sdk_test::Assembly::classId) + ")",
                     "~DescriptionObject()", "~IdObject()"}));
}

struct AlphaTag {
  static constexpr const char* kName = "Alpha";
  static std::string Base() { return "Object"; }
  static std::vector<sdk_test::FieldSpec> Fields() {
    return {{"weight", kovra_api::kovraFieldDouble}};
  }
};
using Alpha = sdk_test::TestClass<AlphaTag>;

// Names Alpha as its base and has no fields, so a "weight" accepted by a Beta object can only have
// come through the base.
struct BetaTag {
  static constexpr const char* kName = "Beta";
  static std::string Base() { return Qualified("Alpha"); }
  static std::vector<sdk_test::FieldSpec> Fields() { return {}; }
};
using Beta = sdk_test::TestClass<BetaTag>;

TEST_F(RegistryTest, NodesBuiltLaterRegisterOnTheNextInitializeWithTheNextFreeIds) {
  const std::map<std::string, short> before = RegisteredIds();
  std::set<short> used;
  for (const auto& entry : before) used.insert(entry.second);
  std::vector<short> free;
  // Finds the two lowest ids not in use, before the new nodes exist. With 1 to 5 and 7 taken, the
  // result would be 6 and 8.
  for (short id = 1; free.size() < 2; ++id) {
    if (used.count(id) == 0) free.push_back(id);
  }

  // Building a node does not run its describe function; that waits for the next Initialize. Both
  // nodes live to the end of the test, as their classes leave the registry with them.
  LinkNode alpha(&Alpha::Describe, 0);
  LinkNode beta(&Beta::Describe, 0);
  const std::vector<std::string> log = LogOf([] {
    const Result result = Library::Initialize();
    EXPECT_TRUE(result.Ok()) << Str(result.GetMessage());
  });

  const int count = static_cast<int>(before.size());
  ASSERT_EQ(Library::GetClassCount(), count + 2);
  // New classes are appended in the order of their nodes, even where their ids fill gaps between
  // older ones.
  const ClassDescriptor* a = Library::GetClassAt(count);
  const ClassDescriptor* b = Library::GetClassAt(count + 1);
  EXPECT_EQ(Str(a->GetName()), "Alpha");
  EXPECT_EQ(Str(b->GetName()), "Beta");
  EXPECT_EQ(a->GetId(), free[0]);
  EXPECT_EQ(b->GetId(), free[1]);
  EXPECT_EQ(Alpha::classId, a->GetId()) << "the initializer kept the id it was given";
  EXPECT_TRUE(a->IsFromLinkNode());
  // A describe function asks for its class once, so the number of these entries is the number of
  // functions run.
  EXPECT_EQ(std::count(log.begin(), log.end(), "GetClass()"), 2) << "only the new nodes ran";
  EXPECT_EQ(log.front(), "GetClass()");
  EXPECT_EQ(log.back(), "SetEquivalenceClass(EmptyString)");

  // Without the two new classes, the rest must equal the snapshot, names and ids alike.
  std::map<std::string, short> after = RegisteredIds();
  after.erase(Qualified("Alpha"));
  after.erase(Qualified("Beta"));
  EXPECT_EQ(after, before) << "earlier classes keep their ids";

  EXPECT_TRUE(LogOf([] { EXPECT_TRUE(Library::Initialize().Ok()); }).empty())
      << "nothing left to run";
  const std::vector<std::string> nodes = kovra_api::testing::LinkNodeClasses();
  // Guards the index arithmetic below, which would wrap around on a shorter list.
  ASSERT_GE(nodes.size(), 2u);
  EXPECT_EQ(nodes[nodes.size() - 2], "Alpha");
  EXPECT_EQ(nodes.back(), "Beta");

  // A class sees the fields of its base through the registry.
  std::unique_ptr<Object> object(sdk_test::Create(Qualified("Beta")));
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->SetAttributeValue("weight", 2.0).Ok());
}

struct DuplicateTag {
  static constexpr const char* kName = "Sample";  // the qualified name of an existing class
  static std::string Base() { return "Object"; }
  static std::vector<sdk_test::FieldSpec> Fields() { return {}; }
};
using Duplicate = sdk_test::TestClass<DuplicateTag>;

struct GammaTag {
  static constexpr const char* kName = "Gamma";
  static std::string Base() { return "Object"; }
  static std::vector<sdk_test::FieldSpec> Fields() { return {}; }
};
using Gamma = sdk_test::TestClass<GammaTag>;

// The refused node is built before the good one, so Gamma being found shows that an error does not
// end the run.
TEST_F(RegistryTest, SecondClassOfAQualifiedNameIsRefusedWhileOthersRegister) {
  const int count = Library::GetClassCount();
  const ClassDescriptor* original = Find(Qualified("Sample"));
  LinkNode duplicate(&Duplicate::Describe, 0);
  LinkNode gamma(&Gamma::Describe, 0);
  const Result result = Library::Initialize();

  ASSERT_EQ(result.GetErrorCount(), 1);
  EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorDuplicateClass);
  EXPECT_EQ(Str(result.GetMessage()), "class " SDK_TEST_NAMESPACE ":Sample is already registered");
  // The refused class is left without an id, while the class that holds the name keeps both its
  // descriptor and its id.
  EXPECT_EQ(Duplicate::classId, kovra_api::kovraClassUnregistered);
  EXPECT_EQ(Find(Qualified("Sample")), original);
  EXPECT_EQ(original->GetId(), sdk_test::Sample::classId);
  EXPECT_NE(Find(Qualified("Gamma")), nullptr);
  EXPECT_EQ(Library::GetClassCount(), count + 1);
  const std::vector<std::string> nodes = kovra_api::testing::LinkNodeClasses();
  // A refused node still has its place in the list, with an empty name.
  EXPECT_EQ(std::vector<std::string>(nodes.end() - 2, nodes.end()),
            (std::vector<std::string>{"", "Gamma"}));
}

enum class Flaw { kFails, kNoName, kNoNamespace, kNoMakeFunction };
// A describe function receives nothing but the record, so the test passes the current case through
// this global and must set it before Initialize.
Flaw g_flaw;
short g_flawedId = kovra_api::kovraClassUnregistered;

// Fills in the descriptor and returns 1, or 0 to report failure. Each flaw leaves out one step,
// except kFails: it completes the descriptor and returns 0, so the result alone is the cause of
// the refusal.
int DescribeFlawed(void* record) {
  auto* link = static_cast<LinkRecord*>(record);
  g_flawedId = link->descriptor->GetClass();
  // Tells the registry where the id of this class is kept. After a refusal the test expects
  // kovraClassUnregistered there.
  link->classId = &g_flawedId;
  if (g_flaw != Flaw::kNoName) link->descriptor->SetName("Flawed");
  if (g_flaw != Flaw::kNoNamespace) {
    link->descriptor->SetNamespace(String(SDK_TEST_NAMESPACE), String(""));
  }
  if (g_flaw != Flaw::kNoMakeFunction) link->descriptor->SetMakeFunction(&sdk_test::Other::Make);
  return g_flaw == Flaw::kFails ? 0 : 1;
}

TEST_F(RegistryTest, IncompleteOrFailedDescriptionsAreRefused) {
  struct Case {
    Flaw flaw;
    const char* message;
  };
  // The message names the class as far as its descriptor allows: qualified when name and namespace
  // are set, "Flawed" alone without a namespace, and no name at all for kNoName.
  const std::vector<Case> cases = {
      {Flaw::kFails,
       "class " SDK_TEST_NAMESPACE ":Flawed was refused: its descriptor initializer failed"},
      {Flaw::kNoName, "a class without a name was refused"},
      {Flaw::kNoNamespace, "class Flawed was refused: it has no namespace"},
      {Flaw::kNoMakeFunction,
       "class " SDK_TEST_NAMESPACE ":Flawed was refused: it has no make function"},
  };
  const int count = Library::GetClassCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    g_flaw = c.flaw;
    // Lives for one pass of the loop, so each case meets the registry without the node of the case
    // before.
    LinkNode node(&DescribeFlawed, 0);
    const Result result = Library::Initialize();
    ASSERT_EQ(result.GetErrorCount(), 1);
    EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorBadRegistration);
    EXPECT_EQ(Str(result.GetMessage()), c.message);
    EXPECT_EQ(g_flawedId, kovra_api::kovraClassUnregistered);
    EXPECT_EQ(Library::GetClassCount(), count);
    EXPECT_EQ(kovra_api::testing::LinkNodeClasses().back(), "");
  }
  EXPECT_EQ(Find(Qualified("Flawed")), nullptr);
}

// Complete enough to register, with one defect: the field "x" is given twice. It stores no id
// anywhere, so the test looks the class up by name.
int DescribeTroubled(void* record) {
  ClassDescriptor& d = *static_cast<LinkRecord*>(record)->descriptor;
  d.SetName("Troubled");
  d.SetNamespace(String(SDK_TEST_NAMESPACE), String(""));
  d.SetMakeFunction(&sdk_test::Other::Make);
  d.RegisterField("x", kovra_api::kovraFieldInt);
  d.RegisterField("x", kovra_api::kovraFieldInt);
  return 1;
}

TEST_F(RegistryTest, DescriptorProblemsAreReportedButTheClassRegisters) {
  LinkNode node(&DescribeTroubled, 0);
  const Result result = Library::Initialize();
  ASSERT_EQ(result.GetErrorCount(), 1);
  // The same code as for a refused class, so the code alone does not say whether the class is
  // registered; the lookup below decides that.
  EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorBadRegistration);
  EXPECT_EQ(Str(result.GetMessage()),
            "class " SDK_TEST_NAMESPACE ":Troubled: field \"x\" is registered twice");
  EXPECT_NE(Find(Qualified("Troubled")), nullptr);
}

struct DeltaTag {
  static constexpr const char* kName = "Delta";
  static std::string Base() { return "Object"; }
  static std::vector<sdk_test::FieldSpec> Fields() { return {}; }
};
using Delta = sdk_test::TestClass<DeltaTag>;

TEST_F(RegistryTest, DestroyedNodeTakesItsClassAlongAndMayComeBack) {
  const int count = Library::GetClassCount();
  // Held by pointer so that the test can destroy the node at a point of its choosing, as unloading
  // a module would.
  auto node = std::make_unique<LinkNode>(&Delta::Describe, 0);
  ASSERT_TRUE(Library::Initialize().Ok());
  // Copied, because registering the class again writes Delta::classId and the two ids are compared
  // at the end.
  const short id = Delta::classId;
  ASSERT_NE(Library::FindClass(id), nullptr);

  kovra_api::testing::StartCallLog();
  node.reset();
  kovra_api::testing::StopCallLog();
  // The destructor logs the class name since the node had registered one; a node without a class
  // logs "~LinkNode()".
  EXPECT_EQ(kovra_api::testing::CallLog(), (std::vector<std::string>{"~LinkNode(Delta)"}));
  EXPECT_EQ(Find(Qualified("Delta")), nullptr);
  EXPECT_EQ(Library::FindClass(id), nullptr);
  // The count is back where it started, so the class left no empty place behind.
  EXPECT_EQ(Library::GetClassCount(), count);
  EXPECT_EQ(Library::CreateObject(String(Qualified("Delta").c_str())), nullptr);

  LinkNode again(&Delta::Describe, 0);  // the module loaded once more
  ASSERT_TRUE(Library::Initialize().Ok());
  EXPECT_NE(Find(Qualified("Delta")), nullptr);
  EXPECT_EQ(Delta::classId, id) << "the freed id is the next free one";
}

TEST_F(RegistryTest, NodeLogsItsConstructionAndADestructionWithoutClass) {
  // No Initialize runs during the node's life, so Delta's describe function is not called and the
  // node gets no class.
  const std::vector<std::string> log = LogOf([] { LinkNode idle(&Delta::Describe, 0); });
  EXPECT_EQ(log, (std::vector<std::string>{"LinkNode()", "~LinkNode()"}));
}

struct ZetaTag {
  static constexpr const char* kName = "Zeta";
  static std::string Base() { return "Object"; }
  static std::vector<sdk_test::FieldSpec> Fields() { return {{"depth", kovra_api::kovraFieldInt}}; }
};
using Zeta = sdk_test::TestClass<ZetaTag>;

// Its base is given as a name, so the class can be described and registered while Zeta is not.
struct EpsilonTag {
  static constexpr const char* kName = "Epsilon";
  static std::string Base() { return Qualified("Zeta"); }
  static std::vector<sdk_test::FieldSpec> Fields() { return {}; }
};
using Epsilon = sdk_test::TestClass<EpsilonTag>;

// A class's lookups follow the registry: a base may come after its class, and may go away.
TEST_F(RegistryTest, FieldLookupFollowsBasesRegisteredLaterOrRemoved) {
  LinkNode epsilonNode(&Epsilon::Describe, 0);
  ASSERT_TRUE(Library::Initialize().Ok());
  // One object lives through three states of the registry: its base missing, registered, and
  // removed again.
  Epsilon object;
  EXPECT_EQ(object.SetAttributeValue("depth", 3).GetErrorCode(0),
            kovra_api::kovraErrorUnknownField);
  {
    // The end of this block destroys the node and with it the class Zeta, while Epsilon stays
    // registered.
    LinkNode zetaNode(&Zeta::Describe, 0);
    ASSERT_TRUE(Library::Initialize().Ok());
    EXPECT_TRUE(object.SetAttributeValue("depth", 3).Ok());
  }
  // The field was found a moment ago; a lookup kept from then would still answer yes.
  EXPECT_EQ(object.HasField("depth", kovra_api::kovraLookupAttribute), 0);
}

// Unrelated to Epsilon and its base, so registering it gives no reason to rebuild Epsilon's
// lookups.
struct EtaTag {
  static constexpr const char* kName = "Eta";
  static std::string Base() { return "Object"; }
  static std::vector<sdk_test::FieldSpec> Fields() { return {{"width", kovra_api::kovraFieldInt}}; }
};
using Eta = sdk_test::TestClass<EtaTag>;

// A registration that reaches no chain of a class leaves that class's lookups as they were built;
// the one that registers the missing base rebuilds them.
TEST_F(RegistryTest, LookupsOutlastRegistrationsThatDoNotReachThem) {
  LinkNode epsilonNode(&Epsilon::Describe, 0);
  ASSERT_TRUE(Library::Initialize().Ok());
  Epsilon object;
  // Built ahead of the count, so that the measured call gets a ready String and any allocation
  // seen would come from the lookup.
  const String depth("depth");
  EXPECT_EQ(object.HasField(depth, kovra_api::kovraLookupAttribute), 0);  // built here
  LinkNode etaNode(&Eta::Describe, 0);
  ASSERT_TRUE(Library::Initialize().Ok());
  // Read after Initialize, so that what the registration of Eta allocates is not counted.
  const long before = sdk_test::HeapAllocations();
  EXPECT_EQ(object.HasField(depth, kovra_api::kovraLookupAttribute), 0);
  EXPECT_EQ(sdk_test::HeapAllocations(), before) << "nothing rebuilt";
  // The missing base arrives: the lookup built without it must now give way, or the setter below
  // would answer unknown field.
  LinkNode zetaNode(&Zeta::Describe, 0);
  ASSERT_TRUE(Library::Initialize().Ok());
  EXPECT_TRUE(object.SetAttributeValue(depth, 3).Ok()) << "the base's field is found";
}

TEST_F(RegistryTest, FindsAndCreatesByNameAndId) {
  const ClassDescriptor* sample = Find(Qualified("Sample"));
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(Library::FindClass(sdk_test::Sample::classId), sample);
  EXPECT_EQ(Find("Sample"), nullptr) << "only qualified names";
  EXPECT_EQ(Find(Qualified("Nowhere")), nullptr);
  // Ids outside the registered ones give null: zero, the unregistered marker and a number far
  // above those in use.
  EXPECT_EQ(Library::FindClass(static_cast<short>(0)), nullptr);
  EXPECT_EQ(Library::FindClass(kovra_api::kovraClassUnregistered), nullptr);
  EXPECT_EQ(Library::FindClass(static_cast<short>(32000)), nullptr);
  // Valid positions run from 0 to the count less one; the neighbours on both sides give null.
  EXPECT_EQ(Library::GetClassAt(-1), nullptr);
  EXPECT_EQ(Library::GetClassAt(Library::GetClassCount()), nullptr);

  std::unique_ptr<Object> object(sdk_test::Create(Qualified("Sample")));
  ASSERT_NE(dynamic_cast<sdk_test::Sample*>(object.get()), nullptr);
  EXPECT_EQ(object->GetDescriptor(), sample);
  EXPECT_EQ(sdk_test::Create(Qualified("Nowhere")), nullptr);

  // With an allocation failing, creation answers with null instead of an exception. The hook stays
  // set until TearDown resets it.
  kovra_api::testing::FailAllocations(1);
  EXPECT_EQ(sdk_test::Create(Qualified("Sample")), nullptr) << "the factory yields nothing";
}

// The constructor already binds the object, as the log at the end shows. A failed InitData
// therefore takes a binding away: descriptor and class id are gone afterwards, and a valid id
// binds the object again.
TEST_F(RegistryTest, InitDataBindsOnlyRegisteredIds) {
  sdk_test::Other object;
  for (short id :
       {static_cast<short>(0), kovra_api::kovraClassUnregistered, static_cast<short>(30000)}) {
    EXPECT_EQ(object.InitData(id), 0) << id;
    EXPECT_EQ(object.GetDescriptor(), nullptr);
    EXPECT_EQ(object.GetClassId(), kovra_api::kovraClassUnregistered);
  }
  EXPECT_EQ(object.InitData(sdk_test::Other::classId), 1);
  EXPECT_EQ(object.GetClassId(), sdk_test::Other::classId);
  const std::vector<std::string> log = LogOf([] {
    sdk_test::Other other;
    other.InitData(0);
  });
  // A refused call is logged too, behind the one made by the constructor.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "InitData(" + std::to_string(sdk_test::Other::classId) + ")", "InitData(0)"}));
}

}  // namespace
