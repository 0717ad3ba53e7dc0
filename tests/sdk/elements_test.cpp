#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kovra_api/testing.h"
#include "test_classes.h"

namespace {

using kovra_api::Array;
using kovra_api::Object;
using kovra_api::Result;
using kovra_api::String;
using sdk_test::Add;
using sdk_test::Key;
using sdk_test::Qualified;
using sdk_test::S;
using sdk_test::Str;

constexpr int kElement = kovra_api::kovraLookupElement;

class ElementsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    kovra_api::testing::StopCallLog();
    kovra_api::testing::ResetHooks();
  }

  std::vector<Object*> Children(const Object& owner, const std::string& key) {
    Array<Object*> children;
    const Result result = owner.GetElementsByField(S(key), children);
    EXPECT_TRUE(result.Ok()) << Str(result.GetMessage());
    return std::vector<Object*>(children.GetStorage(), children.GetStorage() + children.GetCount());
  }

  sdk_test::Registration registration;
  sdk_test::Sample sample;
};

TEST_F(ElementsTest, AddElementBuildsChildrenOfTheNamedClassInOrder) {
  const std::string key = Key("Sample", "Child");
  Object* first = Add(sample, Qualified("Part"), key);
  Object* second = Add(sample, Qualified("SpecialPart"), "Child");  // bare key, derived class
  Object* third = Add(sample, Qualified("Part"), key);
  ASSERT_NE(dynamic_cast<sdk_test::Part*>(first), nullptr);
  ASSERT_NE(dynamic_cast<sdk_test::SpecialPart*>(second), nullptr);
  EXPECT_EQ(first->GetOwner(), &sample);
  EXPECT_EQ(second->GetClassId(), sdk_test::SpecialPart::classId);
  EXPECT_EQ(Children(sample, key), (std::vector<Object*>{first, second, third}));
  EXPECT_EQ(Children(sample, "Child"), Children(sample, key));
  EXPECT_EQ(sample.HasField(S(key), kElement), 1);
  EXPECT_EQ(sample.HasField("Any", kElement), 0);
  EXPECT_EQ(sample.HasField("Child", kovra_api::kovraLookupAttribute), 0);

  Object* anything = Add(sample, Qualified("Other"), "Any");  // a field without a class
  EXPECT_EQ(Children(sample, "Any"), (std::vector<Object*>{anything}));
  EXPECT_EQ(Children(sample, "Child").size(), 3u) << "keys keep their children apart";

  Array<Object*> out;
  out.Append(&sample);
  out.Append(&sample);
  sample.GetElementsByField("Single", out);
  EXPECT_EQ(out.GetCount(), 0) << "replaced by the empty list";
}

// The receiving form of GetElementsByField: the same children, call log and refusals, handed
// over in one call and only when the read succeeds.
TEST_F(ElementsTest, GetElementsByFieldHandsTheChildrenToAReceiver) {
  struct Received {
    int calls = 0;
    int count = -1;
    std::vector<Object*> children;
  };
  const auto receive = [](void* context, int count, Object* const* children) {
    auto& received = *static_cast<Received*>(context);
    ++received.calls;
    received.count = count;
    if (count > 0) {
      received.children.assign(children, children + count);
    } else {
      EXPECT_EQ(children, nullptr);
    }
  };
  const auto read = [&](const char* key, Received& received) {
    return sample.GetElementsByField(key, receive, &received);
  };
  Object* first = Add(sample, Qualified("Part"), "Child");
  Object* second = Add(sample, Qualified("Part"), "Child");
  Add(sample, Qualified("Other"), "Any");

  kovra_api::testing::StartCallLog();
  Received filed;
  EXPECT_TRUE(read("Child", filed).Ok());
  EXPECT_EQ(filed.calls, 1);
  EXPECT_EQ(filed.children, (std::vector<Object*>{first, second}));
  EXPECT_EQ(filed.children, Children(sample, "Child"));
  Received none;
  EXPECT_TRUE(read("Single", none).Ok());
  EXPECT_EQ(none.calls, 1);
  EXPECT_EQ(none.count, 0);
  kovra_api::testing::StopCallLog();
  EXPECT_EQ(kovra_api::testing::CallLog(),
            (std::vector<std::string>{"GetElementsByField(Child)", "GetElementsByField(Child)",
                                      "GetElementsByField(Single)"}));

  Received unknown;
  const Result refused = read("Children", unknown);
  EXPECT_EQ(refused.GetErrorCode(0), kovra_api::kovraErrorUnknownField);
  EXPECT_EQ(Str(refused.GetMessage()), "Sample has no element \"Children\"");
  kovra_api::testing::FailOperation("GetElementsByField", "Child");
  EXPECT_EQ(read("Child", unknown).GetErrorCode(0), kovra_api::kovraErrorRefused);
  EXPECT_EQ(unknown.calls, 0) << "no call when the read fails";
}

