// What the route list schema makes particular: children filed under their bare element names,
// the colour triples of wires and cables, the string elements of display formats, the three-level
// construction chain of the component classes and the fields registered by the descriptor
// initializers themselves.

#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_rl60.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/schema_fixture.h"

namespace schema_test {
namespace {

// Adds nothing to SchemaTest; the derived name gives the tests below a suite of their own, while
// set-up and tear-down come from the base.
class RouteListTest : public SchemaTest {};

// Narrows a log to the calls that create, attach, find or delete child elements. Expectations
// built on it stay exact about those five calls and ignore whatever else a constructor or
// destructor logs in between.
Log ElementCalls(const Log& log) {
  return Only(log, {"AddElement(", "SetOwner(", "GetElementsByField(", "DeleteElementsByField(",
                    "HasField("});
}

// --- Children filed under their bare element names

template <class Holder, class Owner, class Child>
struct ChildList {
  // Holder is the class the check constructs, Owner the class that declares the members. They
  // differ when the list is inherited: a pointer to a base's member has the base's type, so
  // ConductorOccurrence needs IdentifiedRouteListElement as its Owner.
  const char* element;     // also the key
  std::string childClass;  // the class text AddElement receives
  // The creating and the attaching member share one overloaded name, as do the two deleting a
  // single child. The pointer types of these fields pick the overload, so a changed signature
  // shows up as a compile error in the initializers.
  Child* (Owner::*add)();
  Result (Owner::*attach)(Child*);
  Child* (Owner::*at)(int) const;
  void (Owner::*all)(Array<Child*>&) const;
  int (Owner::*count)() const;
  void (Owner::*deleteAt)(int);
  void (Owner::*deleteOne)(Child*);
  void (Owner::*deleteAll)();
};

// Every member of the list passes the element name alone as key; AddElement still gets the
// qualified class.
template <class Holder, class Owner, class Child>
void ExpectBareKey(const char* holderName, const ChildList<Holder, Owner, Child>& list) {
  SCOPED_TRACE(std::string(holderName) + " " + list.element);
  // The members are called through a reference to the declaring class, but the object is a full
  // Holder, so an inherited list is tested on the derived class.
  Holder holder;
  Owner& owner = holder;
  const std::string key = list.element;
  Child* created = nullptr;
  // Created before logging starts, so that its own construction adds nothing to the log. The
  // holder takes it over in the attach call below.
  Child* attached = new Child();
  const Log log = Logged([&] {
    created = (owner.*list.add)();
    EXPECT_TRUE((owner.*list.attach)(attached).Ok());
    EXPECT_EQ((owner.*list.count)(), 2);
    EXPECT_EQ((owner.*list.at)(1), attached);
    Array<Child*> children;
    (owner.*list.all)(children);
    // Inside a lambda ASSERT_EQ leaves the lambda alone. The delete calls are then skipped, and
    // the log comparison below fails as well, so the test does not go on to read children that are
    // not there.
    ASSERT_EQ(children.GetCount(), 2);
    EXPECT_EQ(children[0], created);
    (owner.*list.deleteAt)(0);
    (owner.*list.deleteOne)(attached);
    (owner.*list.add)();
    (owner.*list.deleteAll)();
  });
  ASSERT_NE(created, nullptr);
  // Nine member calls leave eight entries: deleting a child by pointer makes none of the filtered
  // calls, since it needs no lookup by key. The second AddElement comes from the child created
  // just before deleteAll, which gives that call something to remove.
  const Log expected = {
      "AddElement(" + list.childClass + ", " + key + ")",
      "SetOwner(" + key + ")",
      "GetElementsByField(" + key + ")",  // count
      "GetElementsByField(" + key + ")",  // at
      "GetElementsByField(" + key + ")",  // all
      "GetElementsByField(" + key + ")",  // deleteAt
      "AddElement(" + list.childClass + ", " + key + ")",
      "DeleteElementsByField(" + key + ")",
  };
  EXPECT_EQ(ElementCalls(log), expected);
  // Runs outside Logged, so this lookup does not disturb the comparison above. Zero shows that
  // both single deletes and the final deleteAll took effect.
  EXPECT_EQ((owner.*list.count)(), 0);
}

// Template arguments name Holder, Owner and Child in that order. A list added to the module needs
// an entry here with its element name, its qualified child class and its eight members in field
// order.
TEST_F(RouteListTest, EveryChildListFilesItsChildrenUnderTheBareElementName) {
  using namespace kovra_rl60;
  using kovra60::UserData;
  ExpectBareKey("RouteList",
                ChildList<kovra_rl60::RouteList, kovra_rl60::RouteList, RouteListElement>{
                    "RouteListElement", InRouteList("RouteListElement"),
                    &RouteList::AddRouteListElement, &RouteList::AddRouteListElement,
                    &RouteList::GetRouteListElement, &RouteList::GetRouteListElements,
                    &RouteList::NumberOfRouteListElements, &RouteList::DeleteRouteListElement,
                    &RouteList::DeleteRouteListElement, &RouteList::DeleteRouteListElements});
  ExpectBareKey("DisplayFormat",
                ChildList<DisplayFormat, DisplayFormat, FormatField>{
                    "FormatField", InRouteList("FormatField"), &DisplayFormat::AddFormatField,
                    &DisplayFormat::AddFormatField, &DisplayFormat::GetFormatField,
                    &DisplayFormat::GetFormatFields, &DisplayFormat::NumberOfFormatFields,
                    &DisplayFormat::DeleteFormatField, &DisplayFormat::DeleteFormatField,
                    &DisplayFormat::DeleteFormatFields});
  // Connection appears three times, here and twice below, because it keeps three separate lists.
  // Each run uses a new Connection, so the counts of one list cannot leak into another.
  ExpectBareKey(
      "Connection",
      ChildList<Connection, Connection, IntermediateComponent>{
          "IntermediateComponent", InRouteList("IntermediateComponent"),
          &Connection::AddIntermediateComponent, &Connection::AddIntermediateComponent,
          &Connection::GetIntermediateComponent, &Connection::GetIntermediateComponents,
          &Connection::NumberOfIntermediateComponents, &Connection::DeleteIntermediateComponent,
          &Connection::DeleteIntermediateComponent, &Connection::DeleteIntermediateComponents});
  ExpectBareKey(
      "Connection",
      ChildList<Connection, Connection, ConductorOccurrence>{
          "ConductorOccurrence", InRouteList("ConductorOccurrence"),
          &Connection::AddConductorOccurrence, &Connection::AddConductorOccurrence,
          &Connection::GetConductorOccurrence, &Connection::GetConductorOccurrences,
          &Connection::NumberOfConductorOccurrences, &Connection::DeleteConductorOccurrence,
          &Connection::DeleteConductorOccurrence, &Connection::DeleteConductorOccurrences});

  // "UserData" is declared four times; a conductor occurrence uses the list of its base.
  ExpectBareKey(
      "ConductorOccurrence",
      ChildList<ConductorOccurrence, IdentifiedRouteListElement, UserData>{
          "UserData", Core("UserData"), &IdentifiedRouteListElement::AddUserData,
          &IdentifiedRouteListElement::AddUserData, &IdentifiedRouteListElement::GetUserData,
          &IdentifiedRouteListElement::GetUserDatas, &IdentifiedRouteListElement::NumberOfUserDatas,
          &IdentifiedRouteListElement::DeleteUserData, &IdentifiedRouteListElement::DeleteUserData,
          &IdentifiedRouteListElement::DeleteUserDatas});
  ExpectBareKey("Wire", ChildList<Wire, Wire, UserData>{
                            "UserData", Core("UserData"), &Wire::AddUserData, &Wire::AddUserData,
                            &Wire::GetUserData, &Wire::GetUserDatas, &Wire::NumberOfUserDatas,
                            &Wire::DeleteUserData, &Wire::DeleteUserData, &Wire::DeleteUserDatas});
  ExpectBareKey("Cable",
                ChildList<Cable, Cable, UserData>{
                    "UserData", Core("UserData"), &Cable::AddUserData, &Cable::AddUserData,
                    &Cable::GetUserData, &Cable::GetUserDatas, &Cable::NumberOfUserDatas,
                    &Cable::DeleteUserData, &Cable::DeleteUserData, &Cable::DeleteUserDatas});
  ExpectBareKey(
      "Connection",
      ChildList<Connection, Connection, UserData>{
          "UserData", Core("UserData"), &Connection::AddUserData, &Connection::AddUserData,
          &Connection::GetUserData, &Connection::GetUserDatas, &Connection::NumberOfUserDatas,
          &Connection::DeleteUserData, &Connection::DeleteUserData, &Connection::DeleteUserDatas});
}

// Unlike the lists above, a unit is a single child: AddUnit asks HasField first and returns null
// when one is present, while SetUnit attaches without asking.
TEST_F(RouteListTest, TheSingleUnitIsTestedCreatedAttachedAndDeletedUnderItsBareName) {
  kovra_rl60::RouteList list;
  kovra60::Unit* first = nullptr;
  kovra60::Unit* second = nullptr;
  kovra60::Unit* attached = new kovra60::Unit();
  const Log log = Logged([&] {
    first = list.AddUnit();
    second = list.AddUnit();  // a unit is present: nothing is created
    EXPECT_TRUE(list.SetUnit(attached).Ok());
    EXPECT_NE(list.GetUnit(), nullptr);
    list.DeleteUnit();
  });
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  // The two AddUnit calls account for the first three entries: test and create, then test alone.
  // SetUnit, GetUnit and DeleteUnit follow with one call apiece, so a presence check added to any
  // of them would break this sequence.
  EXPECT_EQ(ElementCalls(log),
            (Log{"HasField(Unit, 4)", "AddElement(" + Core("Unit") + ", Unit)", "HasField(Unit, 4)",
                 "SetOwner(Unit)", "GetElementsByField(Unit)", "DeleteElementsByField(Unit)"}));
  EXPECT_EQ(list.GetUnit(), nullptr);
  // A null unit is reported through the returned Result, not by an exception, which is why no
  // ThrownCode is needed here.
  EXPECT_EQ(kovra_rl60::RouteList().SetUnit(nullptr).GetErrorCode(0),
            kovra_api::kovraErrorBadArgument);
}

TEST_F(RouteListTest, ARouteListHoldsElementsOfEveryClassUnderOneKey) {
  kovra_rl60::RouteList list;
  auto* wire = new kovra_rl60::Wire();
  auto* harness = new kovra_rl60::Harness();
  auto* format = new kovra_rl60::DisplayFormat();
  // The vector's element type converts the three unrelated pointers to their common base, so that
  // the same AddRouteListElement overload takes them. Their order here is the index order checked
  // below.
  for (kovra_rl60::RouteListElement* element :
       std::vector<kovra_rl60::RouteListElement*>{wire, harness, format}) {
    ASSERT_TRUE(list.AddRouteListElement(element).Ok());
  }
  EXPECT_EQ(list.AddRouteListElement(nullptr).GetErrorCode(0), kovra_api::kovraErrorBadArgument);

  EXPECT_EQ(list.NumberOfRouteListElements(), 3);
  Array<kovra_rl60::RouteListElement*> elements;
  // Gives the output array a leftover entry. If GetRouteListElements appended without clearing,
  // the count would be 4 and elements[0] would be format instead of wire.
  elements.Append(format);  // emptied first
  list.GetRouteListElements(elements);
  ASSERT_EQ(elements.GetCount(), 3);
  EXPECT_EQ(elements[0], wire);
  EXPECT_EQ(elements[1], harness);
  EXPECT_EQ(elements[2], format);
  // With three children the valid indices are 0 to 2. The getter answers null on either side of
  // that range, whereas the delete call below throws kovraErrorBadIndex for the same indices.
  EXPECT_EQ(list.GetRouteListElement(-1), nullptr);
  EXPECT_EQ(list.GetRouteListElement(3), nullptr);
  EXPECT_EQ(ThrownCode([&] { list.DeleteRouteListElement(3); }), kovra_api::kovraErrorBadIndex);
  EXPECT_EQ(ThrownCode([&] { list.DeleteRouteListElement(-1); }), kovra_api::kovraErrorBadIndex);
  // The two refused deletions and the refused null must leave the list as it was.
  EXPECT_EQ(list.NumberOfRouteListElements(), 3);

  // The plain element base is what AddRouteListElement() creates.
  kovra_rl60::RouteListElement* plain = list.AddRouteListElement();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetDescriptor(), InRouteList.Find("RouteListElement"));
}

// --- Colours: three doubles through the caller's buffer

template <class T>
void ExpectColourReads(const char* className) {
  // One read of the colour: what is stored beforehand, whether the read is made to fail, and what
  // the caller's buffer must hold afterwards. With store false the attribute is not set, which
  // differs from storing an empty list.
  struct Case {
    const char* what;
    bool store;
    std::vector<double> stored;
    bool failRead;
    bool nullBuffer;
    std::vector<double> buffer;  // the caller's four places afterwards (the fourth is beyond)
  };
  // The buffer starts as 9, 9, 9, 9, so a 9 in the expected column means the place was not
  // written. Two stored values 1 and 2 give 1, 2, 9, 9; four stored values still leave the fourth
  // place at 9. Cases with a null buffer have nothing to compare and list no values.
  const Case cases[] = {
      {"three values", true, {0.2, 0.4, 0.6}, false, false, {0.2, 0.4, 0.6, 9}},
      {"two values fill two places", true, {1, 2}, false, false, {1, 2, 9, 9}},
      {"four values are cut to three", true, {1, 2, 3, 4}, false, false, {1, 2, 3, 9}},
      {"an empty list", true, {}, false, false, {9, 9, 9, 9}},
      {"no value", false, {}, false, false, {9, 9, 9, 9}},
      {"a failed read", true, {1, 2, 3}, true, false, {9, 9, 9, 9}},
      {"a null buffer", true, {1, 2, 3}, false, true, {}},
      {"a null buffer and a failed read", true, {1, 2, 3}, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(className) + ": " + c.what);
    T object;
    if (c.store) {
      Array<double> stored;
      for (double value : c.stored) stored.Append(value);
      ASSERT_TRUE(object.SetAttributeValue(String("colour"), stored).Ok());
    }
    // Set after the value is stored, so the failure concerns the read and not the preparation. It
    // has to outlast one call, because both the direct read and GetColour below must meet it.
    if (c.failRead) kt::FailOperation("GetAttributeValue", "colour");

    // What the library itself answers for the read.
    Array<double> direct;
    // GetColour must pass this outcome on unchanged. Asking the library, instead of writing down a
    // code, also covers the cases where nothing or an empty list is stored.
    const Result expected = object.GetAttributeValue(String("colour"), direct);

    // One place longer than a colour, so that a write past the third value lands in the array and
    // is seen.
    double buffer[4] = {9, 9, 9, 9};
    Result result;
    // A null buffer still reaches the library: the log must show the same single read, and the
    // result must be the library's, with or without a failure.
    const Log log = Logged([&] { result = object.GetColour(c.nullBuffer ? nullptr : buffer); });
    EXPECT_EQ(log, Log{"GetAttributeValue(colour, double[])"});
    EXPECT_EQ(result.HasError(), expected.HasError());
    EXPECT_EQ(result.GetErrorCode(0), expected.GetErrorCode(0));
    if (!c.nullBuffer) {
      EXPECT_EQ(std::vector<double>(buffer, buffer + 4), c.buffer);
    }
    // Without this a forced failure would carry over into the next case of the loop.
    kt::ResetHooks();
  }
}

TEST_F(RouteListTest, ColourGettersCopyAtMostThreeValuesAndOnlyFromASuccessfulRead) {
  ExpectColourReads<kovra_rl60::Cable>("Cable");
  ExpectColourReads<kovra_rl60::Wire>("Wire");
}

// Reads the attribute through the general library call instead of GetColour, so the setter is
// checked independently of the getter and the true length of the list is visible. An empty list
// gives an empty vector.
std::vector<double> Stored(const Object& object) {
  Array<double> values;
  EXPECT_TRUE(object.GetAttributeValue(String("colour"), values).Ok());
  return std::vector<double>(values.GetStorage(), values.GetStorage() + values.GetCount());
}

// The steps share one object and depend on their order: write three values, empty the list with
// null, have a write refused, then unset. Each step's expectation starts from the state the
// previous one left.
template <class T>
void ExpectColourWrites(const char* className) {
  SCOPED_TRACE(className);
  T object;
  const double colour[3] = {0.2, 0.4, 0.6};
  Log log = Logged([&] { EXPECT_TRUE(object.SetColour(colour).Ok()); });
  EXPECT_EQ(log, Log{"SetAttributeValue(colour, double[])"});
  EXPECT_EQ(Stored(object), (std::vector<double>{0.2, 0.4, 0.6}));
  double back[3] = {0, 0, 0};
  EXPECT_TRUE(object.GetColour(back).Ok());
  EXPECT_EQ(std::vector<double>(back, back + 3), (std::vector<double>{0.2, 0.4, 0.6}));

  // A null pointer stores an empty list; it is no reset.
  log = Logged([&] { EXPECT_TRUE(object.SetColour(nullptr).Ok()); });
  EXPECT_EQ(log, Log{"SetAttributeValue(colour, double[])"});
  // Presence and content are separate: after the null write the field exists and holds no values.
  // Only the unset further down makes HasColour return 0.
  EXPECT_NE(object.HasColour(), 0);
  EXPECT_TRUE(Stored(object).empty());

  // The stored list is empty at this point, so a refused write that still changed something would
  // show up as 0.2, 0.4, 0.6 in the check that follows. The hook names the write, so Stored can
  // still read.
  kt::FailOperation("SetAttributeValue", "colour");
  const Result refused = object.SetColour(colour);
  EXPECT_EQ(refused.GetErrorCode(0), kovra_api::kovraErrorRefused);
  EXPECT_TRUE(Stored(object).empty());
  kt::ResetHooks();

  // UnsetColour goes through ResetAttributeValue, a different library call from the null write,
  // and that difference is what the two logs pin down.
  log = Logged([&] { EXPECT_TRUE(object.UnsetColour().Ok()); });
  EXPECT_EQ(log, Log{"ResetAttributeValue(colour)"});
  log = Logged([&] { EXPECT_EQ(object.HasColour(), 0); });
  EXPECT_EQ(log, Log{"HasField(colour, 2)"});
  EXPECT_EQ(object.HasColourName(), 0);  // the colour's name is a field of its own
}

TEST_F(RouteListTest, ColourSettersHandOverExactlyThreeValuesOrNone) {
  ExpectColourWrites<kovra_rl60::Cable>("Cable");
  ExpectColourWrites<kovra_rl60::Wire>("Wire");
}

// --- The string elements of a display format

struct StringElement {
  // Serves as the scoped trace, as the field name in the expected log entries and as the name
  // given to the failure hook, so it must match the registered spelling exactly.
  const char* name;
  // Member pointers let one loop body run the same steps on both texts; a further string field
  // needs one more row in the table.
  String (kovra_rl60::DisplayFormat::*get)() const;
  int (kovra_rl60::DisplayFormat::*has)() const;
  Result (kovra_rl60::DisplayFormat::*set)(const String&);
  Result (kovra_rl60::DisplayFormat::*unset)();
};

TEST_F(RouteListTest, DisplayFormatTextsAreStringFieldsAddressedByTheirFieldName) {
  using kovra_rl60::DisplayFormat;
  const StringElement fields[] = {
      {"FormatName", &DisplayFormat::GetFormatName, &DisplayFormat::HasFormatName,
       &DisplayFormat::SetFormatName, &DisplayFormat::UnsetFormatName},
      {"FormatType", &DisplayFormat::GetFormatType, &DisplayFormat::HasFormatType,
       &DisplayFormat::SetFormatType, &DisplayFormat::UnsetFormatType},
  };
  for (const StringElement& field : fields) {
    SCOPED_TRACE(field.name);
    const std::string name = field.name;
    // The sibling field, used to show that setting one text does not make the other one present.
    const char* other = name == "FormatName" ? "FormatType" : "FormatName";
    DisplayFormat format;
    Log all;
    // Returns the log of one call for an exact comparison and also appends it to the total, which
    // the check at the end of the loop examines. Calls made outside run, such as the plain has
    // checks, are not part of that total.
    auto run = [&](auto&& call) {
      const Log log = Logged(call);
      all.insert(all.end(), log.begin(), log.end());
      return log;
    };

    // The registered length 1 does not shorten the text.
    EXPECT_EQ(run([&] { EXPECT_TRUE((format.*field.set)(String("wiring overview")).Ok()); }),
              Log{"SetAttributeValue(" + name + ", String)"});
    EXPECT_EQ(run([&] { EXPECT_EQ(Str((format.*field.get)()), "wiring overview"); }),
              Log{"GetAttributeValue(" + name + ", String)"});
    EXPECT_EQ(run([&] { EXPECT_EQ((format.*field.has)(), 1); }), Log{"HasField(" + name + ", 2)"});
    // Setting FormatName must leave FormatType absent, and the other way round.
    EXPECT_EQ(format.HasField(String(other), kovra_api::kovraLookupAttribute), 0);

    // A failed read gives the empty string; the value stays.
    kt::FailOperation("GetAttributeValue", field.name);
    run([&] { EXPECT_EQ(Str((format.*field.get)()), ""); });
    kt::ResetHooks();
    // Checked after the hook is removed: the failed read must not have cleared the field.
    EXPECT_EQ((format.*field.has)(), 1);

    // The empty text is stored, not a reset.
    run([&] { EXPECT_TRUE((format.*field.set)(String("")).Ok()); });
    EXPECT_EQ((format.*field.has)(), 1);

    EXPECT_EQ(run([&] { EXPECT_TRUE((format.*field.unset)().Ok()); }),
              Log{"ResetAttributeValue(" + name + ")"});
    EXPECT_EQ((format.*field.has)(), 0);
    // The getter returns the empty string for an absent field, for a failed read and for a stored
    // empty text. Only the has member, or the library's own result, tells these apart.
    EXPECT_EQ(Str((format.*field.get)()), "");

    // No member addresses a child element.
    EXPECT_EQ(
        Only(all, {"AddElement(", "GetElementsByField(", "DeleteElementsByField(", "SetOwner("}),
        Log{});
  }
}

// --- Construction chains

struct Chain {
  // The name under which the class is found and created through InRouteList, without the namespace
  // URI.
  const char* name;
  const char* libraryBase;  // its constructor's entry
  Object* (*construct)();
  Object* (*constructOwned)(Object* owner);
  // Pointers, not numbers: the ids are variables, and the InitData texts are built from the values
  // they hold when the test runs.
  std::vector<const short*> ids;  // the classes bound in turn, the class's own last
};

// A constructor has no address, so these two templates wrap it in functions that the Chain table
// can store for classes of different types.
template <class T>
Object* Construct() {
  return new T();
}
// The owner's kind of construction; T attaches itself to the owner, so the caller must not delete
// the result when the owner is not null.
template <class T>
Object* ConstructOwned(Object* owner) {
  return new T(owner);
}

TEST_F(RouteListTest, ConstructorsAndFactoriesBindEachModuleClassOfTheChainTopDown) {
  using namespace kovra_rl60;
  // The module bases in the order they are bound. RouteListElement comes first, then its
  // identified form, then the usage class on which three of the component classes build.
  const short* rle = &kovraClassRouteListElement;
  const short* irle = &kovraClassIdentifiedRouteListElement;
  const short* ecu = &kovraClassElectricalComponentUsage;
  // For HarnessComponent the expected log is DescriptionObject() followed by four InitData
  // entries, the last with its own id. ElectricalComponentUsage is itself a base of others, so its
  // row ends with ecu. RouteList stands on DocumentBase and binds a single class.
  const Chain chains[] = {
      {"HarnessComponent",
       "DescriptionObject()",
       Construct<HarnessComponent>,
       ConstructOwned<HarnessComponent>,
       {rle, irle, ecu, &kovraClassHarnessComponent}},
      {"IntermediateComponent",
       "DescriptionObject()",
       Construct<IntermediateComponent>,
       ConstructOwned<IntermediateComponent>,
       {rle, irle, ecu, &kovraClassIntermediateComponent}},
      {"NonHarnessComponent",
       "DescriptionObject()",
       Construct<NonHarnessComponent>,
       ConstructOwned<NonHarnessComponent>,
       {rle, irle, ecu, &kovraClassNonHarnessComponent}},
      {"ElectricalComponentUsage",
       "DescriptionObject()",
       Construct<ElectricalComponentUsage>,
       ConstructOwned<ElectricalComponentUsage>,
       {rle, irle, ecu}},
      {"ElectricalComponentDefinition",
       "DescriptionObject()",
       Construct<ElectricalComponentDefinition>,
       ConstructOwned<ElectricalComponentDefinition>,
       {rle, irle, &kovraClassElectricalComponentDefinition}},
      {"ConductorOccurrence",
       "DescriptionObject()",
       Construct<ConductorOccurrence>,
       ConstructOwned<ConductorOccurrence>,
       {rle, irle, &kovraClassConductorOccurrence}},
      {"Cable",
       "DescriptionObject()",
       Construct<Cable>,
       ConstructOwned<Cable>,
       {rle, &kovraClassCable}},
      {"RouteListElement",
       "DescriptionObject()",
       Construct<RouteListElement>,
       ConstructOwned<RouteListElement>,
       {rle}},
      {"RouteList",
       "DocumentBase()",
       Construct<RouteList>,
       ConstructOwned<RouteList>,
       {&kovraClassRouteList}},
  };
  for (const Chain& chain : chains) {
    Log expected = {chain.libraryBase};
    for (const short* id : chain.ids) expected.push_back(InitData(*id));

    // The public constructors, and the registered factory the library builds objects with.
    for (const char* way : {"constructor", "owner constructor", "factory"}) {
      SCOPED_TRACE(std::string(chain.name) + " through its " + way);
      // A std::string, so that the comparisons below compare text and not the addresses of
      // literals.
      const std::string w = way;
      // A route list owns whatever it is given; a route list itself is built without an owner.
      const bool isRoot = std::string(chain.name) == "RouteList";
      // Built before logging starts, so its own construction chain stays out of the log, and
      // declared inside the loop, so each pass has a fresh owner that goes away with whatever was
      // attached to it.
      kovra_rl60::RouteList owner;
      Object* object = nullptr;
      const Log log = Logged([&] {
        if (w == "factory") {
          object = InRouteList.Create(chain.name);
        } else if (w == "constructor") {
          object = chain.construct();
        } else {
          object = chain.constructOwned(isRoot ? nullptr : &owner);
        }
      });
      ASSERT_NE(object, nullptr);
      // Works on a copy, because the attachment entry belongs to one of the three ways. It comes
      // after the last InitData and has empty parentheses, as the constructor passes no element
      // name.
      Log wanted = expected;
      if (w == "owner constructor" && !isRoot) wanted.push_back("SetOwner()");
      EXPECT_EQ(ChainAfter(chain.libraryBase, log), wanted);
      // Every constructor in the chain binds its class in turn, and the last binding wins. A class
      // that left out its own InitData would still report the id and descriptor of its base.
      EXPECT_EQ(object->GetClassId(), *chain.ids.back());
      EXPECT_EQ(object->GetDescriptor(), InRouteList.Find(chain.name));
      // An object built with an owner is freed by that owner at the end of the pass. The others,
      // including a route list built with a null owner, belong to nobody and are deleted here.
      if (w != "owner constructor" || isRoot) delete object;
    }
  }
}

// --- Descriptor initializers: fields registered inline, through the table or not at all

struct Registration {
  const char* name;
  // Not const, because the descriptor initializer writes to this id and the test has to put the
  // old value back.
  short* id;
  const char* equivalence;  // after the route list namespace URI; null: the shared empty string
  // Compared as a complete sequence, so an extra, missing or reordered registration fails.
  Log fields;               // what follows SetEquivalenceClass
  // Stated separately from the log, since entries and fields need not match in number:
  // DisplayFilter logs four entries, two RegisterField and two SetFieldRequired, for two fields.
  int fieldCount;
};

TEST_F(RouteListTest, DescriptorInitializersRegisterInlineFieldsOnlyForADescriptor) {
  using namespace kovra_rl60;
  const Registration registrations[] = {
      // Registered inline by the initializer itself.
      {"ElectricalComponentDefinition",
       &kovraClassElectricalComponentDefinition,
       "RouteListElement",
       {"RegisterField(productId, 4)"},
       1},
      {"IntermediateComponent",
       &kovraClassIntermediateComponent,
       "RouteListElement",
       {"RegisterField(pin, 4)"},
       1},
      // No fields at all.
      {"NonHarnessComponent", &kovraClassNonHarnessComponent, "RouteListElement", {}, 0},
      {"Harness", &kovraClassHarness, "RouteListElement", {}, 0},
      {"RouteListElement", &kovraClassRouteListElement, nullptr, {}, 0},
      // Registered by the class's field registration.
      {"DisplayFilter",
       &kovraClassDisplayFilter,
       "RouteListElement",
       {"RegisterField(filterClause, 4)", "SetFieldRequired(filterClause, 1)",
        "RegisterField(filterName, 4)", "SetFieldRequired(filterName, 1)"},
       2},
  };
  for (const Registration& r : registrations) {
    SCOPED_TRACE(r.name);
    kovra_api::DescribeFunction describe = DescribeOf(r.name);
    ASSERT_NE(describe, nullptr);
    // Saved before the first describe call, both to show that the refused calls leave the id alone
    // and to restore it after the real one.
    const short registeredId = *r.id;

    // No record, or a record without a descriptor: nothing is registered and no id is taken.
    int described = -1;
    // described starts at -1, so the 0 expected next must come from the call itself.
    EXPECT_EQ(Logged([&] { described = describe(nullptr); }), Log{});
    EXPECT_EQ(described, 0);
    kovra_api::LinkRecord empty = {nullptr, nullptr, nullptr};
    EXPECT_EQ(Logged([&] { described = describe(&empty); }), Log{});
    EXPECT_EQ(described, 0);
    // The record must come back untouched too: classId is filled in only when there is a
    // descriptor to describe.
    EXPECT_EQ(empty.classId, nullptr);
    EXPECT_EQ(*r.id, registeredId);

    // A descriptor separate from the registered one, so the registrations can be watched from an
    // empty start and the field count holds nothing but this run's fields. It lives for one pass
    // of the loop, so the class id must not keep referring to it.
    ClassDescriptor d(7);
    kovra_api::LinkRecord record = {nullptr, &d, nullptr};
    const Log log = Logged([&] { described = describe(&record); });
    *r.id = registeredId;  // the run took the id of d
    EXPECT_EQ(described, 1);
    // The record receives the address of the class's id variable, not a copy of the number.
    EXPECT_EQ(record.classId, r.id);
    const std::string equivalence = r.equivalence
                                        ? "SetEquivalenceClass(" + InRouteList(r.equivalence) + ")"
                                        : "SetEquivalenceClass(EmptyString)";
    // Whatever the initializer logs before this entry is not compared here; from this entry on the
    // log must match the table exactly.
    const auto from = std::find(log.begin(), log.end(), equivalence);
    ASSERT_NE(from, log.end()) << ::testing::PrintToString(log);
    // Stepping past the entry is valid because the assertion above has ruled out end(). For a
    // class without fields the remainder is empty, as for Harness.
    Log after(from + 1, log.end());
    EXPECT_EQ(after, r.fields);
    // Looks at the whole log, including the part before SetEquivalenceClass: none of these
    // initializers marks its class abstract or deprecated.
    EXPECT_EQ(Only(log, {"SetIsAbstract(", "SetDeprecated("}), Log{});
    EXPECT_EQ(d.GetFieldCount(), r.fieldCount);
  }
}

}  // namespace
}  // namespace schema_test
