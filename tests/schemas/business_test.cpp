// What the business schema makes particular: its constructor chains, abstract flags, the legacy
// field of BusinessRule, list members that share their names, element keys and classes that differ
// from the element names, the fields of unusual shape and its enumerations.

#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_bus60.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/schema_fixture.h"

namespace schema_test {
namespace {

// Adds nothing to SchemaTest; it gives the TEST_F cases below their suite name.
class BusinessTest : public SchemaTest {};

// Joins the allowed values in the descriptor's order, so one comparison covers the texts, their
// number and their order: "unset" and "list" give "unset|list". A field without allowed values
// gives an empty string.
std::string AllowedValues(const kovra_api::FieldDescriptor& field) {
  std::string joined;
  for (int i = 0; i < field.GetAllowedValueCount(); ++i) {
    if (i > 0) joined += "|";
    joined += Str(field.GetAllowedValue(i));
  }
  return joined;
}

// --- Constructor chains

struct Chain {
  const char* name;
  // A plain function pointer, so the lambdas in the table can capture nothing. Each casts its
  // result to Object* to fit this one type.
  Object* (*construct)();
  // Addresses rather than values, because the ids are variables that a class's describe function
  // writes. The test reads them when it builds its expectation.
  std::vector<const short*> ids;  // the classes bound in turn, the class's own last
};

// Base constructors run before derived ones, so each chain must log its ids from the base down.
// For ItemTypeDef the expected log has four entries: AttribOwner(), then InitData for
// BusinessDataDef, DataTypeDef and ItemTypeDef.
TEST_F(BusinessTest, ConstructorsAndFactoriesBindEachModuleClassOfTheChainTopDown) {
  using namespace kovra_bus60;
  const Chain chains[] = {
      {"ItemTypeDef",
       [] { return static_cast<Object*>(new ItemTypeDef()); },
       {&kovraClassBusinessDataDef, &kovraClassDataTypeDef, &kovraClassItemTypeDef}},
      {"ListOfValuesFilter",
       [] { return static_cast<Object*>(new ListOfValuesFilter()); },
       {&kovraClassBusinessDataDef, &kovraClassListOfValues, &kovraClassListOfValuesFilter}},
      {"PropertyBusinessOperation",
       [] { return static_cast<Object*>(new PropertyBusinessOperation()); },
       {&kovraClassBusinessRule, &kovraClassBusinessOperation,
        &kovraClassPropertyBusinessOperation}},
      {"NameRule",
       [] { return static_cast<Object*>(new NameRule()); },
       {&kovraClassBusinessRule, &kovraClassNameRule}},
      // Flagged abstract, but built like any other class.
      {"BusinessRule",
       [] { return static_cast<Object*>(new BusinessRule()); },
       {&kovraClassBusinessRule}},
  };
  for (const Chain& chain : chains) {
    Log expected = {"AttribOwner()"};
    for (const short* id : chain.ids) expected.push_back(InitData(*id));

    // The public constructor, and the registered factory the library builds objects with.
    for (const bool factory : {false, true}) {
      // Names the class and the way it was built in a failure, since the same checks run twice for
      // each row.
      SCOPED_TRACE(std::string(chain.name) + (factory ? " through its factory" : ""));
      Object* object = nullptr;
      // Only the creation runs inside Logged, so the calls made by the checks below cannot enter
      // the log that is compared.
      const Log log =
          Logged([&] { object = factory ? Business.Create(chain.name) : chain.construct(); });
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(ChainAfter("AttribOwner()", log), expected);
      // Several ids may be bound in turn while the object is built; it must end up with the last
      // one, that of its own class.
      EXPECT_EQ(object->GetClassId(), *chain.ids.back());
      EXPECT_EQ(object->GetDescriptor(), Business.Find(chain.name));
      // The test owns the object whichever way it was built. The assertion above returns early
      // only for null, so nothing is left behind on that path.
      delete object;
    }
  }
}

// --- Descriptors

TEST_F(BusinessTest, EveryBusinessDescriptorCarriesAnAbstractFlagAndOnlyTheThreeBasesSetIt) {
  // A name missing from this set is expected to have the flag present but 0, so a new abstract
  // class must be added here.
  const std::set<std::string> abstract = {"BusinessDataDef", "DataTypeDef", "BusinessRule"};
  int business = 0;
  for (int i = 0; i < Library::GetClassCount(); ++i) {
    const ClassDescriptor* descriptor = Library::GetClassAt(i);
    const std::string name = Str(descriptor->GetName());
    // Classes are chosen by namespace, because the registry walked here also holds classes of
    // other schemas.
    if (Str(descriptor->GetNamespaceURI()) == kBusiness) {
      ++business;
      // HasAbstract tells whether the schema gives the flag and IsAbstract what it says. A
      // concrete business class therefore answers 1 and then 0, while a core class answers 0 to
      // the first.
      EXPECT_EQ(descriptor->HasAbstract(), 1) << name;
      EXPECT_EQ(descriptor->IsAbstract(), abstract.count(name) ? 1 : 0) << name;
    } else if (descriptor->IsFromLinkNode() &&
               Str(descriptor->GetVersion()) == "6.0 KOVRAVYSSchema.xsd") {
      // The core schema gives no abstract flag at all.
      EXPECT_EQ(descriptor->HasAbstract(), 0) << name;
    }
  }
  // Guards the loop as well: if the namespace comparison matched nothing, every check inside would
  // be skipped and the test would otherwise pass. Adding or removing a business class changes this
  // number.
  EXPECT_EQ(business, 62);
}

// --- The legacy field of BusinessRule

TEST_F(BusinessTest, IsReplicableIsRegisteredLastWithItsDefaultBeforeItsClass) {
  // The describe function registered for the class is run a second time, on a descriptor local to
  // the test, so that its registration calls can be logged.
  kovra_api::DescribeFunction describe = DescribeOf("BusinessRule");
  ASSERT_NE(describe, nullptr);
  // Running describe overwrites the module's id variable with the id of d. The real id is saved
  // here and put back before the first check after the run, so a failing check cannot leave later
  // tests with the wrong one.
  const short registeredId = kovra_bus60::kovraClassBusinessRule;
  ClassDescriptor d(7);
  kovra_api::LinkRecord record = {nullptr, &d, nullptr};
  int described = 0;
  const Log log = Logged([&] { described = describe(&record); });
  kovra_bus60::kovraClassBusinessRule = registeredId;  // the run took the id of d
  EXPECT_EQ(described, 1);

  // The class's own fields, each with its facets, and then the legacy field.
  const Log fields = {"RegisterField(isReplaceable, 1)",
                      "SetFieldDefault(isReplaceable, true)",
                      "RegisterField(version, 4)",
                      "RegisterField(isExportable, 1)",
                      "SetFieldDefault(isExportable, true)",
                      "RegisterField(isReplicable, 1)",
                      "SetFieldDefault(isReplicable, true)",
                      "SetFieldClass(isReplicable, legacy/isReplaceable, 0)"};
  // Entries logged ahead of the first field are skipped, but the comparison runs to the end of the
  // log, so any registration after the legacy field fails the test.
  const auto first = std::find(log.begin(), log.end(), fields.front());
  ASSERT_NE(first, log.end()) << ::testing::PrintToString(log);
  EXPECT_EQ(Log(first, log.end()), fields);
  // The abstract flag must be the entry directly ahead of the first field.
  EXPECT_EQ(*(first - 1), "SetIsAbstract(1)");

  ASSERT_EQ(d.GetFieldCount(), 4);
  // isReplaceable, version and isExportable take indexes 0 to 2, so the legacy field, registered
  // last, is at 3.
  const kovra_api::FieldDescriptor& legacy = d.GetField(3);
  EXPECT_EQ(Str(legacy.GetName()), "isReplicable");
  EXPECT_EQ(legacy.GetKind(), kovra_api::kovraFieldBool);
  EXPECT_EQ(Str(legacy.GetDefault()), "true");
  EXPECT_EQ(Str(legacy.GetClass()), "legacy/isReplaceable");
  EXPECT_EQ(Str(d.GetProblems()), "");
}

TEST_F(BusinessTest, IsReplicableMembersActOnIsReplaceable) {
  kovra_bus60::AuthorisationRule rule;
  // A value stored under the legacy name itself is seen by none of the four members.
  ASSERT_TRUE(rule.SetAttributeValue(String("isReplicable"), 1).Ok());

  EXPECT_TRUE(rule.SetIsReplicable(0).Ok());
  // Written through the legacy name and read through the current one, which shows that both reach
  // the same stored value.
  EXPECT_EQ(rule.GetIsReplaceable(), 0);
  EXPECT_EQ(rule.HasIsReplaceable(), 1);
  // A getter that read its own name would return the 1 stored under isReplicable at the start; 0
  // shows that it reads isReplaceable.
  EXPECT_EQ(rule.GetIsReplicable(), 0);
  EXPECT_TRUE(rule.SetIsReplaceable(1).Ok());
  EXPECT_EQ(rule.GetIsReplicable(), 1);
  EXPECT_TRUE(rule.UnsetIsReplicable().Ok());
  EXPECT_EQ(rule.HasIsReplicable(), 0);
  EXPECT_EQ(rule.HasIsReplaceable(), 0);
  // The value stored directly under the legacy name is still there after the unset, because
  // UnsetIsReplicable resets only isReplaceable.
  EXPECT_EQ(rule.HasField(String("isReplicable"), kovra_api::kovraLookupAttribute), 1);

  // The entries of a braced list are evaluated in order, so the four calls run one after another
  // while the table is built. Each log is compared whole, so one extra library call is enough to
  // fail.
  const std::vector<std::pair<Log, Log>> calls = {
      {Logged([&] { rule.GetIsReplicable(); }), {"GetAttributeValue(isReplaceable, int)"}},
      {Logged([&] { rule.HasIsReplicable(); }), {"HasField(isReplaceable, 2)"}},
      {Logged([&] { rule.SetIsReplicable(1); }), {"SetAttributeValue(isReplaceable, int)"}},
      {Logged([&] { rule.UnsetIsReplicable(); }), {"ResetAttributeValue(isReplaceable)"}},
  };
  for (const auto& [log, expected] : calls) EXPECT_EQ(log, expected);
}

// --- Child lists whose element name ends in a single "s": one name for one child and for all

template <class Owner, class Child>
struct ChildList {
  // The member pointer types below select the overloads. A row can name the same member for at and
  // all, or three times for the deletes, and the type of each field decides which function is
  // taken. Changing the order of the fields would pair names with the wrong signatures.
  const char* owner;
  const char* element;
  // Kept apart from element because the two can differ: the element LovValueDetails holds children
  // of the class ValueDetails.
  const char* childClass;
  Child* (Owner::*add)();
  int (Owner::*count)() const;
  Child* (Owner::*at)(int) const;
  void (Owner::*all)(Array<Child*>&) const;
  void (Owner::*deleteAt)(int);
  void (Owner::*deleteOne)(Child*);
  void (Owner::*deleteAll)();
};

// Takes one list through its whole life. The count goes 3 after the adds, 2 after deleting by
// index, 1 after deleting by pointer, still 1 after a refused delete, 2 after another add and 0 at
// the end.
template <class Owner, class Child>
void ExpectOverloadsKeepTheirMeaning(const ChildList<Owner, Child>& list) {
  SCOPED_TRACE(list.element);
  Owner owner;
  Child* first = nullptr;
  const Log log = Logged([&] { first = (owner.*list.add)(); });
  // Only the first add is logged. The entry must name the child's class and then the key made of
  // owner and element, which is how lists with the same child class are told apart.
  EXPECT_EQ(Only(log, {"AddElement("}), Log{"AddElement(" + Business(list.childClass) + ", " +
                                            Business.Key(list.owner, list.element) + ")"});
  Child* second = (owner.*list.add)();
  Child* third = (owner.*list.add)();
  // Later checks identify the children by these addresses, so a null here ends the helper. The
  // assertion returns from this function only; the calling test goes on with its next list.
  ASSERT_TRUE(first != nullptr && second != nullptr && third != nullptr);

  EXPECT_EQ((owner.*list.count)(), 3);
  EXPECT_EQ((owner.*list.at)(0), first);
  EXPECT_EQ((owner.*list.at)(2), third);
  // Reading past either end gives null, one past the last child as well as a negative index.
  // Deleting at a bad index throws instead, as checked further down.
  EXPECT_EQ((owner.*list.at)(3), nullptr);
  EXPECT_EQ((owner.*list.at)(-1), nullptr);
  Array<Child*> children;
  // If the member appended without emptying, the count below would be 4 and third would come
  // first.
  children.Append(third);  // the list member empties the caller's array first
  (owner.*list.all)(children);
  ASSERT_EQ(children.GetCount(), 3);
  EXPECT_EQ(children[0], first);
  EXPECT_EQ(children[1], second);
  EXPECT_EQ(children[2], third);

  (owner.*list.deleteAt)(0);
  EXPECT_EQ((owner.*list.count)(), 2);
  // The remaining children move down: second was at index 1 and is now at 0. first is not used
  // from here on.
  EXPECT_EQ((owner.*list.at)(0), second);
  (owner.*list.deleteOne)(third);
  EXPECT_EQ((owner.*list.count)(), 1);
  EXPECT_EQ((owner.*list.at)(0), second);
  // With one child left, 0 is the only valid index and 1 the nearest bad one. The delete must
  // throw and leave that child in place, as the next check shows.
  EXPECT_EQ(ThrownCode([&] { (owner.*list.deleteAt)(1); }), kovra_api::kovraErrorBadIndex);
  EXPECT_EQ((owner.*list.count)(), 1);
  (owner.*list.add)();
  (owner.*list.deleteAll)();
  // One more child was added just before, so the delete without an argument has two children to
  // remove.
  EXPECT_EQ((owner.*list.count)(), 0);
}

TEST_F(BusinessTest, ListMembersSharingOneNameAddressOneChildOrAll) {
  using kovra_bus60::ListOfValues;
  using kovra_bus60::TypeCannedMethod;
  using kovra_bus60::ValueDetails;
  // The element and its child class have the same name here, unlike in the three lists that
  // follow.
  ExpectOverloadsKeepTheirMeaning(ChildList<TypeCannedMethod, kovra_bus60::MethodOpts>{
      "TypeCannedMethod", "MethodOpts", "MethodOpts", &TypeCannedMethod::AddMethodOpts,
      &TypeCannedMethod::NumberOfMethodOpts, &TypeCannedMethod::GetMethodOpts,
      &TypeCannedMethod::GetMethodOpts, &TypeCannedMethod::DeleteMethodOpts,
      &TypeCannedMethod::DeleteMethodOpts, &TypeCannedMethod::DeleteMethodOpts});
  // The three lists have the same owner and child class, so one array type holds them, and only
  // the element in the key separates their children.
  const ChildList<ListOfValues, ValueDetails> lovLists[] = {
      {"ListOfValues", "LovValueDetails", "ValueDetails", &ListOfValues::AddLovValueDetails,
       &ListOfValues::NumberOfLovValueDetails, &ListOfValues::GetLovValueDetails,
       &ListOfValues::GetLovValueDetails, &ListOfValues::DeleteLovValueDetails,
       &ListOfValues::DeleteLovValueDetails, &ListOfValues::DeleteLovValueDetails},
      {"ListOfValues", "LovAttachTypes", "ValueDetails", &ListOfValues::AddLovAttachTypes,
       &ListOfValues::NumberOfLovAttachTypes, &ListOfValues::GetLovAttachTypes,
       &ListOfValues::GetLovAttachTypes, &ListOfValues::DeleteLovAttachTypes,
       &ListOfValues::DeleteLovAttachTypes, &ListOfValues::DeleteLovAttachTypes},
      {"ListOfValues", "LovAttachProperties", "ValueDetails", &ListOfValues::AddLovAttachProperties,
       &ListOfValues::NumberOfLovAttachProperties, &ListOfValues::GetLovAttachProperties,
       &ListOfValues::GetLovAttachProperties, &ListOfValues::DeleteLovAttachProperties,
       &ListOfValues::DeleteLovAttachProperties, &ListOfValues::DeleteLovAttachProperties},
  };
  for (const auto& list : lovLists) ExpectOverloadsKeepTheirMeaning(list);
}

TEST_F(BusinessTest, ValueListsOfAListOfValuesStayApartAndTheFilterUsesTheirKeys) {
  kovra_bus60::ListOfValuesFilter filter;
  // Added before the logging starts, so the log below holds the LovValueDetails calls alone while
  // the count of attach types must still be 1.
  filter.AddLovAttachTypes();
  const Log log = Logged([&] {
    filter.AddLovValueDetails();
    filter.AddLovValueDetails();
  });
  EXPECT_EQ(filter.NumberOfLovValueDetails(), 2);
  EXPECT_EQ(filter.NumberOfLovAttachTypes(), 1);
  EXPECT_EQ(filter.NumberOfLovAttachProperties(), 0);
  // The key names ListOfValues although the object is a ListOfValuesFilter: an inherited element
  // keeps the key of the class that declares it.
  const std::string add = "AddElement(" + Business("ValueDetails") + ", " +
                          Business.Key("ListOfValues", "LovValueDetails") + ")";
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(Only(log, {"AddElement("}), (Log{add, add}));
}

// --- Element keys and element classes

TEST_F(BusinessTest, AddQueryClauseCreatesAValueDetailsUnderTheSavedQueryKey) {
  kovra_bus60::SavedQueryDef query;
  // The key follows the element name QueryClause, while the child created under it is a
  // ValueDetails.
  const std::string key = Business.Key("SavedQueryDef", "QueryClause");
  kovra_bus60::ValueDetails* clause = nullptr;
  const Log log = Logged([&] { clause = query.AddQueryClause(); });
  ASSERT_NE(clause, nullptr);
  // Two kinds of entry are kept, so their order is checked too: the request for the element comes
  // first, then the binding of the child built for it.
  EXPECT_EQ(Only(log, {"AddElement(", "InitData("}),
            (Log{"AddElement(" + Business("ValueDetails") + ", " + key + ")",
                 InitData(kovra_bus60::kovraClassValueDetails)}));
  EXPECT_EQ(clause->GetOwner(), &query);
  EXPECT_EQ(clause->GetClassId(), kovra_bus60::kovraClassValueDetails);
  // The element lookup is given the full key with namespace and owner, not the bare element name.
  EXPECT_EQ(query.HasField(String(key.c_str()), kovra_api::kovraLookupElement), 1);

  // The child takes its own values; a second clause is a new child.
  EXPECT_TRUE(clause->SetStringValue(String("name = 'bolt'")).Ok());
  // Read back through the parent, which shows that index 0 is the same child that clause points
  // to.
  EXPECT_EQ(Str(query.GetQueryClause(0)->GetStringValue()), "name = 'bolt'");
  EXPECT_NE(query.AddQueryClause(), nullptr);
  EXPECT_EQ(query.NumberOfQueryClauses(), 2);
  query.DeleteQueryClauses();
  EXPECT_EQ(query.NumberOfQueryClauses(), 0);
}

// Wraps three classes in one signature. The add and get lambdas cast Object down without a check,
// so an object made by one row must be passed only to the functions of that row.
struct ClausesOwner {
  const char* name;
  Object* (*make)();
  kovra60::UserList* (*add)(Object&);
  kovra60::UserList* (*get)(const Object&);
};

TEST_F(BusinessTest, RuleSetsFileTheirSingleClausesChildUnderTheirOwnName) {
  using namespace kovra_bus60;
  const ClausesOwner owners[] = {
      {"ClosureRule", [] { return static_cast<Object*>(new ClosureRule()); },
       [](Object& o) { return static_cast<ClosureRule&>(o).AddClauses(); },
       [](const Object& o) { return static_cast<const ClosureRule&>(o).GetClauses(); }},
      {"FilterRule", [] { return static_cast<Object*>(new FilterRule()); },
       [](Object& o) { return static_cast<FilterRule&>(o).AddClauses(); },
       [](const Object& o) { return static_cast<const FilterRule&>(o).GetClauses(); }},
      {"PropertySet", [] { return static_cast<Object*>(new PropertySet()); },
       [](Object& o) { return static_cast<PropertySet&>(o).AddClauses(); },
       [](const Object& o) { return static_cast<const PropertySet&>(o).GetClauses(); }},
  };
  for (const ClausesOwner& owner : owners) {
    SCOPED_TRACE(owner.name);
    Object* rule = owner.make();
    // Each class files the element under its own name, so the key differs per row although the
    // child class stays the same.
    const std::string key = Business.Key(owner.name, "Clauses");
    kovra60::UserList* clauses = nullptr;
    const Log log = Logged([&] { clauses = owner.add(*rule); });
    ASSERT_NE(clauses, nullptr);
    // The child's class belongs to the core schema while its key belongs to the business schema.
    EXPECT_EQ(Only(log, {"AddElement("}), Log{"AddElement(" + kCore + ":UserList, " + key + ")"});
    EXPECT_EQ(owner.get(*rule), clauses);

    // A single child: a second Add asks for nothing and gives null.
    const Log again = Logged([&] { EXPECT_EQ(owner.add(*rule), nullptr); });
    EXPECT_EQ(Only(again, {"AddElement("}), Log{});
    EXPECT_EQ(owner.get(*rule), clauses);
    // Only the rule is deleted; clauses is its child and must not be deleted separately.
    delete rule;
  }
}

TEST_F(BusinessTest, ChangeIdAndRevIdShareTheirClassButNotTheirKeys) {
  kovra_bus60::ChangeTypeDef change;
  // All three entries name this class, so the last part of the key is all that separates a change
  // id from a revision id.
  const std::string changeIdDef = Business("ChangeIdDef");
  const Log log = Logged([&] {
    change.AddChangeId();
    change.AddChangeId();
    change.AddRevId();
  });
  EXPECT_EQ(
      Only(log, {"AddElement("}),
      (Log{"AddElement(" + changeIdDef + ", " + Business.Key("ChangeTypeDef", "ChangeId") + ")",
           "AddElement(" + changeIdDef + ", " + Business.Key("ChangeTypeDef", "ChangeId") + ")",
           "AddElement(" + changeIdDef + ", " + Business.Key("ChangeTypeDef", "RevId") + ")"}));
  EXPECT_EQ(change.NumberOfChangeIds(), 2);
  EXPECT_EQ(change.NumberOfRevIds(), 1);
  // Indexes count within one element: this child was added third, yet it is number 0 among the
  // RevId children.
  kovra_bus60::ChangeIdDef* revision = change.GetRevId(0);
  ASSERT_NE(revision, nullptr);
  EXPECT_EQ(revision->GetClassId(), kovra_bus60::kovraClassChangeIdDef);
  Array<kovra_bus60::ChangeIdDef*> revisions;
  change.GetRevIds(revisions);
  ASSERT_EQ(revisions.GetCount(), 1);
  EXPECT_EQ(revisions[0], revision);

  change.DeleteChangeIds();
  EXPECT_EQ(change.NumberOfChangeIds(), 0);
  // Compares the address taken before the delete, so removing the ChangeId children must neither
  // remove nor replace the child under the other key.
  EXPECT_EQ(change.GetRevId(0), revision);
}

TEST_F(BusinessTest, ProcessChildrenAreLibraryStringFields) {
  kovra_bus60::ChangeTypeDef change;
  kovra60::StringField* process = nullptr;
  const Log log = Logged([&] { process = change.AddProcess(); });
  ASSERT_NE(process, nullptr);
  // The child is a StringField of the core schema, filed under a key of the business class.
  EXPECT_EQ(Only(log, {"AddElement("}), Log{"AddElement(" + kCore + ":StringField, " +
                                            Business.Key("ChangeTypeDef", "Process") + ")"});
  EXPECT_EQ(change.NumberOfProcesses(), 1);
  Array<kovra60::StringField*> processes;
  change.GetProcesses(processes);
  ASSERT_EQ(processes.GetCount(), 1);
  EXPECT_EQ(processes[0], process);
  EXPECT_EQ(Str(process->GetDescriptor()->GetName()), "StringField");
}

TEST_F(BusinessTest, MethodDescriptorHoldsOneConditionAtATime) {
  kovra_bus60::MethodDescriptor descriptor;
  kovra_bus60::MethodCondition* condition = nullptr;
  const Log log = Logged([&] { condition = descriptor.AddCondition(); });
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(Only(log, {"AddElement("}), Log{"AddElement(" + Business("MethodCondition") + ", " +
                                            Business.Key("MethodDescriptor", "Condition") + ")"});
  EXPECT_EQ(condition->GetClassId(), kovra_bus60::kovraClassMethodCondition);

  // A second add gives null and leaves the first condition in place; it does not replace it. A
  // caller who wants a new one must delete the old one first, as done below.
  EXPECT_EQ(descriptor.AddCondition(), nullptr);
  EXPECT_EQ(descriptor.GetCondition(), condition);
  descriptor.DeleteCondition();
  EXPECT_EQ(descriptor.GetCondition(), nullptr);
  kovra_bus60::MethodCondition* next = descriptor.AddCondition();
  EXPECT_NE(next, nullptr);
  // Compared with next and not with condition, which is stale after the delete. The allocator may
  // reuse its address, so a difference between the two pointers would prove nothing.
  EXPECT_EQ(descriptor.GetCondition(), next);
}

// --- Fields of unusual shape

TEST_F(BusinessTest, ArgumentTypeUsesTheLibrarysEnumerationWithTheModulesAllowedValues) {
  const ClassDescriptor* descriptor = Business.Find("MethodArgumentDefinition");
  ASSERT_NE(descriptor, nullptr);
  const kovra_api::FieldDescriptor* type = descriptor->FindField(String("type"));
  ASSERT_NE(type, nullptr);
  // The kind is the library's own enumeration, while the allowed values checked below are the ones
  // the module registered for this field.
  EXPECT_EQ(type->GetKind(), kovra60::kovraFieldEnumUserValueDataType);
  EXPECT_EQ(Str(type->GetClass()), "UserValueDataType");
  EXPECT_EQ(AllowedValues(*type),
            "unset|list|none|string|dateTime|booleans|reference|enum|real|int|boolean|reals|ints");

  kovra_bus60::MethodArgumentDefinition argument;
  const Log log =
      Logged([&] { EXPECT_TRUE(argument.SetType(kovra60::eUserValueDataType("dateTime")).Ok()); });
  // The typed setter stores the enumeration as a String, which is why the tests below can write
  // and read the same field as plain text.
  EXPECT_EQ(Only(log, {"SetAttributeValue("}), Log{"SetAttributeValue(type, String)"});
  const kovra60::eUserValueDataType read = argument.GetType();
  ASSERT_NE(read.GetValue(), nullptr);
  EXPECT_STREQ(read.GetValue(), "dateTime");
  EXPECT_EQ(read, kovra60::eUserValueDataType("dateTime"));

  // A stored text the enumeration does not know comes back unvalued, keeping the text.
  ASSERT_TRUE(argument.SetAttributeValue(String("type"), String("float64")).Ok());
  const kovra60::eUserValueDataType foreign = argument.GetType();
  // Callers must expect a null GetValue from a successful read; GetText still gives the stored
  // characters.
  EXPECT_EQ(foreign.GetValue(), nullptr);
  EXPECT_EQ(Str(foreign.GetText()), "float64");
  // And an unvalued object is stored as its text, without a check.
  EXPECT_TRUE(argument.SetType(kovra60::eUserValueDataType("int32")).Ok());
  String stored;
  // Read with the untyped getter, so the stored text is seen directly and not through the
  // enumeration.
  ASSERT_TRUE(argument.GetAttributeValue(String("type"), stored).Ok());
  EXPECT_EQ(Str(stored), "int32");
}

TEST_F(BusinessTest, FilterIndicesIsAnIntegerListRoundTrippedThroughTheCallersArray) {
  const ClassDescriptor* descriptor = Business.Find("ListOfValuesFilter");
  ASSERT_NE(descriptor, nullptr);
  const kovra_api::FieldDescriptor* field = descriptor->FindField(String("filterIndices"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetKind(), kovra_api::kovraFieldInt);
  // Checked together with the length, so that 0 is known to be given and not merely missing. The
  // five values stored below show that a length of 0 does not limit the list to nothing.
  EXPECT_EQ(field->HasLength(), 1);
  EXPECT_EQ(field->GetLength(), 0);

  kovra_bus60::ListOfValuesFilter filter;
  EXPECT_EQ(filter.HasFilterIndices(), 0);
  // Holds a zero, a negative number and a repeated value out of order, so a list that dropped,
  // sorted or merged entries would fail the comparison.
  const int values[] = {4, 0, -3, 7, 7};
  Array<int> written;
  written.Append(5, values);
  const Log log = Logged([&] { EXPECT_TRUE(filter.SetFilterIndices(written).Ok()); });
  // The whole array goes to the library in a single call, not one call per number.
  EXPECT_EQ(log, Log{"SetAttributeValue(filterIndices, int[])"});
  EXPECT_EQ(filter.HasFilterIndices(), 1);

  Array<int> read;
  EXPECT_TRUE(filter.GetFilterIndices(read).Ok());
  ASSERT_EQ(read.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(read[i], values[i]) << i;

  EXPECT_TRUE(filter.UnsetFilterIndices().Ok());
  EXPECT_EQ(filter.HasFilterIndices(), 0);
}

TEST_F(BusinessTest, AliasClassNameIsAStringElementAddressedByItsFieldName) {
  const ClassDescriptor* descriptor = Business.Find("AliasTypeDef");
  ASSERT_NE(descriptor, nullptr);
  const kovra_api::FieldDescriptor* field = descriptor->FindField(String("AliasClassName"));
  ASSERT_NE(field, nullptr);
  // The kind says element, yet the accessors use the attribute value calls with the bare field
  // name, unlike the child elements above, which are addressed by a full key.
  EXPECT_EQ(field->GetKind(), kovra_api::kovraFieldStringElement);
  EXPECT_EQ(Str(field->GetClass()), "String");
  EXPECT_EQ(field->HasLength(), 1);
  EXPECT_EQ(field->GetLength(), 1);

  kovra_bus60::AliasTypeDef alias;
  EXPECT_EQ(alias.HasAliasClassName(), 0);
  // An absent value also reads as an empty text here, so HasAliasClassName is what tells absent
  // from present.
  EXPECT_EQ(Str(alias.GetAliasClassName()), "");
  const Log log = Logged([&] { EXPECT_TRUE(alias.SetAliasClassName(String("Fastener")).Ok()); });
  EXPECT_EQ(log, Log{"SetAttributeValue(AliasClassName, String)"});
  EXPECT_EQ(alias.HasAliasClassName(), 1);
  EXPECT_EQ(Str(alias.GetAliasClassName()), "Fastener");
  EXPECT_TRUE(alias.UnsetAliasClassName().Ok());
  EXPECT_EQ(alias.HasAliasClassName(), 0);
  EXPECT_EQ(Str(alias.GetAliasClassName()), "");
}

// --- Enumerations

TEST(BusinessEnumerations, TextsMatchTheirOwnTableExactly) {
  const kovra_bus60::eRuleScopeType scope("application");
  ASSERT_NE(scope.GetValue(), nullptr);
  EXPECT_STREQ(scope.GetValue(), "application");
  EXPECT_EQ(scope, kovra_bus60::eRuleScopeTypeApplication);
  EXPECT_EQ(kovra_bus60::eRuleScopeType("dorsil"), kovra_bus60::eRuleScopeTypeDorsil);

  // Matching respects case: "c" finds no entry although "C" does. Constructing from an unknown
  // text does not throw; it gives an object without a value that keeps the text.
  const kovra_bus60::eAPILanguageType lower("c");
  EXPECT_EQ(lower.GetValue(), nullptr);
  EXPECT_EQ(Str(lower.GetText()), "c");
  EXPECT_EQ(kovra_bus60::eAPILanguageType("C"), kovra_bus60::eAPILanguageTypeC);
  EXPECT_EQ(kovra_bus60::eAPILanguageType("CPlusPlus"), kovra_bus60::eAPILanguageTypeCPlusPlus);
  EXPECT_EQ(kovra_bus60::eAPILanguageType("cplusplus").GetValue(), nullptr);

  // "unknown" is in two tables; each class matches it in its own.
  const kovra_bus60::eAPILanguageType language("unknown");
  const kovra_bus60::eMethodAttachmentPointEnum point("unknown");
  EXPECT_EQ(language, kovra_bus60::eAPILanguageTypeUnknown);
  // Each object is compared with the entry of its own class, so the shared text must be resolved
  // in both tables.
  EXPECT_EQ(point, kovra_bus60::eMethodAttachmentPointEnumUnknown);
}

TEST(BusinessEnumerations, AssigningAForeignTextThrowsTheClassesMessage) {
  kovra_bus60::ePropertyRuleWriteOnceType writeOnce("always");
  try {
    writeOnce = "x";
    // Reached only if the assignment did not throw; without it a silent acceptance would go
    // unnoticed. Unlike construction from a foreign text, assignment refuses it.
    ADD_FAILURE() << "no exception";
  } catch (const kovra_api::Exception& exception) {
    EXPECT_EQ(exception.GetCode(), kovra_api::kovraErrorBadArgument);
    EXPECT_EQ(Str(exception.GetMessage()), "x is not a valid ePropertyRuleWriteOnceType");
  }
  // The refused assignment must leave the earlier value untouched, and the object must still
  // accept a valid text afterwards.
  EXPECT_EQ(writeOnce, kovra_bus60::ePropertyRuleWriteOnceTypeAlways);
  writeOnce = "onlyIfNull";
  EXPECT_EQ(writeOnce, kovra_bus60::ePropertyRuleWriteOnceTypeOnlyIfNull);
}

TEST(BusinessEnumerations, ValueObjectsHoldTheirEntries) {
  // Pointers to the common base let objects of different enumeration classes share one table. The
  // texts are matched exactly, including case that differs from the object's name, as with
  // eRuleScopeTypeKovra and "kovra".
  const std::vector<std::pair<const kovra_api::EnumBase*, const char*>> objects = {
      {&kovra_bus60::eNameFieldCaseTypeUnset, "unset"},
      {&kovra_bus60::eNameFieldCaseTypeMixed, "mixed"},
      {&kovra_bus60::ePropertyRuleIsModifiableTypeDefault, "default"},
      {&kovra_bus60::eLOVTypeListOfValuesStringExtentWSOClass, "listOfValuesStringExtentWSOClass"},
      {&kovra_bus60::eAttributeDefAttrTypeShort, "short"},
      {&kovra_bus60::eChangeIdDefFormatTypeStatic, "static"},
      {&kovra_bus60::eTransferModeDirectionTypeDorsil2kovra, "dorsil2kovra"},
      {&kovra_bus60::eTransferModeDirectionTypeFromKOVRA, "fromKOVRA"},
      {&kovra_bus60::eRuleScopeTypeKovra, "kovra"},
      {&kovra_bus60::eAPILanguageTypeC, "C"},
      {&kovra_bus60::eAPILanguageTypeCPlusPlus, "CPlusPlus"},
      {&kovra_bus60::eAPILanguageTypeDotNET, "dotNET"},
      {&kovra_bus60::eAuthorisationRuleDomainEnumApplication, "application"},
  };
  for (const auto& [object, text] : objects) {
    ASSERT_NE(object->GetValue(), nullptr) << text;
    EXPECT_STREQ(object->GetValue(), text);
  }
}

}  // namespace
}  // namespace schema_test