TEST_F(ElementsTest, AddElementRefusals) {
  struct Case {
    const char* label;
    std::string cls;
    std::string key;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unknown key", Qualified("Part"), "Children", kovra_api::kovraErrorUnknownField,
       "Sample has no element \"Children\""},
      {"key of another class", Qualified("Part"), Key("Assembly", "Part"),
       kovra_api::kovraErrorUnknownField,
       "Sample has no element \"" + Key("Assembly", "Part") + "\""},
      {"attribute name as a key", Qualified("Part"), "title", kovra_api::kovraErrorUnknownField,
       "Sample has no element \"title\""},
      {"unknown class", Qualified("Nothing"), "Child", kovra_api::kovraErrorUnknownClass,
       "no class is registered as \"" + Qualified("Nothing") + "\""},
      {"unqualified class", "Part", "Child", kovra_api::kovraErrorUnknownClass,
       "no class is registered as \"Part\""},
      {"class the field does not take", Qualified("Other"), "Child", kovra_api::kovraErrorWrongForm,
       "Sample element \"Child\" does not take Other"},
      {"base of the field's class", sdk_test::LibraryQualified("IdObject"), "Single",
       kovra_api::kovraErrorWrongForm, "Sample element \"Single\" does not take IdObject"},
  };
  const int live = sdk_test::Part::live + sdk_test::Other::live;
  for (const Case& c : cases) {
    Object* out = &sample;
    const Result result = sample.AddElement(S(c.cls), S(c.key), out);
    ASSERT_EQ(result.GetErrorCount(), 1) << c.label;
    EXPECT_EQ(result.GetErrorCode(0), c.code) << c.label;
    EXPECT_EQ(Str(result.GetMessage()), c.message) << c.label;
    EXPECT_EQ(out, &sample) << c.label << ": out left alone";
  }
  EXPECT_EQ(sdk_test::Part::live + sdk_test::Other::live, live) << "nothing was built";

  kovra_api::testing::FailAllocations(1);
  Object* out = nullptr;
  const Result noMemory = sample.AddElement(S(Qualified("Part")), "Child", out);
  EXPECT_EQ(noMemory.GetErrorCode(0), kovra_api::kovraErrorOutOfMemory);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(Children(sample, "Child").empty());
}

TEST_F(ElementsTest, SingleElementFieldHoldsOneChildAndReplacesIt) {
  const int live = sdk_test::Part::live;
  Object* first = Add(sample, Qualified("Part"), "Single");
  Object* second = Add(sample, Qualified("Part"), Key("Sample", "Single"));
  EXPECT_EQ(Children(sample, "Single"), (std::vector<Object*>{second}));
  EXPECT_EQ(sdk_test::Part::live, live + 1) << "the first child was destroyed";

  auto* attached = new sdk_test::Part;
  EXPECT_TRUE(attached->SetOwner(&sample, "Single").Ok());
  EXPECT_EQ(Children(sample, "Single"), (std::vector<Object*>{attached}));
  EXPECT_EQ(sdk_test::Part::live, live + 1);
  (void)first;
}

TEST_F(ElementsTest, SetOwnerWithAKeyAttachesAndMovesChildren) {
  sdk_test::Sample other;
  auto* part = new sdk_test::Part;
  ASSERT_TRUE(part->SetOwner(&sample, S(Key("Sample", "Child"))).Ok());
  EXPECT_EQ(part->GetOwner(), &sample);
  ASSERT_TRUE(part->SetOwner(&other, "Child").Ok());
  EXPECT_EQ(part->GetOwner(), &other);
  EXPECT_TRUE(Children(sample, "Child").empty()) << "detached from the former owner";
  EXPECT_EQ(Children(other, "Child"), (std::vector<Object*>{part}));

  ASSERT_TRUE(part->SetOwner(&other, "Any").Ok()) << "moves between keys of one owner";
  EXPECT_TRUE(Children(other, "Child").empty());
  EXPECT_EQ(Children(other, "Any"), (std::vector<Object*>{part}));
}

