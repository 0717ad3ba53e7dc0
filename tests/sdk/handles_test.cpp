/*
 * Checks what handles and references give once the object behind them has been renamed, replaced
 * or destroyed, and which objects a reference field accepts. Most tests hang a Sample and some
 * parts under one root, store handles on a part in the Sample's fields, destroy the part and read
 * the fields again. What must come back is a reference without a handle whose text is the last id
 * the object had, and resolving it then searches for that id. Several tests compare live counts
 * from before and after, so all they create has to be gone by the final check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "kovra_api/testing.h"
#include "support/live_counts.h"
#include "test_classes.h"

namespace {

using kovra_api::Array;
using kovra_api::Handle;
using kovra_api::Object;
using kovra_api::Reference;
using kovra_api::Result;
using kovra_api::String;
using sdk_test::Add;
using sdk_test::AddPart;
using sdk_test::Qualified;
using sdk_test::Str;
using test_support::Live;
using test_support::LiveCounts;

// A document root "root" whose holders (samples filed under "Item") hold the references.
class HandlesTest : public ::testing::Test {
 protected:
  // The id of the root is stored through the ordinary attribute call, which works here because the
  // fixture's members, the registration among them, are built before SetUp runs.
  void SetUp() override { root.SetAttributeValue("id", String("root")); }

  // Turns a reference list into strings that can be compared in one go. An entry whose object is
  // alive gets "+handle": a live part "a" gives "a+handle", while a plain text "t" gives "t" and a
  // handle on a destroyed part "b" gives "b". The check on the read is an EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  std::vector<std::string> Texts(const Object& holder, const char* field) {
    Array<Reference> list;
    EXPECT_TRUE(holder.GetAttributeValue(field, list).Ok()) << field;
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i) {
      texts.push_back(Str(list[i].GetString()) + (list[i].IsHandle() ? "+handle" : ""));
    }
    return texts;
  }

  // Declared before root so that it is destroyed after it, which keeps the classes registered
  // while the tree of objects is taken down.
  sdk_test::Registration registration;
  sdk_test::Assembly root;
};

// Every way the library or the application destroys an object; the handles on it, wherever they
// are (in each reference field form, in a caller's reference, a bare handle), read as gone, and a
// destroyed IdObject's id stays as the text and still resolves by id.
TEST_F(HandlesTest, HandlesOnADestroyedObjectReadAsItsKeptIdWithoutAnObject) {
  // One way for an object to go. Both functions get the holder made for that row, and destroy must
  // end the life of the very part that make returned.
  struct Case {
    const char* label;
    std::function<Object*(Object& holder)> make;  // a part with the id "gone"
    std::function<void(Object& holder, Object* part)> destroy;
  };
  const std::vector<Case> cases = {
      {"deleted by the application",
       [](Object&) {
         // This part never joins the tree, so nothing else owns it and the row deletes it itself.
         Object* part = sdk_test::Create(Qualified("Part"));
         part->SetAttributeValue("id", String("gone"));
         return part;
       },
       [](Object&, Object* part) { delete part; }},
      {"deleted as a child", [&](Object&) { return AddPart(root, "Part", "gone"); },
       [&](Object&, Object* part) { ASSERT_TRUE(root.DeleteElement(part).Ok()); }},
      {"deleted by its key", [&](Object&) { return AddPart(root, "Part", "gone"); },
       [&](Object&, Object*) { ASSERT_TRUE(root.DeleteElementsByField("Part").Ok()); }},
      {"replaced as the single child",
       [&](Object& holder) { return AddPart(holder, "Single", "gone"); },
       [&](Object& holder, Object*) { Add(holder, Qualified("Part"), "Single"); }},
      {"deleted with its owner",
       [&](Object& holder) {
         // Puts the part one level deeper, inside a Sample of its own. The row then deletes that
         // owner, found through GetOwner, and never names the part, which has to go along with it.
         Object* owner = Add(holder, Qualified("Sample"), "Any");
         return AddPart(*owner, "Child", "gone");
       },
       [&](Object& holder, Object* part) {
         ASSERT_TRUE(holder.DeleteElement(part->GetOwner()).Ok());
       }},
  };
  // Each row removes its holder and the successor part again, so after the loop the counts must be
  // equal to these.
  const LiveCounts before = Live();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Object* holder = Add(root, Qualified("Sample"), "Item");
    Object* part = c.make(*holder);
    // Lives until the end of the row, whereas the reference mine ends with the block below. The
    // reads after the block therefore depend on what the fields keep, not on a caller's copy.
    const Handle handle(part);
    {
      const Reference mine(handle);
      ASSERT_TRUE(holder->SetAttributeValue("partRef", mine).Ok());
      // A plain text goes in first, so the list holds both kinds of entry and the handle sits at
      // index 1. Its neighbour and its position must both survive the destruction.
      ASSERT_TRUE(holder->AddAttributeValue("partRefs", Reference(String("kept"))).Ok());
      ASSERT_TRUE(holder->AddAttributeValue("partRefs", mine).Ok());
      ASSERT_TRUE(holder->SetAttributeValue("contextRef", mine).Ok());
      ASSERT_TRUE(holder->AddAttributeValue("links", mine).Ok());
      c.destroy(*holder, part);

      EXPECT_EQ(handle.GetObject(), nullptr);
      // A handle whose object is gone equals an empty one, so a comparison cannot tell "was set
      // once" from "never set".
      EXPECT_TRUE(handle == Handle());
      EXPECT_FALSE(mine.IsHandle());
      EXPECT_EQ(Str(mine.GetString()), "gone");
    }
    for (const char* field : {"partRef", "contextRef"}) {
      Reference reference;
      ASSERT_TRUE(holder->GetAttributeValue(field, reference).Ok()) << field;
      EXPECT_FALSE(reference.IsHandle()) << field;
      EXPECT_EQ(reference.GetHandle().GetObject(), nullptr) << field;
      EXPECT_EQ(Str(reference.GetString()), "gone") << field;
      String text;
      ASSERT_TRUE(holder->GetAttributeValue(field, text).Ok()) << field;
      EXPECT_EQ(Str(text), "gone") << field;
    }
    EXPECT_EQ(Texts(*holder, "partRefs"), (std::vector<std::string>{"kept", "gone"}));
    EXPECT_EQ(Texts(*holder, "links"), (std::vector<std::string>{"gone"}));

    // Unresolved, and named by its kept id; a URI text that is a bare id resolves nowhere.
    Reference target;
    Result result = holder->ResolveAttributeValue("partRef", target, nullptr);
    EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorUnresolved);
    EXPECT_EQ(Str(result.GetMessage()), "Sample field \"partRef\": cannot resolve \"gone\"");
    EXPECT_EQ(holder->ResolveAttributeValue("contextRef", target, nullptr).GetErrorCode(0),
              kovra_api::kovraErrorUnresolved);
    Array<Reference> targets;
    // A failed list resolve still delivers one entry for each stored one. The entry that could not
    // be resolved has no object, which keeps the indices in line with the field.
    result = holder->ResolveAttributeValue("links", targets, nullptr);
    EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorUnresolved);
    ASSERT_EQ(targets.GetCount(), 1);
    EXPECT_EQ(targets[0].GetHandle().GetObject(), nullptr);

    // The kept id finds an object that has it now.
    Object* successor = AddPart(root, "Part", "gone");
    ASSERT_TRUE(holder->ResolveAttributeValue("partRef", target, nullptr).Ok());
    EXPECT_EQ(target.GetHandle().GetObject(), successor);
    // Entry 0, "kept", cannot be found, so the call reports an error, yet entry 1 is resolved to
    // the successor in the same call. An error here does not mean that the list is useless.
    ASSERT_TRUE(holder->ResolveAttributeValue("partRefs", targets, nullptr).HasError())
        << "\"kept\" is nowhere";
    ASSERT_EQ(targets.GetCount(), 2);
    EXPECT_EQ(targets[1].GetHandle().GetObject(), successor);
    // A successor left in the tree would answer the next row's lookup of "gone", which has to fail
    // first.
    ASSERT_TRUE(root.DeleteElement(successor).Ok());
    ASSERT_TRUE(root.DeleteElement(holder).Ok());
  }
  EXPECT_EQ(Live(), before);
}

TEST_F(HandlesTest, AHandleOnAnObjectWithoutAnIdReadsAsNothingOnceItIsGone) {
  Object* holder = Add(root, Qualified("Sample"), "Item");
  Object* other = Add(*holder, Qualified("Other"), "Any");
  ASSERT_TRUE(holder->SetAttributeValue("contextRef", Reference(Handle(other))).Ok());
  // Destroys other, the only child filed under "Any". It has no id, so nothing can be kept as
  // text.
  ASSERT_TRUE(holder->DeleteElementsByField("Any").Ok());
  Reference reference(String("untouched"));
  // The read succeeds because the field still has a value, though neither handle nor text is left
  // in it. The reference starts with a text to show that the read clears it.
  ASSERT_TRUE(holder->GetAttributeValue("contextRef", reference).Ok());
  EXPECT_FALSE(reference.IsHandle());
  EXPECT_EQ(reference.GetString().GetData(), nullptr);
  EXPECT_EQ(Str(holder->ResolveAttributeValue("contextRef", reference, nullptr).GetMessage()),
            "Sample field \"contextRef\": cannot resolve an empty reference");
}

// The id kept is the one of the moment the object went, not of the moment it was last read.
TEST_F(HandlesTest, TheKeptIdIsTheLastOneTheObjectHad) {
  auto* part = new sdk_test::Part;
  part->SetAttributeValue("id", String("first"));
  Object* holder = Add(root, Qualified("Sample"), "Item");
  holder->SetAttributeValue("partRef", Reference(Handle(part)));
  Reference read;
  // Takes a copy while the id is still "first". After the rename and the delete, both this copy
  // and a new read must give "last", so the text cannot have been fixed when the copy was made.
  ASSERT_TRUE(holder->GetAttributeValue("partRef", read).Ok());
  EXPECT_EQ(Str(read.GetString()), "first");
  part->SetAttributeValue("id", String("last"));
  delete part;
  EXPECT_EQ(Str(read.GetString()), "last");
  ASSERT_TRUE(holder->GetAttributeValue("partRef", read).Ok());
  EXPECT_EQ(Str(read.GetString()), "last");
}

// Array moves references as raw bytes; the shared link must not care.
TEST_F(HandlesTest, HandlesSurviveRelocationAsRawBytes) {
  const LiveCounts before = Live();
  {
    auto* part = new sdk_test::Part;
    part->SetAttributeValue("id", String("moved"));
    Array<Reference> references;
    // Forty appends give the array cause to grow, and RemoveAt(0) then shifts the other 39 down
    // one place. Each must still reach the part, and must still learn of its end when it is
    // deleted.
    for (int i = 0; i < 40; ++i) references.Append(Reference(Handle(part)));
    references.RemoveAt(0);
    for (int i = 0; i < references.GetCount(); ++i) {
      ASSERT_EQ(references[i].GetHandle().GetObject(), part);
    }
    delete part;
    for (int i = 0; i < references.GetCount(); ++i) {
      EXPECT_FALSE(references[i].IsHandle());
      EXPECT_EQ(Str(references[i].GetString()), "moved");
    }
  }
  EXPECT_EQ(Live(), before);
}

// Once the object is gone a handle may hold the link's last share: assigning it (or its
// reference) to itself must take the share before it gives one back. Each holds the only share.
TEST_F(HandlesTest, AHandleAssignedToItselfKeepsTheLinkOfAGoneObject) {
  auto* part = new sdk_test::Part;
  Handle handle(part);
  delete part;
  // The alias makes the next assignment a self-assignment that compilers do not warn about.
  const Handle& sameHandle = handle;
  handle = sameHandle;
  EXPECT_EQ(handle.GetObject(), nullptr);

  part = new sdk_test::Part;
  part->SetAttributeValue("id", String("kept"));
  // Braces again keep this from being read as the declaration of a function with a Handle
  // parameter.
  Reference reference{Handle(part)};
  delete part;
  const Reference& sameReference = reference;
  reference = sameReference;
  EXPECT_FALSE(reference.IsHandle());
  EXPECT_EQ(Str(reference.GetString()), "kept");
}

// After the object's first handle, copying and reading handles allocates nothing.
TEST_F(HandlesTest, ALiveHandleReadsAsBeforeWithoutAllocating) {
  sdk_test::Part part;
  part.SetAttributeValue("id", String("p1"));
  // Making the first handle on an object may allocate the link that later ones share, so it comes
  // before the counter is read.
  const Handle first(&part);
  const long allocations = sdk_test::HeapAllocations();
  Handle second(&part);
  const Handle copy(first);
  second = copy;
  const Reference reference(copy);
  EXPECT_EQ(reference.GetHandle().GetObject(), &part);
  EXPECT_TRUE(reference.IsHandle());
  // The part is alive and has the id "p1", yet a reference made from a handle gives no text. The
  // id takes its place as text only once the object is gone, or when the reference is read from a
  // field.
  EXPECT_EQ(reference.GetString().GetData(), nullptr) << "no text of its own";
  EXPECT_TRUE(second == first);
  EXPECT_EQ(sdk_test::HeapAllocations(), allocations);
}

TEST_F(HandlesTest, IdReferenceFieldsTakeOnlyObjectsOfTheirClass) {
  Object* holder = Add(root, Qualified("Sample"), "Item");
  Object* part = AddPart(root, "Part", "p1");
  Object* special = Add(root, Qualified("SpecialPart"), "Part");
  special->SetAttributeValue("id", String("s1"));
  Object* other = Add(*holder, Qualified("Other"), "Any");
  sdk_test::Part unbound;
  unbound.InitData(0);

  // The messages give the required class by its quoted, qualified name and the refused object by
  // its short one, so the expected texts are put together from both.
  const std::string idObject = "\"" + sdk_test::LibraryQualified("IdObject") + "\"";
  const std::string specialPart = "\"" + Qualified("SpecialPart") + "\"";
  struct Case {
    const char* field;
    Object* target;
    std::string message;  // empty: taken
  };
  // A class also accepts what derives from it, but not the reverse: a SpecialPart fits a field for
  // IdObject, while a plain Part is refused by "specialRefs". An object without a class fits
  // nowhere.
  const std::vector<Case> cases = {
      {"partRef", part, ""},
      {"partRef", special, ""},
      {"partRef", other,
       "Sample field \"partRef\" takes objects of " + idObject + ", not Other (no IdObject)"},
      {"partRef", &unbound,
       "Sample field \"partRef\" takes objects of " + idObject + ", not an object without a class"},
      {"partRefs", other,
       "Sample field \"partRefs\" takes objects of " + idObject + ", not Other (no IdObject)"},
      {"specialRefs", special, ""},
      {"specialRefs", part,
       "Sample field \"specialRefs\" takes objects of " + specialPart + ", not Part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.message);
    const bool single = std::string(c.field) == "partRef";
    // What was there before must stay when the write is refused.
    if (single) {
      holder->SetAttributeValue(c.field, String("before"));
    } else {
      Array<Reference> list;
      list.Append(Reference(String("before")));
      holder->SetAttributeValue(c.field, list);
    }
    std::vector<Result> results;
    if (single) {
      results.push_back(holder->SetAttributeValue(c.field, Reference(Handle(c.target))));
    } else {
      Array<Reference> list;
      // Because a valid entry stands ahead of the tested one, a write that stored entries while
      // checking them would leave this one behind. A refused list must leave the field at just
      // "before".
      list.Append(Reference(Handle(special)));  // taken by both lists
      list.Append(Reference(Handle(c.target)));
      results.push_back(holder->SetAttributeValue(c.field, list));
      results.push_back(holder->AddAttributeValue(c.field, Reference(Handle(c.target))));
    }
    for (const Result& result : results) {
      if (c.message.empty()) {
        EXPECT_TRUE(result.Ok()) << Str(result.GetMessage());
      } else {
        EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorWrongTarget);
        EXPECT_EQ(Str(result.GetMessage()), c.message);
      }
    }
    if (!c.message.empty()) {
      if (single) {
        String text;
        holder->GetAttributeValue(c.field, text);
        EXPECT_EQ(Str(text), "before") << "nothing changed";
      } else {
        EXPECT_EQ(Texts(*holder, c.field), (std::vector<std::string>{"before"}))
            << "nothing changed";
      }
    }
  }
  // URI fields take any object; a text is no object to check.
  EXPECT_TRUE(holder->SetAttributeValue("contextRef", Reference(Handle(other))).Ok());
  EXPECT_TRUE(holder->AddAttributeValue("links", Reference(Handle(other))).Ok());
  EXPECT_TRUE(holder->SetAttributeValue("specialRefs", Array<Reference>()).Ok());
  // The text is the id of a plain Part, and a handle on that part was refused by this field above.
  // As a text it is taken, since the class is checked only for handles.
  EXPECT_TRUE(holder->AddAttributeValue("specialRefs", Reference(String("p1"))).Ok());
}

// A list read and written back unchanged keeps its entries: handles stay handles and keep
// following their objects (a later id, a destruction), texts stay texts.
TEST_F(HandlesTest, AListReadAndWrittenBackKeepsEveryEntry) {
  const LiveCounts before = Live();
  for (const char* field : {"partRefs", "links"}) {
    SCOPED_TRACE(field);
    Object* holder = Add(root, Qualified("Sample"), "Item");
    Object* kept = AddPart(root, "Part", "a");
    Object* doomed = AddPart(root, "Part", "b");
    // The three entries cover a handle that stays alive, a plain text, and a handle whose object
    // is destroyed halfway through.
    holder->AddAttributeValue(field, Reference(Handle(kept)));
    holder->AddAttributeValue(field, Reference(String("t")));
    holder->AddAttributeValue(field, Reference(Handle(doomed)));

    Array<Reference> list;
    ASSERT_TRUE(holder->GetAttributeValue(field, list).Ok());
    ASSERT_TRUE(holder->SetAttributeValue(field, list).Ok());
    EXPECT_EQ(Texts(*holder, field), (std::vector<std::string>{"a+handle", "t", "b+handle"}));

    // If the write-back had turned handles into texts, the list would still say "a" here.
    // "a2+handle" shows that the entry still follows its object, and "b" without the suffix that
    // the other one has noticed its object's end.
    kept->SetAttributeValue("id", String("a2"));
    ASSERT_TRUE(root.DeleteElement(doomed).Ok());
    EXPECT_EQ(Texts(*holder, field), (std::vector<std::string>{"a2+handle", "t", "b"}));

    // Again with the gone entry in the list as read.
    ASSERT_TRUE(holder->GetAttributeValue(field, list).Ok());
    ASSERT_TRUE(holder->SetAttributeValue(field, list).Ok());
    kept->SetAttributeValue("id", String("a3"));
    EXPECT_EQ(Texts(*holder, field), (std::vector<std::string>{"a3+handle", "t", "b"}));

    // A resolved reference written into a field follows its object as well.
    Array<Reference> resolved;
    // "t" and "b" name no object in the tree, so this resolve reports an error, which is ignored.
    // Only entry 0, the live part, matters for the check below.
    holder->ResolveAttributeValue(field, resolved, nullptr);
    ASSERT_TRUE(holder->SetAttributeValue(field, resolved).Ok());
    kept->SetAttributeValue("id", String("a4"));
    EXPECT_EQ(Texts(*holder, field)[0], "a4+handle");

    // Empties the tree for the next field and for the live counts compared at the end.
    ASSERT_TRUE(root.DeleteElement(kept).Ok());
    ASSERT_TRUE(root.DeleteElement(holder).Ok());
  }
  EXPECT_EQ(Live(), before);
}

}  // namespace
