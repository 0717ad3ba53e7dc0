// Child lists and the holders of ids as they change: deletions at the front, the back and the
// middle mixed with additions, reads by index and attachments under other keys, checked against
// a model; the holders of repeated ids through joins and moves of subtrees, against a walk of the
// model; what a receiver of GetElementsByField reads while it changes the key it reads; and what
// destructors deep in a subtree may still read of the owners they kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "test_classes.h"

namespace {

using kovra_api::Array;
using kovra_api::Object;
using kovra_api::Reference;
using kovra_api::Result;
using kovra_api::String;
using sdk_test::S;
using sdk_test::Str;

// An IdObject with an ID reference and element keys "A" and "B" (several children each) and
// "One" (a single one), all taking any class.
struct TwigTag {
  static constexpr const char* kName = "Twig";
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
using TwigBase = sdk_test::TestClass<TwigTag, kovra60::IdObject>;

kovra_api::LinkNode twigNode(&TwigBase::Describe, 0);

// A twig with a name, which its destructor writes to the log it was given, with what it reads
// then of the object it was made under (kept as a plain pointer, as a host keeps its parent):
// through the library its id and whether it has an owner, or a number of its own.
class Twig : public TwigBase {
 public:
  explicit Twig(std::string name = std::string(), std::vector<std::string>* log = nullptr,
                Object* parent = nullptr, const int* parentMark = nullptr)
      : name_(std::move(name)), log_(log), parent_(parent), parentMark_(parentMark) {}
  ~Twig() override {
    if (log_ == nullptr) return;
    std::string entry = name_;
    if (parent_ != nullptr) {
      String id;
      parent_->GetAttributeValue("id", id);
      entry += std::string(" under ") + static_cast<const char*>(id);
      entry += parent_->GetOwner() == nullptr ? " (top)" : " (owned)";
    }
    if (parentMark_ != nullptr) entry += " under " + std::to_string(*parentMark_);
    log_->push_back(entry);
  }

  int mark = 0;

