// Documents as they change: which object an id resolves to while the tree and its ids change
// after the first resolution, the children of several element keys in their order through
// deletions and re-additions, and the order and depth of destruction.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "heap_counter.h"
#include "test_classes.h"

namespace {

using kovra_api::Array;
using kovra_api::Handle;
using kovra_api::Object;
using kovra_api::Reference;
using kovra_api::Result;
using kovra_api::String;
using sdk_test::S;
using sdk_test::Str;

// A host class whose objects nest without bound: an IdObject with an ID reference and element
// keys "A" and "B" (several children each) and "One" (a single one), all taking any class.
struct NodeTag {
  static constexpr const char* kName = "Node";
  static std::string Base() { return sdk_test::LibraryQualified("IdObject"); }
  static std::vector<sdk_test::FieldSpec> Fields() {
    return {
        {"ref", kovra_api::kovraFieldIdRef},
        {"A", kovra_api::kovraFieldElements},
        {"B", kovra_api::kovraFieldElements},
        {"One", kovra_api::kovraFieldElement},
    };
  }
};
using NodeBase = sdk_test::TestClass<NodeTag, kovra60::IdObject>;

kovra_api::LinkNode nodeNode(&NodeBase::Describe, 0);

// A node with a name, which its destructor writes to the log it was given; it may take another
// object with it.
class Node : public NodeBase {
 public:
  explicit Node(std::string name = std::string(), std::vector<std::string>* log = nullptr)
      : name_(std::move(name)), log_(log) {}
  ~Node() override {
    if (log_ != nullptr) log_->push_back(name_);
    delete alsoDestroy_;
  }
  void AlsoDestroy(Object* other) { alsoDestroy_ = other; }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  Object* alsoDestroy_ = nullptr;
};

Node* Child(Object& owner, const char* key, const char* id = nullptr,
            const std::string& name = std::string(), std::vector<std::string>* log = nullptr) {
  auto* node = new Node(name, log);
  const Result attached = node->SetOwner(&owner, S(key));
  EXPECT_TRUE(attached.Ok()) << Str(attached.GetMessage());
  if (id != nullptr) node->SetAttributeValue("id", String(id));
  return node;
}

// What the ID reference "ref" of from resolves to: the object found, or null.
Object* Resolve(Object& from, const char* id) {
  from.SetAttributeValue("ref", String(id));
  Reference target;
  const Result result = from.ResolveAttributeValue("ref", target, nullptr);
  return result.Ok() ? target.GetHandle().GetObject() : nullptr;
}

std::vector<Object*> Children(const Object& owner, const char* key) {
  Array<Object*> children;
  const Result result = owner.GetElementsByField(S(key), children);
  EXPECT_TRUE(result.Ok()) << Str(result.GetMessage());
  return std::vector<Object*>(children.GetStorage(), children.GetStorage() + children.GetCount());
}

class DocumentsTest : public ::testing::Test {
 protected:
  sdk_test::Registration registration;
  std::vector<std::string> log;  // outlives root, whose children may write to it
  Node root{"root"};
};

// --- Resolution after the first one, as the document changes

// Where an id repeats, the first object of the walk holds it: depth first, each owner's children
// in the order they were attached whatever their keys, not the order the ids were indexed in.
TEST_F(DocumentsTest, ARepeatedIdResolvesToTheFirstHolderOfTheWalk) {
  Node first{"first"};  // resolved for the first time with its keys interleaved
  Child(first, "A");
  Node* walkedFirst = Child(first, "B", "x");
  Child(first, "A", "x");
  EXPECT_EQ(Resolve(first, "x"), walkedFirst);

  Node* a1 = Child(root, "A", "x");
  Node* b1 = Child(root, "B");
  Node* a2 = Child(root, "A", "x");
  EXPECT_EQ(Resolve(root, "x"), a1);

  Node* inB1 = Child(*b1, "A", "x");  // indexed after a2, walked before it
  EXPECT_EQ(Resolve(root, "x"), a1);
  ASSERT_TRUE(root.DeleteElement(a1).Ok());
  EXPECT_EQ(Resolve(root, "x"), inB1) << "b1 was attached before a2, under another key";
  ASSERT_TRUE(root.DeleteElement(b1).Ok());
  EXPECT_EQ(Resolve(root, "x"), a2);

  Node* late = Child(root, "B", "x");
  EXPECT_EQ(Resolve(root, "x"), a2);
  root.SetAttributeValue("id", String("x"));
  EXPECT_EQ(Resolve(*late, "x"), &root) << "the root comes first";
  root.ResetAttributeValue("id");
  EXPECT_EQ(Resolve(*late, "x"), a2);
  a2->SetAttributeValue("id", String("y"));
  EXPECT_EQ(Resolve(root, "x"), late);
  EXPECT_EQ(Resolve(root, "y"), a2);
  EXPECT_EQ(Resolve(root, "z"), nullptr);
}

TEST_F(DocumentsTest, AnIdChangedResetOrUnboundIsFoundByWhatItIsNow) {
  Node* p = Child(root, "A", "p");
  Node* q = Child(root, "A", "q");
  EXPECT_EQ(Resolve(root, "p"), p);

  p->SetAttributeValue("id", String("q"));
  EXPECT_EQ(Resolve(root, "p"), nullptr) << "the old id is gone";
  EXPECT_EQ(Resolve(root, "q"), p) << "p was attached before q";
  p->SetAttributeValue("id", String(""));
  EXPECT_EQ(Resolve(root, "q"), q) << "an empty id is none";
  p->SetAttributeValue("id", String("q"));
  EXPECT_EQ(Resolve(root, "q"), p);
  p->ResetAttributeValue("id");
  EXPECT_EQ(Resolve(root, "q"), q);

  // Bound to a class without "id", an IdObject keeps the stored text but holds no id.
  p->SetAttributeValue("id", String("q"));
  ASSERT_EQ(p->InitData(sdk_test::Other::classId), 1);
  EXPECT_EQ(Resolve(root, "q"), q);
  ASSERT_EQ(p->InitData(NodeBase::classId), 1);
  EXPECT_EQ(Resolve(root, "q"), p);
}

// An id moves with its object, within the document, to another document, or with a whole
// document that becomes part of another; both documents were indexed before.
TEST_F(DocumentsTest, AnIdMovesWithItsObject) {
  Node other{"other"};
  Node* m = Child(root, "A", "m");
  Node* k = Child(*m, "B", "k");
  Node* e = Child(other, "A", "m");
  EXPECT_EQ(Resolve(root, "m"), m);
  EXPECT_EQ(Resolve(other, "m"), e);
  EXPECT_EQ(Resolve(other, "k"), nullptr);

  ASSERT_TRUE(m->SetOwner(&other, "B").Ok());
  EXPECT_EQ(Resolve(root, "m"), nullptr);
  EXPECT_EQ(Resolve(root, "k"), nullptr);
  EXPECT_EQ(Resolve(other, "m"), e) << "e was attached first";
  EXPECT_EQ(Resolve(other, "k"), k);

  ASSERT_TRUE(e->SetOwner(m, "A").Ok());
  EXPECT_EQ(Resolve(other, "m"), m) << "now its ancestor";
  ASSERT_TRUE(e->SetOwner(&other, "A").Ok());
  ASSERT_TRUE(m->SetOwner(&other, "A").Ok());
  EXPECT_EQ(Resolve(other, "m"), e) << "re-attached: m comes last";

  auto* document = new Node;
  document->SetAttributeValue("id", String("m"));
  Node* inner = Child(*document, "B", "inner");
  EXPECT_EQ(Resolve(*inner, "m"), document);
  ASSERT_TRUE(document->SetOwner(&other, "B").Ok());
  EXPECT_EQ(Resolve(other, "inner"), inner);
  EXPECT_EQ(Resolve(*inner, "k"), k) << "resolved in the document it is part of now";
  EXPECT_EQ(Resolve(*inner, "m"), e);
  ASSERT_TRUE(document->SetOwner(m, "A").Ok());
  EXPECT_EQ(Resolve(other, "inner"), inner);
  e->ResetAttributeValue("id");
  EXPECT_EQ(Resolve(other, "m"), m);
  ASSERT_TRUE(other.DeleteElement(m).Ok());
  EXPECT_EQ(Resolve(other, "inner"), nullptr);
  EXPECT_EQ(Resolve(other, "k"), nullptr);
}

// Every way an indexed holder is destroyed, alone or with its owner: the next holder is found,
// and a handle on the destroyed one resolves by the id it had.
// A class between IdObject and a host class, registered from a node the test removes.
struct MidTag {
  static constexpr const char* kName = "IdMid";
  static std::string Base() { return sdk_test::LibraryQualified("IdObject"); }
  static std::vector<sdk_test::FieldSpec> Fields() { return {}; }
};
using Mid = sdk_test::TestClass<MidTag, kovra60::IdObject>;
struct LeafTag {
  static constexpr const char* kName = "IdLeaf";
  static std::string Base() { return sdk_test::Qualified("IdMid"); }
  static std::vector<sdk_test::FieldSpec> Fields() { return {}; }
};
using Leaf = sdk_test::TestClass<LeafTag, Mid>;

// An object whose class loses its id field (its base class's registration is removed) leaves the
// index: the indexed document answers as one indexed afterwards does.
TEST_F(DocumentsTest, AHolderWhoseClassLosesItsIdFieldLeavesTheIndex) {
  auto* midNode = new kovra_api::LinkNode(&Mid::Describe, 0);
  kovra_api::LinkNode leafNode(&Leaf::Describe, 0);
  ASSERT_TRUE(kovra_api::Library::Initialize().Ok());
  const auto document = [](Node& top) {
    auto* leaf = new Leaf;
    EXPECT_TRUE(leaf->SetOwner(&top, "A").Ok());
    EXPECT_TRUE(leaf->SetAttributeValue("id", String("shared")).Ok());
    Node* later = Child(top, "A", "shared");
    return std::make_pair(static_cast<Object*>(leaf), later);
  };
  const auto [leaf, later] = document(root);
  EXPECT_EQ(Resolve(root, "shared"), leaf);  // the index is built
  Node unindexed;
  const auto second = document(unindexed);
  delete midNode;
  EXPECT_EQ(Resolve(unindexed, "shared"), second.second) << "indexed afterwards";
  EXPECT_EQ(Resolve(root, "shared"), later) << "indexed before";
}

TEST_F(DocumentsTest, ADestroyedHolderLeavesTheIndex) {
  struct Case {
    const char* label;
    std::function<void(Node& document, Node* holder, Node* first)> destroy;
  };
  const std::vector<Case> cases = {
      {"deleted", [](Node&, Node*, Node* first) { delete first; }},
      {"DeleteElement", [](Node&, Node* holder, Node* first) { holder->DeleteElement(first); }},
      {"DeleteElementsByField",
       [](Node&, Node* holder, Node*) { holder->DeleteElementsByField("A"); }},
      {"its owner deleted", [](Node&, Node* holder, Node*) { delete holder; }},
      {"its owner by DeleteElement",
       [](Node& document, Node* holder, Node*) { document.DeleteElement(holder); }},
      {"its owner by DeleteElementsByField",
       [](Node& document, Node*, Node*) { document.DeleteElementsByField("One"); }},
      {"its owner replaced as the single child",
       [](Node& document, Node*, Node*) { Child(document, "One"); }},
  };
  for (const Case& c : cases) {
    Node document{"document"};
    Node* holder = Child(document, "One");
    Node* first = Child(*holder, "A", "x");
    Node* second = Child(document, "B", "x");
    document.SetAttributeValue("ref", Reference(Handle(first)));
    EXPECT_EQ(Resolve(*second, "x"), first) << c.label;

    c.destroy(document, holder, first);
    Reference target;
    ASSERT_TRUE(document.ResolveAttributeValue("ref", target, nullptr).Ok()) << c.label;
    EXPECT_EQ(target.GetHandle().GetObject(), second) << c.label << ": by the handle's kept id";
    EXPECT_EQ(Resolve(document, "x"), second) << c.label;
    delete second;
    EXPECT_EQ(Resolve(document, "x"), nullptr) << c.label;
  }
}

TEST_F(DocumentsTest, EachDocumentResolvesInItsOwnIndex) {
  Node other{"other"};
  Node* here = Child(root, "A", "same");
  Node* there = Child(other, "A", "same");
  EXPECT_EQ(Resolve(*here, "same"), here);
  EXPECT_EQ(Resolve(*there, "same"), there);
  delete here;
  EXPECT_EQ(Resolve(root, "same"), nullptr);
  EXPECT_EQ(Resolve(other, "same"), there);
}

// --- Children under several keys

// Random additions, deletions, moves and re-additions under two keys of one owner, each step
// checked against a model: every key's children in order, its presence, and at the end the order
// of destruction, which is the order of attachment across the keys.
TEST_F(DocumentsTest, ChildrenOfInterleavedKeysKeepTheirOrderThroughDeletionsAndReadditions) {
  std::mt19937 random(7);
  for (int run = 0; run < 20; ++run) {
    log.clear();
    auto* owner = new Node("owner", &log);
    std::vector<Object*> model[2];                          // by key
    std::vector<std::pair<Object*, std::string>> attached;  // attachment order, across keys
    const char* const keys[2] = {"A", "B"};
    int made = 0;
    auto attach = [&](Object* child, int key) {
      for (auto& list : model) list.erase(std::remove(list.begin(), list.end(), child), list.end());
      model[key].push_back(child);
      auto found = std::find_if(attached.begin(), attached.end(),
                                [child](const auto& entry) { return entry.first == child; });
      std::string name = found != attached.end() ? found->second : std::to_string(made++);
      if (found != attached.end()) attached.erase(found);
      attached.emplace_back(child, name);
    };
    auto NameOf = [&](Object* child) {
      return std::find_if(attached.begin(), attached.end(),
                          [child](const auto& entry) { return entry.first == child; })
          ->second;
    };
    auto forget = [&](Object* child) {
      for (auto& list : model) list.erase(std::remove(list.begin(), list.end(), child), list.end());
      attached.erase(std::find_if(attached.begin(), attached.end(),
                                  [child](const auto& entry) { return entry.first == child; }));
    };
    for (int step = 0; step < 150; ++step) {
      const int key = static_cast<int>(random() % 2);
      std::vector<Object*>& list = model[key];
      const unsigned pick = list.empty() ? 0 : static_cast<unsigned>(random() % list.size());
      switch (random() % 8) {
        case 0:
        case 1:
        case 2: {
          auto* child = new Node(std::to_string(made), &log);
          ASSERT_TRUE(child->SetOwner(owner, keys[key]).Ok());
          attach(child, key);
          break;
        }
        case 3:
        case 4:
          if (list.empty()) break;
          ASSERT_TRUE(owner->DeleteElement(list[pick]).Ok());
          ASSERT_EQ(log, std::vector<std::string>{NameOf(list[pick])});
          log.clear();
          forget(list[pick]);
          break;
        case 5:  // to the end of the other key, or of its own
          if (list.empty()) break;
          {
            const int to = static_cast<int>(random() % 2);
            Object* child = list[pick];
            ASSERT_TRUE(child->SetOwner(owner, keys[to]).Ok());
            attach(child, to);
          }
          break;
        case 6:
          if (random() % 5 != 0) break;
          {
            std::vector<std::string> names;
            for (Object* child : list) names.push_back(NameOf(child));
            ASSERT_TRUE(owner->DeleteElementsByField(keys[key]).Ok());
            ASSERT_EQ(log, names) << "in their order";
            log.clear();
            for (Object* child : std::vector<Object*>(list)) forget(child);
          }
          break;
        default:
          break;
      }
      for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(Children(*owner, keys[k]), model[k]) << "run " << run << " step " << step;
        ASSERT_EQ(owner->HasField(keys[k], kovra_api::kovraLookupElement), !model[k].empty());
      }
    }
    delete owner;
    std::vector<std::string> expected{"owner"};
    for (const auto& entry : attached) expected.push_back(entry.second);
    EXPECT_EQ(log, expected) << "run " << run;
  }
}