TEST_F(ElementsTest, SetOwnerRefusals) {
  auto* part = new sdk_test::Part;
  ASSERT_TRUE(part->SetOwner(&sample, "Child").Ok());
  auto* inner = new sdk_test::Sample;
  ASSERT_TRUE(inner->SetOwner(&sample, "Any").Ok());
  sdk_test::Other unrelated;
  struct Case {
    const char* label;
    Object* child;
    Object* owner;
    std::string key;
    int code;
  };
  const std::vector<Case> cases = {
      {"no owner", part, nullptr, "Child", kovra_api::kovraErrorBadArgument},
      {"itself", part, part, "Child", kovra_api::kovraErrorBadArgument},
      {"below its own child", &sample, inner, "Any", kovra_api::kovraErrorBadArgument},
      {"unknown key", part, &sample, "Chlid", kovra_api::kovraErrorUnknownField},
      {"owner without element fields", part, &unrelated, "Child",
       kovra_api::kovraErrorUnknownField},
      {"class the field does not take", &unrelated, &sample, "Child",
       kovra_api::kovraErrorWrongForm},
  };
  for (const Case& c : cases) {
    const Result result = c.child->SetOwner(c.owner, S(c.key));
    ASSERT_EQ(result.GetErrorCount(), 1) << c.label;
    EXPECT_EQ(result.GetErrorCode(0), c.code) << c.label;
  }
  EXPECT_EQ(part->GetOwner(), &sample) << "nothing changed";
  EXPECT_EQ(sample.GetOwner(), nullptr);
  EXPECT_EQ(Children(sample, "Child"), (std::vector<Object*>{part}));
  EXPECT_EQ(Str(unrelated.SetOwner(&sample, "Child").GetMessage()),
            "Sample element \"Child\" does not take Other");
  EXPECT_EQ(Str(part->SetOwner(&sample, "Chlid").GetMessage()), "Sample has no element \"Chlid\"");
}

TEST_F(ElementsTest, RefusedAttachmentsCarryTheGivenMessageVerbatim) {
  kovra_api::testing::RefuseAttachments("refused: %s %d 100%");
  sdk_test::Part part;
  for (const Result& result : {part.SetOwner(&sample, "Child"), part.SetOwner(&sample)}) {
    EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorRefused);
    EXPECT_EQ(Str(result.GetMessage()), "refused: %s %d 100%");
  }
  EXPECT_EQ(part.GetOwner(), nullptr);
  kovra_api::testing::ResetHooks();
  Object* out = nullptr;
  EXPECT_TRUE(sample.AddElement(S(Qualified("Part")), "Child", out).Ok());
}

// Without a key: the first element field taking the class, the owner's own before its bases'.
TEST_F(ElementsTest, SetOwnerWithoutKeyFindsTheFieldByClass) {
  sdk_test::SubAssembly owner;
  auto* special = new sdk_test::SpecialPart;
  auto* part = new sdk_test::Part;
  auto* note = new sdk_test::Other;
  ASSERT_TRUE(special->SetOwner(&owner).Ok());
  ASSERT_TRUE(part->SetOwner(&owner).Ok());
  ASSERT_TRUE(note->SetOwner(&owner).Ok());
  EXPECT_EQ(Children(owner, Key("SubAssembly", "Extra")), (std::vector<Object*>{special}));
  EXPECT_EQ(Children(owner, Key("Assembly", "Part")), (std::vector<Object*>{part}));
  EXPECT_EQ(Children(owner, "Note"), (std::vector<Object*>{note}));

  sdk_test::Sample stray;
  const Result refused = stray.SetOwner(&owner);
  EXPECT_EQ(refused.GetErrorCode(0), kovra_api::kovraErrorRefused);
  EXPECT_EQ(Str(refused.GetMessage()), "SubAssembly has no element field that takes Sample");
  EXPECT_EQ(stray.GetOwner(), nullptr);
  EXPECT_EQ(stray.SetOwner(nullptr).GetErrorCode(0), kovra_api::kovraErrorBadArgument);
}

