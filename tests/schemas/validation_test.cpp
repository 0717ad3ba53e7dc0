// What the validation rule schema makes particular: every descriptor call in order (qualified
// base texts with bare equivalences, the empty equivalence of Target and the field it registers
// itself), Target as a library user list, and the two single children whose classes differ in
// kind: the schema's own Target and the library's UserList.

#include <kovraExtensions/kovra60.h>
#include <kovraExtensions/kovra_rule60.h>

#include <string>
#include <vector>

#include "support/schema_fixture.h"

namespace schema_test {
namespace {

using kovra_rule60::Target;
using kovra_rule60::ValidationEvent;
using kovra_rule60::ValidationRule;

class ValidationTest : public SchemaTest {};

struct Described {
  const char* name;
  short* id;
  const char* base;         // library class, qualified in the base namespace
  const char* equivalence;  // as logged
  Log fields;
};

TEST_F(ValidationTest, DescriptorsMakeTheirCallsInOrderWithTheirOwnTexts) {
  using namespace kovra_rule60;
  const Described classes[] = {
      {"ValidationRuleSet",
       &kovraClassValidationRuleSet,
       "AttribOwner",
       "AttribOwner",
       {"RegisterField(ruleRefs, 10)", "SetFieldClass(ruleRefs, " + Rule("ValidationRule") + ", 0)",
        "SetFieldRequired(ruleRefs, 1)"}},
      {"ValidationRule",
       &kovraClassValidationRule,
       "AttribOwner",
       "AttribOwner",
       {"RegisterField(checkerVersion, 4)", "RegisterField(parameterRefs, 10)",
        "SetFieldClass(parameterRefs, " + kCore + ":CheckerParameter, 0)",
        "RegisterField(eventRefs, 10)",
        "SetFieldClass(eventRefs, " + Rule("ValidationEvent") + ", 0)",
        "RegisterField(mandated, 1)", "SetFieldDefault(mandated, false)",
        "RegisterField(checker, 4)", "SetFieldRequired(checker, 1)", "RegisterField(Target, 7)",
        "SetFieldClass(Target, " + Rule("Target") + ", 0)"}},
      {"ValidationEvent",
       &kovraClassValidationEvent,
       "AttribOwner",
       "AttribOwner",
       {"RegisterField(applyTo, 4)", "RegisterField(eventClass, 4)",
        "RegisterField(application, 4)", "SetFieldDefault(application, ZRK)",
        "RegisterField(exclude, 1)", "SetFieldDefault(exclude, false)",
        "RegisterField(ValueList, 7)", "SetFieldClass(ValueList, " + kCore + ":UserList, 0)"}},
      // The shared empty string as equivalence; its one field has no facet.
      {"Target", &kovraClassTarget, "UserList", "EmptyString", {"RegisterField(targetType, 4)"}},
  };
  for (const Described& c : classes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        DescriptorCalls(c.name, *c.id),
        DescriptorHeader("6.0 KOVRAValidationRuleSchema.xsd", kRule, "kovra_rule", c.name,
                         std::string(c.name) + "Type", Core(c.base), c.equivalence, c.fields));
  }
}

TEST_F(ValidationTest, TargetIsALibraryUserListWithItsOwnField) {
  Object* object = nullptr;
  const Log log = Logged([&] { object = Rule.Create("Target"); });
  ASSERT_NE(object, nullptr);
  // The library's user list is built first, then the object is bound to Target alone.
  EXPECT_EQ(Only(log, {"UserList()", "InitData("}),
            (Log{"UserList()", InitData(kovra_rule60::kovraClassTarget)}));
  EXPECT_EQ(object->GetClassId(), kovra_rule60::kovraClassTarget);

  auto* list = dynamic_cast<kovra60::UserList*>(object);
  ASSERT_NE(list, nullptr);
  Target* target = dynamic_cast<Target*>(list);
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->SetTargetType(String("part")).Ok());
  EXPECT_EQ(Str(target->GetTargetType()), "part");
  EXPECT_EQ(object->HasField(String("targetType"), kovra_api::kovraLookupAttribute), 1);
  EXPECT_TRUE(target->UnsetTargetType().Ok());
  EXPECT_EQ(target->HasTargetType(), 0);
  EXPECT_EQ(Str(target->GetTargetType()), "");

  const Log destruction = Logged([&] { delete list; });
  EXPECT_EQ(Only(destruction, {"~UserList()"}), Log{"~UserList()"});
}