TEST_F(DocumentsTest, AKeyWithoutChildrenReadsEmptyAndTakesNewOnes) {
  Node* a = Child(root, "A");
  Child(root, "B");
  ASSERT_TRUE(root.DeleteElement(a).Ok());
  EXPECT_TRUE(Children(root, "A").empty());
  EXPECT_EQ(root.HasField("A", kovra_api::kovraLookupElement), 0);
  ASSERT_TRUE(root.DeleteElementsByField("A").Ok());
  Node* again = Child(root, "A");
  EXPECT_EQ(Children(root, "A"), (std::vector<Object*>{again}));
  EXPECT_EQ(Children(root, "B").size(), 1u);
}

// --- Destruction

// Each object before its children, a child's subtree before its next sibling, across keys in
// the order of attachment: as a recursive destruction takes them. An object that a destructor
// destroys on the way goes whole, there and then.
TEST_F(DocumentsTest, DestructionTakesTheTreeInItsOrder) {
  auto* top = new Node("top", &log);
  Node* a = Child(*top, "A", nullptr, "a", &log);
  Child(*a, "B", nullptr, "a.b", &log);
  Node* aa = Child(*a, "A", nullptr, "a.a", &log);
  Child(*aa, "One", nullptr, "a.a.one", &log);
  Child(*a, "B", nullptr, "a.b2", &log);
  Node* b = Child(*top, "B", nullptr, "b", &log);
  Child(*b, "A", nullptr, "b.a", &log);
  Child(*top, "A", nullptr, "a2", &log);

  auto* aside = new Node("aside", &log);
  Child(*aside, "A", nullptr, "aside.a", &log);
  Child(*aside, "B", nullptr, "aside.b", &log);
  b->AlsoDestroy(aside);

  delete top;
  EXPECT_EQ(log, (std::vector<std::string>{"top", "a", "a.b", "a.a", "a.a.one", "a.b2", "b",
                                           "aside", "aside.a", "aside.b", "b.a", "a2"}));

  log.clear();
  Node* first = Child(root, "A", nullptr, "first", &log);
  Child(*first, "B", nullptr, "first.b", &log);
  Child(root, "B", nullptr, "kept", &log);
  Child(root, "A", nullptr, "second", &log);
  ASSERT_TRUE(root.DeleteElementsByField("A").Ok());
  EXPECT_EQ(log, (std::vector<std::string>{"first", "first.b", "second"}));
  EXPECT_EQ(Children(root, "B").size(), 1u);
}

