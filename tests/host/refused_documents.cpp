// A host whose memory runs out while it changes an indexed document: every block refused in turn,
// the throwing operator new's too (it then throws std::bad_alloc), and then each block with every
// later one. Each call must answer an error or succeed, never crash or let std::bad_alloc out;
// the data it held is whole (Ok only for what it did, an error leaves the objects as they were),
// and the document's id index agrees with a walk of the document. A destruction always succeeds.
// Exit status 0 when that holds.

#include <kovra60/LibraryClasses.h>
#include <kovra_api/kovra_api.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/refusal_sweep.h"

namespace {

using kovra_api::Array;
using kovra_api::Handle;
using kovra_api::Object;
using kovra_api::Reference;
using kovra_api::Result;
using kovra_api::String;
namespace sweep = refusal_sweep;

// The part of a description every class here shares: its record, its id, its names and its base.
kovra_api::ClassDescriptor& Identify(void* record, short& classId, const char* name,
                                     const char* type, kovra_api::MakeFunction make) {
  auto* link = static_cast<kovra_api::LinkRecord*>(record);
  kovra_api::ClassDescriptor& descriptor = *link->descriptor;
  classId = descriptor.GetClass();
  link->classId = &classId;
  descriptor.SetName(name);
  descriptor.SetSchemaName(type);
  descriptor.SetNamespace(String("urn:kovra-refused"), String(""));
  descriptor.SetMakeFunction(make);
  descriptor.SetBaseClass(KOVRA_BASE_NAMESPACE_URI ":IdObject");
  descriptor.SetEquivalenceClass(String::EmptyString());
  return descriptor;
}

// An IdObject with an ID reference, a list of them, children under "A" and a single one under
// "One".
class Node : public kovra60::IdObject {
 public:
  Node() {
    ++live;
    InitData(classId);
  }
  ~Node() override { --live; }
  static Object* Make() { return new Node; }
  static int Describe(void* record) {
    if (record == nullptr) return 0;
    kovra_api::ClassDescriptor& descriptor = Identify(record, classId, "Node", "NodeType", &Make);
    descriptor.RegisterField("ref", kovra_api::kovraFieldIdRef);
    descriptor.RegisterField("refs", kovra_api::kovraFieldIdRefs);
    descriptor.RegisterField("A", kovra_api::kovraFieldElements);
    descriptor.RegisterField("One", kovra_api::kovraFieldElement);
    return 1;
  }
  static short classId;
  static int live;
};
short Node::classId = kovra_api::kovraClassUnregistered;
int Node::live = 0;
kovra_api::LinkNode nodeNode(&Node::Describe, 0);

// A class of its own for the calls that are its first use (each run is a fresh process): its
// lookup tables are built inside the call that is refused blocks. Its "Only" takes a Node.
class Fresh : public kovra60::IdObject {
 public:
  Fresh() { InitData(classId); }
  static Object* Make() { return new Fresh; }
  static int Describe(void* record) {
    if (record == nullptr) return 0;
    kovra_api::ClassDescriptor& descriptor = Identify(record, classId, "Fresh", "FreshType", &Make);
    descriptor.RegisterField("A", kovra_api::kovraFieldElements);
    descriptor.RegisterField("Only", kovra_api::kovraFieldElement);
    descriptor.SetFieldClass("Only", "urn:kovra-refused:Node", 0);
    return 1;
  }
  static short classId;
};
short Fresh::classId = kovra_api::kovraClassUnregistered;
kovra_api::LinkNode freshNode(&Fresh::Describe, 0);

// A class described with every kind of descriptor call, on a descriptor the sweep makes.
struct Late {
  static Object* Make() { return nullptr; }
  static int Describe(void* record) {
    if (record == nullptr) return 0;
    kovra_api::ClassDescriptor& descriptor = Identify(record, classId, "Late", "LateType", &Make);
    descriptor.RegisterField("only", kovra_api::kovraFieldElement);
    descriptor.SetFieldClass("only", "urn:kovra-refused:Node urn:kovra-refused:Fresh", 0);
    descriptor.RegisterField("text", kovra_api::kovraFieldString);
    descriptor.SetFieldDefault("text", "a default longer than the inline form of a string");
    static const char* const values[] = {"one value longer than the inline form", nullptr};
    descriptor.SetFieldAllowedValues("text", values);
    descriptor.SetFieldLength("text", 12);
    return 1;
  }
  static short classId;
};
short Late::classId = kovra_api::kovraClassUnregistered;

// Ids beyond the inline form of a string, so that every copy of one needs a block.
std::string Id(const std::string& name) { return name + std::string(40, '.'); }

Node* Child(Object& owner, const char* key, const std::string& id) {
  auto* node = new Node;
  if (!node->SetOwner(&owner, key).Ok()) std::abort();
  if (!id.empty() && !node->SetAttributeValue("id", String(id.c_str())).Ok()) std::abort();
  return node;
}

std::vector<Object*> Children(const Object& owner, const char* key) {
  Array<Object*> children;
  if (!owner.GetElementsByField(key, children).Ok()) std::abort();
  return std::vector<Object*>(children.GetStorage(), children.GetStorage() + children.GetCount());
}

std::string IdOf(const Object& object) {
  String id;
  return object.GetAttributeValue("id", id).Ok() ? std::string(id) : std::string();
}

// The document's objects in the order of its walk: only "A" holds several children, and a "One"
// child comes after them (every sweep attaches it last).
void Walk(Object& object, std::vector<Object*>& out) {
  out.push_back(&object);
  for (Object* child : Children(object, "A")) Walk(*child, out);
  for (Object* child : Children(object, "One")) Walk(*child, out);
}

Object* Resolve(Object& from, const std::string& id) {
  from.SetAttributeValue("ref", String(id.c_str()));
  Reference target;
  return from.ResolveAttributeValue("ref", target, nullptr).Ok() ? target.GetHandle().GetObject()
                                                                 : nullptr;
}

// Whether every id of the document resolves, from its root, to its first holder in the walk.
bool IndexAgrees(Object& root) {
  std::vector<Object*> walk;
  Walk(root, walk);
  for (Object* object : walk) {
    const std::string id = IdOf(*object);
    if (id.empty()) continue;
    Object* first = nullptr;
    for (Object* holder : walk) {
      if (IdOf(*holder) == id) {
        first = holder;
        break;
      }
    }
    if (Resolve(root, id) != first) return false;
  }
  return Resolve(root, Id("nobody")) == nullptr;
}

// A document: a root "r" with children "a" (its own child "a.a", and a repeated "twice"), "b",
// "twice", "c"; its index built by a first resolution when indexed.
Node* Document(const std::string& prefix, bool indexed) {
  auto* root = new Node;
  root->SetAttributeValue("id", String(Id(prefix + "r").c_str()));
  Node* a = Child(*root, "A", Id(prefix + "a"));
  Child(*a, "A", Id(prefix + "a.a"));
  Child(*a, "A", Id("twice"));
  Child(*root, "A", Id(prefix + "b"));
  Child(*root, "A", Id("twice"));
  Child(*root, "A", Id(prefix + "c"));
  if (indexed && Resolve(*root, Id(prefix + "b")) == nullptr) std::abort();
  return root;
}

int Outcome(bool ok, bool whole, bool before) {
  if (ok) return whole ? sweep::kDone : sweep::kWrong;
  return before ? sweep::kError : sweep::kWrong;
}

// The first resolution of a document builds its index.
int Build(long nth) {
  Node* root = Document("", false);
  Object* b = Children(*root, "A")[1];
  root->SetAttributeValue("ref", String(Id("b").c_str()));
  Reference target;
  sweep::Refusal refusal(nth);
  const Result result = root->ResolveAttributeValue("ref", target, nullptr);
  if (!refusal.Reached()) return sweep::kNotReached;
  if (!IndexAgrees(*root)) return sweep::kWrong;
  return Outcome(result.Ok(), target.GetHandle().GetObject() == b, true);
}

// An indexed subtree joins an indexed document (join), or leaves one for another (move).
int Join(long nth, bool move) {
  Node* root = Document("", true);
  Node* other = Document("o.", true);
  Object* moving = move ? Children(*other, "A")[0] : other;
  Object* owner = Children(*root, "A")[1];
  sweep::Refusal refusal(nth);
  const Result result = moving->SetOwner(owner, "A");
  if (!refusal.Reached()) return sweep::kNotReached;
  if (!IndexAgrees(*root)) return sweep::kWrong;
  if (move && !IndexAgrees(*other)) return sweep::kWrong;
  const bool joined = moving->GetOwner() == owner;
  const bool left = move ? moving->GetOwner() == other : moving->GetOwner() == nullptr;
  return Outcome(result.Ok(), joined, left);
}

int JoinInto(long nth) { return Join(nth, false); }
int MoveBetween(long nth) { return Join(nth, true); }

// An id set in an indexed document.
int Rename(long nth) {
  Node* root = Document("", true);
  Object* b = Children(*root, "A")[1];
  const String renamed(Id("renamed").c_str());  // made before the refusals
  sweep::Refusal refusal(nth);
  const Result result = b->SetAttributeValue("id", renamed);
  if (!refusal.Reached()) return sweep::kNotReached;
  if (!IndexAgrees(*root)) return sweep::kWrong;
  return Outcome(result.Ok(), IdOf(*b) == Id("renamed"), IdOf(*b) == Id("b"));
}

// A single child replaced: the earlier one goes only when the new one is attached.
int Replace(long nth) {
  Node* root = Document("", true);
  Node* earlier = Child(*root, "One", Id("one"));
  const Handle earlierHandle(earlier);
  auto* later = new Node;
  later->SetAttributeValue("id", String(Id("later").c_str()));
  sweep::Refusal refusal(nth);
  const Result result = later->SetOwner(root, "One");
  if (!refusal.Reached()) return sweep::kNotReached;
  if (!IndexAgrees(*root)) return sweep::kWrong;
  const std::vector<Object*> one = Children(*root, "One");
  const bool replaced = one == std::vector<Object*>{later} && earlierHandle.GetObject() == nullptr;
  const bool kept = one == std::vector<Object*>{earlier} && later->GetOwner() == nullptr;
  return Outcome(result.Ok(), replaced, kept);
}

// Four ID references added to the root's list: their texts, in order.
std::vector<std::string> FourRefs(Node& root) {
  std::vector<std::string> texts;
  for (const char* name : {"w", "x", "y", "z"}) {
    texts.push_back(Id(name));
    if (!root.AddAttributeValue("refs", Reference(String(texts.back().c_str()))).Ok()) {
      std::abort();
    }
  }
  return texts;
}

// A reference list grows by one: its values move to the larger storage, none may be lost.
int Grow(long nth) {
  Node* root = Document("", false);
  std::vector<std::string> texts = FourRefs(*root);
  const Reference added(String(Id("added").c_str()));
  sweep::Refusal refusal(nth);
  const Result result = root->AddAttributeValue("refs", added);
  if (!refusal.Reached()) return sweep::kNotReached;
  Array<Reference> read;
  if (!root->GetAttributeValue("refs", read).Ok()) return sweep::kWrong;
  std::vector<std::string> now;
  for (int i = 0; i < read.GetCount(); ++i) now.push_back(std::string(read.GetAt(i).GetString()));
  const std::vector<std::string> before = texts;
  texts.push_back(Id("added"));
  return Outcome(result.Ok(), now == texts, now == before);
}

// The reads whose copies need blocks: a reference, a reference list, a list of children.
int ReadReference(long nth) {
  Node* root = Document("", false);
  root->SetAttributeValue("ref", String(Id("read").c_str()));
  Reference read;
  sweep::Refusal refusal(nth);
  const Result result = root->GetAttributeValue("ref", read);
  if (!refusal.Reached()) return sweep::kNotReached;
  return Outcome(result.Ok(), std::string(read.GetString()) == Id("read"), true);
}

int ReadReferences(long nth) {
  Node* root = Document("", false);
  std::vector<std::string> texts = FourRefs(*root);
  Array<Reference> read;
  sweep::Refusal refusal(nth);
  const Result result = root->GetAttributeValue("refs", read);
  if (!refusal.Reached()) return sweep::kNotReached;
  std::vector<std::string> now;
  for (int i = 0; i < read.GetCount(); ++i) now.push_back(std::string(read.GetAt(i).GetString()));
  return Outcome(result.Ok(), now == texts, true);
}

int ReadChildren(long nth) {
  Node* root = Document("", false);
  Array<Object*> children;
  sweep::Refusal refusal(nth);
  const Result result = root->GetElementsByField("A", children);
  if (!refusal.Reached()) return sweep::kNotReached;
  return Outcome(result.Ok(), children.GetCount() == 4, true);
}

// A whole indexed document, handles on some of its objects, destroyed: always done.
int Destroy(long nth) {
  const int live = Node::live;
  Node* root = Document("", true);
  Object* a = Children(*root, "A")[0];
  std::vector<Handle> handles = {Handle(root), Handle(a), Handle(Children(*a, "A")[0])};
  std::vector<Object*> walk;
  Walk(*root, walk);
  sweep::Refusal refusal(nth);
  delete root;
  if (!refusal.Reached()) return sweep::kNotReached;
  if (Node::live != live) return sweep::kWrong;
  const std::vector<std::string> ids = {Id("r"), Id("a"), Id("a.a")};
  for (std::size_t i = 0; i < handles.size(); ++i) {
    if (handles[i].GetObject() != nullptr) return sweep::kWrong;
    if (std::string(Reference(handles[i]).GetString()) != ids[i]) return sweep::kWrong;
  }
  return sweep::kDone;
}

// A child of an indexed document deleted by its owner.
int DeleteChild(long nth) {
  Node* root = Document("", true);
  Object* a = Children(*root, "A")[0];
  const Handle handle(a);
  sweep::Refusal refusal(nth);
  const Result result = root->DeleteElement(a);
  if (!refusal.Reached()) return sweep::kNotReached;
  if (!IndexAgrees(*root)) return sweep::kWrong;
  return result.Ok() && handle.GetObject() == nullptr ? sweep::kDone : sweep::kWrong;
}

// A Node attached to a Fresh owner, whose class the call uses first: by key, or by the field
// that takes its class.
int AttachToFresh(long nth, bool byKey) {
  Fresh* owner = new Fresh;
  Node* node = new Node;
  node->SetAttributeValue("id", String(Id("n").c_str()));
  sweep::Refusal refusal(nth);
  const Result result = byKey ? node->SetOwner(owner, "A") : node->SetOwner(owner);
  if (!refusal.Reached()) return sweep::kNotReached;
  const char* key = byKey ? "A" : "Only";
  const bool attached = node->GetOwner() == owner && Children(*owner, key).size() == 1;
  const bool alone = node->GetOwner() == nullptr && Children(*owner, key).empty();
  return Outcome(result.Ok(), attached && IdOf(*node) == Id("n"), alone);
}

int AttachByKey(long nth) { return AttachToFresh(nth, true); }
int AttachByClass(long nth) { return AttachToFresh(nth, false); }

// A child of a class the call makes first, added to an indexed document.
int AddFresh(long nth) {
  Node* root = Document("", true);
  Object* a = Children(*root, "A")[0];
  const int live = Node::live;
  Object* made = nullptr;
  sweep::Refusal refusal(nth);
  const Result result = a->AddElement(String("urn:kovra-refused:Node"), String("A"), made);
  if (!refusal.Reached()) return sweep::kNotReached;
  if (!IndexAgrees(*root)) return sweep::kWrong;
  const std::vector<Object*> children = Children(*a, "A");
  const bool added =
      made != nullptr && children.size() == 3 && children.back() == made && Node::live == live + 1;
  const bool kept = made == nullptr && children.size() == 2 && Node::live == live;
  return Outcome(result.Ok(), added, kept);
}

// The presence tests: on an owner whose class this is the first use of (0 is the answer either
// way), then a child under "A", none under "Only", no "ref".
int Presence(long nth) {
  Fresh* first = new Fresh;
  Node* root = Document("", false);
  Object* a = Children(*root, "A")[0];
  sweep::Refusal refusal(nth);
  const int unused = first->HasField("Only", kovra_api::kovraLookupElement);
  const int element = root->HasField("A", kovra_api::kovraLookupElement);
  const int none = root->HasField("One", kovra_api::kovraLookupElement);
  const int attribute = a->HasField("ref", kovra_api::kovraLookupAttribute);
  if (!refusal.Reached()) return sweep::kNotReached;
  // 0 is the failure value as well as "absent": only a 1 for what is absent is wrong.
  if (unused != 0 || none != 0 || attribute != 0) return sweep::kWrong;
  return element == 1 ? sweep::kDone : sweep::kError;
}

// The children read through a receiver.
int ReadThroughReceiver(long nth) {
  Fresh* owner = new Fresh;
  std::vector<Object*> nodes;
  for (int i = 0; i < 3; ++i) {
    nodes.push_back(new Node);
    if (!nodes.back()->SetOwner(owner, "A").Ok()) std::abort();
  }
  std::vector<Object*> read;
  auto receive = [](void* context, int count, Object* const* run) {
    static_cast<std::vector<Object*>*>(context)->assign(run, run + count);
  };
  sweep::Refusal refusal(nth);
  const Result result = owner->GetElementsByField("A", receive, &read);
  if (!refusal.Reached()) return sweep::kNotReached;
  return Outcome(result.Ok(), read == nodes, read.empty());
}

// A receiver that changes the list it reads, in an indexed document: it deletes a child (always
// done), reads the list again (its new storage may be refused), moves a child to another owner
// (may be refused) and deletes the rest (always done). The run it was given stays as it was
// throughout, and the document ends with none of them.
struct ChangingReceiver {
  Node* root;
  Node* other;
  std::vector<Object*> given;
  bool moved = false;
  bool wrong = false;

