// Reference fields on the families description: single ID references (Linked "targetRef"),
// single URI references (Linked "sourceRef"), URI lists (Linked "viewRefs") and ID-reference
// lists (Sequenced "sequenceRefs").

#include <kovraExtensions/kovra_test60.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace frame_test {
namespace {

using kovra_api::Array;
using kovra_api::Configuration;
using kovra_api::Handle;
using kovra_api::Result;
using kovra_api::String;

// The code the test names call sixteen. List members deliver it in three ways: added to a Result,
// thrown as an exception, or, in the ID-list setters, replaced by a plain 0.
const int kBadIndex = kovra_api::kovraErrorBadIndex;

// An assertion that fails in here ends the helper only, so the calling test goes on with an object
// that has no id.
void SetId(kovra_api::Object& object, const char* id) {
  ASSERT_TRUE(object.SetAttributeValue(String("id"), String(id)).Ok());
}

// ---------------------------------------------------------------------------------------------
// Single ID references.

class ReferencesIdTest : public FrameTest {
 protected:
  kovra_test60::Linked data_;
  // Stands apart from data_: it is never added below it, so only a handle can lead from the field
  // to this object.
  kovra60::IdObject target_;
};

TEST_F(ReferencesIdTest, NullObjectClearsTheFieldAndAnswersOne) {
  // Absent already.
  int result = 0;
  // The reset is sent even though nothing is stored; the setter does not ask first whether the
  // field exists.
  Log log = Logged([&] { result = data_.SetTargetRef(nullptr); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(log, Log{"ResetAttributeValue(targetRef)"});

  ASSERT_EQ(data_.SetTargetId("G-1"), 1);
  ASSERT_EQ(data_.HasTargetRef(), 1);
  EXPECT_EQ(data_.SetTargetRef(nullptr), 1);
  EXPECT_EQ(data_.HasTargetRef(), 0);

  // One even when the library refuses the reset.
  ASSERT_EQ(data_.SetTargetId("G-1"), 1);
  // Only the answer is checked after the refusal. A 1 from a null object therefore means that the
  // call was taken as a clear, not that the library carried it out.
  kt::FailOperation("ResetAttributeValue", "targetRef");
  EXPECT_EQ(data_.SetTargetRef(nullptr), 1);
}

// The two setters write different kinds of value into one field, a Reference with a handle or a
// plain String, and each replaces what the other stored. GetTargetId reads both back as text, for
// a handle the id of its object.
TEST_F(ReferencesIdTest, ObjectAndTextSettersStoreAndReportAcceptance) {
  SetId(target_, "G-7");
  int result = 0;
  Log log = Logged([&] { result = data_.SetTargetRef(&target_); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(log, Log{"SetAttributeValue(targetRef, Reference)"});
  kovra_api::Reference stored;
  ASSERT_TRUE(data_.GetAttributeValue(String("targetRef"), stored).Ok());
  EXPECT_EQ(stored.GetHandle().GetObject(), &target_);
  // The text the library gives a handle on an IdObject: its id.
  EXPECT_EQ(Str(data_.GetTargetId()), "G-7");

  log = Logged([&] { result = data_.SetTargetId("G-9"); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(log, Log{"SetAttributeValue(targetRef, String)"});
  EXPECT_EQ(Str(data_.GetTargetId()), "G-9");

  log = Logged([&] { data_.GetTargetId(); });
  EXPECT_EQ(log, Log{"GetAttributeValue(targetRef, Reference)"});

  // With writes refused both setters answer 0. The later read of "G-9" shows that neither attempt
  // changed the field.
  kt::FailOperation("SetAttributeValue", "targetRef");
  EXPECT_EQ(data_.SetTargetRef(&target_), 0);
  EXPECT_EQ(data_.SetTargetId("G-10"), 0);
  kt::ResetHooks();
  EXPECT_EQ(Str(data_.GetTargetId()), "G-9");

  data_.RemoveTargetRef();
  EXPECT_EQ(data_.HasTargetRef(), 0);
  EXPECT_EQ(Str(data_.GetTargetId()), "");
}

// The id belongs to a child that root created itself, so with a null argument the search has to
// succeed inside that tree. An absent field and an unknown id both give null, and the caller
// cannot tell them apart from the answer.
TEST_F(ReferencesIdTest, ResolveFindsTheIdInTheDocumentTree) {
  kovra_test60::Linked root;
  kovra_test60::Sequenced* guid = root.AddSequence();
  ASSERT_NE(guid, nullptr);
  SetId(*guid, "G-1");
  kovra_test60::Linked* data = &root;

  EXPECT_EQ(data->ResolveTargetRef(nullptr), nullptr) << "absent";
  ASSERT_EQ(data->SetTargetId("G-404"), 1);
  EXPECT_EQ(data->ResolveTargetRef(nullptr), nullptr) << "unresolvable";

  ASSERT_EQ(data->SetTargetId("G-1"), 1);
  kovra60::IdObject* resolved = nullptr;
  const Log log = Logged([&] { resolved = data->ResolveTargetRef(nullptr); });
  EXPECT_EQ(resolved, guid);
  EXPECT_EQ(log, Log{"ResolveAttributeValue(targetRef, Reference[])"});

  // A handle resolves to its own object, wherever it lives.
  ASSERT_EQ(data->SetTargetRef(&target_), 1);
  EXPECT_EQ(data->ResolveTargetRef(nullptr), &target_);
}

// ---------------------------------------------------------------------------------------------
// Single URI references.

class ReferencesUriTest : public FrameTest {
 protected:
  kovra_test60::Linked context_;
  kovra60::IdObject target_;
};

TEST_F(ReferencesUriTest, HandleGetterOverwritesTheHandleEvenWhenAbsent) {
  // The handle starts on a real object so that the null found afterwards must have been written by
  // the getter. The list getter behaves otherwise: on a bad index it leaves the handle alone.
  Handle handle(&target_);
  Result result = context_.GetSourceURI(handle);
  EXPECT_EQ(Codes(result), std::vector<int>{kovra_api::kovraErrorNoValue});
  EXPECT_EQ(handle.GetObject(), nullptr);
  EXPECT_EQ(Str(context_.GetSourceURI()), "");
  EXPECT_EQ(context_.HasSourceURI(), 0);
}

TEST_F(ReferencesUriTest, TextAndHandleRoundTrips) {
  Log log = Logged([&] { EXPECT_TRUE(context_.SetSourceURI(String("urn:ctx:1")).Ok()); });
  EXPECT_EQ(log, Log{"SetAttributeValue(sourceRef, String)"});
  EXPECT_EQ(Str(context_.GetSourceURI()), "urn:ctx:1");
  EXPECT_EQ(context_.HasSourceURI(), 1);

  // Replaces the text stored just before. The kind of value in the log follows the overload:
  // String for a text, Reference for a handle.
  log = Logged([&] { EXPECT_TRUE(context_.SetSourceURI(Handle(&target_)).Ok()); });
  EXPECT_EQ(log, Log{"SetAttributeValue(sourceRef, Reference)"});
  Handle handle;
  EXPECT_TRUE(context_.GetSourceURI(handle).Ok());
  EXPECT_EQ(handle.GetObject(), &target_);
}

TEST_F(ReferencesUriTest, ResolveThroughAConfiguration) {
  Configuration configuration;
  // Maps the URI to an object outside the tree of context_, so the resolution can succeed only
  // through the configuration passed to it.
  configuration.Add(String("urn:ctx:target"), &target_);
  ASSERT_TRUE(context_.SetSourceURI(String("urn:ctx:target")).Ok());
  Handle handle;
  Result result;
  const Log log = Logged([&] { result = context_.ResolveSourceURI(handle, &configuration); });
  EXPECT_TRUE(result.Ok()) << Str(result.GetMessage());
  EXPECT_EQ(handle.GetObject(), &target_);
  EXPECT_EQ(log, Log{"ResolveAttributeValue(sourceRef, Reference)"});

  // Unresolvable: the library's error, and the handle overwritten all the same.
  ASSERT_TRUE(context_.SetSourceURI(String("urn:ctx:nowhere")).Ok());
  result = context_.ResolveSourceURI(handle, &configuration);
  EXPECT_TRUE(result.HasError());
  EXPECT_EQ(handle.GetObject(), nullptr);

  // A mapped object that is destroyed is no longer found: unresolved, as if never mapped.
  auto* gone = new kovra60::IdObject;
  configuration.Add(String("urn:ctx:gone"), gone);
  delete gone;
  ASSERT_TRUE(context_.SetSourceURI(String("urn:ctx:gone")).Ok());
  // The failed resolution before this left the handle empty. Pointing it at an object again makes
  // the null below evidence that this call wrote it.
  handle = Handle(&target_);
  result = context_.ResolveSourceURI(handle, &configuration);
  EXPECT_EQ(Codes(result), std::vector<int>{kovra_api::kovraErrorUnresolved});
  EXPECT_EQ(handle.GetObject(), nullptr);
}

TEST_F(ReferencesUriTest, DeletePassesTheLibrarysResult) {
  ASSERT_TRUE(context_.SetSourceURI(String("urn:ctx:1")).Ok());
  EXPECT_TRUE(context_.DeleteSourceURI().Ok());
  EXPECT_EQ(context_.HasSourceURI(), 0);
  // Absent: whatever the library answers for the reset itself.
  kovra_test60::Linked other;
  // The answer for an absent field is taken from a second object that never held one, and then
  // compared with the member's, so no particular code is assumed.
  const std::vector<int> direct = Codes(other.ResetAttributeValue(String("sourceRef")));
  EXPECT_EQ(Codes(context_.DeleteSourceURI()), direct);
  kt::FailOperation("ResetAttributeValue", "sourceRef");
  EXPECT_EQ(Codes(context_.DeleteSourceURI()), std::vector<int>{kovra_api::kovraErrorRefused});
}

// ---------------------------------------------------------------------------------------------
// URI lists: a Linked object whose "viewRefs" holds three texts.

class ReferencesUriListTest : public FrameTest {
 protected:
  // Every test in this group starts from the same three texts, so the valid indexes are 0 to 2,
  // and 3 is the first one past the end.
  void SetUp() override {
    for (const char* uri : {"urn:a", "urn:b", "urn:c"}) {
      ASSERT_TRUE(mode_.AddViewURI(String(uri)).Ok());
    }
  }
  std::vector<std::string> Stored() const { return StoredTexts(mode_, "viewRefs"); }

  kovra_test60::Linked mode_;
  kovra60::IdObject a_, b_, c_;
};

// What the stored list must still be after any call that was turned down.
const std::vector<std::string> kThree = {"urn:a", "urn:b", "urn:c"};

// Deleting works on the whole list: one read, then one write of the remaining entries. Taking
// index 1 out of a, b, c leaves a, c.
TEST_F(ReferencesUriListTest, DeleteInTheMiddleWritesTheRestBackInOrder) {
  Result result;
  const Log log = Logged([&] { result = mode_.DeleteViewURI(1); });
  EXPECT_TRUE(result.Ok());
  EXPECT_EQ(Stored(), (std::vector<std::string>{"urn:a", "urn:c"}));
  EXPECT_EQ(log, (Log{"GetAttributeValue(viewRefs, Reference[])",
                      "SetAttributeValue(viewRefs, Reference[])"}));
  EXPECT_EQ(mode_.NumberOfViewURIs(), 2);

  // The caller receives the write-back's result.
  kt::FailOperation("SetAttributeValue", "viewRefs");
  // The refusal hits the write, after the entry has been taken out of the list that was read. The
  // stored list is therefore still a, c once the hook is lifted.
  EXPECT_EQ(Codes(mode_.DeleteViewURI(0)), std::vector<int>{kovra_api::kovraErrorRefused});
  kt::ResetHooks();
  EXPECT_EQ(Stored(), (std::vector<std::string>{"urn:a", "urn:c"}));
}

TEST_F(ReferencesUriListTest, BadIndexAddsSixteenToTheReadAndWritesNothing) {
  Handle other(&a_);
  struct Case {
    const char* label;
    std::function<Result(kovra_test60::Linked&, Handle&)> call;
  };
  // Indexes on both sides of the valid range go through the setters, the deleter and the handle
  // getter. These members return a Result instead of throwing, so one loop can check them all.
  const std::vector<Case> cases = {
      {"Set text at 3", [](auto& m, Handle&) { return m.SetViewURI(3, String("urn:x")); }},
      {"Set text at -1", [](auto& m, Handle&) { return m.SetViewURI(-1, String("urn:x")); }},
      {"Set handle at 3", [&](auto& m, Handle&) { return m.SetViewURI(3, other); }},
      {"Delete at 3", [](auto& m, Handle&) { return m.DeleteViewURI(3); }},
      {"Delete at -1", [](auto& m, Handle&) { return m.DeleteViewURI(-1); }},
      {"Get handle at 3", [](auto& m, Handle& h) { return m.GetViewURI(3, h); }},
      {"Get handle at -1", [](auto& m, Handle& h) { return m.GetViewURI(-1, h); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Handle handle(&b_);
    Result result;
    const Log log = Logged([&] { result = c.call(mode_, handle); });
    EXPECT_EQ(Codes(result), std::vector<int>{kBadIndex});
    // Exactly one read, for -1 as well as 3: these members look at the index only after reading.
    // The text getter turns a negative index away before it reads.
    EXPECT_EQ(log, Log{"GetAttributeValue(viewRefs, Reference[])"});
    EXPECT_EQ(handle.GetObject(), &b_);
    EXPECT_EQ(Stored(), kThree);
  }
}

TEST_F(ReferencesUriListTest, HandleGetterOnAnAbsentListAddsSixteenToTheLibrarysAnswer) {
  kovra_test60::Linked empty;
  Array<kovra_api::Reference> direct;
  // The expected codes are those of a direct read of the absent list, followed by the bad index.
  // The member adds its own error to the library's and does not replace it.
  std::vector<int> expected = Codes(empty.GetAttributeValue(String("viewRefs"), direct));
  expected.push_back(kBadIndex);
  Handle handle(&a_);
  Result result = empty.GetViewURI(0, handle);
  EXPECT_EQ(Codes(result), expected);
  EXPECT_EQ(handle.GetObject(), &a_);
  EXPECT_EQ(empty.NumberOfViewURIs(), 0);
  EXPECT_EQ(empty.HasViewURIs(), 0);
}

TEST_F(ReferencesUriListTest, TextGetterThrowsSixteenBeforeOrAfterTheRead) {
  EXPECT_EQ(Str(mode_.GetViewURI(1)), "urn:b");
  // Taken before the throwing calls, so that the comparison at the end would show anything they
  // left allocated.
  const LiveCounts live = Live();

  // A negative index is wrong whatever the list holds, so the exception comes before any library
  // call. Index 3 can be judged only against the count, which is why the next call logs one read.
  Log log = Logged([&] { EXPECT_EQ(ThrownCode([&] { mode_.GetViewURI(-1); }), kBadIndex); });
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);

  log = Logged([&] { EXPECT_EQ(ThrownCode([&] { mode_.GetViewURI(3); }), kBadIndex); });
  EXPECT_EQ(log, Log{"GetAttributeValue(viewRefs, Reference[])"});
  // The temporary list and name went with the exception.
  EXPECT_EQ(Live(), live);
}

TEST_F(ReferencesUriListTest, ResolveAddsSixteenOnlyWhenTheResolutionSucceeded) {
  Configuration configuration;
  configuration.Add(String("urn:a"), &a_);
  configuration.Add(String("urn:b"), &b_);
  configuration.Add(String("urn:c"), &c_);

  Handle handle;
  Result result = mode_.ResolveViewURI(1, handle, &configuration);
  EXPECT_TRUE(result.Ok()) << Str(result.GetMessage());
  EXPECT_EQ(handle.GetObject(), &b_);

  Handle kept(&a_);
  // Index 7 is past the three entries although all of them resolve, so the bad index is the only
  // error. The caller's handle keeps its object.
  result = mode_.ResolveViewURI(7, kept, &configuration);
  EXPECT_EQ(Codes(result), std::vector<int>{kBadIndex});
  EXPECT_EQ(kept.GetObject(), &a_);

  kt::FailOperation("ResolveAttributeValue", "viewRefs");
  // The index is just as wrong as before, but the resolution itself was refused and only that code
  // comes back. GetViewURI differs: on an absent list it adds the bad index to the read's error.
  result = mode_.ResolveViewURI(7, kept, &configuration);
  EXPECT_EQ(Codes(result), std::vector<int>{kovra_api::kovraErrorRefused});
  EXPECT_EQ(kept.GetObject(), &a_);
}

// Adding needs no index and so no count, and it leaves the library to extend the list: one call,
// no read and no write of the whole.
TEST_F(ReferencesUriListTest, AddReadsNothingAndGrowsTheList) {
  const Log log = Logged([&] { EXPECT_TRUE(mode_.AddViewURI(String("urn:d")).Ok()); });
  EXPECT_EQ(log, Log{"AddAttributeValue(viewRefs)"});
  EXPECT_EQ(mode_.NumberOfViewURIs(), 4);
  ASSERT_TRUE(mode_.AddViewURI(Handle(&a_)).Ok());
  EXPECT_EQ(mode_.NumberOfViewURIs(), 5);
  // Three texts from SetUp and "urn:d" come first, so the handle is the fifth entry, at index 4.
  EXPECT_EQ(StoredTargets(mode_, "viewRefs")[4], &a_);
}

TEST_F(ReferencesUriListTest, SetReplacesOneEntryAndKeepsTheOthersAsRead) {
  // Text entries have no object and show as null in the list of targets. The result null, b, null
  // proves that only the middle entry became a handle.
  ASSERT_TRUE(mode_.SetViewURI(1, Handle(&b_)).Ok());
  EXPECT_EQ(StoredTargets(mode_, "viewRefs"),
            (std::vector<kovra_api::Object*>{nullptr, &b_, nullptr}));
  const std::vector<std::string> texts = Stored();
  EXPECT_EQ(texts[0], "urn:a");
  EXPECT_EQ(texts[2], "urn:c");

  ASSERT_TRUE(mode_.SetViewURI(2, String("urn:z")).Ok());
  EXPECT_EQ(Stored()[2], "urn:z");
  EXPECT_EQ(Stored()[0], "urn:a");
  // The second change reads and rewrites the whole list, so an entry turned into plain text on the
  // way would lose its object here.
  EXPECT_EQ(StoredTargets(mode_, "viewRefs")[1], &b_) << "the handle entry survives";
  Handle handle;
  ASSERT_TRUE(mode_.GetViewURI(1, handle).Ok());
  EXPECT_EQ(handle.GetObject(), &b_);

  // A refused write-back is the caller's result.
  kt::FailOperation("SetAttributeValue", "viewRefs");
  EXPECT_EQ(Codes(mode_.SetViewURI(0, String("urn:y"))),
            std::vector<int>{kovra_api::kovraErrorRefused});
  kt::ResetHooks();
  // The refused write carried the list with "urn:y" in it; the stored first entry has to be the
  // old one.
  EXPECT_EQ(Stored()[0], "urn:a");

  EXPECT_EQ(mode_.HasViewURIs(), 1);
  EXPECT_TRUE(mode_.DeleteViewURIs().Ok());
  EXPECT_EQ(mode_.HasViewURIs(), 0);
  EXPECT_EQ(mode_.NumberOfViewURIs(), 0);
}

// ---------------------------------------------------------------------------------------------
// ID-reference lists: a Sequenced object (an IdObject itself) whose "sequenceRefs" holds texts and
// handles on IdObjects "F-1" and "F-2". A null object designates nothing, and the two members that
// hand the list out append to the caller's array through its own virtual Append, after whatever it
// already holds.

// A caller's array that counts what reaches it through its own Append slot.
template <class T>
class CountingArray : public Array<T> {
 public:
  using Array<T>::Append;
  // Overriding the virtual is what makes the count meaningful: code that knows only Array<T> still
  // lands here. The qualified call then runs the base version directly and cannot come back to
  // this one.
  int Append(const T& item) override {
    ++appends;
    return Array<T>::Append(item);
  }
  // Tests set it back to 0 after filling the array themselves, so that it counts only what the
  // member under test appends.
  int appends = 0;
};

class ReferencesIdListTest : public FrameTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registration_.Ok()) << Str(registration_.GetMessage());
    SetId(first_, "F-1");
    SetId(second_, "F-2");
  }
  // Adds to the end and clears nothing, so calls can be mixed with AddSequenceRef. Fill "a", add
  // the object F-1, then fill "b" and "c" gives four entries in that order.
  void Fill(std::initializer_list<const char*> ids) {
    for (const char* id : ids) ASSERT_EQ(sequenced_.AddSequenceId(String(id)), 1);
  }
  // The stored list: each entry's text, or "@" and the id of the object its handle holds.
  std::vector<std::string> Stored() const {
    Array<kovra_api::Reference> list;
    // Reads through the generic interface, so the check does not rely on the typed members being
    // tested.
    sequenced_.GetAttributeValue(String("sequenceRefs"), list);
    std::vector<std::string> entries;
    for (int i = 0; i < list.GetCount(); ++i) {
      const kovra_api::Object* target = list[i].GetHandle().GetObject();
      entries.push_back(target == nullptr ? Str(list[i].GetString())
                                          : "@" + Str(list[i].GetString()));
    }
    return entries;
  }
  // How often a logged call read or wrote the whole list.
  static int Reads(const Log& log) {
    // Matches the whole log line. Calls that add a single entry are logged under another name and
    // are not counted here.
    return Count(log, "GetAttributeValue(sequenceRefs, Reference[])");
  }
  static int Writes(const Log& log) {
    return Count(log, "SetAttributeValue(sequenceRefs, Reference[])");
  }

  kovra_test60::Sequenced sequenced_;
  kovra60::IdObject first_, second_;
};

// Taken as a reference, a null object would become an entry without an object, replace an entry
// by one, or match the first entry without an object: here a text-only entry, which designates
// something else.
TEST_F(ReferencesIdListTest, NullObjectAddsReplacesAndRemovesNothing) {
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
         // The member also takes a text or an index, so the cast selects the overload for objects.
         // It returns nothing, and the -1 below stands in for an answer.
         s.RemoveSequenceRef(static_cast<kovra60::IdObject*>(nullptr));
         return -1;
       },
       -1},
  };
  // Text at 0, handle at 1, text at 2: the two setter cases thus aim at one entry of each kind,
  // and the remove case has text-only entries it must not match.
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
    // The unchanged list alone would not rule out a write of equal content, so the log is checked
    // as well.
    EXPECT_EQ(Writes(log), 0);
    EXPECT_EQ(Stored(), before);
  }

  // The same members with an object still do their work.
  EXPECT_EQ(sequenced_.SetSequenceRef(0, &second_), 1);
  sequenced_.RemoveSequenceRef(&first_);
  EXPECT_EQ(sequenced_.AddSequenceRef(&first_), 1);
  EXPECT_EQ(Stored(), (std::vector<std::string>{"@F-2", "b", "@F-1"}));
}

// The ids, a handle's as well, go through the caller's own Append after what the array held.
TEST_F(ReferencesIdListTest, IdsAreAppendedThroughTheCallersSlotAfterWhatItHeld) {
  Fill({"a"});
  ASSERT_EQ(sequenced_.AddSequenceRef(&first_), 1);
  Fill({"b", "c"});

  CountingArray<String> ids;
  ids.Append(String("old-1"));
  ids.Append(String("old-2"));
  ids.appends = 0;
  sequenced_.GetSequenceIds(ids);
  EXPECT_EQ(ids.appends, 4) << "one call of the caller's Append per entry";
  std::vector<std::string> texts;
  for (int i = 0; i < ids.GetCount(); ++i) texts.push_back(Str(ids[i]));
  EXPECT_EQ(texts, (std::vector<std::string>{"old-1", "old-2", "a", "F-1", "b", "c"}));

  // A failed read appends what the library left and keeps the caller's entries.
  kt::FailOperation("GetAttributeValue", "sequenceRefs");
  // Counting starts again for the refused read. With no appends the array must keep all six
  // entries: the two old ones and the four from the first call.
  ids.appends = 0;
  sequenced_.GetSequenceIds(ids);
  EXPECT_EQ(ids.appends, 0);
  EXPECT_EQ(ids.GetCount(), 6);
}

TEST_F(ReferencesIdListTest, GetIdThrowsSixteenOnBadIndexesAndReadsEmptyOnAReadError) {
  Fill({"a", "b", "c"});
  EXPECT_EQ(Str(sequenced_.GetSequenceId(2)), "c");
  const LiveCounts live = Live();

  // As with the URI text getter, a negative index throws before any read, while an index equal to
  // the count needs one read to be found out.
  Log log =
      Logged([&] { EXPECT_EQ(ThrownCode([&] { sequenced_.GetSequenceId(-1); }), kBadIndex); });
  EXPECT_EQ(Reads(log), 0);
  const int count = sequenced_.NumberOfSequenceRefs();
  log = Logged([&] { EXPECT_EQ(ThrownCode([&] { sequenced_.GetSequenceId(count); }), kBadIndex); });
  EXPECT_EQ(Reads(log), 1);
  EXPECT_EQ(Live(), live);

  kt::FailOperation("GetAttributeValue", "sequenceRefs");
  // Index 5 is past the three entries, yet nothing is thrown: the failed read is dealt with before
  // the index is compared with a count. The 0 from ThrownCode means that no exception arrived.
  EXPECT_EQ(ThrownCode([&] { EXPECT_EQ(Str(sequenced_.GetSequenceId(5)), ""); }), 0);
  EXPECT_EQ(sequenced_.NumberOfSequenceRefs(), 0);
  EXPECT_EQ(sequenced_.HasSequenceRefs(), 1) << "the field exists all the same";
}

TEST_F(ReferencesIdListTest, RemoveByTextRemovesTheFirstEqualEntryOnly) {
  // The text stands on both sides of "a", so the order tells which one went: a, b after removing
  // the first, b, a after removing the last.
  Fill({"b", "a", "b"});
  Log log = Logged([&] { sequenced_.RemoveSequenceRef(String("b")); });
  EXPECT_EQ(Stored(), (std::vector<std::string>{"a", "b"})) << "the first one, not the last";
  EXPECT_EQ(Writes(log), 1);

  log = Logged([&] { sequenced_.RemoveSequenceRef(String("c")); });
  // With no match the list is left alone and not written back unchanged. The failed read below
  // ends the same way, without a write.
  EXPECT_EQ(Writes(log), 0);
  EXPECT_EQ(Stored(), (std::vector<std::string>{"a", "b"}));

  kt::FailOperation("GetAttributeValue", "sequenceRefs");
  log = Logged([&] { sequenced_.RemoveSequenceRef(String("a")); });
  EXPECT_EQ(Writes(log), 0);
}

TEST_F(ReferencesIdListTest, RemoveByIndexChecksBothBounds) {
  Fill({"a", "b"});
  const LiveCounts live = Live();
  Log log =
      Logged([&] { EXPECT_EQ(ThrownCode([&] { sequenced_.RemoveSequenceRef(2); }), kBadIndex); });
  EXPECT_EQ(Reads(log), 1);
  EXPECT_EQ(Writes(log), 0);
  log =
      Logged([&] { EXPECT_EQ(ThrownCode([&] { sequenced_.RemoveSequenceRef(-1); }), kBadIndex); });
  EXPECT_EQ(Reads(log), 0);
  EXPECT_EQ(Live(), live);

  Fill({"c"});
  // The same index that threw above is valid once "c" has been added, and it removes just that
  // last entry.
  sequenced_.RemoveSequenceRef(2);
  EXPECT_EQ(Stored(), (std::vector<std::string>{"a", "b"}));

  // A failed read: silence, not an exception.
  kt::FailOperation("GetAttributeValue", "sequenceRefs");
  EXPECT_EQ(ThrownCode([&] { sequenced_.RemoveSequenceRef(5); }), 0);
}

TEST_F(ReferencesIdListTest, RemoveByObjectMatchesTheHandlesObject) {
  // F-1 stands on both sides of F-2, so the remaining order F-2, F-1 shows that one call removes
  // the first match and leaves the later one.
  ASSERT_EQ(sequenced_.AddSequenceRef(&first_), 1);
  ASSERT_EQ(sequenced_.AddSequenceRef(&second_), 1);
  ASSERT_EQ(sequenced_.AddSequenceRef(&first_), 1);
  sequenced_.RemoveSequenceRef(&first_);
  EXPECT_EQ(StoredTargets(sequenced_, "sequenceRefs"),
            (std::vector<kovra_api::Object*>{&second_, &first_}));
  kovra60::IdObject stranger;
  const Log log = Logged([&] { sequenced_.RemoveSequenceRef(&stranger); });
  EXPECT_EQ(Writes(log), 0);
}

TEST_F(ReferencesIdListTest, SettersRejectBadIndexesAndReplaceOneEntry) {
  // Empty list, negative index: nothing read, nothing written.
  Log log = Logged([&] {
    // Unlike GetSequenceId and RemoveSequenceRef, which throw on a bad index, the setters report
    // it with a 0.
    EXPECT_EQ(sequenced_.SetSequenceId(-1, String("x")), 0);
    EXPECT_EQ(sequenced_.SetSequenceRef(-1, &first_), 0);
  });
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
  // Index 0 is already past the end of an empty list. The setter does not extend the list, so
  // there is nothing to write.
  log = Logged([&] { EXPECT_EQ(sequenced_.SetSequenceId(0, String("x")), 0); });
  EXPECT_EQ(Writes(log), 0);

  Fill({"a", "b", "c"});
  EXPECT_EQ(sequenced_.SetSequenceId(3, String("x")), 0);
  EXPECT_EQ(sequenced_.SetSequenceId(0, String("z")), 1);
  EXPECT_EQ(sequenced_.SetSequenceRef(1, &first_), 1);
  EXPECT_EQ(Stored()[0], "z");
  EXPECT_EQ(Stored()[2], "c");
  EXPECT_EQ(StoredTargets(sequenced_, "sequenceRefs")[1], &first_);

  // A refused write-back answers 0; a failed read answers 0 before any write.
  kt::FailOperation("SetAttributeValue", "sequenceRefs");
  // Index 2 is valid, so this 0 comes from the refused write. The final check that the entry is
  // still "c" covers both this failure and the failed read after it.
  EXPECT_EQ(sequenced_.SetSequenceId(2, String("y")), 0);
  kt::ResetHooks();
  kt::FailOperation("GetAttributeValue", "sequenceRefs");
  log = Logged([&] { EXPECT_EQ(sequenced_.SetSequenceRef(0, &second_), 0); });
  EXPECT_EQ(Writes(log), 0);
  kt::ResetHooks();
  EXPECT_EQ(Stored()[2], "c");
}

TEST_F(ReferencesIdListTest, ResolveByIndexAndWhole) {
  // Gives the list's owner an id of its own, so that the text "S-1" in its list refers back to the
  // object that holds it.
  SetId(sequenced_, "S-1");
  ASSERT_EQ(sequenced_.AddSequenceRef(&first_), 1);
  Fill({"S-1"});

  Log log = Logged([&] { EXPECT_EQ(sequenced_.ResolveSequenceRef(-1, nullptr), nullptr); });
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
  EXPECT_EQ(sequenced_.ResolveSequenceRef(0, nullptr), &first_);
  EXPECT_EQ(sequenced_.ResolveSequenceRef(1, nullptr), &sequenced_) << "its own id, at the root";
  // An index equal to the count gives null, as does the negative one above. Resolving never throws
  // for a bad index here, although reading the id at such an index does.
  EXPECT_EQ(sequenced_.ResolveSequenceRef(sequenced_.NumberOfSequenceRefs(), nullptr), nullptr);

  Array<kovra60::IdObject*> targets;
  // An object already in the array shows that the resolver appends: one old entry and two resolved
  // ones make three.
  targets.Append(&second_);
  sequenced_.ResolveSequenceRefs(targets, nullptr);
  ASSERT_EQ(targets.GetCount(), 3);
  EXPECT_EQ(targets[0], &second_);
  EXPECT_EQ(targets[1], &first_);
  EXPECT_EQ(targets[2], &sequenced_);

  // An id nobody carries: no object, and once the list's resolution reports it, no entry
  // answers an object, not even one that resolves.
  Fill({"missing"});
  EXPECT_EQ(sequenced_.ResolveSequenceRef(2, nullptr), nullptr);
  EXPECT_EQ(sequenced_.ResolveSequenceRef(0, nullptr), nullptr);
}

// The resolution reports an error for the id nobody carries; the resolver appends every entry
// of the library's answer all the same, that one as null.
TEST_F(ReferencesIdListTest, ObjectsAreAppendedThroughTheCallersSlotAfterWhatItHeld) {
  SetId(sequenced_, "S-1");
  ASSERT_EQ(sequenced_.AddSequenceRef(&first_), 1);
  Fill({"missing", "S-1"});

  CountingArray<kovra60::IdObject*> objects;
  objects.Append(&second_);
  objects.appends = 0;
  sequenced_.ResolveSequenceRefs(objects, nullptr);
  EXPECT_EQ(objects.appends, 3) << "one call of the caller's Append per entry";
  // The null keeps the place of "missing", so after the caller's own entry each result stands in
  // the order of the stored list.
  const std::vector<kovra60::IdObject*> expected = {&second_, &first_, nullptr, &sequenced_};
  EXPECT_EQ(std::vector<kovra60::IdObject*>(objects.GetStorage(),
                                            objects.GetStorage() + objects.GetCount()),
            expected);

  // A refused resolution appends what the library left and keeps the caller's entries.
  kt::FailOperation("ResolveAttributeValue", "sequenceRefs");
  objects.appends = 0;
  sequenced_.ResolveSequenceRefs(objects, nullptr);
  // The array already held four entries. A refused resolution must neither add to them nor empty
  // the array.
  EXPECT_EQ(objects.appends, 0);
  EXPECT_EQ(std::vector<kovra60::IdObject*>(objects.GetStorage(),
                                            objects.GetStorage() + objects.GetCount()),
            expected);
}

TEST_F(ReferencesIdListTest, AddersReadNothingAndAnswerOneOrZero) {
  Log log = Logged([&] {
    EXPECT_EQ(sequenced_.AddSequenceId(String("a")), 1);
    EXPECT_EQ(sequenced_.AddSequenceRef(&first_), 1);
  });
  // Two adds, two log entries: neither adder reads the list first, whether it is given a text or
  // an object.
  EXPECT_EQ(log, (Log{"AddAttributeValue(sequenceRefs)", "AddAttributeValue(sequenceRefs)"}));
  EXPECT_EQ(sequenced_.NumberOfSequenceRefs(), 2);
  EXPECT_EQ(sequenced_.HasSequenceRefs(), 1);

  kt::FailOperation("AddAttributeValue", "sequenceRefs");
  // Both adders turn the library's refusal into a 0, and the count of 2 afterwards shows that
  // nothing was stored.
  EXPECT_EQ(sequenced_.AddSequenceId(String("b")), 0);
  EXPECT_EQ(sequenced_.AddSequenceRef(&second_), 0);
  kt::ResetHooks();
  EXPECT_EQ(sequenced_.NumberOfSequenceRefs(), 2);

  // Removes the field as a whole, not just its entries: the Has member answers 0 along with the
  // count.
  sequenced_.RemoveSequenceRefs();
  EXPECT_EQ(sequenced_.HasSequenceRefs(), 0);
  EXPECT_EQ(sequenced_.NumberOfSequenceRefs(), 0);
}

}  // namespace
}  // namespace frame_test