// A host freeing a document because memory ran out: with every block refused (the throwing forms
// too), an indexed tree of several keys, deeper than destructions nest, goes whole in its order,
// and the handles on its objects read no object and keep their ids, a long one as well.
TEST_F(DocumentsTest, ADocumentIsDestroyedWholeWhenEveryBlockIsRefused) {
  const std::string longId(40, 'L');  // beyond the inline form: its copy needs a block
  std::vector<Handle> handles;
  const auto build = [&](std::vector<std::string>& into) {
    auto* top = new Node("top", &into);
    Node* a = Child(*top, "A", "a", "a", &into);
    Child(*a, "B", "ab", "a.b", &into);
    Node* aa = Child(*a, "A", longId.c_str(), "a.a", &into);
    Child(*aa, "One", "aao", "a.a.one", &into);
    Child(*a, "B", "ab2", "a.b2", &into);
    Node* b = Child(*top, "B", "b", "b", &into);
    Object* deep = b;
    for (int level = 0; level < 80; ++level) deep = Child(*deep, level % 2 ? "A" : "B", "d");
    Child(*deep, "A", "foot", "foot", &into);
    Child(*deep, "B", nullptr, "foot.b", &into);
    Child(*top, "A", "a2", "a2", &into);
    handles = {Handle(a), Handle(aa), Handle(deep), Handle(top)};
    EXPECT_EQ(Resolve(*top, "foot"), Children(*deep, "A").front());  // the index is built
    into.reserve(64);  // the destructors' log takes no block either
    return top;
  };
  std::vector<std::string> expected;
  delete build(expected);
  const int live = NodeBase::live;
  Object* top = build(log);
  sdk_test::RefuseBlock(1, true, true);
  delete top;
  sdk_test::RefuseBlock(0, false, false);
  EXPECT_EQ(log, expected);
  EXPECT_EQ(NodeBase::live, live);
  const std::vector<std::string> ids = {"a", longId, "d", ""};
  for (std::size_t i = 0; i < handles.size(); ++i) {
    EXPECT_EQ(handles[i].GetObject(), nullptr) << i;
    EXPECT_EQ(Str(Reference(handles[i]).GetString()), ids[i]) << i;
  }
}

// A chain far deeper than a recursive destruction's stack allows, with an id at its foot that the
// index finds from its top.
TEST_F(DocumentsTest, AChainOfAMillionIsResolvedAndDestroyedFromItsRoot) {
  constexpr int kDepth = 1000000;
  const int live = NodeBase::live;
  Object* top = new Node;
  top->SetAttributeValue("id", String("foot"));
  for (int i = 1; i < kDepth; ++i) {
    Object* above = new Node;
    ASSERT_TRUE(top->SetOwner(above, "A").Ok());
    top = above;
  }
  ASSERT_EQ(NodeBase::live, live + kDepth);
  Object* foot = Resolve(*top, "foot");
  ASSERT_NE(foot, nullptr);
  EXPECT_EQ(Children(*foot, "A").size(), 0u);
  delete top;
  EXPECT_EQ(NodeBase::live, live);
}

}  // namespace