  static void Receive(void* context, int count, Object* const* run) {
    auto& self = *static_cast<ChangingReceiver*>(context);
    self.given.assign(run, run + count);
    const auto same = [&] { return std::equal(self.given.begin(), self.given.end(), run); };
    if (count != 4 || !self.root->DeleteElement(run[1]).Ok() || !same()) {
      self.wrong = true;
      return;
    }
    Array<Object*> again;  // (the receiver itself asks for no block: any refused is the library's)
    const bool read = self.root->GetElementsByField("A", again).Ok();
    const Object* const* seen = again.GetStorage();
    const bool left =
        read ? again.GetCount() == 3 && seen[0] == run[0] && seen[1] == run[2] && seen[2] == run[3]
             : again.GetCount() == 0;
    self.moved = run[2]->SetOwner(self.other, "A").Ok();
    self.wrong = !left || !same() || !self.root->DeleteElementsByField("A").Ok() || !same();
  }
};

int ChangeWhileRead(long nth) {
  const int live = Node::live;
  Node* root = Document("", true);
  ChangingReceiver receiver{root, new Node, {}};
  receiver.given.reserve(4);
  sweep::Refusal refusal(nth);
  const Result result = root->GetElementsByField("A", &ChangingReceiver::Receive, &receiver);
  if (!refusal.Reached()) return sweep::kNotReached;
  if (receiver.wrong || !IndexAgrees(*root)) return sweep::kWrong;
  if (!result.Ok()) return receiver.given.empty() ? sweep::kError : sweep::kWrong;
  const bool whole = Children(*root, "A").empty() &&
                     Children(*receiver.other, "A").size() == (receiver.moved ? 1u : 0u) &&
                     Node::live == live + 2 + (receiver.moved ? 1 : 0);
  return whole ? sweep::kDone : sweep::kWrong;
}

// A receiver that deletes the owner whose children it reads (an indexed document, a handle on a
// child): always done, and the run stays readable as it was to the end of the call.
int DeleteOwnerWhileRead(long nth) {
  const int live = Node::live;
  Node* root = Document("", true);
  const Handle handle(Children(*root, "A")[2]);
  struct Context {
    Node* root;
    bool same = false;
  } context{root};
  auto receive = [](void* c, int count, Object* const* run) {
    auto& self = *static_cast<Context*>(c);
    Object* given[4];
    if (count != 4) return;
    std::copy(run, run + count, given);
    delete self.root;
    self.same = std::equal(given, given + count, run);
  };
  sweep::Refusal refusal(nth);
  const Result result = root->GetElementsByField("A", receive, &context);
  if (!refusal.Reached()) return sweep::kNotReached;
  if (!result.Ok()) return sweep::kError;  // refused before the receiver: the document stays
  const bool gone = context.same && Node::live == live && handle.GetObject() == nullptr &&
                    std::string(Reference(handle).GetString()) == Id("twice");
  return gone ? sweep::kDone : sweep::kWrong;
}

// A handle taken on a new object: it reads the object, or (its link refused) no object.
int HandleNew(long nth) {
  auto* node = new Node;
  sweep::Refusal refusal(nth);
  const Handle handle(node);
  if (!refusal.Reached()) return sweep::kNotReached;
  if (handle.GetObject() == node) return sweep::kDone;
  if (handle.GetObject() != nullptr) return sweep::kWrong;
  // Refused: the next handle gets its link.
  return Handle(node).GetObject() == node ? sweep::kError : sweep::kWrong;
}

// The registry's readers: a class found by name and by id, and an object made by name.
int Registry(long nth) {
  const int live = Node::live;
  sweep::Refusal refusal(nth);
  const kovra_api::ClassDescriptor* byName =
      kovra_api::Library::FindClass(String("urn:kovra-refused:Fresh"));
  const kovra_api::ClassDescriptor* byId = kovra_api::Library::FindClass(Node::classId);
  Object* made = kovra_api::Library::CreateObject(String("urn:kovra-refused:Node"));
  if (!refusal.Reached()) return sweep::kNotReached;
  if (byName != nullptr && byName->GetId() != Fresh::classId) return sweep::kWrong;
  if (byId != nullptr && byId->GetId() != Node::classId) return sweep::kWrong;
  if (Node::live != live + (made != nullptr ? 1 : 0)) return sweep::kWrong;
  return byName != nullptr && byId != nullptr && made != nullptr ? sweep::kDone : sweep::kError;
}

// Every child under a key of an indexed document deleted.
int DeleteByKey(long nth) {
  const int live = Node::live;
  Node* root = Document("", true);
  sweep::Refusal refusal(nth);
  const Result result = root->DeleteElementsByField("A");
  if (!refusal.Reached()) return sweep::kNotReached;
  if (!IndexAgrees(*root)) return sweep::kWrong;
  const bool gone = Children(*root, "A").empty() && Node::live == live + 1;
  return Outcome(result.Ok(), gone, Children(*root, "A").size() == 4);
}

// A class's initializer run on a descriptor of its own, its calls refused blocks in turn: none
// lets std::bad_alloc out, and the descriptor reads back whole or the calls were refused.
// (Library::Initialize, which runs initializers, is swept apart from them.)
int DescribeLate(long nth) {
  kovra_api::ClassDescriptor descriptor(1);
  kovra_api::LinkRecord record = {nullptr, &descriptor, nullptr};
  sweep::Refusal refusal(nth);
  Late::Describe(&record);
  if (!refusal.Reached()) return sweep::kNotReached;
  const bool whole = std::string(descriptor.GetName()) == "Late" &&
                     descriptor.GetFieldCount() == 2 &&
                     descriptor.GetField(1).GetAllowedValueCount() == 1 &&
                     descriptor.GetField(1).GetLength() == 12;
  return whole ? sweep::kDone : sweep::kError;
}

}  // namespace