 private:
  std::string name_;
  std::vector<std::string>* log_;
  Object* parent_;
  const int* parentMark_;
};

const char* const kKeys[2] = {"A", "B"};

std::vector<Object*> Children(const Object& owner, const char* key) {
  Array<Object*> children;
  const Result result = owner.GetElementsByField(S(key), children);
  EXPECT_TRUE(result.Ok()) << Str(result.GetMessage());
  return std::vector<Object*>(children.GetStorage(), children.GetStorage() + children.GetCount());
}

// What a loop by index reads: the count and one child, through the receiver, as a module's
// members read them.
struct Received {
  int count = -1;
  int index = 0;
  Object* child = nullptr;
};

void Receive(void* context, int count, Object* const* children) {
  auto* received = static_cast<Received*>(context);
  received->count = count;
  received->child =
      received->index >= 0 && received->index < count ? children[received->index] : nullptr;
}

Received ChildAt(const Object& owner, const char* key, int index) {
  Received received;
  received.index = index;
  EXPECT_TRUE(owner.GetElementsByField(S(key), &Receive, &received).Ok());
  return received;
}

Object* Resolve(Object& from, const std::string& id) {
  from.SetAttributeValue("ref", S(id));
  Reference target;
  const Result result = from.ResolveAttributeValue("ref", target, nullptr);
  return result.Ok() ? target.GetHandle().GetObject() : nullptr;
}

class ChildListsTest : public ::testing::Test {
 protected:
  sdk_test::Registration registration;
  std::vector<std::string> log;
};

// Each step deletes at the front, the back or the middle of a key's list (by index, as a loop by
// index does), adds, reads by index and counts, or moves a child under the other key or to
// another owner and back; the owner's document has its index, and every child an id. Checked
// after each step: both keys' children and counts, reads at the ends and at a random index, and
// the first holder of an id; at the end the order of destruction, the order of attachment across
// the keys.
TEST_F(ChildListsTest, DeletionsAtEitherEndAndInTheMiddleKeepTheModel) {
  std::mt19937 random(11);
  for (int run = 0; run < 12; ++run) {
    log.clear();
    auto* owner = new Twig("owner", &log);
    Twig elsewhere;
    std::vector<Object*> model[2];
    std::vector<std::pair<Object*, std::string>> attached;  // attachment order, across keys
    int made = 0;
    auto named = [&](Object* child) {
      return std::find_if(attached.begin(), attached.end(),
                          [child](const auto& entry) { return entry.first == child; });
    };
    auto add = [&](int key) {
      const std::string name = std::to_string(made++);
      auto* child = new Twig(name, &log);
      child->SetAttributeValue("id", S("id" + name));
      ASSERT_TRUE(child->SetOwner(owner, kKeys[key]).Ok());
      model[key].push_back(child);
      attached.emplace_back(child, name);
    };
    auto take = [&](int key, std::size_t index) {
      Object* child = model[key][index];
      model[key].erase(model[key].begin() + static_cast<std::ptrdiff_t>(index));
      return child;
    };
    auto reattach = [&](Object* child, int key) {  // to the end of key's list, attached last
      ASSERT_TRUE(child->SetOwner(owner, kKeys[key]).Ok());
      model[key].push_back(child);
      auto found = named(child);
      const auto entry = *found;
      attached.erase(found);
      attached.push_back(entry);
    };
    ASSERT_EQ(Resolve(*owner, "none"), nullptr);  // the document's index is built
    const int steps = run < 6 ? 200 : 600;        // the longer runs grow lists past the halves
    for (int i = 0; i < (run < 6 ? 40 : 300); ++i) add(static_cast<int>(random() % 2));
    for (int step = 0; step < steps; ++step) {
      const int key = static_cast<int>(random() % 2);
      std::vector<Object*>& list = model[key];
      const std::size_t size = list.size();
      const unsigned what = static_cast<unsigned>(random() % 10);
      if (size == 0 || what < 3) {
        add(key);
      } else if (what < 7) {
        // A few at the front, the back or anywhere between: by index (read first, as a loop by
        // index reads), or by the object, with no read between them to close the holes up.
        const int burst = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < burst && !list.empty(); ++k) {
          const unsigned where = k == 0 ? what : static_cast<unsigned>(random() % 4) + 3;
          const std::size_t index = where == 3   ? 0
                                    : where == 4 ? list.size() - 1
                                                 : random() % list.size();
          Object* child = list[index];
          if (random() % 2 == 0) {
            ASSERT_EQ(ChildAt(*owner, kKeys[key], static_cast<int>(index)).child, child);
          }
          const std::string name = named(child)->second;
          ASSERT_TRUE(owner->DeleteElement(take(key, index)).Ok());
          ASSERT_EQ(log, std::vector<std::string>{name});
          log.clear();
          attached.erase(named(child));
        }
      } else if (what == 7) {
        reattach(take(key, random() % size), 1 - key);
      } else if (what == 8) {
        Object* child = take(key, random() % size);
        ASSERT_TRUE(child->SetOwner(&elsewhere, "A").Ok());
        ASSERT_EQ(Resolve(elsewhere, "id" + named(child)->second), child);
        reattach(child, static_cast<int>(random() % 2));
      } else if (random() % 8 == 0) {
        std::vector<std::string> names;
        for (Object* child : list) names.push_back(named(child)->second);
        ASSERT_TRUE(owner->DeleteElementsByField(kKeys[key]).Ok());
        ASSERT_EQ(log, names) << "in their order";
        log.clear();
        for (Object* child : list) attached.erase(named(child));
        list.clear();
      }
      for (int k = 0; k < 2; ++k) {
        const std::vector<Object*>& expected = model[k];
        const int count = static_cast<int>(expected.size());
        ASSERT_EQ(ChildAt(*owner, kKeys[k], 0).count, count) << "run " << run << " step " << step;
        ASSERT_EQ(Children(*owner, kKeys[k]), expected) << "run " << run << " step " << step;
        ASSERT_EQ(owner->HasField(kKeys[k], kovra_api::kovraLookupElement), count > 0);
        if (count == 0) continue;
        const int index = static_cast<int>(random() % expected.size());
        ASSERT_EQ(ChildAt(*owner, kKeys[k], index).child, expected[index]);
        ASSERT_EQ(ChildAt(*owner, kKeys[k], count - 1).child, expected.back());
        ASSERT_EQ(ChildAt(*owner, kKeys[k], count).child, nullptr);
        ASSERT_EQ(Resolve(*owner, "id" + named(expected[index])->second), expected[index]);
      }
    }
    delete owner;
    std::vector<std::string> expected{"owner"};
    for (const auto& entry : attached) expected.push_back(entry.second);
    EXPECT_EQ(log, expected) << "run " << run;
  }
}

// Random trees whose ids repeat, the index built from the start: children added with ids,
// subtrees built aside and attached anywhere, subtrees moved and deleted, ids changed and reset.
// After every step each id resolves to its first holder in a walk of the model: depth first, each
// object's children in their order of attachment across the keys.
TEST_F(ChildListsTest, RepeatedIdsResolveToTheFirstHolderOfTheWalkThroughJoinsAndMoves) {
  struct Model {
    Object* object;
    Model* owner;
    std::vector<Model*> children;  // in their order of attachment, across the keys
    std::string id;
  };
  const char* const ids[] = {"x", "y", "z"};
  std::mt19937 random(5);
  for (int run = 0; run < 10; ++run) {
    std::vector<std::unique_ptr<Model>> store;
    auto make = [&](Model* owner, const std::string& id) {
      store.push_back(std::make_unique<Model>(Model{new Twig, owner, {}, id}));
      Model* model = store.back().get();
      if (!id.empty()) model->object->SetAttributeValue("id", S(id));
      return model;
    };
    auto attach = [&](Model* child, Model* owner) {
      const char* key = random() % 3 == 0 ? "B" : "A";
      ASSERT_TRUE(child->object->SetOwner(owner->object, key).Ok());
      if (child->owner != nullptr) {
        auto& siblings = child->owner->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), child));
      }
      child->owner = owner;
      owner->children.push_back(child);
    };
    auto randomId = [&] { return std::string(ids[random() % 3]); };
    Model* root = make(nullptr, "");
    std::vector<Model*> live{root};
    auto inSubtree = [](Model* top, Model* model) {
      for (; model != nullptr; model = model->owner) {
        if (model == top) return true;
      }
      return false;
    };
    auto forget = [&](Model* top) {
      live.erase(std::remove_if(live.begin(), live.end(),
                                [&](Model* model) { return inSubtree(top, model); }),
                 live.end());
    };
    ASSERT_EQ(Resolve(*root->object, "x"), nullptr);  // builds the index
    for (int step = 0; step < 250; ++step) {
      Model* at = live[random() % live.size()];
      switch (random() % 7) {
        case 0:
        case 1: {
          Model* child = make(nullptr, random() % 4 == 0 ? std::string() : randomId());
          attach(child, at);
          live.push_back(child);
          break;
        }
        case 2: {  // a subtree of up to 6 built aside, then attached
          Model* top = make(nullptr, randomId());
          std::vector<Model*> aside{top};
          for (int n = static_cast<int>(random() % 6); n > 0; --n) {
            Model* child = make(nullptr, random() % 3 == 0 ? std::string() : randomId());
            attach(child, aside[random() % aside.size()]);
            aside.push_back(child);
          }
          attach(top, at);
          live.insert(live.end(), aside.begin(), aside.end());
          break;
        }
        case 3: {  // a subtree moved under an object outside it
          Model* moved = live[random() % live.size()];
          if (moved == root || inSubtree(moved, at)) break;
          attach(moved, at);
          break;
        }
        case 4:
          if (at == root) break;
          ASSERT_TRUE(at->owner->object->DeleteElement(at->object).Ok());
          at->owner->children.erase(
              std::find(at->owner->children.begin(), at->owner->children.end(), at));
          forget(at);
          break;
        case 5:
          at->id = randomId();
          at->object->SetAttributeValue("id", S(at->id));
          break;
        default:
          at->id.clear();
          at->object->ResetAttributeValue("id");
          break;
      }
      for (const char* id : ids) {
        Object* first = nullptr;
        std::vector<Model*> pending{root};
        while (first == nullptr && !pending.empty()) {
          Model* model = pending.back();
          pending.pop_back();
          if (model->id == id) first = model->object;
          pending.insert(pending.end(), model->children.rbegin(), model->children.rend());
        }
        const Model* from = live[random() % live.size()];
        ASSERT_EQ(Resolve(*from->object, id), first) << "run " << run << " step " << step;
      }
    }
    delete root->object;
  }
}

