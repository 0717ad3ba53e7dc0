// What the feature-description schema makes particular: the ID-reference list "sequenceRefs" of
// the hole and threaded features, its vectors, the library classes that FeatureDescriptions
// creates, the list resolution of its single ID reference and the not-abstract flag that every
// descriptor of the schema sets.

#include <kovraExtensions/kovra60.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/schema_fixture.h"

namespace schema_test {
namespace {

using kovra_api::Vector;

const int kBadIndex = kovra_api::kovraErrorBadIndex;

class FeaturesTest : public SchemaTest {};

// --- "sequenceRefs" of HoleFeature

class SequenceTest : public FeaturesTest {
 protected:
  void Fill(std::initializer_list<const char*> ids) {
    for (const char* id : ids) ASSERT_EQ(hole_.AddSequenceId(String(id)), 1);
  }
  std::vector<std::string> Stored() const { return StoredTexts(hole_, "sequenceRefs"); }

  kovra60::HoleFeature hole_;
  kovra60::HolePosition target_;
};

// What a member did, as one text: "throws <code>", or what it answered.
struct IndexCase {
  const char* call;
  std::function<std::string(kovra60::HoleFeature&, kovra60::IdObject*)> run;
  std::string outcome;
  int reads;  // reads or resolutions of the list
};

std::string Outcome(const IndexCase& c, kovra60::HoleFeature& hole, kovra60::IdObject* target) {
  try {
    return c.run(hole, target);
  } catch (const kovra_api::Exception& exception) {
    return "throws " + std::to_string(exception.GetCode());
  }
}

std::string Ptr(const void* p) { return p == nullptr ? "null" : "object"; }

const std::vector<IndexCase>& IndexCases() {
  using H = kovra60::HoleFeature;
  using T = kovra60::IdObject;
  static const std::vector<IndexCase> cases = {
      {"GetSequenceId(-1)", [](H& h, T*) { return Str(h.GetSequenceId(-1)); }, "throws 16", 0},
      {"GetSequenceId(3)", [](H& h, T*) { return Str(h.GetSequenceId(3)); }, "throws 16", 1},
      {"RemoveSequenceRef(-1)", [](H& h, T*) { return h.RemoveSequenceRef(-1), "done"; },
       "throws 16", 0},
      {"RemoveSequenceRef(3)", [](H& h, T*) { return h.RemoveSequenceRef(3), "done"; }, "throws 16",
       1},
      {"ResolveSequenceRef(-1)", [](H& h, T*) { return Ptr(h.ResolveSequenceRef(-1, nullptr)); },
       "null", 0},
      {"ResolveSequenceRef(3)", [](H& h, T*) { return Ptr(h.ResolveSequenceRef(3, nullptr)); },
       "null", 1},
      {"SetSequenceId(-1)",
       [](H& h, T*) { return std::to_string(h.SetSequenceId(-1, String("x"))); }, "0", 0},
      {"SetSequenceId(3)", [](H& h, T*) { return std::to_string(h.SetSequenceId(3, String("x"))); },
       "0", 1},
      {"SetSequenceRef(-1)", [](H& h, T* t) { return std::to_string(h.SetSequenceRef(-1, t)); },
       "0", 0},
      {"SetSequenceRef(3)", [](H& h, T* t) { return std::to_string(h.SetSequenceRef(3, t)); }, "0",
       1},
  };
  return cases;
}

int ListReads(const Log& log) {
  return Count(log, "GetAttributeValue(sequenceRefs, Reference[])") +
         Count(log, "ResolveAttributeValue(sequenceRefs, Reference[])");
}

TEST_F(SequenceTest, IndexErrorsThrowGiveNullOrGiveZeroAndChangeNothing) {
  Fill({"a", "b", "c"});
  for (const IndexCase& c : IndexCases()) {
    SCOPED_TRACE(c.call);
    const int strings = kt::LiveStrings();
    const int references = kt::LiveReferences();
    std::string outcome;
    const Log log = Logged([&] { outcome = Outcome(c, hole_, &target_); });
    EXPECT_EQ(outcome, c.outcome);
    // A negative index is refused before the list is read; one past the end after it.
    EXPECT_EQ(ListReads(log), c.reads);
    EXPECT_EQ(Count(log, "SetAttributeValue(sequenceRefs, Reference[])"), 0);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"a", "b", "c"}));
    // The local list and the name texts are released on every way out, a throw included.
    EXPECT_EQ(kt::LiveStrings(), strings);
    EXPECT_EQ(kt::LiveReferences(), references);
  }
}