// With arguments "call nth everyLater throwingToo", one run in this process, for a debugger.
int main(int argc, char** argv) {
  if (!kovra_api::Library::Initialize().Ok() || Node::classId <= 0) return 1;
  struct Call {
    const char* label;
    int (*run)(long);
  };
  const Call calls[] = {
      {"index build", Build},
      {"join", JoinInto},
      {"move", MoveBetween},
      {"rename", Rename},
      {"single child replaced", Replace},
      {"reference list grown", Grow},
      {"reference read", ReadReference},
      {"reference list read", ReadReferences},
      {"children read", ReadChildren},
      {"indexed document destroyed", Destroy},
      {"indexed child deleted", DeleteChild},
      {"attached by key, the owner's class first used", AttachByKey},
      {"attached by class, the owner's class first used", AttachByClass},
      {"child of a class first made added", AddFresh},
      {"presence tests", Presence},
      {"children read through a receiver", ReadThroughReceiver},
      {"children changed while a receiver reads them", ChangeWhileRead},
      {"owner deleted while a receiver reads its children", DeleteOwnerWhileRead},
      {"handle on a new object", HandleNew},
      {"registry read", Registry},
      {"indexed children deleted by key", DeleteByKey},
      {"a class described", DescribeLate},
  };
  if (argc == 5) {
    sweep::g_everyLater = std::atoi(argv[3]) != 0;
    sweep::g_throwingToo = std::atoi(argv[4]) != 0;
    return calls[std::atoi(argv[1])].run(std::atol(argv[2]));
  }
  bool sound = true;
  for (const bool throwingToo : {false, true}) {
    for (const bool everyLater : {false, true}) {
      for (const Call& call : calls) {
        // Some calls ask for no nothrow block: only the sweep of every form must reach them.
        const sweep::Tally tally = sweep::Sweep(call.label, call.run, everyLater, throwingToo);
        sound = sound && tally.crashes == 0 && tally.wrong == 0 && tally.escaped == 0 &&
                (tally.runs > 0 || !throwingToo);
      }
    }
  }
  return sound ? 0 : 1;
}
