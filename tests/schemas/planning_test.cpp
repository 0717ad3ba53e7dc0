// What the planning schema makes particular: the generated element base and its five kinds
// (two InitData calls, the copy constructor that keeps the base's id, the owner constructor's
// refusal), the revision view's children of the library class ModelElement, the deprecated URI
// list, and the descriptors' texts and calls in order.

#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_bus60.h>
#include <kovraExtensions/kovra_orv60.h>
#include <kovraExtensions/kovra_rule60.h>

#include <functional>
#include <string>
#include <vector>

#include "support/exported.h"
#include "support/schema_fixture.h"

namespace schema_test {
namespace {

using namespace kovra_orv60;

const char* const kNamespace = "kovra_orv60";

const std::string kModelElementKey = Planning.Key("ManufacturingModelRevisionView", "ModelElement");

// A construction's log from the library base's constructor on.
Log Chain(const Log& log) { return ChainAfter("ModelElement()", log); }

class PlanningTest : public SchemaTest {};

struct Kind {
  const char* name;
  const short* id;
  std::function<Object*()> construct;
};

std::vector<Kind> Kinds() {
  return {
      {"ManufacturingElement", &kovraClassManufacturingElement,
       [] { return new ManufacturingElement(); }},
      {"ProcessElement", &kovraClassProcessElement, [] { return new ProcessElement(); }},
      {"OperationElement", &kovraClassOperationElement, [] { return new OperationElement(); }},
      {"ActivityElement", &kovraClassActivityElement, [] { return new ActivityElement(); }},
      {"BuildElement", &kovraClassBuildElement, [] { return new BuildElement(); }},
  };
}

TEST_F(PlanningTest, KindsBindTheElementBaseFirstAndTheirOwnClassLast) {
  const short base = kovraClassManufacturingModelElement;
  for (const Kind& kind : Kinds()) {
    for (const bool factory : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (factory ? " through its factory" : ""));
      Object* object = nullptr;
      const Log log =
          Logged([&] { object = factory ? Planning.Create(kind.name) : kind.construct(); });
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(Chain(log), (Log{"ModelElement()", InitData(base), InitData(*kind.id)}));
      EXPECT_EQ(object->GetClassId(), *kind.id);
      EXPECT_EQ(Str(object->GetDescriptor()->GetName()), kind.name);

      // A kind answers to the object id its base declares, through the base's members.
      auto* element = dynamic_cast<ManufacturingModelElement*>(object);
      ASSERT_NE(element, nullptr);
      EXPECT_TRUE(element->SetObjectId(String("me-1")).Ok());
      EXPECT_EQ(Str(element->GetObjectId()), "me-1");
      EXPECT_NE(dynamic_cast<kovra60::ModelElement*>(object), nullptr);
      const Log destruction = Logged([&] { delete object; });
      EXPECT_EQ(Only(destruction, {"~ModelElement()"}), Log{"~ModelElement()"});
    }
  }

  // The base itself is a class like the others: one InitData, with its own id.
  Object* plain = nullptr;
  const Log log = Logged([&] { plain = Planning.Create("ManufacturingModelElement"); });
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Chain(log), (Log{"ModelElement()", InitData(base)}));
  EXPECT_EQ(plain->GetClassId(), base);
  delete plain;

  // A failed allocation makes nothing.
  kovra_api::testing::FailAllocations(1);
  Object* none = reinterpret_cast<Object*>(1);
  const Log failed = Logged([&] { none = Planning.Create("ProcessElement"); });
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(Chain(failed), Log{});
}

TEST_F(PlanningTest, OwnerConstructorClearsTheClassDataAfterBothIdsWhenRefused) {
  const Log unattached = Logged([&] { OperationElement element(nullptr); });
  EXPECT_EQ(Only(unattached, {"SetOwner("}), Log{});

  ManufacturingModelRevisionView view;
  kovra_api::testing::RefuseAttachments("no elements here");
  std::string message;
  int code = 0;
  const Log log = Logged([&] {
    try {
      OperationElement element(&view);
    } catch (const kovra_api::Exception& exception) {
      code = exception.GetCode();
      message = Str(exception.GetMessage());
    }
  });
  EXPECT_EQ(code, kovra_api::kovraErrorBadArgument);
  EXPECT_NE(message.find("no elements here"), std::string::npos) << message;
  EXPECT_EQ(Only(log, {"ModelElement()", "InitData(", "SetOwner("}),
            (Log{"ModelElement()", InitData(kovraClassManufacturingModelElement),
                 InitData(kovraClassOperationElement), "SetOwner()", InitData(0)}));
}