TEST_F(SequenceTest, AFailedReadWinsOverABadIndexExceptANegativeOne) {
  Fill({"a", "b", "c"});
  kt::FailOperation("GetAttributeValue", "sequenceRefs");
  kt::FailOperation("ResolveAttributeValue", "sequenceRefs");
  // With the read failing, an index past the end no longer throws: the getter reads empty, the
  // remover does nothing and the setters answer 0. A negative index still throws before the read.
  const std::vector<std::pair<IndexCase, std::string>> cases = {
      {IndexCases()[0], "throws 16"}, {IndexCases()[1], ""},     {IndexCases()[2], "throws 16"},
      {IndexCases()[3], "done"},      {IndexCases()[5], "null"}, {IndexCases()[7], "0"},
      {IndexCases()[9], "0"},
  };
  for (const auto& entry : cases) {
    // Named, not bound: a lambda may not capture a structured binding before C++20.
    const IndexCase& c = entry.first;
    const std::string& outcome = entry.second;
    SCOPED_TRACE(c.call);
    const Log log = Logged([&] { EXPECT_EQ(Outcome(c, hole_, &target_), outcome); });
    EXPECT_EQ(Count(log, "SetAttributeValue(sequenceRefs, Reference[])"), 0);
  }
  // A good index too: nothing is read, so nothing is edited or handed out.
  EXPECT_EQ(hole_.SetSequenceId(0, String("z")), 0);
  EXPECT_EQ(hole_.ResolveSequenceRef(0, nullptr), nullptr);
  EXPECT_EQ(hole_.NumberOfSequenceRefs(), 0);
  EXPECT_EQ(hole_.HasSequenceRefs(), 1) << "the field is there all the same";
  kt::ResetHooks();
  EXPECT_EQ(Stored(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(SequenceTest, IdsAndResolvedObjectsAreAppendedAfterWhatTheCallersArrayHolds) {
  // A child of the hole, so in its document and found by its id.
  kovra60::HolePosition* position = hole_.AddHolePosition();
  ASSERT_NE(position, nullptr);
  ASSERT_TRUE(position->SetAttributeValue(String("id"), String("P-1")).Ok());
  Fill({"P-1", "nobody"});
  ASSERT_TRUE(target_.SetAttributeValue(String("id"), String("T-1")).Ok());
  ASSERT_EQ(hole_.AddSequenceRef(&target_), 1);  // a handle, read back as its object's id

  Array<String> ids;
  ids.Append(String("old-1"));
  ids.Append(String("old-2"));
  hole_.GetSequenceIds(ids);
  std::vector<std::string> texts;
  for (int i = 0; i < ids.GetCount(); ++i) texts.push_back(Str(ids[i]));
  EXPECT_EQ(texts, (std::vector<std::string>{"old-1", "old-2", "P-1", "nobody", "T-1"}));

  kovra60::IdObject earlier;
  Array<kovra60::IdObject*> objects;
  objects.Append(&earlier);
  hole_.ResolveSequenceRefs(objects, nullptr);
  ASSERT_EQ(objects.GetCount(), 4);
  EXPECT_EQ(objects[0], &earlier);
  EXPECT_EQ(objects[1], position);
  EXPECT_EQ(objects[2], nullptr) << "an id nobody carries is appended as null";
  EXPECT_EQ(objects[3], &target_);

  // A failed read appends nothing and still leaves the caller's entries alone.
  kt::FailOperation("GetAttributeValue", "sequenceRefs");
  hole_.GetSequenceIds(ids);
  EXPECT_EQ(ids.GetCount(), 5);

  // Unlike the child lists, which empty the caller's array first.
  Array<kovra60::HolePosition*> positions;
  positions.Append(nullptr);
  hole_.GetHolePositions(positions);
  ASSERT_EQ(positions.GetCount(), 1);
  EXPECT_EQ(positions[0], position);
}

TEST_F(SequenceTest, ThreadedFeatureHasTheSameListUnderTheSameName) {
  kovra60::ThreadedFeature threaded;
  const Log log = Logged([&] {
    EXPECT_EQ(threaded.AddSequenceId(String("a")), 1);
    EXPECT_EQ(threaded.AddSequenceId(String("b")), 1);
    EXPECT_EQ(threaded.SetSequenceId(1, String("c")), 1);
    EXPECT_EQ(Str(threaded.GetSequenceId(1)), "c");
    threaded.RemoveSequenceRef(String("a"));
    EXPECT_EQ(threaded.NumberOfSequenceRefs(), 1);
  });
  EXPECT_EQ(Only(log, {"AddAttributeValue", "SetAttributeValue", "GetAttributeValue"}),
            (Log{"AddAttributeValue(sequenceRefs)", "AddAttributeValue(sequenceRefs)",
                 "GetAttributeValue(sequenceRefs, Reference[])",
                 "SetAttributeValue(sequenceRefs, Reference[])",
                 "GetAttributeValue(sequenceRefs, Reference[])",
                 "GetAttributeValue(sequenceRefs, Reference[])",
                 "SetAttributeValue(sequenceRefs, Reference[])",
                 "GetAttributeValue(sequenceRefs, Reference[])"}));
  try {
    threaded.GetSequenceId(1);
    ADD_FAILURE() << "an index past the end was taken";
  } catch (const kovra_api::Exception& exception) {
    EXPECT_EQ(exception.GetCode(), kBadIndex);
  }
}

// --- Vectors

struct VectorField {
  const char* name;
  Result (kovra60::HolePosition::*get)(Vector&) const;
  int (kovra60::HolePosition::*has)() const;
  Result (kovra60::HolePosition::*set)(const Vector&);
  Result (kovra60::HolePosition::*unset)();
};

TEST_F(FeaturesTest, HolePositionVectorsPassTheCallersVectorAndTheLibrarysResults) {
  using P = kovra60::HolePosition;
  const VectorField fields[] = {
      {"position", &P::GetPosition, &P::HasPosition, &P::SetPosition, &P::UnsetPosition},
      {"direction", &P::GetDirection, &P::HasDirection, &P::SetDirection, &P::UnsetDirection},
  };
  for (const VectorField& f : fields) {
    SCOPED_TRACE(f.name);
    const std::string name = f.name;
    P position;
    Vector read(9, 9, 9);
    Log log = Logged([&] { EXPECT_TRUE((position.*f.set)(Vector(1, 2, 3)).Ok()); });
    EXPECT_EQ(log, Log{"SetAttributeValue(" + name + ", Vector)"});
    log = Logged([&] { EXPECT_TRUE((position.*f.get)(read).Ok()); });
    EXPECT_EQ(log, Log{"GetAttributeValue(" + name + ", Vector)"});
    EXPECT_EQ(read, Vector(1, 2, 3));
    log = Logged([&] { EXPECT_EQ((position.*f.has)(), 1); });
    EXPECT_EQ(log, Log{"HasField(" + name + ", 2)"});

    // A failed read reaches the caller, and the vector keeps what it held.
    kt::FailOperation("GetAttributeValue", f.name);
    Vector untouched(7, 8, 9);
    const Result failed = (position.*f.get)(untouched);
    EXPECT_TRUE(failed.HasError());
    EXPECT_EQ(failed.GetErrorCode(0), kovra_api::kovraErrorRefused);
    EXPECT_EQ(untouched, Vector(7, 8, 9));
    kt::FailOperation("SetAttributeValue", f.name);
    EXPECT_TRUE((position.*f.set)(Vector(4, 5, 6)).HasError());
    kt::ResetHooks();

    // Registered as required or not, the vector unsets alike.
    EXPECT_TRUE((position.*f.unset)().Ok());
    EXPECT_EQ((position.*f.has)(), 0);
    kt::FailOperation("ResetAttributeValue", f.name);
    EXPECT_TRUE((position.*f.unset)().HasError());
  }
}

// --- FeatureDescriptions

struct DesignList {
  const char* element;
  Log chain;  // the library constructors a new child runs
  std::function<Object*(kovra60::FeatureDescriptions&)> add;
  std::function<Object*(kovra60::FeatureDescriptions&, int)> at;
  std::function<int(kovra60::FeatureDescriptions&)> count;
};

TEST_F(FeaturesTest, FeatureDescriptionsCreatesChildrenOfTheLibrarysClasses) {
  using D = kovra60::FeatureDescriptions;
  const Log feature = {"IdObject()", "DescriptionObject()", "AttribOwner()",
                       "Entity3D()", "Managed()",           "GDE()",
                       "Feature()"};
  auto with = [&](const std::string& last) {
    Log chain = feature;
    chain.insert(chain.end(), last);
    return chain;
  };
  const DesignList lists[] = {
      {"Feature", feature, [](D& d) { return d.AddFeature(); },
       [](D& d, int i) { return d.GetFeature(i); }, [](D& d) { return d.NumberOfFeatures(); }},
      {"ContinuousJoinDesignFeature", with("ContinuousJoinDesignFeature()"),
       [](D& d) { return d.AddContinuousJoinDesignFeature(); },
       [](D& d, int i) { return d.GetContinuousJoinDesignFeature(i); },
       [](D& d) { return d.NumberOfContinuousJoinDesignFeatures(); }},
      {"DatumDesignFeature", with("DatumDesignFeature()"),
       [](D& d) { return d.AddDatumDesignFeature(); },
       [](D& d, int i) { return d.GetDatumDesignFeature(i); },
       [](D& d) { return d.NumberOfDatumDesignFeatures(); }},
      {"DiscreteJoinDesignFeature", with("DiscreteJoinDesignFeature()"),
       [](D& d) { return d.AddDiscreteJoinDesignFeature(); },
       [](D& d, int i) { return d.GetDiscreteJoinDesignFeature(i); },
       [](D& d) { return d.NumberOfDiscreteJoinDesignFeatures(); }},
      {"SurfaceAddDesignFeature", with("SurfaceAddDesignFeature()"),
       [](D& d) { return d.AddSurfaceAddDesignFeature(); },
       [](D& d, int i) { return d.GetSurfaceAddDesignFeature(i); },
       [](D& d) { return d.NumberOfSurfaceAddDesignFeatures(); }},
  };
  D descriptions;
  for (const DesignList& list : lists) {
    SCOPED_TRACE(list.element);
    const std::string cls = Core(list.element);
    const std::string key = kCore + ":FeatureDescriptions:" + list.element;
    Object* child = nullptr;
    const Log log = Logged([&] { child = list.add(descriptions); });
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Only(log, {"AddElement("}), Log{"AddElement(" + cls + ", " + key + ")"});
    // The whole library chain is built, and the child is bound to the library's class.
    Log built;
    for (const std::string& entry : log) {
      if (entry.size() > 2 && entry.compare(entry.size() - 2, 2, "()") == 0 &&
          entry.rfind("Add", 0) != 0) {
        built.push_back(entry);
      }
    }
    EXPECT_EQ(built, list.chain);
    ASSERT_NE(child->GetDescriptor(), nullptr);
    EXPECT_EQ(Str(child->GetDescriptor()->GetQualifiedName()), cls);
    EXPECT_EQ(child->GetOwner(), &descriptions);
    EXPECT_EQ(list.at(descriptions, 0), child);
    EXPECT_EQ(list.count(descriptions), 1);
  }
  // Each list sees only its own key.
  EXPECT_EQ(descriptions.NumberOfFeatures(), 1);
}

TEST_F(FeaturesTest, ResolveFirstFeatureRefResolvesAListAndAnswersItsFirstEntry) {
  kovra60::FeatureDescriptions descriptions;
  kovra60::Feature* feature = descriptions.AddFeature();
  ASSERT_NE(feature, nullptr);
  ASSERT_TRUE(feature->SetAttributeValue(String("id"), String("F-1")).Ok());

  // By id, in the document of the descriptions.
  ASSERT_EQ(descriptions.SetFirstFeatureId(String("F-1")), 1);
  kovra60::IdObject* resolved = nullptr;
  const Log log = Logged([&] { resolved = descriptions.ResolveFirstFeatureRef(nullptr); });
  EXPECT_EQ(resolved, feature);
  EXPECT_EQ(log, Log{"ResolveAttributeValue(firstFeature, Reference[])"});

  // By handle.
  kovra60::HoleFeature hole;
  ASSERT_EQ(descriptions.SetFirstFeatureRef(&hole), 1);
  EXPECT_EQ(descriptions.ResolveFirstFeatureRef(nullptr), &hole);

  // A failed resolution and an absent field: null.
  kt::FailOperation("ResolveAttributeValue", "firstFeature");
  EXPECT_EQ(descriptions.ResolveFirstFeatureRef(nullptr), nullptr);
  kt::ResetHooks();
  ASSERT_EQ(descriptions.SetFirstFeatureRef(nullptr), 1);
  EXPECT_EQ(descriptions.HasFirstFeatureRef(), 0);
  EXPECT_EQ(descriptions.ResolveFirstFeatureRef(nullptr), nullptr);
}

// --- Descriptors

TEST_F(FeaturesTest, HolePositionDescribesItselfAsNotAbstractBeforeItsFields) {
  const DescribeRun run = RunDescribe("HolePosition", kovra60::kovraClassHolePosition, 7);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(
      run.log,
      (Log{"GetClass()", "SetVersion(6.0 KOVRAFDSchema.xsd)", "SetName(HolePosition)",
           "SetSchemaName(HolePositionType)", "SetNamespace(" + kCore + ", )", "SetMakeFunction()",
           "SetBaseClass(" + Core("IdObject") + ")", "SetEquivalenceClass(EmptyString)",
           "SetIsAbstract(0)", "RegisterField(position, 20)", "SetFieldLength(position, 3)",
           "SetFieldRequired(position, 1)", "RegisterField(direction, 20)",
           "SetFieldLength(direction, 3)"}));
  kovra_api::DescribeFunction describe = DescribeOf("HolePosition");
  ASSERT_NE(describe, nullptr);
  const Log none = Logged([&] { EXPECT_EQ(describe(nullptr), 0); });
  EXPECT_TRUE(none.empty()) << ::testing::PrintToString(none);
}

TEST_F(FeaturesTest, EveryClassSetsNotAbstractRightAfterItsEquivalenceAndNeverDeprecated) {
  struct Class {
    const char* name;
    short* id;
  };
  const Class classes[] = {
      {"HoleFeature", &kovra60::kovraClassHoleFeature},
      {"FeatureDescriptions", &kovra60::kovraClassFeatureDescriptions},
      {"HoleComponent", &kovra60::kovraClassHoleComponent},
      {"CounterSink", &kovra60::kovraClassCounterSink},
      {"HolePosition", &kovra60::kovraClassHolePosition},
      {"ThreadedFeature", &kovra60::kovraClassThreadedFeature},
      {"CounterBore", &kovra60::kovraClassCounterBore},
      {"Thread", &kovra60::kovraClassThread},
  };
  for (const Class& c : classes) {
    SCOPED_TRACE(c.name);
    const Log log = RunDescribe(c.name, *c.id, 7).log;
    const auto abstract = std::find(log.begin(), log.end(), "SetIsAbstract(0)");
    ASSERT_NE(abstract, log.end());
    ASSERT_NE(abstract, log.begin());
    EXPECT_EQ((abstract - 1)->rfind("SetEquivalenceClass(", 0), 0u);
    EXPECT_EQ((abstract + 1)->rfind("RegisterField(", 0), 0u);
    EXPECT_EQ(Only(log, {"SetIsAbstract", "SetDeprecated", "SetFieldDeprecated"}),
              Log{"SetIsAbstract(0)"});
  }

  // The one enumerated field with a default gives it after its allowed values.
  const Log threaded = RunDescribe("ThreadedFeature", kovra60::kovraClassThreadedFeature, 7).log;
  const auto setting =
      std::find(threaded.begin(), threaded.end(),
                "RegisterField(setting, " +
                    std::to_string(kovra60::kovraFieldEnumThreadEntrySettingType) + ")");
  ASSERT_NE(setting, threaded.end());
  EXPECT_EQ(Log(setting + 1, setting + 4),
            (Log{"SetFieldClass(setting, ThreadEntrySettingType, 0)",
                 "SetFieldAllowedValues(setting, unset|standard|straightPipe|taperedPipe)",
                 "SetFieldDefault(setting, standard)"}));
}

}  // namespace
}  // namespace schema_test