// A receiver that changes the key it reads: the run it was given stays readable, and lists the
// children that were there when it was called. Under AddressSanitizer a read of storage the
// change freed fails.
TEST_F(ChildListsTest, AReceiverThatAddsUnderItsKeyReadsTheChildrenItWasGiven) {
  Twig owner;
  std::vector<Object*> before;
  for (int i = 0; i < 3; ++i) before.push_back(new Twig);
  for (Object* child : before) ASSERT_TRUE(child->SetOwner(&owner, "A").Ok());
  struct Context {
    Twig* owner;
    std::vector<Object*> read;
  } context{&owner, {}};
  const auto receive = [](void* raw, int count, Object* const* children) {
    auto* context = static_cast<Context*>(raw);
    for (int i = 0; i < 100; ++i) {  // the list's storage grows several times
      Object* added = nullptr;
      context->owner->AddElement(S(sdk_test::Qualified("Twig")), "A", added);
    }
    context->read.assign(children, children + count);
  };
  ASSERT_TRUE(owner.GetElementsByField("A", receive, &context).Ok());
  EXPECT_EQ(context.read, before);
  EXPECT_EQ(Children(owner, "A").size(), 103u);
  EXPECT_EQ(ChildAt(owner, "A", 102).count, 103);
}

TEST_F(ChildListsTest, AReceiverThatDeletesUnderItsKeyReadsTheChildrenItWasGiven) {
  struct Case {
    const char* label;
    void (*change)(Twig& owner, Object* const* children, int count);
  };
  const Case cases[] = {
      {"each deleted",
       [](Twig& owner, Object* const* children, int count) {
         for (int i = 0; i < count; ++i) owner.DeleteElement(children[i]);
       }},
      {"all under the key",
       [](Twig& owner, Object* const*, int) { owner.DeleteElementsByField("A"); }},
      {"the middle deleted, then a read by index, then one added",
       [](Twig& owner, Object* const* children, int) {
         owner.DeleteElement(children[1]);
         EXPECT_EQ(ChildAt(owner, "A", 1).child, children[2]) << "the holes closed up";
         Object* added = nullptr;
         owner.AddElement(S(sdk_test::Qualified("Twig")), "A", added);
       }},
  };
  for (const Case& c : cases) {
    Twig owner;
    std::vector<Object*> before;
    for (int i = 0; i < 4; ++i) before.push_back(new Twig);
    for (Object* child : before) ASSERT_TRUE(child->SetOwner(&owner, "A").Ok());
    struct Context {
      Twig* owner;
      const Case* c;
      std::vector<Object*> read;
    } context{&owner, &c, {}};
    const auto receive = [](void* raw, int count, Object* const* children) {
      auto* context = static_cast<Context*>(raw);
      context->c->change(*context->owner, children, count);
      context->read.assign(children, children + count);  // pointers only: some are gone
    };
    ASSERT_TRUE(owner.GetElementsByField("A", receive, &context).Ok()) << c.label;
    EXPECT_EQ(context.read, before) << c.label;
  }
}

