#pragma once

// Small classes registered through link nodes, as a module registers its own, for the tests of
// storage, children and references.

#include <string>
#include <vector>

#include "kovra60/LibraryClasses.h"
#include "kovra_api/kovra_api.h"
#include "support/text.h"

namespace sdk_test {

using test_support::Str;

#define SDK_TEST_NAMESPACE "urn:kovra-test"

inline std::string Qualified(const std::string& name) { return SDK_TEST_NAMESPACE ":" + name; }
inline std::string Key(const std::string& owner, const std::string& element) {
  return Qualified(owner) + ":" + element;
}
inline std::string LibraryQualified(const std::string& name) {
  return KOVRA_BASE_NAMESPACE_URI ":" + name;
}

struct FieldSpec {
  const char* name;
  int kind;
  const char* fieldClass = nullptr;
  int length = -1;  // -1: no length facet
  const char* defaultText = nullptr;
};

void DescribeFields(kovra_api::ClassDescriptor& descriptor, const std::vector<FieldSpec>& fields);

// A class built as the module builds its classes: the library base runs first, then InitData with
// the class's own id. Tag gives kName, Base() (the registered base text) and Fields().
template <class Tag, class CppBase = kovra_api::Object>
class TestClass : public CppBase {
 public:
  TestClass() {
    ++live;
    this->InitData(classId);
  }
  ~TestClass() override { --live; }

  static kovra_api::Object* Make() { return new TestClass; }

  static int Describe(void* record) {
    if (record == nullptr) return 0;
    auto* link = static_cast<kovra_api::LinkRecord*>(record);
    kovra_api::ClassDescriptor& descriptor = *link->descriptor;
    classId = descriptor.GetClass();
    link->classId = &classId;
    descriptor.SetName(Tag::kName);
    descriptor.SetSchemaName((std::string(Tag::kName) + "Type").c_str());
    descriptor.SetNamespace(kovra_api::String(SDK_TEST_NAMESPACE), kovra_api::String(""));
    descriptor.SetMakeFunction(&Make);
    descriptor.SetBaseClass(Tag::Base().c_str());
    descriptor.SetEquivalenceClass(kovra_api::String::EmptyString());
    DescribeFields(descriptor, Tag::Fields());
    return 1;
  }

  static short classId;
  static int live;
};

template <class Tag, class CppBase>
short TestClass<Tag, CppBase>::classId = kovra_api::kovraClassUnregistered;
template <class Tag, class CppBase>
int TestClass<Tag, CppBase>::live = 0;

// Every value form, a default per scalar form and each element flavour.
struct SampleTag {
  static constexpr const char* kName = "Sample";
  static std::string Base() { return "Object"; }
  static std::vector<FieldSpec> Fields();
};
using Sample = TestClass<SampleTag>;

// An IdObject with a field of its own.
struct PartTag {
  static constexpr const char* kName = "Part";
  static std::string Base() { return LibraryQualified("IdObject"); }
  static std::vector<FieldSpec> Fields() { return {{"name", kovra_api::kovraFieldString}}; }
};
using Part = TestClass<PartTag, kovra60::IdObject>;

struct SpecialPartTag {
  static constexpr const char* kName = "SpecialPart";
  static std::string Base() { return Qualified("Part"); }
  static std::vector<FieldSpec> Fields() { return {}; }
};
using SpecialPart = TestClass<SpecialPartTag, Part>;

struct OtherTag {
  static constexpr const char* kName = "Other";
  static std::string Base() { return "Object"; }
  static std::vector<FieldSpec> Fields() { return {}; }
};
using Other = TestClass<OtherTag>;

// A document root below a library class: element fields taking parts, one other, or anything.
struct AssemblyTag {
  static constexpr const char* kName = "Assembly";
  static std::string Base() { return LibraryQualified("DescriptionObject"); }
  static std::vector<FieldSpec> Fields();
};
using Assembly = TestClass<AssemblyTag, kovra60::DescriptionObject>;

struct SubAssemblyTag {
  static constexpr const char* kName = "SubAssembly";
  static std::string Base() { return Qualified("Assembly"); }
  static std::vector<FieldSpec> Fields();
};
using SubAssembly = TestClass<SubAssemblyTag, Assembly>;

// Registers the classes above (idempotent); every test that builds them calls it first.
void RegisterTestClasses();

// As the first member of a fixture: registers before the fixture's objects are built.
struct Registration {
  Registration() { RegisterTestClasses(); }
};

// A library string of a text, for the arguments of library calls.
inline kovra_api::String S(const std::string& text) { return kovra_api::String(text.c_str()); }

// Objects by class name through the registry, as documents create them.
kovra_api::Object* Create(const std::string& qualifiedName);

// A new child of owner, of class cls (qualified), filed under key; a refusal fails the test and
// gives null.
kovra_api::Object* Add(kovra_api::Object& owner, const std::string& cls, const std::string& key);

// A new part under key whose id is id (null when the library refuses the child).
kovra_api::Object* AddPart(kovra_api::Object& owner, const std::string& key, const char* id);

}  // namespace sdk_test
