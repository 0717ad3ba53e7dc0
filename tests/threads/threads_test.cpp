// Threads that each use objects of their own, released together onto what a class builds on its
// first use, threads that share enumeration objects read-only, and the test hooks' counts of what
// threads made and destroyed. Under ctest every test runs in
// a process of its own, right after Initialize: the uses it makes at once are the first ones.

#include <gtest/gtest.h>
#include <kovraExtensions/kovra60.h>
#include <kovra_api/kovra_api.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/live_counts.h"
#include "support/readers.h"
#include "support/text.h"

namespace threads_test {
#include "support/run_together.h"

namespace {

using kovra_api::Array;
using kovra_api::ClassDescriptor;
using kovra_api::FieldDescriptor;
using kovra_api::Library;
using kovra_api::Object;
using kovra_api::Reference;
using kovra_api::Result;
using kovra_api::String;
using kovra_api::Vector;
using test_support::Str;

const int kThreads = 4;

using support::RunTogether;

std::string Outcome(const Result& result) {
  if (result.Ok()) return "ok";
  return std::to_string(result.GetErrorCode(0)) + " " + Str(result.GetMessage());
}

// The fields an object of the class has: its own, then those of its bases that it does not hide.
std::vector<const FieldDescriptor*> FieldsOf(const ClassDescriptor* descriptor) {
  std::vector<const FieldDescriptor*> fields;
  std::set<std::string> names;
  for (const ClassDescriptor* link = descriptor; link != nullptr;
       link = Library::FindClass(link->GetBaseClass())) {
    for (int i = 0; i < link->GetFieldCount(); ++i) {
      if (names.insert(Str(link->GetField(i).GetName())).second) {
        fields.push_back(&link->GetField(i));
      }
    }
  }
  return fields;
}

// Reads a value of the field's form while it is unset, writes one and reads it back.
template <class T, class Print>
std::string RoundTrip(Object& object, const String& name, const T& written, const Print& print) {
  T read{};
  std::string line = "unset: " + Outcome(object.GetAttributeValue(name, read));
  line += "; set: " + Outcome(object.SetAttributeValue(name, written));
  const Result again = object.GetAttributeValue(name, read);
  return line + "; read: " + Outcome(again) + " " + print(read);
}

template <class T, class Print>
std::string ListRoundTrip(Object& object, const String& name, const std::vector<T>& written,
                          const Print& print) {
  Array<T> list;
  for (const T& item : written) list.Append(item);
  std::string line = "set: " + Outcome(object.SetAttributeValue(name, list));
  Array<T> read;
  line += "; read: " + Outcome(object.GetAttributeValue(name, read));
  for (int i = 0; i < read.GetCount(); ++i) line += " " + print(read[i]);
  return line;
}

// Adds a child of the first class the field names, and lists the children filed under it.
std::string AddChild(Object& object, const FieldDescriptor& field) {
  const String key = field.GetName();
  const std::string classes = Str(field.GetClass());
  const std::string first = classes.substr(0, classes.find(' '));
  Object* child = nullptr;
  std::string line = "add: " + Outcome(object.AddElement(String(first.c_str()), key, child));
  Array<Object*> children;
  line += "; list: " + Outcome(object.GetElementsByField(key, children));
  line += " " + std::to_string(children.GetCount());
  const bool listed = child != nullptr && children.GetCount() == 1 && children[0] == child;
  return line + (listed ? " the child" : "");
}

std::string UseField(Object& object, const FieldDescriptor& field) {
  const String name = field.GetName();
  const auto number = [](double n) { return std::to_string(n); };
  const auto text = [](const String& s) { return "\"" + Str(s) + "\""; };
  const auto reference = [](const Reference& r) { return "\"" + Str(r.GetString()) + "\""; };
  const bool list = field.HasLength() != 0;
  switch (field.GetKind()) {
    case kovra_api::kovraFieldBool:
    case kovra_api::kovraFieldInt:
      return list ? ListRoundTrip<int>(object, name, {1, 0, 7}, number)
                  : RoundTrip(object, name, 1, number);
    case kovra_api::kovraFieldDouble:
      return list ? ListRoundTrip<double>(object, name, {1.5, -2.25, 3}, number)
                  : RoundTrip(object, name, 2.5, number);
    case kovra_api::kovraFieldVector:
      return RoundTrip(object, name, Vector(1, 2, 3), [](const Vector& v) {
        return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
      });
    case kovra_api::kovraFieldIdRefs:
    case kovra_api::kovraFieldUriRefs:
      return ListRoundTrip<Reference>(
          object, name, {Reference(String("#first")), Reference(String("second"))}, reference);
    case kovra_api::kovraFieldElement:
    case kovra_api::kovraFieldElements:
      return AddChild(object, field);
    default:  // texts, enumerations and single references, all written as a text
      return RoundTrip(object, name, String("a text"), text);
  }
}

// What using every field of a new object of the class gives, one line a call; the same whichever
// thread makes it, and whenever.
std::vector<std::string> UseClass(const String& qualifiedName) {
  std::unique_ptr<Object> object(Library::CreateObject(qualifiedName));
  if (object == nullptr) return {"no object"};
  std::vector<std::string> lines = {Str(object->GetDescriptor()->GetName())};
  for (const FieldDescriptor* field : FieldsOf(object->GetDescriptor())) {
    lines.push_back(Str(field->GetName()) + ": " + UseField(*object, *field));
  }
  return lines;
}

std::vector<String> EveryClass() {
  std::vector<String> names;
  for (int i = 0; i < Library::GetClassCount(); ++i) {
    names.push_back(Library::GetClassAt(i)->GetQualifiedName());
  }
  return names;
}

// What each thread got, class by class, against the same use made afterwards by one thread alone.
void ExpectAsAlone(const std::vector<String>& classes,
                   const std::vector<std::vector<std::vector<std::string>>>& got) {
  for (std::size_t c = 0; c < classes.size(); ++c) {
    const std::vector<std::string> alone = UseClass(classes[c]);
    for (const std::string& line : alone) {
      EXPECT_EQ(line.find(": 33 "), std::string::npos)
          << "a registered field was not found: " << line;
    }
    for (std::size_t t = 0; t < got.size(); ++t) {
      if (got[t][c].empty()) continue;  // not this thread's class
      EXPECT_EQ(got[t][c], alone) << Str(classes[c]) << " in thread " << t;
    }
  }
}

class ThreadsTest : public test_support::RegisteredTest {};

TEST_F(ThreadsTest, ThreadsUseEveryClassForTheFirstTimeAtOnceEachOnTheSameClass) {
  const std::vector<String> classes = EveryClass();
  ASSERT_GT(classes.size(), 200u);
  std::vector<std::vector<std::vector<std::string>>> got(
      kThreads, std::vector<std::vector<std::string>>(classes.size()));
  for (std::size_t c = 0; c < classes.size(); ++c) {
    RunTogether(kThreads, [&](int t) { got[t][c] = UseClass(classes[c]); });
  }
  ExpectAsAlone(classes, got);
}

TEST_F(ThreadsTest, ThreadsUseEveryClassForTheFirstTimeAtOnceEachOnClassesOfItsOwn) {
  const std::vector<String> classes = EveryClass();
  ASSERT_GT(classes.size(), 200u);
  std::vector<std::vector<std::vector<std::string>>> got(
      kThreads, std::vector<std::vector<std::string>>(classes.size()));
  RunTogether(kThreads, [&](int t) {
    for (std::size_t c = t; c < classes.size(); c += kThreads) got[t][c] = UseClass(classes[c]);
  });
  ExpectAsAlone(classes, got);
}

// The README's example, its values checked: what differs, one text each.
std::vector<std::string> ReadmeExample() {
  std::vector<std::string> wrong;
  const auto expect = [&](bool holds, const char* what) {
    if (!holds) wrong.push_back(what);
  };
  kovra60::MonikerRef moniker;
  expect(moniker.SetType(kovra60::eRefEntityTypeEdge).Ok(), "SetType(edge) succeeds");
  kovra60::eRefEntityType type = moniker.GetType();
  const char* text = type.GetValue();
  expect(type == kovra60::eRefEntityTypeEdge, "GetType() == eRefEntityTypeEdge");
  expect(text != nullptr && std::strcmp(text, "edge") == 0, "GetValue() is \"edge\"");
  expect(Str(type.ToString()) == "edge", "ToString() is \"edge\"");
  kovra60::MonikerRefSet* target = moniker.AddTarget();
  expect(target != nullptr && moniker.GetTarget() == target, "AddTarget() gives the child");
  kovra60::MonikerDataRef* data = target != nullptr ? target->AddMoniker() : nullptr;
  expect(data != nullptr && target->NumberOfMonikers() == 1, "AddMoniker() adds one child");
  if (data == nullptr) return wrong;
  expect(data->SetEntityId(42).Ok(), "SetEntityId(42) succeeds");
  expect(data->SetGuidId("guid-1") == 1, "SetGuidId(\"guid-1\") returns 1");
  expect(data->GetEntityId() == 42, "GetEntityId() is 42");
  expect(Str(data->GetGuidId()) == "guid-1", "GetGuidId() is \"guid-1\"");
  return wrong;
}

TEST_F(ThreadsTest, TwoThreadsRunTheReadmeExampleRightAfterInitialize) {
  std::vector<std::vector<std::string>> wrong(2);
  RunTogether(2, [&](int t) { wrong[t] = ReadmeExample(); });
  EXPECT_EQ(wrong[0], std::vector<std::string>());
  EXPECT_EQ(wrong[1], std::vector<std::string>());
}

// A value object of the module and an object without a value (its kept text is turned into
// narrow text on the first comparison), read, copied and compared by every thread at once.
TEST_F(ThreadsTest, ThreadsShareEnumerationObjectsReadOnly) {
  const kovra60::eRefEntityType& edge = kovra60::eRefEntityTypeEdge;
  const kovra60::eRefEntityType kept("no such type");
  std::vector<int> wrong(kThreads, 0);
  RunTogether(kThreads, [&](int t) {
    for (int round = 0; round < 200; ++round) {
      const kovra60::eRefEntityType copy = edge;
      const kovra60::eRefEntityType keptCopy = kept;
      const bool right = copy == edge && keptCopy == kept && !(edge == kept) &&
                         std::strcmp(edge.GetValue(), "edge") == 0 && kept.GetValue() == nullptr &&
                         Str(edge.ToString()) == "edge" && Str(kept.ToString()) == "no such type" &&
                         std::strcmp(kept.GetText(), "no such type") == 0;
      if (!right) ++wrong[t];
    }
  });
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

// One const String, read and narrowed by every thread at once: the first narrowing of each is
// made by several threads together.
TEST_F(ThreadsTest, ThreadsReadAndNarrowTheSameConstString) {
  const String shortText("short text");
  const String longText(std::string(100, 'x').c_str());
  const String wide(u"gr\u00fc\u00dfe");
  std::vector<int> wrong(kThreads, 0);
  RunTogether(kThreads, [&](int t) {
    const char* narrowed[] = {shortText, longText, wide};
    const bool right = std::strcmp(narrowed[0], "short text") == 0 &&
                       std::strcmp(narrowed[1], std::string(100, 'x').c_str()) == 0 &&
                       std::strcmp(narrowed[2],
                                   "gr\xc3\xbc\xc3\x9f"
                                   "e") == 0 &&
                       shortText.GetLength() == 10 && longText.GetLength() == 100 &&
                       wide.GetData()[2] == 0xfc && shortText.Equals("short text") &&
                       shortText == String("short text");
    if (!right) ++wrong[t];
  });
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

// The counts of testing.h, read after the threads are joined, whichever threads made and destroyed
// the instances and whether those threads have ended.

int ObjectsAlive() {
  const kovra_api::testing::AllocatorCounts counts = kovra_api::testing::GetAllocatorCounts();
  return counts.objectNews - counts.objectDeletes;
}

// What threads made and kept, and what they destroyed of what others made.
TEST_F(ThreadsTest, CountsKeepWhatThreadsThatHaveEndedMadeAndDestroyed) {
  const test_support::LiveCounts before = test_support::Live();
  std::vector<std::unique_ptr<String>> strings(kThreads);
  std::vector<std::unique_ptr<Reference>> references(kThreads);
  RunTogether(kThreads, [&](int t) {
    strings[t] = std::make_unique<String>("kept");
    references[t] = std::make_unique<Reference>(String("#kept"));
  });
  EXPECT_EQ(test_support::Live(), (test_support::LiveCounts{before.strings + 2 * kThreads,
                                                            before.references + kThreads}));
  RunTogether(kThreads, [&](int t) {
    strings[(t + 1) % kThreads].reset();
    references[(t + 1) % kThreads].reset();
  });
  EXPECT_EQ(test_support::Live(), before);
}

// Trees built in some threads, handed over by the joins, destroyed in others.
TEST_F(ThreadsTest, CountsFollowTreesThatThreadsHandOver) {
  const test_support::LiveCounts before = test_support::Live();
  const int objectsBefore = ObjectsAlive();
  std::vector<std::unique_ptr<kovra60::MonikerRef>> trees(kThreads);
  RunTogether(kThreads, [&](int t) {
    trees[t] = std::make_unique<kovra60::MonikerRef>();
    kovra60::MonikerDataRef* data = trees[t]->AddTarget()->AddMoniker();
    data->SetGuidId(String("guid"));
    data->SetEntityId(t);
  });
  EXPECT_EQ(ObjectsAlive(), objectsBefore + 3 * kThreads);
  EXPECT_GT(test_support::Live().references, before.references);
  RunTogether(kThreads, [&](int t) { trees[(t + 1) % kThreads].reset(); });
  EXPECT_EQ(ObjectsAlive(), objectsBefore);
  EXPECT_EQ(test_support::Live(), before);
}

}  // namespace
}  // namespace threads_test