// The destructor of an object several levels below the one deleted reads the twig it was made
// under: that twig's storage and data outlive their subtree, as they do when a destruction
// recurses; the order of the destructors is the walk's.
TEST_F(ChildListsTest, DestructorsDeepInASubtreeReadTheOwnersTheyKept) {
  auto* top = new Twig("top", &log);
  top->SetAttributeValue("id", String("1"));
  auto* a = new Twig("a", &log, top);
  a->SetAttributeValue("id", String("2"));
  ASSERT_TRUE(a->SetOwner(top, "A").Ok());
  auto* b = new Twig("b", &log, a);
  b->SetAttributeValue("id", String("3"));
  ASSERT_TRUE(b->SetOwner(a, "B").Ok());
  auto* c = new Twig("c", &log, b);
  ASSERT_TRUE(c->SetOwner(b, "A").Ok());
  auto* d = new Twig("d", &log, b);
  ASSERT_TRUE(d->SetOwner(b, "One").Ok());
  auto* e = new Twig("e", &log, a);
  ASSERT_TRUE(e->SetOwner(a, "A").Ok());
  auto* f = new Twig("f", &log, top);
  ASSERT_TRUE(f->SetOwner(top, "B").Ok());
  const int live = TwigBase::live;
  delete top;
  EXPECT_EQ(
      log, (std::vector<std::string>{"top", "a under 1 (top)", "b under 2 (top)", "c under 3 (top)",
                                     "d under 3 (top)", "e under 2 (top)", "f under 1 (top)"}));
  EXPECT_EQ(TwigBase::live, live - 7);

  // Chains: each level reads the one above it, from the deleted object's grandchildren down,
  // through the library or, far deeper than destructions nest, a member of its own.
  for (const bool deep : {false, true}) {
    log.clear();
    const int levels = deep ? 5000 : 50;
    auto* chainTop = new Twig("0", &log);
    Twig* deepest = chainTop;
    for (int level = 1; level < levels; ++level) {
      auto* below = deep ? new Twig(std::to_string(level), &log, nullptr, &deepest->mark)
                         : new Twig(std::to_string(level), &log, deepest);
      below->SetAttributeValue("id", S(std::to_string(level)));
      below->mark = level;
      ASSERT_TRUE(below->SetOwner(deepest, "A").Ok());
      deepest = below;
    }
    delete chainTop;
    ASSERT_EQ(log.size(), static_cast<std::size_t>(levels));
    for (int level = 2; level < levels; ++level) {
      ASSERT_EQ(log[level], std::to_string(level) + " under " + std::to_string(level - 1) +
                                (deep ? "" : " (top)"));
    }
  }
}

}  // namespace
