// What the scalar members and the enumeration getter of the shipped module allocate per call: the
// field name is built on every call, so a name kept outside the heap is what this shows, with the
// longest field name of each family the module's classes register.

#include <gtest/gtest.h>
#include <kovraExtensions/kovra60.h>
#include <kovra_api/kovra_api.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "module_facts.h"
#include "sdk/heap_counter.h"
#include "support/exported.h"
#include "support/schema_fixture.h"

namespace schema_test {
namespace {

// Every heap block: the library's allocator takes its storage from the global operator new of the
// program too.
long Allocations() { return sdk_test::HeapAllocations(); }

const int kCalls = 16;

// Calls once (whatever is made on first use), then counts what kCalls more calls allocate.
long AllocationsPerCalls(const std::function<void()>& call) {
  call();
  const long before = Allocations();
  for (int i = 0; i < kCalls; ++i) call();
  return Allocations() - before;
}

// The field with the longest name among the fields of one kind that the module's classes register
// (scalars only: no length facet), an object of its class made by the module's factory, and the
// class's exported members of the field.
struct Longest {
  Longest(int kind, bool reference) {
    for (const module_facts::Schema& schema : module_facts::kSchemas) {
      for (const std::string& cls : schema.links) {
        const ClassDescriptor* descriptor = SchemaNames{schema.uri}.Find(cls);
        if (descriptor == nullptr) continue;
        for (int i = 0; i < descriptor->GetFieldCount(); ++i) {
          const kovra_api::FieldDescriptor& field = descriptor->GetField(i);
          const std::string fieldName = Str(field.GetName());
          if (field.GetKind() != kind || field.HasLength() || fieldName.size() <= name.size()) {
            continue;
          }
          // An alias class's factory builds the other class: its members are not reached so.
          std::unique_ptr<Object> made(SchemaNames{schema.uri}.Create(cls));
          if (made == nullptr || made->GetDescriptor() != descriptor) continue;
          ns = schema.cppNamespace;
          className = cls;
          name = fieldName;
          object = std::move(made);
        }
      }
    }
    // <Field> of the member names: the name, first letter upper-cased; a reference loses a
    // final Ref.
    stem = name;
    if (reference && stem.size() > 3 && stem.compare(stem.size() - 3, 3, "Ref") == 0) {
      stem.erase(stem.size() - 3);
    }
    if (!stem.empty()) stem[0] = static_cast<char>(std::toupper(stem[0]));
  }

  // An exported member of the class, as a function taking the object first.
  template <class F>
  F Member(const std::string& member, const char* parameters, bool isConst) const {
    return Exported<F>(MemberSymbol(ns, className, member, parameters, isConst));
  }

  std::string ns, className, name, stem;
  std::unique_ptr<Object> object;
};

using Presence = int (*)(const Object*);

struct Case {
  std::string member;
  std::string field;
  std::function<void()> call;
};

// The getter, setter and presence test of a scalar field, on its object storing value.
template <class T>
void AddScalarMembers(const Longest& field, T value, const char* code, std::vector<Case>& cases) {
  ASSERT_NE(field.object, nullptr) << field.name;
  const auto get = field.Member<T (*)(const Object*)>("Get" + field.stem, "v", true);
  const auto set = field.Member<Result (*)(Object*, T)>("Set" + field.stem, code, false);
  const auto has = field.Member<Presence>("Has" + field.stem, "v", true);
  ASSERT_TRUE(get != nullptr && set != nullptr && has != nullptr)
      << "the members of " << field.className << "." << field.name;
  Object* object = field.object.get();
  ASSERT_TRUE(set(object, value).Ok());
  cases.push_back({"Get" + field.stem, field.name, [=] { EXPECT_EQ(get(object), value); }});
  cases.push_back({"Set" + field.stem, field.name, [=] { EXPECT_TRUE(set(object, value).Ok()); }});
  cases.push_back({"Has" + field.stem, field.name, [=] { EXPECT_EQ(has(object), 1); }});
}

// Each member makes one library call, on its own field: the members reached by name are the
// field's.
void ExpectOneCallOnTheField(const Case& c) {
  const Log log = Logged(c.call);
  ASSERT_EQ(log.size(), 1u) << c.member << ": " << ::testing::PrintToString(log);
  EXPECT_NE(log[0].find("(" + c.field + ", "), std::string::npos) << c.member << ": " << log[0];
}

class HotPathTest : public SchemaTest {};

TEST_F(HotPathTest, ScalarGettersSettersAndPresenceTestsAllocateNothing) {
  const Longest integer(kovra_api::kovraFieldInt, false);
  const Longest boolean(kovra_api::kovraFieldBool, false);
  const Longest real(kovra_api::kovraFieldDouble, false);
  const Longest uri(kovra_api::kovraFieldUriRef, true);
  std::vector<Case> cases;
  ASSERT_NO_FATAL_FAILURE(AddScalarMembers(integer, 42, "i", cases));
  ASSERT_NO_FATAL_FAILURE(AddScalarMembers(boolean, 1, "i", cases));
  ASSERT_NO_FATAL_FAILURE(AddScalarMembers(real, 1.5, "d", cases));

  // The presence test of a URI reference.
  ASSERT_NE(uri.object, nullptr) << uri.name;
  const std::string hasUri = "Has" + uri.stem + "URI";
  const auto has = uri.Member<Presence>(hasUri, "v", true);
  ASSERT_NE(has, nullptr) << hasUri;
  Object* object = uri.object.get();
  ASSERT_TRUE(object->SetAttributeValue(String(uri.name.c_str()), String("#type")).Ok());
  cases.push_back({hasUri, uri.name, [=] { EXPECT_EQ(has(object), 1); }});

  for (const Case& c : cases) {
    ExpectOneCallOnTheField(c);
    EXPECT_EQ(AllocationsPerCalls(c.call), 0) << c.member;
  }
}

TEST_F(HotPathTest, EnumerationGetterAllocatesAtMostOnce) {
  kovra60::MonikerRef moniker;
  ASSERT_TRUE(moniker.SetType(kovra60::eRefEntityTypeEdge).Ok());
  const long allocations = AllocationsPerCalls(
      [&] { EXPECT_STREQ(moniker.GetType().GetValue(), kovra60::eRefEntityTypeEdge.GetValue()); });
  EXPECT_LE(allocations, kCalls);
}

}  // namespace
}  // namespace schema_test
