/*
 * Pins down how the library's array grows, copies, shrinks and releases its elements. Capacity and
 * storage addresses show when a block is replaced, while process-wide counts of live references
 * and strings show whether elements are copied and destroyed exactly once. Those counts are
 * compared with a value taken at the start of a test, with the arrays in an inner scope so that
 * their destructors have run before the final check. Refused blocks are injected to test growth
 * that fails, and subclasses overriding SetAt reveal which items are placed one by one and which
 * are copied as a block.
 */
#include "kovra_api/Array.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "kovra_api/Reference.h"
#include "kovra_api/testing.h"
#include "support/text.h"

namespace {

using kovra_api::Array;
using kovra_api::Reference;
using kovra_api::String;
using kovra_api::testing::LiveReferences;
using kovra_api::testing::LiveStrings;
using test_support::Str;

// Longer than a string's inline storage: its units take a block of their own.
const char* const kLong = "a text well beyond the inline storage of a library string";

// Looks at raw bytes and not at values, so it can also be used on slots past the count, where no
// constructed element lives. The slot must still lie within the capacity.
template <class T>
bool AllZero(const T* element) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(element);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// Growth happens only when the new count exceeds the capacity, and then gives twice that new
// count: count 2 gives 4, count 5 gives 10, count 11 gives 22 and count 23 gives 46. The first
// append is the exception, with a capacity of 1 and not 2.
TEST(ArrayTest, SingleAppendsGrowToTwiceTheCount) {
  // Capacity after the append that made the count (index + 1).
  const std::vector<int> expected = {1,  4,  4,  4,  10, 10, 10, 10, 10, 10, 22, 22,
                                     22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 46};
  Array<int> values;
  EXPECT_EQ(values.GetStorage(), nullptr);
  EXPECT_EQ(values.GetCapacity(), 0);
  for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
    EXPECT_EQ(values.Append(i * 10), i + 1);
    EXPECT_EQ(values.GetCapacity(), expected[i]) << "count " << i + 1;
  }
  for (int i = 0; i < values.GetCount(); ++i) EXPECT_EQ(values[i], i * 10);
}

TEST(ArrayTest, AppendOfSeveralItems) {
  const double items[] = {1.5, 2.5, 3.5, 4.5, 5.5};
  struct Case {
    int n;
    const double* items;
    int count;
    int capacity;
  };
  // A count of zero or less, or null items, appends nothing and takes no storage. One item onto an
  // empty array gets exactly one slot, as a single append does; two or five get twice the new
  // count.
  const std::vector<Case> cases = {
      {0, items, 0, 0}, {-1, items, 0, 0}, {2, nullptr, 0, 0},
      {1, items, 1, 1}, {2, items, 2, 4},  {5, items, 5, 10},
  };
  for (const Case& c : cases) {
    Array<double> values;
    EXPECT_EQ(values.Append(c.n, c.items), c.count) << "n " << c.n;
    EXPECT_EQ(values.GetCount(), c.count);
    EXPECT_EQ(values.GetCapacity(), c.capacity) << "n " << c.n;
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(values[i], items[i]);
  }
}

