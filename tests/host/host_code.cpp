// A host that registers classes of its own through link nodes and runs its own code inside the
// library's calls: destructors that move, delete or create objects the running destruction holds,
// a configuration whose resolver changes what it resolves for, an array whose Append and a
// receiver that change the children they are handed, and factories that give other objects than
// new ones of their class. Each case checks the answer and the objects after it; the asan preset
// runs it with leak detection.
//
//   host_code queued|root|resolver|lists|factory
//
// Exit status 0 when every check held.

#include <kovra_api/kovra_api.h>
#include <kovra_api/testing.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host_check.h"

namespace {

using kovra_api::Array;
using kovra_api::ClassDescriptor;
using kovra_api::Configuration;
using kovra_api::Handle;
using kovra_api::Library;
using kovra_api::LinkNode;
using kovra_api::LinkRecord;
using kovra_api::Object;
using kovra_api::Reference;
using kovra_api::Result;
using kovra_api::String;

#define HOST "urn:host:"

using host_check::Check;
using host_check::g_failures;
using host_check::Text;

void CheckRefused(const Result& result, const std::string& message, const std::string& what) {
  Check(result.GetErrorCount() == 1 && result.GetErrorCode(0) == kovra_api::kovraErrorRefused &&
            Text(result.GetMessage()) == message,
        what + ": refused with \"" + message + "\", got \"" + Text(result.GetMessage()) + "\"");
}

// Objects of the host's classes still alive: every one is destroyed once, and none is left.
int g_live = 0;

short g_docId = kovra_api::kovraClassUnregistered;
short g_itemId = kovra_api::kovraClassUnregistered;
short g_otherId = kovra_api::kovraClassUnregistered;

class HostObject : public Object {
 public:
  explicit HostObject(short id) {
    InitData(id);
    ++g_live;
  }
  ~HostObject() override {
    --g_live;
    if (onDestroy) onDestroy(this);
  }
  std::function<void(HostObject*)> onDestroy;
};

// The factories, which a case may replace.
Object* (*g_makeItem)() = nullptr;
Object* MakeDoc() { return new HostObject(g_docId); }
Object* MakeItem() { return g_makeItem != nullptr ? g_makeItem() : new HostObject(g_itemId); }
Object* MakeOther() { return new HostObject(g_otherId); }

void Describe(void* record, short& id, const char* name, kovra_api::MakeFunction make) {
  auto* link = static_cast<LinkRecord*>(record);
  ClassDescriptor& d = *link->descriptor;
  id = d.GetClass();
  link->classId = &id;
  d.SetName(name);
  d.SetNamespace(String("urn:host"), String(""));
  d.SetMakeFunction(make);
  d.SetBaseClass(String("Object"));
}

// A document holds items, under a list key and a single key, and takes others under a key of
// their own; each class has a URI reference, a list of them and an int.
void DescribeFields(ClassDescriptor& d) {
  d.RegisterField("items", kovra_api::kovraFieldElements);
  d.SetFieldClass("items", HOST "Item", 0);
  d.RegisterField("one", kovra_api::kovraFieldElement);
  d.SetFieldClass("one", HOST "Item", 0);
  d.RegisterField("others", kovra_api::kovraFieldElements);
  d.SetFieldClass("others", HOST "Other", 0);
  d.RegisterField("uri", kovra_api::kovraFieldUriRef);
  d.RegisterField("uris", kovra_api::kovraFieldUriRefs);
  d.RegisterField("count", kovra_api::kovraFieldInt);
}

int DescribeDoc(void* record) {
  Describe(record, g_docId, "Doc", &MakeDoc);
  DescribeFields(*static_cast<LinkRecord*>(record)->descriptor);
  return 1;
}
int DescribeItem(void* record) {
  Describe(record, g_itemId, "Item", &MakeItem);
  DescribeFields(*static_cast<LinkRecord*>(record)->descriptor);
  return 1;
}
int DescribeOther(void* record) {
  Describe(record, g_otherId, "Other", &MakeOther);
  return 1;
}

HostObject* NewDoc() { return new HostObject(g_docId); }

HostObject* Add(Object* owner, const char* key = "items") {
  Object* child = nullptr;
  const Result result = owner->AddElement(HOST "Item", key, child);
  Check(result.Ok() && child != nullptr,
        std::string("AddElement ") + key + ": " + Text(result.GetMessage()));
  return static_cast<HostObject*>(child);
}

std::vector<Object*> Children(const Object* owner, const char* key = "items") {
  Array<Object*> children;
  const Result result = owner->GetElementsByField(key, children);
  Check(result.Ok(), std::string("GetElementsByField ") + key + ": " + Text(result.GetMessage()));
  std::vector<Object*> out;
  for (int i = 0; i < children.GetCount(); ++i) out.push_back(children[i]);
  return out;
}

// --- A destructor that deletes, or moves to another document, siblings queued with it.

int Queued() {
  const char* const kQueued = "the object is being destroyed";
  // Whole documents and one key's children go through two queues of their own.
  for (const bool wholeDocument : {true, false}) {
    HostObject* doc = NewDoc();
    HostObject* other = NewDoc();
    HostObject* first = Add(doc);
    HostObject* moved = Add(doc);
    HostObject* deleted = Add(doc);
    HostObject* last = Add(doc);
    Add(deleted);  // a child of its own, which goes with it
    first->onDestroy = [&](HostObject*) {
      Check(moved->GetOwner() == nullptr, "a queued object reads as having no owner");
      CheckRefused(moved->SetOwner(other, "items"), kQueued, "SetOwner(key) of a queued object");
      CheckRefused(moved->SetOwner(other), kQueued, "SetOwner() of a queued object");
      delete deleted;
      Check(other->HasField("items", kovra_api::kovraLookupElement) == 0,
            "the other document received nothing");
      Check(doc->DeleteElement(last).GetErrorCode(0) == kovra_api::kovraErrorBadArgument,
            "a queued object is no child to delete");
    };
    const int before = g_live;
    if (wholeDocument) {
      delete doc;
      Check(g_live == before - 6, "the document and its five objects each destroyed once");
    } else {
      Check(doc->DeleteElementsByField("items").Ok(), "DeleteElementsByField");
      Check(g_live == before - 5, "the five objects each destroyed once");
      Check(Children(doc).empty(), "the key holds nothing");
      delete doc;
    }
    Check(Children(other).empty(), "the other document holds nothing");
    delete other;
  }
  return g_failures;
}

// --- Destructors below the root that add to it, resolve in it, take a handle on it, create under
// it: the root being destroyed refuses them all, and nothing is left behind.

int Root() {
  const char* const kDying = "the owner is being destroyed";
  HostObject* doc = NewDoc();
  Check(doc->SetAttributeValue("uri", Reference(String("#x"))).Ok(), "set uri");
  HostObject* item = Add(doc);
  HostObject* grandchild = Add(item);
  const kovra_api::testing::AllocatorCounts start = kovra_api::testing::GetAllocatorCounts();
  int calls = 0;
  auto onRoot = [&](HostObject*) {
    ++calls;
    Object* out = nullptr;
    CheckRefused(doc->AddElement(HOST "Item", "items", out), kDying, "AddElement on the root");
    Check(out == nullptr, "no child is created");
    Object* fresh = Library::CreateObject(HOST "Item");
    CheckRefused(fresh->SetOwner(doc, "items"), kDying, "SetOwner onto the root");
    CheckRefused(fresh->SetOwner(doc), kDying, "SetOwner() onto the root");
    delete fresh;
    Check(Handle(doc).GetObject() == nullptr, "a handle on the root reads as null");
    Reference target;
    const Result resolved = doc->ResolveAttributeValue("uri", target, nullptr);
    Check(resolved.GetErrorCode(0) == kovra_api::kovraErrorUnresolved && !target.IsHandle(),
          "a resolution in the root's document finds nothing: " + Text(resolved.GetMessage()));
  };
  item->onDestroy = onRoot;
  grandchild->onDestroy = onRoot;
  delete doc;
  Check(calls == 2, "both destructors ran");
  const kovra_api::testing::AllocatorCounts end = kovra_api::testing::GetAllocatorCounts();
  Check(end.objectNews - start.objectNews == end.objectDeletes - start.objectDeletes - 3,
        "every object made during the destruction went with it");
  return g_failures;
}

// --- A configuration whose Resolve changes the values of the object it resolves for.

class Rewriting : public Configuration {
 public:
  Rewriting(Object* owner, Object* found) : owner_(owner), found_(found) {}
  Object* Resolve(const String& uri) const override {
    seen.push_back(Text(uri));
    owner_->SetAttributeValue("uri", Reference(String("rewritten")));
    Array<Reference> longer;
    for (int i = 0; i < 64; ++i) longer.Append(Reference(String("more")));
    owner_->SetAttributeValue("uris", longer);
    return found_;
  }
  mutable std::vector<std::string> seen;