// The copy builds the element base (its id stays) and installs the kind's table; it copies
// nothing. The base's own copy binds no class at all. The copy operations are private; the test
// reaches them by the names the module exports.
TEST_F(PlanningTest, CopyOfAKindKeepsTheElementBasesIdAndCopiesNothing) {
  ProcessElement original;
  ASSERT_TRUE(original.SetObjectId(String("pe-1")).Ok());
  ASSERT_TRUE(original.AddPredecessorURI(String("#pe-0")).Ok());

  ProcessElement* copy = nullptr;
  const Log log = Logged([&] { copy = ExportedCopy(kNamespace, "ProcessElement", original); });
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Chain(log), (Log{"ModelElement()", InitData(kovraClassManufacturingModelElement)}));
  EXPECT_EQ(copy->GetClassId(), kovraClassManufacturingModelElement);
  Object* asObject = copy;
  EXPECT_NE(dynamic_cast<ProcessElement*>(asObject), nullptr);
  EXPECT_EQ(copy->HasObjectId(), 0);
  EXPECT_EQ(copy->HasPredecessorURIs(), 0);
  const Log assignment = Logged(
      [&] { EXPECT_EQ(ExportedAssign(kNamespace, "ProcessElement", *copy, original), copy); });
  EXPECT_TRUE(assignment.empty()) << ::testing::PrintToString(assignment);
  delete copy;

  ManufacturingModelElement base;
  ManufacturingModelElement* baseCopy = nullptr;
  const Log baseLog =
      Logged([&] { baseCopy = ExportedCopy(kNamespace, "ManufacturingModelElement", base); });
  EXPECT_EQ(Chain(baseLog), Log{"ModelElement()"});
  delete baseCopy;
}

TEST_F(PlanningTest, RevisionViewChildrenArePlainLibraryModelElementsOrAttachedKinds) {
  ManufacturingModelRevisionView view;
  kovra60::ModelElement* created = nullptr;
  const Log log = Logged([&] { created = view.AddModelElement(); });
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(Only(log, {"AddElement(", "InitData("}),
            Log{"AddElement(" + kCore + ":ModelElement, " + kModelElementKey + ")"});
  EXPECT_EQ(Str(created->GetDescriptor()->GetQualifiedName()), kCore + ":ModelElement");
  EXPECT_EQ(dynamic_cast<ManufacturingModelElement*>(created), nullptr);
  EXPECT_EQ(created->GetOwner(), &view);

  // A kind stands as a model element child under the same key.
  auto* process = new ProcessElement();
  const Log attach = Logged([&] { EXPECT_TRUE(view.AddModelElement(process).Ok()); });
  EXPECT_EQ(Only(attach, {"SetOwner("}), Log{"SetOwner(" + kModelElementKey + ")"});
  EXPECT_EQ(Codes(view.AddModelElement(nullptr)),
            std::vector<int>{kovra_api::kovraErrorBadArgument});

  ASSERT_EQ(view.NumberOfModelElements(), 2);
  kovra_api::Array<kovra60::ModelElement*> elements;
  view.GetModelElements(elements);
  ASSERT_EQ(elements.GetCount(), 2);
  EXPECT_EQ(elements[0], created);
  EXPECT_EQ(elements[1], process);
  EXPECT_EQ(dynamic_cast<ProcessElement*>(view.GetModelElement(1)), process);
  EXPECT_EQ(view.GetModelElement(-1), nullptr);
  EXPECT_EQ(view.GetModelElement(2), nullptr);
  EXPECT_EQ(ThrownCode([&] { view.DeleteModelElement(-1); }), kovra_api::kovraErrorBadIndex);

  view.DeleteModelElement(0);
  ASSERT_EQ(view.NumberOfModelElements(), 1);
  EXPECT_EQ(view.GetModelElement(0), process);
  view.DeleteModelElements();
  EXPECT_EQ(view.NumberOfModelElements(), 0);
}

