// A host that registers classes of its own through link nodes, with descriptor initializers and
// factories that do what the headers allow: register a field kind that does not exist, name a
// base that leads back to the class, throw, call Library::Initialize, or outlive their class.
// Each case checks the answer and the registry and objects after it.
//
//   host_registration kinds|cycle|throws|nested|make|removed
//
// Exit status 0 when every check held.

#include <kovra_api/kovra_api.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/host_check.h"

namespace {

using kovra_api::ClassDescriptor;
using kovra_api::Library;
using kovra_api::LinkNode;
using kovra_api::LinkRecord;
using kovra_api::Object;
using kovra_api::Result;
using kovra_api::String;

#define HOST_NAMESPACE "urn:host"

using host_check::Check;
using host_check::g_failures;
using host_check::Text;

std::string Qualified(const char* name) { return std::string(HOST_NAMESPACE ":") + name; }

const ClassDescriptor* Find(const char* name) {
  return Library::FindClass(String(Qualified(name).c_str()));
}

// A class of the host: its description is set before its node is built.
struct HostClass {
  explicit HostClass(const char* name, std::string base = "Object")
      : name(name), base(std::move(base)) {}
  const char* name;
  std::string base;
  std::vector<std::pair<const char*, int>> fields;
  short id = kovra_api::kovraClassUnregistered;
  // What the initializer does besides describing: run before it returns.
  void (*during)() = nullptr;
};

class HostObject : public Object {
 public:
  explicit HostObject(short id) { InitData(id); }
};

// One initializer and one factory per class slot, so that a node knows its class.
template <int Slot>
struct Registered {
  static HostClass* cls;
  static Object* (*make)();
  static Object* Make() { return make != nullptr ? make() : new HostObject(cls->id); }
  static int Describe(void* record) {
    auto* link = static_cast<LinkRecord*>(record);
    ClassDescriptor& d = *link->descriptor;
    cls->id = d.GetClass();
    link->classId = &cls->id;
    d.SetName(cls->name);
    d.SetNamespace(String(HOST_NAMESPACE), String(""));
    d.SetMakeFunction(&Make);
    d.SetBaseClass(String(cls->base.c_str()));
    for (const auto& field : cls->fields) d.RegisterField(String(field.first), field.second);
    if (cls->during != nullptr) cls->during();
    return 1;
  }
};
template <int Slot>
HostClass* Registered<Slot>::cls = nullptr;
template <int Slot>
Object* (*Registered<Slot>::make)() = nullptr;

template <int Slot>
std::unique_ptr<LinkNode> Node(HostClass& cls) {
  Registered<Slot>::cls = &cls;
  return std::make_unique<LinkNode>(&Registered<Slot>::Describe, 0);
}

bool Initialized() {
  const Result result = Library::Initialize();
  Check(result.Ok(), "Initialize: " + Text(result.GetMessage()));
  return result.Ok();
}

// A refused class: the one error named, its id variable reset, the registry as it was.
void CheckRefused(const Result& result, int code, const std::string& message, const HostClass& cls,
                  int classes) {
  Check(result.GetErrorCount() == 1 && result.GetErrorCode(0) == code,
        std::string(cls.name) + ": one error of code " + std::to_string(code) + ", got " +
            Text(result.GetMessage()));
  Check(Text(result.GetMessage()) == message, "message \"" + Text(result.GetMessage()) + "\"");
  Check(cls.id == kovra_api::kovraClassUnregistered, std::string(cls.name) + ": id variable reset");
  Check(Find(cls.name) == nullptr, std::string(cls.name) + " is not registered");
  Check(Library::GetClassCount() == classes, "the registry keeps its classes");
}

// A field kind is one of the codes of Constants.h or an enumeration's id from
// kovraFirstEnumFieldKind on.
int Kinds() {
  const int classes = Library::GetClassCount();
  for (const int kind : {0, 11, 12, 50, 99, -3}) {
    HostClass odd{"Odd"};
    odd.fields = {{"good", kovra_api::kovraFieldInt}, {"f", kind}};
    const auto node = Node<0>(odd);
    const Result result = Library::Initialize();
    CheckRefused(result, kovra_api::kovraErrorBadRegistration,
                 "class " HOST_NAMESPACE ":Odd was refused: field \"f\" has kind " +
                     std::to_string(kind) + ", which is no field kind",
                 odd, classes);
  }
  HostClass even{"Even"};
  even.fields = {{"vector", kovra_api::kovraFieldVector},
                 {"text", kovra_api::kovraFieldStringElement},
                 {"enumerated", kovra_api::kovraFirstEnumFieldKind}};
  const auto node = Node<1>(even);
  if (Initialized()) Check(Find("Even") != nullptr, "every known kind is taken");
  return g_failures;
}

// Two classes that name each other as base, a class that names itself, and a cycle of three: the
// class that closes the cycle is refused, the others stay.
int Cycle() {
  HostClass a{"A", Qualified("B")};
  HostClass b{"B", Qualified("A")};
  HostClass self{"Self", Qualified("Self")};
  HostClass top{"Top", Qualified("Closing")};  // Top -> Closing -> OnTop -> Top
  HostClass onTop{"OnTop", Qualified("Top")};
  HostClass closing{"Closing", Qualified("OnTop")};
  const auto nodeA = Node<0>(a);
  if (!Initialized()) return g_failures;
  const int classes = Library::GetClassCount();
  {
    const auto nodeB = Node<1>(b);
    CheckRefused(Library::Initialize(), kovra_api::kovraErrorBadRegistration,
                 "class " HOST_NAMESPACE ":B was refused: its base " HOST_NAMESPACE
                 ":A leads back to it",
                 b, classes);
  }
  {
    const auto nodeSelf = Node<2>(self);
    CheckRefused(Library::Initialize(), kovra_api::kovraErrorBadRegistration,
                 "class " HOST_NAMESPACE ":Self was refused: its base " HOST_NAMESPACE
                 ":Self leads back to it",
                 self, classes);
  }
  const auto nodeTop = Node<3>(top);
  const auto nodeOnTop = Node<4>(onTop);
  if (!Initialized()) return g_failures;
  const auto nodeClosing = Node<5>(closing);
  CheckRefused(Library::Initialize(), kovra_api::kovraErrorBadRegistration,
               "class " HOST_NAMESPACE ":Closing was refused: its base " HOST_NAMESPACE
               ":OnTop leads back to it",
               closing, classes + 2);
  return g_failures;
}

// A throwing initializer is a refused class; the next class gets an id of its own.
void Throw() { throw std::runtime_error("boom"); }

int Throws() {
  const int classes = Library::GetClassCount();
  HostClass thrower{"Thrower"};
  thrower.during = &Throw;
  HostClass next{"Next"};
  {
    const auto nodeThrower = Node<0>(thrower);
    CheckRefused(Library::Initialize(), kovra_api::kovraErrorBadRegistration,
                 "class " HOST_NAMESPACE
                 ":Thrower was refused: its descriptor initializer threw: boom",
                 thrower, classes);
  }
  const auto nodeNext = Node<1>(next);
  if (!Initialized()) return g_failures;
  const ClassDescriptor* found = Find("Next");
  Check(found != nullptr && found->GetId() == next.id, "the next class registers");
  for (int i = 0; i < Library::GetClassCount(); ++i) {
    const ClassDescriptor* other = Library::GetClassAt(i);
    Check(other == found || other->GetId() != next.id, "no other class has its id");
  }
  return g_failures;
}

// An initializer that calls Initialize to have its base registered first: the base registers in
// the nested call with an id of its own, and objects of each bind to their own class.
void InitializeNow() {
  const Result nested = Library::Initialize();
  Check(nested.Ok(), "the nested Initialize: " + Text(nested.GetMessage()));
}

int Nested() {
  HostClass derived{"Derived", Qualified("Base")};
  derived.fields = {{"y", kovra_api::kovraFieldInt}};
  derived.during = &InitializeNow;
  HostClass base{"Base"};
  base.fields = {{"x", kovra_api::kovraFieldInt}};
  const auto nodeDerived = Node<0>(derived);
  const auto nodeBase = Node<1>(base);
  if (!Initialized()) return g_failures;
  const ClassDescriptor* d = Find("Derived");
  const ClassDescriptor* b = Find("Base");
  Check(d != nullptr && b != nullptr, "both classes register");
  if (d == nullptr || b == nullptr) return g_failures;
  Check(d->GetId() != b->GetId(), "two ids");
  Check(d->GetId() == derived.id && b->GetId() == base.id, "each id variable holds its id");
  std::unique_ptr<Object> object(Library::CreateObject(String(Qualified("Derived").c_str())));
  Check(object != nullptr, "CreateObject");
  if (object == nullptr) return g_failures;
  Check(object->GetDescriptor() == d, "the object binds to its class");
  Check(object->SetAttributeValue("y", 1).Ok() && object->SetAttributeValue("x", 2).Ok(),
        "its own field and its base's");
  return g_failures;
}

// A factory that calls Initialize: refused, the registry untouched, and the child it makes is
// attached.
Result g_nestedAnswer;
HostClass* g_pending = nullptr;

Object* MakeAndInitialize() {
  g_nestedAnswer = Library::Initialize();
  Check(Find(g_pending->name) == nullptr, "nothing registers while a factory runs");
  return new HostObject(Registered<1>::cls->id);
}

int Make() {
  HostClass owner{"Owner"};
  owner.fields = {{"Part", kovra_api::kovraFieldElements}};
  HostClass part{"Part"};
  HostClass later{"Later"};
  g_pending = &later;
  const auto nodeOwner = Node<0>(owner);
  const auto nodePart = Node<1>(part);
  if (!Initialized()) return g_failures;
  Registered<1>::make = &MakeAndInitialize;
  const auto nodeLater = Node<2>(later);
  const int classes = Library::GetClassCount();

  HostObject root(owner.id);
  Object* child = nullptr;
  const Result added = root.AddElement(String(Qualified("Part").c_str()), String("Part"), child);
  Check(added.Ok() && child != nullptr, "AddElement: " + Text(added.GetMessage()));
  Check(g_nestedAnswer.GetErrorCount() == 1 &&
            g_nestedAnswer.GetErrorCode(0) == kovra_api::kovraErrorBadRegistration,
        "the nested Initialize answers an error");
  Check(Library::GetClassCount() == classes, "the registry is as it was");
  kovra_api::Array<Object*> children;
  Check(root.GetElementsByField(String("Part"), children).Ok() && children.GetCount() == 1 &&
            children[0] == child && child->GetOwner() == &root,
        "the child is attached");

  g_nestedAnswer = Result();
  std::unique_ptr<Object> made(Library::CreateObject(String(Qualified("Part").c_str())));
  Check(made != nullptr && g_nestedAnswer.HasError(), "CreateObject: refused alike");
  Registered<1>::make = nullptr;
  if (Initialized()) Check(Find("Later") != nullptr, "the node waits for the next Initialize");
  return g_failures;
}

// An object whose class's node went (its module unloaded, or its static objects destroyed)
// answers every call as an object without a class, and is destroyed cleanly; the class coming
// back does not take the old object with it.
void CheckWithoutClass(Object& object, Object& owner) {
  int number = 0;
  const int noClass = kovra_api::kovraErrorNoClass;
  Check(object.GetAttributeValue("n", number).GetErrorCode(0) == noClass, "a read: no class");
  Check(object.SetAttributeValue("n", 2).GetErrorCode(0) == noClass, "a set: no class");
  Check(object.ResetAttributeValue("n").GetErrorCode(0) == noClass, "a reset: no class");
  Check(object.HasField("n", kovra_api::kovraLookupAttribute) == 0, "no field is held");
  kovra_api::Array<Object*> children;
  Check(object.GetElementsByField(String("Kept"), children).GetErrorCode(0) == noClass,
        "a list of children: no class");
  Object* made = nullptr;
  Check(
      object.AddElement(String(Qualified("Kept").c_str()), String("Kept"), made).GetErrorCode(0) ==
          noClass,
      "a new child: no class");
  Check(object.SetOwner(&owner).GetErrorCode(0) == noClass, "attaching it: no class");
  Check(owner.SetOwner(&object, String("Kept")).GetErrorCode(0) == noClass,
        "attaching to it: no class");
  Check(object.GetClassId() == kovra_api::kovraClassUnregistered, "it has no class id");
  Check(object.GetDescriptor() == nullptr, "nor a descriptor");
}

int Removed() {
  HostClass kept{"Kept"};
  kept.fields = {{"n", kovra_api::kovraFieldInt}, {"Kept", kovra_api::kovraFieldElements}};
  auto node = Node<0>(kept);
  if (!Initialized()) return g_failures;
  const short id = kept.id;
  auto object = std::make_unique<HostObject>(id);
  auto child = std::make_unique<HostObject>(id);
  Check(child->SetOwner(object.get(), String("Kept")).Ok(), "a child attached");
  Check(object->SetAttributeValue("n", 1).Ok(), "a value set");
  HostObject unbound(0);
  node.reset();
  CheckWithoutClass(*object, unbound);

  // The module loaded once more: the class of the name takes over the objects left over, which
  // read as objects of it (a value stored before may or may not read back: fields are compared by
  // address, and the new descriptor's may take the old one's).
  auto again = Node<0>(kept);
  if (!Initialized()) return g_failures;
  Check(object->GetClassId() == kept.id, "a left-over object reads as the class registered again");
  int number = 0;
  Check(object->SetAttributeValue("n", 5).Ok() && object->GetAttributeValue("n", number).Ok() &&
            number == 5,
        "a left-over object takes values of the class registered again");
  HostObject fresh(kept.id);
  Check(fresh.SetAttributeValue("n", 3).Ok(), "a new object of the class comes back whole");
  child.release();  // the owner destroys it
  object.reset();
  return g_failures;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc == 2 ? argv[1] : "";
  if (!Initialized()) return 1;
  if (which == "kinds") return Kinds() != 0;
  if (which == "cycle") return Cycle() != 0;
  if (which == "throws") return Throws() != 0;
  if (which == "nested") return Nested() != 0;
  if (which == "make") return Make() != 0;
  if (which == "removed") return Removed() != 0;
  std::fprintf(stderr, "usage: host_registration kinds|cycle|throws|nested|make|removed\n");
  return 2;
}
