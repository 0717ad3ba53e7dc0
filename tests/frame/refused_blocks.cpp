// The members with no error channel on a host whose allocator refuses one block
// (tests/sdk/heap_counter.cpp) during the member's call, swept over every block the call asks
// for. At each point the member either absorbs the refusal (it answers what it answers with every
// block given, and does all it was asked) or throws kovraErrorOutOfMemory and changes nothing.
// Members answering an int or a pointer answer their failure value instead of throwing.

#include <kovraExtensions/kovra_test60.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/heap_counter.h"
#include "support/fixture.h"

namespace frame_test {
namespace {

using kovra_api::Array;
using kovra_api::Object;
using kovra_api::String;
using kovra_test60::Linked;
using kovra_test60::Sequenced;

const int kOutOfMemory = kovra_api::kovraErrorOutOfMemory;
const int kBadIndex = kovra_api::kovraErrorBadIndex;

// Beyond the inline storage of a library string, so that every copy of it takes a block.
const char* const kLong = "a text well beyond the inline storage of a library string";

// What every run starts from: values, references and children of each family. The ids and URIs
// are short, so that only the blocks the calls themselves take are refused.
struct World {
  kovra_test60::Valued valued;
  Linked linked;
  std::vector<Sequenced*> children;  // linked's "Sequence" children, ids s-0, s-1, s-2

  World() {
    valued.SetCount(7);
    valued.SetWeight(2.5);
    valued.SetLabel(kLong);
    valued.SetShade(kovra_test60::eShade(kLong));  // no value of the table: a kept text
    for (int i = 0; i < 3; ++i) {
      children.push_back(linked.AddSequence());
      children.back()->SetAttributeValue(String("id"), String(("s-" + std::to_string(i)).c_str()));
    }
    linked.AddHead();
    linked.SetTargetId("s-0");
    for (const char* uri : {"u-0", "u-1", "u-2"}) linked.AddViewURI(String(uri));
    // The first child's list: two ids and a handle on the third child.
    children[0]->AddSequenceId("s-1");
    children[0]->AddSequenceId("s-2");
    children[0]->AddSequenceRef(children[2]);
  }

  // A child as text: its place among the children, or "null".
  std::string Which(const Object* object) const {
    for (size_t i = 0; i < children.size(); ++i) {
      if (children[i] == object) return "child " + std::to_string(i);
    }
    return object == nullptr ? "null" : "another object";
  }
};

// Everything a member could change, read through the library's interface with no refusal armed.
std::string Observe(const World& world) {
  std::string state;
  const auto text = [&](const Object& object, const char* name) {
    String value;
    object.GetAttributeValue(String(name), value);
    state += std::string(name) + "=" + Str(value) + ";";
  };
  text(world.valued, "label");
  text(world.valued, "shade");
  kovra_api::Reference target;
  world.linked.GetAttributeValue(String("targetRef"), target);
  state += "targetRef=" + Str(target.GetString()) + ";";
  for (const std::string& uri : StoredTexts(world.linked, "viewRefs")) state += uri + ",";
  Array<Object*> children;
  world.linked.GetElementsByField(String(Families.Key("Linked", "Sequence").c_str()), children);
  state += "children:";
  for (int i = 0; i < children.GetCount(); ++i) state += world.Which(children[i]) + ",";
  Array<Object*> head;
  world.linked.GetElementsByField(String(Families.Key("Linked", "Head").c_str()), head);
  state += "heads:" + std::to_string(head.GetCount()) + ";refs:";
  for (const std::string& id : StoredTexts(*world.children[0], "sequenceRefs")) state += id + ",";
  for (Object* object : StoredTargets(*world.children[0], "sequenceRefs")) {
    state += world.Which(object) + ",";
  }
  return state;
}

// One refusal point: the nth nothrow block asked for from the start of Run is refused while the
// member runs (with everyLater, every block from it on: memory that stays out); Reached tells
// whether the member asked for that many.
class Point {
 public:
  explicit Point(long nth, bool everyLater = false) : nth_(nth), everyLater_(everyLater) {}
  template <class F>
  void Run(F&& member) {
    struct Disarm {
      Point& point;
      ~Disarm() {
        sdk_test::RefuseNothrowBlock(0);
        point.reached_ = sdk_test::NothrowCalls() - point.start_ >= point.nth_;
      }
    } disarm{*this};
    start_ = sdk_test::NothrowCalls();
    sdk_test::RefuseNothrowBlock(nth_, everyLater_);
    member();
  }
  bool Reached() const { return reached_; }