TEST_F(ElementsTest, DeleteElementDestroysOneChildUnderAnyKey) {
  Object* a = Add(sample, Qualified("Part"), "Child");
  Object* b = Add(sample, Qualified("Part"), "Child");
  Object* c = Add(sample, Qualified("Part"), "Child");
  Object* single = Add(sample, Qualified("Part"), "Single");
  const int live = sdk_test::Part::live;

  EXPECT_TRUE(sample.DeleteElement(b).Ok());
  EXPECT_EQ(Children(sample, "Child"), (std::vector<Object*>{a, c}));
  EXPECT_TRUE(sample.DeleteElement(single).Ok());
  EXPECT_TRUE(Children(sample, "Single").empty());
  EXPECT_EQ(sdk_test::Part::live, live - 2);

  sdk_test::Sample other;
  Object* foreign = Add(other, Qualified("Part"), "Child");
  for (Object* notAChild :
       {static_cast<Object*>(nullptr), foreign, static_cast<Object*>(&sample)}) {
    const Result result = sample.DeleteElement(notAChild);
    EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorBadArgument);
  }
  EXPECT_EQ(Str(sample.DeleteElement(foreign).GetMessage()),
            "DeleteElement: the object is not a child of Sample");
  EXPECT_EQ(foreign->GetOwner(), &other) << "nothing deleted";
  EXPECT_EQ(sdk_test::Part::live, live - 1);
}

TEST_F(ElementsTest, DeleteElementsByFieldDestroysAllUnderTheKeyOnly) {
  for (int i = 0; i < 3; ++i) Add(sample, Qualified("Part"), "Child");
  Object* kept = Add(sample, Qualified("Other"), "Any");
  const int live = sdk_test::Part::live;
  EXPECT_TRUE(sample.DeleteElementsByField(S(Key("Sample", "Child"))).Ok());
  EXPECT_EQ(sdk_test::Part::live, live - 3);
  EXPECT_TRUE(Children(sample, "Child").empty());
  EXPECT_EQ(Children(sample, "Any"), (std::vector<Object*>{kept}));
  EXPECT_EQ(sample.DeleteElementsByField("Nope").GetErrorCode(0),
            kovra_api::kovraErrorUnknownField);
}

TEST_F(ElementsTest, DestroyingAParentDestroysTheWholeSubtreeOnce) {
  const int parts = sdk_test::Part::live;
  const int others = sdk_test::Other::live;
  const int samples = sdk_test::Sample::live;
  {
    sdk_test::Assembly root;
    Add(root, Qualified("Part"), "Part");
    Add(root, Qualified("SpecialPart"), "Part");
    Add(root, Qualified("Other"), "Note");
    Object* inner = Add(sample, Qualified("Sample"), "Any");
    Add(*inner, Qualified("Part"), "Child");
    Object* innermost = Add(*inner, Qualified("Sample"), "Any");
    Add(*innermost, Qualified("Other"), "Any");
    EXPECT_EQ(sdk_test::Part::live, parts + 3);
    EXPECT_EQ(sdk_test::Other::live, others + 2);
    EXPECT_EQ(sdk_test::Sample::live, samples + 2);
    EXPECT_TRUE(sample.DeleteElement(inner).Ok());
    EXPECT_EQ(sdk_test::Part::live, parts + 2);
    EXPECT_EQ(sdk_test::Other::live, others + 1);
    EXPECT_EQ(sdk_test::Sample::live, samples);
  }
  EXPECT_EQ(sdk_test::Part::live, parts);
  EXPECT_EQ(sdk_test::Other::live, others);
}

TEST_F(ElementsTest, DestroyingAChildDetachesItFromItsOwner) {
  Object* first = Add(sample, Qualified("Part"), "Child");
  Object* second = Add(sample, Qualified("Part"), "Child");
  delete first;
  EXPECT_EQ(Children(sample, "Child"), (std::vector<Object*>{second}));
}

TEST_F(ElementsTest, OperationsAreLogged) {
  Object* child = Add(sample, Qualified("Part"), "Child");
  kovra_api::testing::StartCallLog();
  Object* out = nullptr;
  sample.AddElement(S(Qualified("Other")), "Any", out);
  Array<Object*> children;
  sample.GetElementsByField("Child", children);
  sample.HasField("Child", kElement);
  child->SetOwner(&sample, "Child");
  out->SetOwner(&sample);
  sample.DeleteElement(child);
  sample.DeleteElementsByField("Any");
  kovra_api::testing::StopCallLog();
  EXPECT_EQ(kovra_api::testing::CallLog(),
            (std::vector<std::string>{
                "AddElement(" + Qualified("Other") + ", Any)",
                "InitData(" + std::to_string(sdk_test::Other::classId) + ")",
                "GetElementsByField(Child)",
                "HasField(Child, 4)",
                "SetOwner(Child)",
                "SetOwner()",
                "DeleteElement()",
                "~IdObject()",  // the deleted part
                "DeleteElementsByField(Any)",
            }));
}

}  // namespace