TEST(ArrayTest, FiveDoublesOntoTwoLandAtTheEndInOrder) {
  Array<double> values;
  values.Append(-1.0);
  values.Append(-2.0);
  const double items[] = {10.0, 20.0, 30.0, 40.0, 50.0};
  EXPECT_EQ(values.Append(5, items), 7);
  const std::vector<double> expected = {-1.0, -2.0, 10.0, 20.0, 30.0, 40.0, 50.0};
  ASSERT_EQ(values.GetCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(values.GetAt(i), expected[i]);
  // Two single appends left a capacity of 4. Seven elements do not fit, so the new capacity is 2 *
  // 7 = 14, and slot 7 checked below is the first unused one.
  EXPECT_EQ(values.GetCapacity(), 14);
  EXPECT_TRUE(AllZero(&values.GetStorage()[7])) << "storage past the count is zero";
}

// Each reference appended is its own copy: reading after the source is gone must be clean.
TEST(ArrayTest, FiveReferencesOntoANonEmptyArrayAreOwnCopies) {
  const int before = LiveReferences();
  {
    Array<Reference> target;
    target.Append(Reference(String("existing")));
    {
      Array<Reference> source;
      for (int i = 0; i < 5; ++i) {
        source.Append(Reference(String(("entry " + std::to_string(i)).c_str())));
      }
      EXPECT_EQ(target.Append(source.GetCount(), source.GetStorage()), 6);
      // Different text addresses show that the copy does not borrow the source's characters, which
      // are gone once the inner scope ends.
      EXPECT_NE(target[1].GetString().GetData(), source[0].GetString().GetData());
    }
    ASSERT_EQ(target.GetCount(), 6);
    EXPECT_EQ(Str(target[0].GetString()), "existing");
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(Str(target[i + 1].GetString()), "entry " + std::to_string(i));
    // The one existing reference plus the five copies; the source's own five were destroyed with
    // it.
    EXPECT_EQ(LiveReferences(), before + 6);
  }
  EXPECT_EQ(LiveReferences(), before);
}

TEST(ArrayTest, RemoveAtShiftsTheRestDownAndZeroesTheFreedSlot) {
  const int before = LiveReferences();
  Array<Reference> references;
  for (const char* text : {"a", "b", "c"}) references.Append(Reference(String(text)));
  const int capacity = references.GetCapacity();
  Reference* storage = references.GetStorage();

  // Indexes just outside 0 to 2 are ignored: nothing is removed and nothing is destroyed.
  references.RemoveAt(-1);
  references.RemoveAt(3);
  EXPECT_EQ(references.GetCount(), 3);
  EXPECT_EQ(LiveReferences(), before + 3);

  references.RemoveAt(0);
  EXPECT_EQ(LiveReferences(), before + 2) << "the removed element was destroyed";
  ASSERT_EQ(references.GetCount(), 2);
  EXPECT_EQ(Str(references[0].GetString()), "b");
  EXPECT_EQ(Str(references[1].GetString()), "c");
  // Slot 2 held "c" before the shift. It must be cleared without a destructor call, since the
  // element now lives in slot 1 and the live count drops by one only.
  EXPECT_TRUE(AllZero(&storage[2]));
  EXPECT_EQ(references.GetCapacity(), capacity);
  EXPECT_EQ(references.GetStorage(), storage);
}

// What a shrinking resize cuts off is destroyed and cleared; the storage stays. An append after
// it and the array's end then leave no string behind.
TEST(ArrayTest, ShrinkingResizeDestroysWhatItCutsOffAndKeepsTheStorage) {
  const int strings = LiveStrings();
  const int references = LiveReferences();
  {
    Array<Reference> list;
    for (int i = 0; i < 4; ++i) list.Append(Reference(String(kLong)));
    Reference* storage = list.GetStorage();
    const int capacity = list.GetCapacity();
    list.Resize(2, 1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetCapacity(), capacity);
    EXPECT_EQ(list.GetStorage(), storage);
    EXPECT_EQ(LiveReferences(), references + 2);
    EXPECT_TRUE(AllZero(&storage[2]) && AllZero(&storage[3]));
    // A negative count is ignored; it does not empty the array.
    list.Resize(-3, 1);
    EXPECT_EQ(list.GetCount(), 2);
    // Reuses slot 2, which the resize cleared. The long text matters here: a string left behind in
    // that slot would keep its own block and show up in the live string count after the scope.
    list.Append(Reference(String(kLong)));
    EXPECT_EQ(Str(list[2].GetString()), kLong);
  }
  EXPECT_EQ(LiveStrings(), strings) << "no string of a cut element is left";
  EXPECT_EQ(LiveReferences(), references);

  Array<double> values;
  const double items[] = {1.0, 2.0, 3.0, 4.0};
  values.Append(4, items);
  const int capacity = values.GetCapacity();
  // With growth on, a new block would have spare room; with 0 as the second argument, a capacity
  // of 4 becomes 5.
  values.Resize(capacity + 1, 0);  // growth off: exactly the count
  EXPECT_EQ(values.GetCapacity(), capacity + 1);
  EXPECT_EQ(values[3], 4.0) << "the counted elements moved along";
}

// A refused block changes nothing: count, capacity, storage and elements stay, and an append
// answers the count the array had, so that its caller can tell.
TEST(ArrayTest, ARefusedBlockLeavesTheArrayAsItWas) {
  const int references = LiveReferences();
  {
    sdk_test::RefuseNothrowBlock(1);
    Array<Reference> refused(4);
    EXPECT_EQ(refused.GetCapacity(), 0) << "no capacity without its block";
    EXPECT_EQ(refused.GetStorage(), nullptr);
    sdk_test::RefuseNothrowBlock(1);
    EXPECT_EQ(refused.Append(Reference(String("a"))), 0);
    EXPECT_EQ(refused.GetCount(), 0);

    // Built before any refusal is armed for the cases, so making these items cannot use it up.
    const Reference three[] = {Reference(String("x")), Reference(String("y")),
                               Reference(String(kLong))};
    struct Case {
      const char* label;
      std::function<int(Array<Reference>&)> grow;  // answers what the append answers, or -1
    };
    const std::vector<Case> cases = {
        {"one item", [&](Array<Reference>& list) { return list.Append(three[0]); }},
        {"several items", [&](Array<Reference>& list) { return list.Append(3, three); }},
        {"its own element", [](Array<Reference>& list) { return list.Append(list[0]); }},
        {"a resize",
         [](Array<Reference>& list) {
           list.Resize(list.GetCapacity() + 1, 1);
           // A resize has no count to answer, so -1 tells the loop to skip that check.
           return -1;
         }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      Array<Reference> list;
      // Without growth the capacity is exactly 2, so each case below needs a new block and meets
      // the refusal. With spare room an append would succeed and prove nothing.
      list.Resize(2, 0);  // full: the next append grows
      list.SetAt(0, Reference(String("first")));
      list.SetAt(1, Reference(String(kLong)));
      Reference* storage = list.GetStorage();
      sdk_test::RefuseNothrowBlock(1);
      const int answer = c.grow(list);
      // Withdraws a refusal that is still armed, so that the final append of this case gets its
      // block.
      sdk_test::RefuseNothrowBlock(0);
      if (answer >= 0) {
        EXPECT_EQ(answer, 2);
      }
      EXPECT_EQ(list.GetCount(), 2);
      EXPECT_EQ(list.GetCapacity(), 2);
      EXPECT_EQ(list.GetStorage(), storage);
      EXPECT_EQ(Str(list[0].GetString()), "first");
      EXPECT_EQ(Str(list[1].GetString()), kLong);
      // Shows that the failed growth left the array usable, not merely unchanged to look at.
      EXPECT_EQ(list.Append(3, three), 5) << "the next block is given";
    }
  }
  EXPECT_EQ(LiveReferences(), references);
}

TEST(ArrayTest, ClearZeroesTheCountedElementsAndKeepsTheStorage) {
  Array<int> values(6);
  EXPECT_EQ(values.GetCapacity(), 6);
  EXPECT_EQ(values.GetCount(), 0);
  for (int i = 1; i <= 3; ++i) values.Append(i);
  int* storage = values.GetStorage();
  values.Clear();
  EXPECT_EQ(values.GetCount(), 0);
  EXPECT_EQ(values.GetCapacity(), 6);
  EXPECT_EQ(values.GetStorage(), storage);
  // Goes past the three elements that were counted: slots 3 to 5 were never filled and must be
  // zero as well.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(storage[i], 0);
}

TEST(ArrayTest, DestructionDestroysEachReferenceOnceAndReleasesTheStorage) {
  const int before = LiveReferences();
  {
    Array<Reference> references;
    for (int i = 0; i < 5; ++i) references.Append(Reference());
    EXPECT_EQ(LiveReferences(), before + 5);
  }
  EXPECT_EQ(LiveReferences(), before);

  auto counts = kovra_api::testing::GetAllocatorCounts();
  { Array<double> empty; }
  EXPECT_EQ(kovra_api::testing::GetAllocatorCounts().deallocates, counts.deallocates)
      << "an empty array releases nothing";
  {
    Array<double> values;
    values.Append(1.0);
    // Taken after the append and just before the scope ends, so the difference of one is the
    // destructor's release alone.
    counts = kovra_api::testing::GetAllocatorCounts();
  }
  EXPECT_EQ(kovra_api::testing::GetAllocatorCounts().deallocates, counts.deallocates + 1);
}

// Growing releases the old storage; an item taken from it must be copied first.
TEST(ArrayTest, AppendingItsOwnElementsIsSafe) {
  const int before = LiveReferences();
  {
    Array<Reference> references;
    references.Append(Reference(String("only")));
    ASSERT_EQ(references.GetCount(), references.GetCapacity()) << "the next append grows";
    references.Append(references[0]);
    ASSERT_EQ(references.GetCount(), 2);
    EXPECT_EQ(Str(references[1].GetString()), "only");

    // This append does not grow: the capacity became 4 with the second element, and 2 + 2 fits.
    // Source and target are then slots of the same block, 0 and 1 read while 2 and 3 are written.
    references.Append(references.GetCount(), references.GetStorage());
    ASSERT_EQ(references.GetCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Str(references[i].GetString()), "only");

    Array<int> values;
    values.Append(7);
    values.Append(values[0]);
    values.Append(values.GetCount(), values.GetStorage());
    ASSERT_EQ(values.GetCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i], 7);
  }
  EXPECT_EQ(LiveReferences(), before);
}

// Whoever fills an array does so through its own virtual operations; past the first three items,
// only plain data goes as one block.
template <class T>
struct Counting : Array<T> {
  void SetAt(int index, const T& item) override {
    ++placed;
    Array<T>::SetAt(index, item);
  }
  int placed = 0;
};

TEST(ArrayTest, AppendsPlaceThroughTheVirtualSetAtAndCopyOnlyPlainDataAsABlock) {
  Counting<double> doubles;
  const double items[] = {1, 2, 3, 4, 5};
  // Appending through the base type shows that the array itself dispatches to the override, and
  // not just a caller holding the derived type.
  Array<double>& asBase = doubles;
  asBase.Append(9.0);
  asBase.Append(5, items);
  EXPECT_EQ(doubles.placed, 4) << "one single append, then three items; two by the block copy";
  // Index 5 holds the last of the five items, one of the two that went by the block copy, so that
  // path is checked for its value too.
  EXPECT_EQ(doubles[5], 5.0);

  // Handle references copy to identical bytes, yet each must be copy-constructed.
  const int before = LiveReferences();
  {
    Counting<Reference> references;
    Array<Reference> source;
    for (int i = 0; i < 5; ++i) source.Append(Reference(kovra_api::Handle(nullptr)));
    references.Append(source.GetCount(), source.GetStorage());
    // All five go through SetAt, although their bytes match after the first three. A block copy
    // would bypass the copy constructor and upset the live count checked after the scope.
    EXPECT_EQ(references.placed, 5);
  }
  EXPECT_EQ(LiveReferences(), before);

  struct Doubling : Array<int> {
    void SetAt(int index, const int& item) override { Array<int>::SetAt(index, item * 2); }
  };
  Doubling values;
  const int ints[] = {1, 2, 3, 4, 5};
  values.Append(5, ints);
  // The item at index 4 lies past the first three, where a block copy could take over. It would
  // leave 5 there; 10 shows that the override still placed it.
  EXPECT_EQ(values[4], 10) << "placed bytes differ from the items: no block copy";
}

}  // namespace