TEST_F(PlanningTest, ProductModelReferencesAreRegisteredDeprecatedAndStillWork) {
  const kovra_api::ClassDescriptor* descriptor = Planning.Find("ManufacturingModel");
  ASSERT_NE(descriptor, nullptr);
  ASSERT_EQ(descriptor->GetFieldCount(), 2);
  const kovra_api::FieldDescriptor& refs = descriptor->GetField(1);
  EXPECT_EQ(Str(refs.GetName()), "productModelRefs");
  EXPECT_EQ(refs.IsDeprecated(), 1);
  EXPECT_EQ(descriptor->GetField(0).IsDeprecated(), 0);

  // The flag is the library's: every member of the list behaves as on any other.
  ManufacturingModel model;
  ASSERT_TRUE(model.AddProductModelURI(String("#design-1")).Ok());
  ASSERT_TRUE(model.AddProductModelURI(String("#design-2")).Ok());
  EXPECT_EQ(ThrownCode([&] { model.GetProductModelURI(-1); }), kovra_api::kovraErrorBadIndex);
  EXPECT_EQ(ThrownCode([&] { model.GetProductModelURI(2); }), kovra_api::kovraErrorBadIndex);
  EXPECT_EQ(Codes(model.DeleteProductModelURI(2)), std::vector<int>{kovra_api::kovraErrorBadIndex});
  EXPECT_TRUE(model.SetProductModelURI(1, String("#design-3")).Ok());
  EXPECT_EQ(model.NumberOfProductModelURIs(), 2);
  EXPECT_EQ(Str(model.GetProductModelURI(1)), "#design-3");
}

struct Described {
  const char* name;
  short* id;
  const char* xmlType;
  std::string base;
  std::string equivalence;
  Log fields;
};

TEST_F(PlanningTest, DescriptorsMakeTheirCallsInOrderWithTheirOwnTexts) {
  const std::string element = Planning("ManufacturingModelElement");
  const Described classes[] = {
      {"ManufacturingModel",
       &kovraClassManufacturingModel,
       "ManufacturingModelType",
       kCore + ":Structure",
       "Structure",
       {"RegisterField(modelId, 4)", "RegisterField(productModelRefs, 10)",
        "SetFieldClass(productModelRefs, " + kCore + ":CollaborativeDesign, 0)",
        "SetFieldDeprecated(productModelRefs, 1)"}},
      {"ManufacturingModelRevisionView",
       &kovraClassManufacturingModelRevisionView,
       "ManufacturingModelRevisionViewType",
       kCore + ":StructureRevisionView",
       "StructureRevisionView",
       {"RegisterField(ModelElement, 8)",
        "SetFieldClass(ModelElement, " + kCore + ":ModelElement, 0)"}},
      {"Assignment",
       &kovraClassAssignment,
       "AssignmentType",
       kCore + ":GeneralRelation",
       "GeneralRelation",
       {"RegisterField(derived, 1)", "SetFieldDefault(derived, false)"}},
      {"ProductModelRelation",
       &kovraClassProductModelRelation,
       "ProductModelRelationType",
       kCore + ":GeneralRelation",
       "GeneralRelation",
       {}},
      // The element base registers its one field itself, with no facet.
      {"ManufacturingModelElement",
       &kovraClassManufacturingModelElement,
       "ManufacturingModelElementBase",
       kCore + ":ModelElement",
       "ModelElement",
       {"RegisterField(objectId, 4)"}},
      // The one kind whose equivalence is the bare library name.
      {"ManufacturingElement",
       &kovraClassManufacturingElement,
       "ManufacturingElementType",
       element,
       "ModelElement",
       {"RegisterField(subManufacturingElementRefs, 10)",
        "SetFieldClass(subManufacturingElementRefs, " + Planning("ManufacturingElement") + ", 0)"}},
      {"ActivityElement",
       &kovraClassActivityElement,
       "ActivityElementType",
       element,
       element,
       {"RegisterField(processElementRefs, 10)",
        "SetFieldClass(processElementRefs, " + Planning("ProcessElement") + ", 0)",
        "RegisterField(manufacturingElementRefs, 10)",
        "SetFieldClass(manufacturingElementRefs, " + Planning("ManufacturingElement") + ", 0)",
        "RegisterField(subsetInstanceRefs, 10)",
        "SetFieldClass(subsetInstanceRefs, " + kCore + ":SubsetInstance, 0)"}},
      {"OperationElement",
       &kovraClassOperationElement,
       "OperationElementType",
       element,
       element,
       {"RegisterField(predecessorRefs, 10)",
        "SetFieldClass(predecessorRefs, " + Planning("OperationElement") + ", 0)"}},
  };
  for (const Described& c : classes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescriptorCalls(c.name, *c.id),
              DescriptorHeader("6.0 KOVRAORVSchema.xsd", kPlanning, "kovra_orv", c.name, c.xmlType,
                               c.base, c.equivalence, c.fields));
  }
}

}  // namespace
}  // namespace schema_test
