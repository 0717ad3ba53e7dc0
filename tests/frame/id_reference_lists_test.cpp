// Lists of ID references (Sequenced "sequenceRefs"): a null object designates nothing, and the
// two members that hand the list out append to the caller's array through its own virtual
// Append, after whatever it already holds.

#include <kovraExtensions/kovra_test60.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace frame_test {
namespace {

using kovra_api::Array;
using kovra_api::Object;
using kovra_api::String;

// A caller's array that counts what reaches it through its own Append slot.
template <class T>
class CountingArray : public Array<T> {
 public:
  using Array<T>::Append;
  int Append(const T& item) override {
    ++appends;
    return Array<T>::Append(item);
  }
  int appends = 0;
};

class IdReferenceListTest : public FrameTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registration_.Ok()) << Str(registration_.GetMessage());
    ASSERT_TRUE(first_.SetAttributeValue(String("id"), String("F-1")).Ok());
    ASSERT_TRUE(second_.SetAttributeValue(String("id"), String("F-2")).Ok());
  }
  // The stored list: each entry's text, or "@" and the id of the object its handle holds.
  std::vector<std::string> Stored() const {
    Array<kovra_api::Reference> list;
    sequenced_.GetAttributeValue(String("sequenceRefs"), list);
    std::vector<std::string> entries;
    for (int i = 0; i < list.GetCount(); ++i) {
      const Object* target = list[i].GetHandle().GetObject();
      entries.push_back(target == nullptr ? Str(list[i].GetString())
                                          : "@" + Str(list[i].GetString()));
    }
    return entries;
  }

  kovra_test60::Sequenced sequenced_;
  kovra60::IdObject first_, second_;
};

// Taken as a reference, a null object would become an entry without an object, replace an entry
// by one, or match the first entry without an object: here a text-only entry, which designates
// something else.
TEST_F(IdReferenceListTest, NullObjectAddsReplacesAndRemovesNothing) {
  struct Case {
    const char* label;
    std::function<int(kovra_test60::Sequenced&)> call;  // the member's answer; -1 for none
    int answer;
  };
  const std::vector<Case> cases = {
      {"AddSequenceRef", [](kovra_test60::Sequenced& s) { return s.AddSequenceRef(nullptr); }, 0},
      {"SetSequenceRef(0)", [](kovra_test60::Sequenced& s) { return s.SetSequenceRef(0, nullptr); },
       0},
      {"SetSequenceRef(1)", [](kovra_test60::Sequenced& s) { return s.SetSequenceRef(1, nullptr); },
       0},
      {"RemoveSequenceRef",
       [](kovra_test60::Sequenced& s) {
         s.RemoveSequenceRef(static_cast<kovra60::IdObject*>(nullptr));
         return -1;
       },
       -1},
  };
  ASSERT_EQ(sequenced_.AddSequenceId(String("a")), 1);
  ASSERT_EQ(sequenced_.AddSequenceRef(&first_), 1);
  ASSERT_EQ(sequenced_.AddSequenceId(String("b")), 1);
  const std::vector<std::string> before = {"a", "@F-1", "b"};
  ASSERT_EQ(Stored(), before);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int answer = 0;
    const Log log = Logged([&] { answer = c.call(sequenced_); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Count(log, "AddAttributeValue(sequenceRefs)"), 0);
    EXPECT_EQ(Count(log, "SetAttributeValue(sequenceRefs, Reference[])"), 0);
    EXPECT_EQ(Stored(), before);
  }

  // The same members with an object still do their work.
  EXPECT_EQ(sequenced_.SetSequenceRef(0, &second_), 1);
  sequenced_.RemoveSequenceRef(&first_);
  EXPECT_EQ(sequenced_.AddSequenceRef(&first_), 1);
  EXPECT_EQ(Stored(), (std::vector<std::string>{"@F-2", "b", "@F-1"}));
}

TEST_F(IdReferenceListTest, IdsAreAppendedThroughTheCallersSlotAfterWhatItHeld) {
  ASSERT_EQ(sequenced_.AddSequenceId(String("a")), 1);
  ASSERT_EQ(sequenced_.AddSequenceRef(&first_), 1);
  ASSERT_EQ(sequenced_.AddSequenceId(String("c")), 1);

  CountingArray<String> ids;
  ids.Append(String("old-1"));
  ids.Append(String("old-2"));
  ids.appends = 0;
  sequenced_.GetSequenceIds(ids);
  EXPECT_EQ(ids.appends, 3) << "one call of the caller's Append per entry";
  std::vector<std::string> texts;
  for (int i = 0; i < ids.GetCount(); ++i) texts.push_back(Str(ids[i]));
  EXPECT_EQ(texts, (std::vector<std::string>{"old-1", "old-2", "a", "F-1", "c"}));

  // A failed read appends what the library left and keeps the caller's entries.
  kt::FailOperation("GetAttributeValue", "sequenceRefs");
  ids.appends = 0;
  sequenced_.GetSequenceIds(ids);
  EXPECT_EQ(ids.appends, 0);
  EXPECT_EQ(ids.GetCount(), 5);
}

// The resolution reports an error for the id nobody carries; the resolver appends every entry
// of the library's answer all the same, that one as null.
TEST_F(IdReferenceListTest, ObjectsAreAppendedThroughTheCallersSlotAfterWhatItHeld) {
  ASSERT_TRUE(sequenced_.SetAttributeValue(String("id"), String("S-1")).Ok());
  ASSERT_EQ(sequenced_.AddSequenceRef(&first_), 1);
  ASSERT_EQ(sequenced_.AddSequenceId(String("missing")), 1);
  ASSERT_EQ(sequenced_.AddSequenceId(String("S-1")), 1);

  CountingArray<kovra60::IdObject*> objects;
  objects.Append(&second_);
  objects.appends = 0;
  sequenced_.ResolveSequenceRefs(objects, nullptr);
  EXPECT_EQ(objects.appends, 3) << "one call of the caller's Append per entry";
  const std::vector<kovra60::IdObject*> expected = {&second_, &first_, nullptr, &sequenced_};
  EXPECT_EQ(std::vector<kovra60::IdObject*>(objects.GetStorage(),
                                            objects.GetStorage() + objects.GetCount()),
            expected);

  // A refused resolution appends what the library left and keeps the caller's entries.
  kt::FailOperation("ResolveAttributeValue", "sequenceRefs");
  objects.appends = 0;
  sequenced_.ResolveSequenceRefs(objects, nullptr);
  EXPECT_EQ(objects.appends, 0);
  EXPECT_EQ(std::vector<kovra60::IdObject*>(objects.GetStorage(),
                                            objects.GetStorage() + objects.GetCount()),
            expected);
}

}  // namespace
}  // namespace frame_test
