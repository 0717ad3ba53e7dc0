// The families whose members fill the caller's out-parameter, on the families description:
// vectors (Sequenced "direction", "position"), the double triple (Coloured "colour", with a
// caller's buffer or none), the double list (Coloured "spaceFactors"); and the registration of a
// deprecated derived class.

#include <kovraExtensions/kovra_test60.h>

#include <string>
#include <vector>

#include "support/fixture.h"

namespace frame_test {
namespace {

using kovra_api::Array;
using kovra_api::Result;
using kovra_api::String;
using kovra_api::Vector;

// Each test gets its own pair of objects. Store goes through the generic interface on purpose: the
// typed colour setter takes exactly three values, whereas the getter also has to be tried on lists
// of two and four.
class FamiliesTest : public FrameTest {
 protected:
  // Stores a list of doubles under a field through the generic interface.
  static void Store(kovra_api::Object& object, const char* name, std::vector<double> values) {
    Array<double> list;
    for (double value : values) list.Append(value);
    // A failed assertion here returns from Store only; the calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(object.SetAttributeValue(String(name), list).Ok());
  }

  kovra_test60::Sequenced sequenced_;
  kovra_test60::Coloured coloured_;
};

// The expected answer for an absent field is taken from a direct library call on the same object,
// not written out. The test thus states that the member passes the result through, whatever codes
// it holds.
TEST_F(FamiliesTest, VectorMembersPassTheCallersVectorAndTheLibrarysResult) {
  Vector read(9, 9, 9);
  const Result absent = sequenced_.GetDirection(read);
  const std::vector<int> direct = Codes(sequenced_.GetAttributeValue(String("direction"), read));
  EXPECT_TRUE(absent.HasError());
  EXPECT_EQ(Codes(absent), direct);
  EXPECT_EQ(sequenced_.HasDirection(), 0);

  const Vector written(1.5, -2.0, 0.25);
  // The log must equal a list of one entry, so it checks the number of library calls as well as
  // their kind. An extra read before the write would fail here.
  Log log = Logged([&] { EXPECT_TRUE(sequenced_.SetDirection(written).Ok()); });
  EXPECT_EQ(log, Log{"SetAttributeValue(direction, Vector)"});
  log = Logged([&] { EXPECT_TRUE(sequenced_.GetDirection(read).Ok()); });
  EXPECT_EQ(log, Log{"GetAttributeValue(direction, Vector)"});
  EXPECT_TRUE(read == written);
  EXPECT_EQ(sequenced_.HasDirection(), 1);

  // From here the library refuses reads of this one field, and the member has to hand that code on
  // alone, with nothing added.
  kt::FailOperation("GetAttributeValue", "direction");
  EXPECT_EQ(Codes(sequenced_.GetDirection(read)), std::vector<int>{kovra_api::kovraErrorRefused});
}

// Being required is a property in the registration and does not protect the stored value: the
// unset succeeds and the field is gone afterwards.
TEST_F(FamiliesTest, RequiredVectorUnsetsLikeAnyOther) {
  ASSERT_TRUE(sequenced_.SetPosition(Vector(0, 0, 1)).Ok());
  int has = 0;
  Log log = Logged([&] { has = sequenced_.HasPosition(); });
  EXPECT_EQ(has, 1);
  EXPECT_EQ(log, Log{"HasField(position, 2)"});
  log = Logged([&] { EXPECT_TRUE(sequenced_.UnsetPosition().Ok()); });
  EXPECT_EQ(log, Log{"ResetAttributeValue(position)"});
  EXPECT_EQ(sequenced_.HasPosition(), 0);
  // The direction is a field of its own.
  EXPECT_EQ(sequenced_.HasDirection(), 0);
}

// Three states are kept apart: three values stored, an empty list stored, and no field at all.
// HasColour answers 1 for the first two and 0 only after UnsetColour.
TEST_F(FamiliesTest, TripleSetterStoresExactlyThreeValuesInOrder) {
  const double colour[3] = {0.2, 0.4, 0.6};
  Log log = Logged([&] { EXPECT_TRUE(coloured_.SetColour(colour).Ok()); });
  EXPECT_EQ(log, Log{"SetAttributeValue(colour, double[])"});
  EXPECT_EQ(StoredDoubles(coloured_, "colour"), (std::vector<double>{0.2, 0.4, 0.6}));

  double read[3] = {9, 9, 9};
  EXPECT_TRUE(coloured_.GetColour(read).Ok());
  EXPECT_EQ(std::vector<double>(read, read + 3), (std::vector<double>{0.2, 0.4, 0.6}));

  // A null pointer stores an empty list; it does not unset the field.
  log = Logged([&] { EXPECT_TRUE(coloured_.SetColour(nullptr).Ok()); });
  EXPECT_EQ(log, Log{"SetAttributeValue(colour, double[])"});
  EXPECT_EQ(coloured_.HasColour(), 1);
  EXPECT_TRUE(StoredDoubles(coloured_, "colour").empty());

  EXPECT_TRUE(coloured_.UnsetColour().Ok());
  EXPECT_EQ(coloured_.HasColour(), 0);
}

// The getter makes one read and answers its result unchanged; into the caller's buffer it copies
// as many values as a good read supplies, at most three, and into no buffer nothing.
TEST_F(FamiliesTest, TripleGetterWritesOnlyWhatAGoodReadSupplies) {
  ASSERT_TRUE(registration_.Ok());
  struct Case {
    const char* label;
    std::vector<double> stored;  // empty: nothing stored
    bool failRead;
    bool buffer;                   // false: the getter is given a null pointer
    std::vector<double> expected;  // the buffer's first three places afterwards
  };
  // The buffer starts as nines, so an untouched place shows. With 0.5 and 0.7 stored the expected
  // buffer is 0.5, 0.7, 9; with 1, 2, 3, 4 stored it is 1, 2, 3 and the fourth value is dropped.
  const std::vector<Case> cases = {
      {"absent", {}, false, true, {9, 9, 9}},
      {"failed read", {0.1, 0.2, 0.3}, true, true, {9, 9, 9}},
      {"two stored", {0.5, 0.7}, false, true, {0.5, 0.7, 9}},
      {"three stored", {0.1, 0.2, 0.3}, false, true, {0.1, 0.2, 0.3}},
      {"four stored", {1, 2, 3, 4}, false, true, {1, 2, 3}},
      {"absent, no buffer", {}, false, false, {}},
      {"three stored, no buffer", {0.2, 0.4, 0.6}, false, false, {}},
      {"four stored, no buffer", {1, 2, 3, 4}, false, false, {}},
      {"failed read, no buffer", {0.2, 0.4, 0.6}, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new object for each case, so that "absent" really means nothing stored and no list is left
    // over from the case before.
    kovra_test60::Coloured coloured;
    if (!c.stored.empty()) Store(coloured, "colour", c.stored);
    // Set before the direct read as well as the getter's, so both meet the same refusal and their
    // codes can be compared.
    if (c.failRead) kt::FailOperation("GetAttributeValue", "colour");
    Array<double> direct;
    const std::vector<int> answer = Codes(coloured.GetAttributeValue(String("colour"), direct));
    // One place longer than the triple. The fourth holds a 9 that must survive, which would reveal
    // a copy that ran on through a longer stored list.
    double buffer[4] = {9, 9, 9, 9};
    Result result;
    const Log log = Logged([&] { result = coloured.GetColour(c.buffer ? buffer : nullptr); });
    // Lifts the refusal before the next case and before the second GetColour below, which has to
    // succeed.
    kt::ResetHooks();
    EXPECT_EQ(Codes(result), answer) << "the library's answer, unchanged";
    if (c.failRead) {
      EXPECT_TRUE(result.HasError());
    }
    EXPECT_EQ(log, Log{"GetAttributeValue(colour, double[])"});
    if (c.buffer) {
      EXPECT_EQ(std::vector<double>(buffer, buffer + 3), c.expected);
      EXPECT_EQ(buffer[3], 9) << "never past the third place";
    } else if (!c.failRead && c.stored.size() >= 3) {
      // The value stays as it was stored.
      ASSERT_TRUE(coloured.GetColour(buffer).Ok());
      // The call with a null buffer must not have disturbed the stored list, so a second read into
      // a real buffer is compared with its first three values. The branch asks for at least three
      // stored values because begin() + 3 would otherwise pass the end.
      EXPECT_EQ(std::vector<double>(buffer, buffer + 3),
                std::vector<double>(c.stored.begin(), c.stored.begin() + 3));
    }
  }
}

// Five values show that this field, unlike the colour triple, has no length of three built into
// its members: the list goes in and comes out whole and in order.
TEST_F(FamiliesTest, DoubleListPassesTheCallersArrays) {
  Array<double> written;
  for (double value : {1.5, 2.5, 3.5, 4.5, 5.5}) written.Append(value);
  Log log = Logged([&] { EXPECT_TRUE(coloured_.SetSpaceFactors(written).Ok()); });
  EXPECT_EQ(log, Log{"SetAttributeValue(spaceFactors, double[])"});
  EXPECT_EQ(StoredDoubles(coloured_, "spaceFactors"),
            (std::vector<double>{1.5, 2.5, 3.5, 4.5, 5.5}));

  Array<double> read;
  log = Logged([&] { EXPECT_TRUE(coloured_.GetSpaceFactors(read).Ok()); });
  EXPECT_EQ(log, Log{"GetAttributeValue(spaceFactors, double[])"});
  EXPECT_EQ(std::vector<double>(read.GetStorage(), read.GetStorage() + read.GetCount()),
            (std::vector<double>{1.5, 2.5, 3.5, 4.5, 5.5}));

  // An empty list is stored, not an unset.
  Array<double> empty;
  // As with a null colour, storing nothing still leaves the field present. Only UnsetSpaceFactors
  // below makes the Has member answer 0.
  EXPECT_TRUE(coloured_.SetSpaceFactors(empty).Ok());
  EXPECT_EQ(coloured_.HasSpaceFactors(), 1);
  EXPECT_TRUE(StoredDoubles(coloured_, "spaceFactors").empty());

  // The library's answers pass unchanged.
  kt::FailOperation("GetAttributeValue", "spaceFactors");
  EXPECT_EQ(Codes(coloured_.GetSpaceFactors(read)), std::vector<int>{kovra_api::kovraErrorRefused});
  kt::ResetHooks();
  EXPECT_TRUE(coloured_.UnsetSpaceFactors().Ok());
  EXPECT_EQ(coloured_.HasSpaceFactors(), 0);
  // After the unset the member's answer is again compared with that of a direct read, so no
  // particular code for an absent field is assumed.
  EXPECT_EQ(Codes(coloured_.GetSpaceFactors(read)),
            Codes(coloured_.GetAttributeValue(String("spaceFactors"), read)));
}

// Each run is compared with a complete, ordered list of registration calls, so an added, missing
// or moved call fails. Sequenced logs SetVersion right after GetClass; Coloured logs none and has
// SetDeprecated(1) after its base and equivalence classes instead.
TEST_F(FamiliesTest, DeprecatedDerivedClassRegistersNoVersion) {
  const std::string base = kFamilies + ":Sequenced";
  DescribeRun run = RunDescribe("Coloured", kovra_test60::kovraClassColoured);
  EXPECT_EQ(run.result, 1);
  // The base and equivalence classes are both given as the namespace, a colon and "Sequenced". The
  // two fields share a kind but not a length: colour is registered with 3 and spaceFactors with 0,
  // matching the triple and the free list tested above.
  EXPECT_EQ(run.log,
            (Log{"GetClass()", "SetName(Coloured)", "SetSchemaName(ColouredType)",
                 "SetNamespace(" + kFamilies + ", kovra_test)", "SetMakeFunction()",
                 "SetBaseClass(" + base + ")", "SetEquivalenceClass(" + base + ")",
                 "SetDeprecated(1)", "RegisterField(colour, 3)", "SetFieldLength(colour, 3)",
                 "RegisterField(spaceFactors, 3)", "SetFieldLength(spaceFactors, 0)",
                 "SetFieldDeprecated(spaceFactors, 1)"}));

  run = RunDescribe("Sequenced", kovra_test60::kovraClassSequenced);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.log,
            (Log{"GetClass()", "SetVersion(6.0 KOVRAFamiliesTest.xsd)", "SetName(Sequenced)",
                 "SetSchemaName(SequencedType)", "SetNamespace(" + kFamilies + ", kovra_test)",
                 "SetMakeFunction()", "SetBaseClass(" + kCore + ":IdObject)",
                 "SetEquivalenceClass(IdObject)", "RegisterField(sequenceRefs, 6)",
                 "SetFieldClass(sequenceRefs, " + kCore + ":IdObject, 0)",
                 "SetFieldRequired(sequenceRefs, 1)", "RegisterField(direction, 20)",
                 "SetFieldLength(direction, 3)", "RegisterField(position, 20)",
                 "SetFieldLength(position, 3)", "SetFieldRequired(position, 1)"}));
}

}  // namespace
}  // namespace frame_test
