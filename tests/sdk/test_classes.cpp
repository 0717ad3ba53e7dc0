#include "test_classes.h"

#include <gtest/gtest.h>

#include "kovra60/Enumerations.h"

namespace sdk_test {

using kovra_api::String;

void DescribeFields(kovra_api::ClassDescriptor& descriptor, const std::vector<FieldSpec>& fields) {
  for (const FieldSpec& field : fields) {
    descriptor.RegisterField(field.name, field.kind);
    if (field.fieldClass != nullptr) descriptor.SetFieldClass(field.name, field.fieldClass, 0);
    if (field.length >= 0) descriptor.SetFieldLength(field.name, field.length);
    if (field.defaultText != nullptr) descriptor.SetFieldDefault(field.name, field.defaultText);
  }
}

std::vector<FieldSpec> SampleTag::Fields() {
  using namespace kovra_api;
  static const std::string part = Qualified("Part");
  static const std::string idObject = LibraryQualified("IdObject");
  static const std::string special = Qualified("SpecialPart");
  return {
      {"flag", kovraFieldBool, nullptr, -1, "true"},
      {"count", kovraFieldInt},
      {"level", kovraFieldInt, nullptr, -1, "7"},
      {"counts", kovraFieldInt, nullptr, 0},
      {"ratio", kovraFieldDouble, nullptr, -1, "2.5"},
      {"ratios", kovraFieldDouble, nullptr, 0},
      {"triple", kovraFieldDouble, nullptr, 3},
      {"label", kovraFieldString, nullptr, -1, "none"},
      {"title", kovraFieldString},
      {"Caption", kovraFieldStringElement, "String", 1},
      {"format", kovra60::kovraFieldEnumRepresentationFormatType, "RepresentationFormatType", -1,
       "vyPart"},
      {"origin", kovraFieldVector, nullptr, 3},
      {"partRef", kovraFieldIdRef, idObject.c_str()},
      {"partRefs", kovraFieldIdRefs, idObject.c_str()},
      {"specialRefs", kovraFieldIdRefs, special.c_str()},
      {"contextRef", kovraFieldUriRef},
      {"links", kovraFieldUriRefs},
      {"Child", kovraFieldElements, part.c_str()},
      {"Single", kovraFieldElement, part.c_str()},
      {"Any", kovraFieldElements},
  };
}

std::vector<FieldSpec> AssemblyTag::Fields() {
  static const std::string part = Qualified("Part");
  static const std::string other = Qualified("Other");
  return {
      {"Part", kovra_api::kovraFieldElements, part.c_str()},
      {"Note", kovra_api::kovraFieldElement, other.c_str()},
      {"Item", kovra_api::kovraFieldElements},  // any class
  };
}

std::vector<FieldSpec> SubAssemblyTag::Fields() {
  static const std::string special = Qualified("SpecialPart");
  return {{"Extra", kovra_api::kovraFieldElements, special.c_str()}};
}

namespace {
// Built at load, as a module's nodes are; registered by the first Library::Initialize.
kovra_api::LinkNode sampleNode(&Sample::Describe, 0);
kovra_api::LinkNode partNode(&Part::Describe, 0);
kovra_api::LinkNode specialPartNode(&SpecialPart::Describe, 0);
kovra_api::LinkNode otherNode(&Other::Describe, 0);
kovra_api::LinkNode assemblyNode(&Assembly::Describe, 0);
kovra_api::LinkNode subAssemblyNode(&SubAssembly::Describe, 0);
}  // namespace

void RegisterTestClasses() {
  const kovra_api::Result result = kovra_api::Library::Initialize();
  ASSERT_TRUE(result.Ok()) << Str(result.GetMessage());
  ASSERT_GT(Sample::classId, 0);
  ASSERT_GT(SubAssembly::classId, 0);
}

kovra_api::Object* Create(const std::string& qualifiedName) {
  return kovra_api::Library::CreateObject(String(qualifiedName.c_str()));
}

kovra_api::Object* Add(kovra_api::Object& owner, const std::string& cls, const std::string& key) {
  kovra_api::Object* child = nullptr;
  const kovra_api::Result result = owner.AddElement(S(cls), S(key), child);
  EXPECT_TRUE(result.Ok()) << Str(result.GetMessage());
  return child;
}

kovra_api::Object* AddPart(kovra_api::Object& owner, const std::string& key, const char* id) {
  kovra_api::Object* part = Add(owner, Qualified("Part"), key);
  if (part != nullptr) part->SetAttributeValue("id", String(id));
  return part;
}

}  // namespace sdk_test