TEST_F(ValidationTest, RuleTargetIsTheSchemasTargetAndEventValueListTheLibrarysUserList) {
  ValidationRule rule;
  Target* target = nullptr;
  const Log addTarget = Logged([&] { target = rule.AddTarget(); });
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(
      Only(addTarget, {"HasField(", "AddElement("}),
      (Log{"HasField(" + Rule.Key("ValidationRule", "Target") + ", 4)",
           "AddElement(" + Rule("Target") + ", " + Rule.Key("ValidationRule", "Target") + ")"}));
  EXPECT_EQ(target->GetClassId(), kovra_rule60::kovraClassTarget);
  EXPECT_EQ(target->GetOwner(), &rule);
  EXPECT_EQ(rule.GetTarget(), target);

  ValidationEvent event;
  kovra60::UserList* values = nullptr;
  const Log addValues = Logged([&] { values = event.AddValueList(); });
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(Only(addValues, {"AddElement("}), Log{"AddElement(" + kCore + ":UserList, " +
                                                  Rule.Key("ValidationEvent", "ValueList") + ")"});
  // A plain user list of the library, not a Target.
  EXPECT_EQ(Str(values->GetDescriptor()->GetQualifiedName()), kCore + ":UserList");
  EXPECT_EQ(dynamic_cast<Target*>(values), nullptr);
  EXPECT_EQ(event.GetValueList(), values);

  // Single children: a second Add creates nothing; a null child is refused with code 2.
  const Log again = Logged([&] {
    EXPECT_EQ(rule.AddTarget(), nullptr);
    EXPECT_EQ(event.AddValueList(), nullptr);
  });
  EXPECT_EQ(Only(again, {"AddElement("}), Log{});
  const Log refused = Logged([&] {
    EXPECT_TRUE(rule.SetTarget(nullptr).HasError());
    EXPECT_EQ(Codes(event.SetValueList(nullptr)),
              std::vector<int>{kovra_api::kovraErrorBadArgument});
  });
  EXPECT_EQ(Only(refused, {"SetOwner("}), Log{});
  EXPECT_EQ(rule.GetTarget(), target);
  EXPECT_EQ(event.GetValueList(), values);

  rule.DeleteTarget();
  EXPECT_EQ(rule.GetTarget(), nullptr);
  EXPECT_NE(rule.AddTarget(), nullptr);
}

TEST_F(ValidationTest, EventReferencesOfARuleChangeOnlyWithAGoodIndex) {
  ValidationRule rule;
  ASSERT_TRUE(rule.AddEventURI(String("#event-1")).Ok());
  ASSERT_TRUE(rule.AddEventURI(String("#event-2")).Ok());
  ASSERT_TRUE(rule.AddParameterURI(String("#parameter-1")).Ok());

  kovra_api::Result result;
  const Log bad = Logged([&] { result = rule.DeleteEventURI(2); });
  EXPECT_EQ(Codes(result), std::vector<int>{kovra_api::kovraErrorBadIndex});
  EXPECT_EQ(Only(bad, {"SetAttributeValue("}), Log{});
  EXPECT_EQ(rule.NumberOfEventURIs(), 2);

  const Log good = Logged([&] { result = rule.DeleteEventURI(0); });
  EXPECT_TRUE(result.Ok());
  EXPECT_EQ(Only(good, {"SetAttributeValue("}), Log{"SetAttributeValue(eventRefs, Reference[])"});
  ASSERT_EQ(rule.NumberOfEventURIs(), 1);
  EXPECT_EQ(Str(rule.GetEventURI(0)), "#event-2");
  EXPECT_EQ(rule.NumberOfParameterURIs(), 1);
  EXPECT_EQ(ThrownCode([&] { rule.GetEventURI(1); }), kovra_api::kovraErrorBadIndex);

  // The required flag is the library's: the module resets the field like any other.
  kovra_rule60::ValidationRuleSet set;
  EXPECT_EQ(ThrownCode([&] { set.GetRuleURI(0); }), kovra_api::kovraErrorBadIndex);
  ASSERT_TRUE(set.AddRuleURI(String("#rule-1")).Ok());
  EXPECT_TRUE(set.DeleteRuleURIs().Ok());
  EXPECT_EQ(set.HasRuleURIs(), 0);
}

}  // namespace
}  // namespace schema_test