 private:
  long nth_;
  bool everyLater_;
  long start_ = 0;
  bool reached_ = false;
};

// A member's call (inside point.Run) and its answer as text (built after the run).
typedef std::function<std::string(World&, Point&)> Call;

struct Member {
  const char* name;
  Call call;
  // Empty for a member that throws a refused block; otherwise the failure value it answers then.
  std::string failure;
  // The library can answer kovraErrorOutOfMemory to this member's calls with the allocator's
  // refusals of today: the sweep must meet it at least once.
  bool meetsRefusal;
};

template <class T>
std::string Number(T value) {
  return std::to_string(value);
}

std::string Ids(const Array<String>& ids) {
  std::string text;
  for (int i = 0; i < ids.GetCount(); ++i) text += Str(ids[i]) + ",";
  return text;
}

const std::vector<Member>& Members() {
  static const std::vector<Member> members = {
      // Value families.
      {"GetCount",
       [](World& w, Point& p) {
         int value = 0;
         p.Run([&] { value = w.valued.GetCount(); });
         return Number(value);
       },
       "", false},
      {"GetWeight",
       [](World& w, Point& p) {
         double value = 0;
         p.Run([&] { value = w.valued.GetWeight(); });
         return Number(value);
       },
       "", false},
      {"GetLabel",
       [](World& w, Point& p) {
         std::unique_ptr<String> value;
         p.Run([&] { value.reset(new String(w.valued.GetLabel())); });
         return Str(*value);
       },
       "", true},
      {"GetShade",
       [](World& w, Point& p) {
         std::unique_ptr<kovra_test60::eShade> value;
         p.Run([&] { value.reset(new kovra_test60::eShade(w.valued.GetShade())); });
         return std::string(value->GetValue() != nullptr ? value->GetValue() : "no value") + "/" +
                Str(value->GetText());
       },
       "", true},
      // Single ID references.
      {"GetTargetId",
       [](World& w, Point& p) {
         std::unique_ptr<String> value;
         p.Run([&] { value.reset(new String(w.linked.GetTargetId())); });
         return Str(*value);
       },
       "", false},
      {"ResolveTargetRef",
       [](World& w, Point& p) {
         Object* target = nullptr;
         p.Run([&] { target = w.linked.ResolveTargetRef(nullptr); });
         return w.Which(target);
       },
       "", true},
      {"RemoveTargetRef",
       [](World& w, Point& p) {
         p.Run([&] { w.linked.RemoveTargetRef(); });
         return std::string();
       },
       "", false},
      // Lists of ID references.
      {"GetSequenceId(1)",
       [](World& w, Point& p) {
         std::unique_ptr<String> value;
         p.Run([&] { value.reset(new String(w.children[0]->GetSequenceId(1))); });
         return Str(*value);
       },
       "", true},
      {"GetSequenceIds",
       [](World& w, Point& p) {
         Array<String> ids;
         p.Run([&] { w.children[0]->GetSequenceIds(ids); });
         return Ids(ids);
       },
       "", true},
      {"NumberOfSequenceRefs",
       [](World& w, Point& p) {
         int count = 0;
         p.Run([&] { count = w.children[0]->NumberOfSequenceRefs(); });
         return Number(count);
       },
       "", true},
      {"ResolveSequenceRef(1)",
       [](World& w, Point& p) {
         Object* target = nullptr;
         p.Run([&] { target = w.children[0]->ResolveSequenceRef(1, nullptr); });
         return w.Which(target);
       },
       "", true},
      {"ResolveSequenceRefs",
       [](World& w, Point& p) {
         Array<kovra60::IdObject*> targets;
         p.Run([&] { w.children[0]->ResolveSequenceRefs(targets, nullptr); });
         std::string text;
         for (int i = 0; i < targets.GetCount(); ++i) text += w.Which(targets[i]) + ",";
         return text;
       },
       "", true},
      {"RemoveSequenceRef(id)",
       [](World& w, Point& p) {
         p.Run([&] { w.children[0]->RemoveSequenceRef(String("s-2")); });
         return std::string();
       },
       "", true},
      {"RemoveSequenceRef(1)",
       [](World& w, Point& p) {
         p.Run([&] { w.children[0]->RemoveSequenceRef(1); });
         return std::string();
       },
       "", true},
      {"RemoveSequenceRef(object)",
       [](World& w, Point& p) {
         p.Run([&] { w.children[0]->RemoveSequenceRef(w.children[2]); });
         return std::string();
       },
       "", true},
      {"RemoveSequenceRefs",
       [](World& w, Point& p) {
         p.Run([&] { w.children[0]->RemoveSequenceRefs(); });
         return std::string();
       },
       "", false},
      // Lists of URI references (the text getter and the count).
      {"GetViewURI(1)",
       [](World& w, Point& p) {
         std::unique_ptr<String> value;
         p.Run([&] { value.reset(new String(w.linked.GetViewURI(1))); });
         return Str(*value);
       },
       "", true},
      {"NumberOfViewURIs",
       [](World& w, Point& p) {
         int count = 0;
         p.Run([&] { count = w.linked.NumberOfViewURIs(); });
         return Number(count);
       },
       "", true},
      // Child elements.
      {"GetSequence(1)",
       [](World& w, Point& p) {
         Object* child = nullptr;
         p.Run([&] { child = w.linked.GetSequence(1); });
         return w.Which(child);
       },
       "", true},
      {"GetHead",
       [](World& w, Point& p) {
         Object* head = nullptr;
         p.Run([&] { head = w.linked.GetHead(); });
         return std::string(head != nullptr ? "a head" : "null");
       },
       "", true},
      {"NumberOfSequences",
       [](World& w, Point& p) {
         int count = 0;
         p.Run([&] { count = w.linked.NumberOfSequences(); });
         return Number(count);
       },
       "", true},
      {"GetSequences",
       [](World& w, Point& p) {
         Array<Sequenced*> children;
         p.Run([&] { w.linked.GetSequences(children); });
         std::string text;
         for (int i = 0; i < children.GetCount(); ++i) text += w.Which(children[i]) + ",";
         return text;
       },
       "", true},
      {"DeleteSequence(1)",
       [](World& w, Point& p) {
         p.Run([&] { w.linked.DeleteSequence(1); });
         w.children.erase(w.children.begin() + 1);
         return std::string();
       },
       "", true},
      {"DeleteSequence(child)",
       [](World& w, Point& p) {
         p.Run([&] { w.linked.DeleteSequence(w.children[2]); });
         w.children.pop_back();
         return std::string();
       },
       "", false},
      {"DeleteHead",
       [](World& w, Point& p) {
         p.Run([&] { w.linked.DeleteHead(); });
         return std::string();
       },
       "", true},
      // Members answering an int or a pointer: their failure value.
      {"AddSequenceId",
       [](World& w, Point& p) {
         int added = 0;
         p.Run([&] { added = w.children[0]->AddSequenceId("s-0"); });
         return Number(added);
       },
       "0", false},
      {"SetSequenceId(1)",
       [](World& w, Point& p) {
         int set = 0;
         p.Run([&] { set = w.children[0]->SetSequenceId(1, "s-0"); });
         return Number(set);
       },
       "0", true},
      {"AddSequence()",
       [](World& w, Point& p) {
         Sequenced* child = nullptr;
         p.Run([&] { child = w.linked.AddSequence(); });
         if (child != nullptr) w.children.push_back(child);
         return std::string(child != nullptr ? "a child" : "null");
       },
       "null", true},
  };
  return members;
}

void PrintTo(const Member& member, std::ostream* out) { *out << member.name; }

class RefusedBlocksTest : public FrameTest, public ::testing::WithParamInterface<Member> {};

// Over every point, refusing that block alone and that block with every later one: absorbed, or
// the refusal's answer with nothing changed.
TEST_P(RefusedBlocksTest, EachRefusedBlockIsAbsorbedOrAnswered) {
  const Member& member = GetParam();
  std::string initial;
  std::string whole;  // the answer and the state with every block given
  {
    World world;
    initial = Observe(world);
    Point none(0);
    whole = member.call(world, none);
    whole += " | " + Observe(world);
  }
  for (const bool everyLater : {false, true}) {
    int points = 0;
    int answered = 0;
    for (long nth = 1;; ++nth) {
      World world;
      Point point(nth, everyLater);
      std::string answer;
      int code = 0;
      try {
        answer = member.call(world, point);
      } catch (const kovra_api::Exception& exception) {
        code = exception.GetCode();
      }
      if (!point.Reached()) break;
      ++points;
      const std::string state = Observe(world);
      if (code == 0 && answer + " | " + state == whole) continue;  // absorbed
      const bool refused =
          member.failure.empty() ? code == kOutOfMemory : code == 0 && answer == member.failure;
      EXPECT_TRUE(refused && state == initial)
          << member.name << ", block " << nth << (everyLater ? " and every later one" : "")
          << " refused: answered \"" << answer << "\" (code " << code << ")\n  state " << state
          << "\n  whole " << whole << "\n  initial " << initial;
      if (refused) ++answered;
    }
    std::printf("%s, %s: %d refusal points, %d answered the refusal\n", member.name,
                everyLater ? "each block and every later one refused" : "each block refused",
                points, answered);
    if (member.meetsRefusal) {
      EXPECT_GT(answered, 0) << member.name << ": no refused block reached the member";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Members, RefusedBlocksTest, ::testing::ValuesIn(Members()),
                         [](const ::testing::TestParamInfo<Member>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != 0; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// Every other failure keeps the answer the members gave before: a bad index, a value that is not
// stored, and the library's refusal of the operation.
struct Failure {
  const char* name;
  std::function<void()> arm;  // the hook that makes the library refuse, if any
  std::function<std::string(World&)> call;
  std::string answer;
};

std::string Answer(World& world, const std::function<std::string(World&)>& call) {
  try {
    return call(world);
  } catch (const kovra_api::Exception& exception) {
    return "throws " + std::to_string(exception.GetCode());
  }
}

class OtherFailuresTest : public FrameTest {};

TEST_F(OtherFailuresTest, KeepTheirAnswers) {
  const std::string sequenceKey = Families.Key("Linked", "Sequence");
  const std::string headKey = Families.Key("Linked", "Head");
  const auto fail = [](const std::string& operation, const std::string& name) {
    return [=] { kt::FailOperation(operation.c_str(), name.c_str()); };
  };
  const std::string badIndex = "throws " + std::to_string(kBadIndex);
  const std::vector<Failure> failures = {
      // Not stored.
      {"unset int", nullptr, [](World&) { return Number(kovra_test60::Valued().GetCount()); }, "0"},
      {"unset double", nullptr, [](World&) { return Number(kovra_test60::Valued().GetWeight()); },
       Number(0.0)},
      {"unset string", nullptr, [](World&) { return Str(kovra_test60::Valued().GetLabel()); }, ""},
      {"unset enumeration", nullptr,
       [](World&) { return std::string(kovra_test60::Valued().GetShade().GetValue()); }, "unset"},
      {"unset id", nullptr, [](World&) { return Str(Linked().GetTargetId()); }, ""},
      {"unset reference resolved", nullptr,
       [](World& w) { return w.Which(Linked().ResolveTargetRef(nullptr)); }, "null"},
      {"unset id list", nullptr, [](World&) { return Number(Sequenced().NumberOfSequenceRefs()); },
       "0"},
      {"unset URI list", nullptr, [](World&) { return Number(Linked().NumberOfViewURIs()); }, "0"},
      {"no child", nullptr, [](World& w) { return w.Which(Linked().GetSequence(0)); }, "null"},
      {"no children", nullptr, [](World&) { return Number(Linked().NumberOfSequences()); }, "0"},
      // A bad index.
      {"id at a bad index", nullptr, [](World& w) { return Str(w.children[0]->GetSequenceId(5)); },
       badIndex},
      {"id at -1", nullptr, [](World& w) { return Str(w.children[0]->GetSequenceId(-1)); },
       badIndex},
      {"removal at a bad index", nullptr,
       [](World& w) {
         w.children[0]->RemoveSequenceRef(5);
         return std::string();
       },
       badIndex},
      {"URI text at a bad index", nullptr, [](World& w) { return Str(w.linked.GetViewURI(5)); },
       badIndex},
      {"child deleted at a bad index", nullptr,
       [](World& w) {
         w.linked.DeleteSequence(5);
         return std::string();
       },
       badIndex},
      {"reference resolved at a bad index", nullptr,
       [](World& w) { return w.Which(w.children[0]->ResolveSequenceRef(5, nullptr)); }, "null"},
      {"child at a bad index", nullptr, [](World& w) { return w.Which(w.linked.GetSequence(5)); },
       "null"},
      // The library refuses the operation.
      {"refused int read", fail("GetAttributeValue", "count"),
       [](World& w) { return Number(w.valued.GetCount()); }, "0"},
      {"refused string read", fail("GetAttributeValue", "label"),
       [](World& w) { return Str(w.valued.GetLabel()); }, ""},
      {"refused list read", fail("GetAttributeValue", "sequenceRefs"),
       [](World& w) { return Str(w.children[0]->GetSequenceId(1)); }, ""},
      {"refused list count", fail("GetAttributeValue", "sequenceRefs"),
       [](World& w) { return Number(w.children[0]->NumberOfSequenceRefs()); }, "0"},
      {"refused list write-back", fail("SetAttributeValue", "sequenceRefs"),
       [](World& w) {
         w.children[0]->RemoveSequenceRef(1);
         return Number(w.children[0]->NumberOfSequenceRefs());
       },
       "3"},
      {"refused reset", fail("ResetAttributeValue", "targetRef"),
       [](World& w) {
         w.linked.RemoveTargetRef();
         return Number(w.linked.SetTargetRef(nullptr));
       },
       "1"},
      {"refused child read", fail("GetElementsByField", sequenceKey),
       [](World& w) {
         return w.Which(w.linked.GetSequence(1)) + "," + Number(w.linked.NumberOfSequences());
       },
       "null,0"},
      {"refused child read before a deletion", fail("GetElementsByField", sequenceKey),
       [](World& w) {
         w.linked.DeleteSequence(1);
         return std::string();
       },
       badIndex},
      {"refused deletion", fail("DeleteElementsByField", headKey),
       [](World& w) {
         w.linked.DeleteHead();
         return std::string();
       },
       ""},
  };
  for (const Failure& failure : failures) {
    World world;
    if (failure.arm) failure.arm();
    EXPECT_EQ(Answer(world, failure.call), failure.answer) << failure.name;
    kt::ResetHooks();
  }
}

}  // namespace
}  // namespace frame_test