 private:
  Object* owner_;
  Object* found_;
};

int Resolver() {
  HostObject* doc = NewDoc();
  HostObject* found = Add(doc);
  Check(doc->SetAttributeValue("uri", Reference(String("urn:first"))).Ok(), "set uri");
  Array<Reference> uris;
  uris.Append(Reference(String("urn:a")));
  uris.Append(Reference(String("urn:b")));
  Check(doc->SetAttributeValue("uris", uris).Ok(), "set uris");

  Rewriting single(doc, found);
  Reference target;
  const Result one = doc->ResolveAttributeValue("uri", target, &single);
  Check(one.Ok() && target.GetHandle().GetObject() == found, "the single reference resolves");
  Check(Text(target.GetString()) == "urn:first",
        "it keeps the text it had when the call began: " + Text(target.GetString()));

  Check(doc->SetAttributeValue("uris", uris).Ok(), "set uris again");
  Rewriting list(doc, found);
  Array<Reference> targets;
  const Result many = doc->ResolveAttributeValue("uris", targets, &list);
  Check(many.Ok() && targets.GetCount() == 2, "the two entries resolve");
  Check(list.seen == std::vector<std::string>{"urn:a", "urn:b"}, "each entry as it was");
  for (int i = 0; i < targets.GetCount(); ++i) {
    Check(targets[i].GetHandle().GetObject() == found, "entry resolved to the object found");
  }
  Reference stored;
  Check(doc->GetAttributeValue("uri", stored).Ok() && Text(stored.GetString()) == "rewritten",
        "what Resolve stored is kept");
  delete doc;
  return g_failures;
}

// --- An array whose Append, and a receiver, change the children they are handed.

class Changing : public Array<Object*> {
 public:
  explicit Changing(HostObject* owner) : owner_(owner) {}
  using Array<Object*>::Append;
  int Append(int n, Object* const* items) override {
    // The run given is read after the list changed under it: what it was at the call's start.
    Add(owner_);
    owner_->DeleteElement(items[0]);
    std::vector<Object*> given(items, items + n);
    owner_->DeleteElement(items[1]);
    Check(items[0] == given[0] && items[1] == given[1], "the children deleted are still listed");
    for (int i = 2; i < n; ++i) Check(items[i] == given[i], "the run stays as it was");
    return Array<Object*>::Append(n, items);
  }

 private:
  HostObject* owner_;
};

struct Deleting {
  Object* owner;
  std::vector<Object*> before;
  std::vector<Object*> given;
};

void DeleteOwner(void* context, int count, Object* const* children) {
  auto* self = static_cast<Deleting*>(context);
  delete self->owner;
  self->given.assign(children, children + count);
}

int Lists() {
  HostObject* doc = NewDoc();
  for (int i = 0; i < 4; ++i) Add(doc);
  const std::vector<Object*> before = Children(doc);
  Changing changing(doc);
  Check(doc->GetElementsByField("items", changing).Ok(), "GetElementsByField into the array");
  Check(changing.GetCount() == 4, "the array holds the four there were");
  for (int i = 0; i < changing.GetCount() && i < 4; ++i) {
    Check(changing[i] == before[static_cast<std::size_t>(i)], "in their order");
  }
  const std::vector<Object*> after = Children(doc);
  Check(after.size() == 3 && after[0] == before[2] && after[1] == before[3],
        "the key holds what Append left: two of the four and the one it added");

  // The owner deleted by the receiver: the children given stay readable to the end of the call.
  Deleting deleting{doc, Children(doc), {}};
  const int live = g_live;
  Check(doc->GetElementsByField("items", &DeleteOwner, &deleting).Ok(), "receiver form");
  Check(deleting.given == deleting.before, "the receiver read the children it was given");
  Check(g_live == live - 4, "the owner and its children are gone");
  return g_failures;
}

// --- Factories that give an object of another class, an object already in a tree, or the
// owner's root.

Object* g_given = nullptr;
Object* GiveOther() { return new HostObject(g_otherId); }
Object* GiveGiven() { return g_given; }

int Factory() {
  HostObject* doc = NewDoc();
  HostObject* other = NewDoc();
  HostObject* placed = Add(other);
  HostObject* child = Add(doc);
  const std::vector<Object*> children = Children(doc);

  // Another class: refused under a key that does not take it, and destroyed.
  g_makeItem = &GiveOther;
  const int live = g_live;
  Object* out = nullptr;
  CheckRefused(doc->AddElement(HOST "Item", "items", out),
               "the make function of Item gave an object of Other",
               "AddElement given another class");
  Check(out == nullptr && g_live == live, "the other object was destroyed");
  Check(Library::CreateObject(HOST "Item") == nullptr && g_live == live,
        "CreateObject given another class answers null, and destroys it");

  // Objects that are not new stay where they are, and the tree stays a tree.
  g_makeItem = &GiveGiven;
  for (Object* given :
       {static_cast<Object*>(placed), static_cast<Object*>(doc), static_cast<Object*>(child)}) {
    g_given = given;
    const Object* owner = given->GetOwner();
    CheckRefused(child->AddElement(HOST "Item", "items", out),
                 "the make function of Item gave an object that is not new",
                 "AddElement given an object that is not new");
    Check(Library::CreateObject(HOST "Item") == nullptr, "CreateObject refuses it too");
    Check(given->GetOwner() == owner, "it stays where it was");
  }
  Check(Children(doc) == children && Children(other) == std::vector<Object*>{placed},
        "both documents are as they were");
  Check(Children(child).empty(), "the child received nothing");
  Check(doc->GetOwner() == nullptr, "no cycle: the root has no owner");
  g_makeItem = nullptr;
  delete doc;
  delete other;
  return g_failures;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc == 2 ? argv[1] : "";
  LinkNode doc(&DescribeDoc, 0);
  LinkNode item(&DescribeItem, 0);
  LinkNode other(&DescribeOther, 0);
  const Result initialized = Library::Initialize();
  if (!initialized.Ok()) {
    std::fprintf(stderr, "Initialize: %s\n", Text(initialized.GetMessage()).c_str());
    return 1;
  }
  int failures = -1;
  if (which == "queued") failures = Queued();
  if (which == "root") failures = Root();
  if (which == "resolver") failures = Resolver();
  if (which == "lists") failures = Lists();
  if (which == "factory") failures = Factory();
  if (failures < 0) {
    std::fprintf(stderr, "usage: host_code queued|root|resolver|lists|factory\n");
    return 2;
  }
  Check(g_live == 0, "no object of the host's classes is left: " + std::to_string(g_live));
  return g_failures != 0;
}
