/*
 * Exercises a string that stores 16-bit units and hands out a UTF-8 narrow form on request. Texts
 * enter through constructors and assignments, are read back as units through GetData and GetLength
 * or as bytes through Str, and are compared in both forms. Texts of up to 31 units stay inside the
 * object and longer ones take a block, so many tests run over lengths on both sides of that limit.
 * Counts of live strings and allocator blocks, taken before and after, show what was not released.
 * Near the end, blocks are refused on purpose to check how a lost text reads and is reported.
 */
#include "kovra_api/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "kovra_api/Array.h"
#include "kovra_api/testing.h"
#include "support/text.h"
#include "test_classes.h"

namespace {

using kovra_api::String;
using test_support::Str;

// No data gives an empty list, the same as an empty text, so tests that must tell the two apart
// look at GetData themselves.
std::vector<unsigned short> Units(const String& text) {
  if (text.GetData() == nullptr) return {};
  return std::vector<unsigned short>(text.GetData(), text.GetData() + text.GetLength());
}

TEST(StringTest, SixteenBitTextReadsToTheTerminatorOrTakesTheGivenLength) {
  const char16_t text[] = u"ab\0cd";  // an embedded zero: only an explicit length passes it
  const String upToTerminator(text);
  const String explicitLength(text, 5);
  const String shorter(text, 1);
  const String none(static_cast<const char16_t*>(nullptr), 3);

  EXPECT_EQ(Units(upToTerminator), (std::vector<unsigned short>{'a', 'b'}));
  EXPECT_EQ(Units(explicitLength), (std::vector<unsigned short>{'a', 'b', 0, 'c', 'd'}));
  EXPECT_EQ(Units(shorter), (std::vector<unsigned short>{'a'}));
  EXPECT_EQ(explicitLength.GetData()[5], 0) << "the copy is zero-terminated";
  EXPECT_EQ(none.GetData(), nullptr);
  EXPECT_NE(upToTerminator.GetData(), reinterpret_cast<const unsigned short*>(text))
      << "the string owns a copy";
}

TEST(StringTest, NoDataAndEmptyTextAreBothEmptyButOnlyOneHasData) {
  const String none;
  const String fromNullNarrow(static_cast<const char*>(nullptr));
  const String emptyNarrow("");
  const String emptyWide(u"", 0);

  for (const String* s : {&none, &fromNullNarrow}) {
    EXPECT_EQ(s->GetData(), nullptr);
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_STREQ(static_cast<const char*>(*s), "") << "never null";
  }
  for (const String* s : {&emptyNarrow, &emptyWide}) {
    ASSERT_NE(s->GetData(), nullptr);
    EXPECT_EQ(s->GetData()[0], 0);
    EXPECT_EQ(s->GetLength(), 0);
    EXPECT_TRUE(s->IsEmpty());
  }
  EXPECT_FALSE(String("x").IsEmpty());
}

// One text in both forms: narrow is zero-terminated UTF-8, well formed or not, and units is what
// decoding it must give. Both parameterised suites below share it.
struct Conversion {
  const char* narrow;
  std::vector<unsigned short> units;
};

// Test names show the bytes.
void PrintTo(const Conversion& conversion, std::ostream* out) {
  // GoogleTest finds this function by argument-dependent lookup and uses it to print the
  // parameter. Bytes outside printable ASCII become two hex digits: 0xc3 splits into 12 and 3 and
  // prints as <c3>.
  static const char digits[] = "0123456789abcdef";
  for (const char* p = conversion.narrow; *p != 0; ++p) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed, and the shifted
    // value would index before the digits.
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte < 0x7f) {
      *out << static_cast<char>(byte);
    } else {
      *out << '<' << digits[byte >> 4] << digits[byte & 15] << '>';
    }
  }
}

class NarrowToWideTest : public ::testing::TestWithParam<Conversion> {};

// The way back starts from a new string made of the units alone, so the bytes have to be encoded
// again and cannot be left over from the input.
TEST_P(NarrowToWideTest, DecodesUtf8AndRoundTrips) {
  const String text(GetParam().narrow);
  EXPECT_EQ(Units(text), GetParam().units);
  EXPECT_EQ(Str(String(text.GetData(), text.GetLength())), GetParam().narrow);
}

// The literal with the euro sign is split because a hex escape would take in the 5 that follows.
// For the character outside the BMP, U+1D11E less 0x10000 is 0xD11E; its upper bits 0x34 give
// 0xD834 and its lower ten bits 0x11E give 0xDD1E.
INSTANTIATE_TEST_SUITE_P(Texts, NarrowToWideTest,
                         ::testing::Values(Conversion{"plain", {'p', 'l', 'a', 'i', 'n'}},
                                           Conversion{"caf\xc3\xa9", {'c', 'a', 'f', 0x00E9}},
                                           Conversion{"\xe2\x82\xac"
                                                      "5",
                                                      {0x20AC, '5'}},
                                           Conversion{"\xf0\x9d\x84\x9e",
                                                      {0xD834, 0xDD1E}},  // outside the BMP
                                           Conversion{"\xef\xbf\xbf", {0xFFFF}}));

// Separate from the suite above because these inputs do not survive a round trip: the replacement
// character encodes as other bytes than the ones read.
class MalformedUtf8Test : public ::testing::TestWithParam<Conversion> {};

// Each malformed sequence (its longest valid prefix) becomes one U+FFFD.
TEST_P(MalformedUtf8Test, BecomesReplacementCharacters) {
  EXPECT_EQ(Units(String(GetParam().narrow)), GetParam().units);
}

// e2 82 is a good start of a three-byte character, so the pair becomes one replacement and x is
// kept. c0 cannot start a character, so c0 and af count separately. After ed and f4 the second
// byte is out of range, so the bytes that follow do not join them: three replacements and four.
INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedUtf8Test,
    ::testing::Values(Conversion{"\xff", {0xFFFD}},
                      Conversion{"a\xc3", {'a', 0xFFFD}},        // cut off at the end
                      Conversion{"\xe2\x82x", {0xFFFD, 'x'}},    // cut off by a lead byte
                      Conversion{"\xc0\xaf", {0xFFFD, 0xFFFD}},  // overlong
                      Conversion{"\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
                      Conversion{"\xf4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
                      Conversion{"\x80z", {0xFFFD, 'z'}}));

TEST(StringTest, UnpairedSurrogatesBecomeReplacementCharactersInTheNarrowText) {
  // 0xD800 is followed by b instead of a low surrogate and 0xDC00 has no high one before it, so
  // each becomes ef bf bd. The length -1 makes the constructor read up to the zero.
  const unsigned short lone[] = {'a', 0xD800, 'b', 0xDC00, 0};
  EXPECT_EQ(Str(String(lone, -1)),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
}

TEST(StringTest, NarrowTextFollowsEveryChange) {
  // The narrow form is read between the changes because a cached form that an assignment failed to
  // drop would then show the previous text.
  String text("first");
  EXPECT_STREQ(static_cast<const char*>(text), "first");
  text = "second";
  EXPECT_STREQ(static_cast<const char*>(text), "second");
  text = String(u"third");
  EXPECT_STREQ(static_cast<const char*>(text), "third");
  text = static_cast<const char*>(nullptr);
  EXPECT_EQ(text.GetData(), nullptr);
  EXPECT_STREQ(static_cast<const char*>(text), "");
}

TEST(StringTest, AssignmentFromItsOwnNarrowTextIsSafe) {
  // The assignment has to finish reading its argument before it drops the narrow form, or it would
  // read text that is already gone.
  String text("caf\xc3\xa9 au lait");
  text = static_cast<const char*>(text);  // the narrow text belongs to the string being assigned
  EXPECT_EQ(Str(text), "caf\xc3\xa9 au lait");
  const String& self = text;
  text = self;
  EXPECT_EQ(Str(text), "caf\xc3\xa9 au lait");
}

TEST(StringTest, CopiesAndMovesKeepTheTextAndTheLiveCount) {
  const int before = kovra_api::testing::LiveStrings();
  {
    String original("value");
    String copy(original);
    String moved(std::move(original));
    EXPECT_EQ(Str(copy), "value");
    EXPECT_EQ(Str(moved), "value");
    EXPECT_EQ(original.GetData(), nullptr) << "a moved-from string has no data";
    String target("old");
    target = std::move(moved);
    EXPECT_EQ(Str(target), "value");
    // These are original, copy, moved and target: a moved-from string still counts as live until
    // it is destroyed.
    EXPECT_EQ(kovra_api::testing::LiveStrings(), before + 4);
  }
  EXPECT_EQ(kovra_api::testing::LiveStrings(), before);
}

TEST(StringTest, EmptyStringIsOneSharedObjectWithAnEmptyText) {
  const String& first = String::EmptyString();
  const String& second = String::EmptyString();
  EXPECT_EQ(&first, &second);
  ASSERT_NE(first.GetData(), nullptr);
  EXPECT_TRUE(first.IsEmpty());
  const String copy(first);
  EXPECT_NE(&copy, &first);
  EXPECT_TRUE(copy == first);
}

TEST(StringTest, FormatFillsLikePrintf) {
  EXPECT_EQ(Str(String::Format("%s is not a valid %s", "Face", "eRefEntityType")),
            "Face is not a valid eRefEntityType");
  EXPECT_EQ(Str(String::Format("%d-%05.1f-%c-%%", 42, 3.14159, 'x')), "42-003.1-x-%");
  EXPECT_EQ(Units(String::Format("%s", "caf\xc3\xa9")),
            (std::vector<unsigned short>{'c', 'a', 'f', 0x00E9}));
  const std::string longText(5000, 'q');
  EXPECT_EQ(Str(String::Format("<%s>", longText.c_str())), "<" + longText + ">");
  const String empty = String::Format("%s", "");
  EXPECT_NE(empty.GetData(), nullptr);
  EXPECT_TRUE(empty.IsEmpty());
}

// text may be null, and equal is the expected answer as 1 or 0, checked against Equals and both
// operators.
struct NarrowComparison {
  const char* label;
  String string;
  const char* text;
  int equal;
};

// Neither array ends in a zero, so they may only be used with an explicit length.
const unsigned short kUnpaired[] = {0xD800, 'z'};
const unsigned short kWithZero[] = {'e', 'd', 0, 'x'};

TEST(StringTest, ComparisonWithNarrowText) {
  // A string without data equals both null and "", while an empty text equals "" but not null.
  // Zero units count as part of the text: the 9 units of face, zero, junk differ from "face", and
  // the first 4 alone equal it.
  const std::vector<NarrowComparison> cases = {
      {"no data vs null", String(), nullptr, 1},
      {"no data vs empty", String(), "", 1},
      {"empty text vs null", String(""), nullptr, 0},
      {"empty text vs empty", String(""), "", 1},
      {"equal", String(u"abc"), "abc", 1},
      {"differs in the last byte", String("abc"), "abd", 0},
      {"prefix", String("abc"), "ab", 0},
      {"case", String("Face"), "face", 0},
      {"non-ASCII", String(u"caf\u00e9"), "caf\xc3\xa9", 1},
      {"embedded zero unit", String(u"face\0junk", 9), "face", 0},
      {"trailing zero unit", String(u"face\0", 5), "face", 0},
      {"text up to the zero unit", String(u"face\0junk", 4), "face", 1},
      {"longer text", String("face"), "faces", 0},
      {"unpaired surrogate as its narrow form", String(u"a\xd800", 2), "a\xef\xbf\xbd", 1},
      {"surrogate pair", String(u"a\U0001F600"), "a\xf0\x9f\x98\x80", 1},
      {"unpaired surrogate", String(kUnpaired, 2), "\xef\xbf\xbdz", 1},
      {"zero unit inside against the text before it", String(kWithZero, 4), "ed", 0},
      {"zero unit inside against a longer text", String(kWithZero, 4), "edx", 0},
  };
  // Equals gives operator=='s answer without building the narrow form: it is asked first, on
  // strings whose narrow form was never built, and allocates nothing.
  const auto before = kovra_api::testing::GetAllocatorCounts();
  // A complete pass before operator== is used on the rows: once that has built a narrow form, a
  // row no longer shows what Equals does without one.
  for (const NarrowComparison& c : cases) EXPECT_EQ(c.string.Equals(c.text), c.equal) << c.label;
  EXPECT_EQ(kovra_api::testing::GetAllocatorCounts().allocates, before.allocates);
  for (const NarrowComparison& c : cases) {
    EXPECT_EQ(c.string == c.text, c.equal) << c.label;
    EXPECT_EQ(c.string != c.text, !c.equal) << c.label;
    EXPECT_EQ(c.string.Equals(c.text), c.equal) << c.label << ", after the narrow form was built";
  }
}

TEST(StringTest, ComparisonOfTwoStringsIsByUnits) {
  const unsigned short withZero[] = {'a', 0, 'b'};
  struct Case {
    const char* label;
    String first;
    String second;
    int equal;
  };
  // No data and an empty text are equal here, as two strings are compared by their units and both
  // have none. With {a, 0, b}, the lengths 3 and 1 differ, so the zero does not end the
  // comparison.
  const std::vector<Case> cases = {
      {"no data vs no data", String(), String(), 1},
      {"no data vs empty text", String(), String(""), 1},
      {"equal", String("abc"), String(u"abc"), 1},
      {"prefix", String("ab"), String("abc"), 0},
      {"embedded zero", String(withZero, 3), String(withZero, 1), 0},
      {"same units", String(withZero, 3), String(withZero, 3), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.first == c.second, c.equal) << c.label;
    EXPECT_EQ(c.second == c.first, c.equal) << c.label;
    EXPECT_EQ(c.first != c.second, !c.equal) << c.label;
  }
}

// Array relocates its elements as raw bytes; a string must survive that with its narrow text.
TEST(StringTest, SurvivesRelocationAsRawBytes) {
  const int before = kovra_api::testing::LiveStrings();
  {
    kovra_api::Array<String> strings;
    for (int i = 0; i < 30; ++i) {
      const String item(std::to_string(i).c_str());
      strings.Append(item);
      (void)static_cast<const char*>(
          strings[i]);  // fill the narrow cache before the next relocation
    }
    for (int i = 0; i < 30; ++i) EXPECT_EQ(Str(strings[i]), std::to_string(i));
    strings.RemoveAt(0);
    EXPECT_EQ(Str(strings[0]), "1");
  }
  EXPECT_EQ(kovra_api::testing::LiveStrings(), before);
}

// Texts around the longest one a string keeps inside itself (31 units), and the longer ones that
// get a block of their own.
std::u16string TextOf(int units) {
  // Cycles through a to z, so unit 26 is a again. No unit is zero and all are ASCII, so the text
  // reads whole up to its terminator and its narrow form has as many bytes as units.
  std::u16string text;
  for (int i = 0; i < units; ++i) text += static_cast<char16_t>(u'a' + i % 26);
  return text;
}

const int kLengths[] = {0, 1, 27, 30, 31, 32, 33, 200};

// Blocks taken and not yet given back. Equal values before and after a test mean that as many were
// released as taken, whatever number were used in between.
long AllocatorBlocks() {
  const auto counts = kovra_api::testing::GetAllocatorCounts();
  return counts.allocates - counts.deallocates;
}

TEST(StringTest, EveryConstructionKeepsTheWholeTextAroundTheInlineLength) {
  for (const int units : kLengths) {
    SCOPED_TRACE(units);
    const std::u16string text = TextOf(units);
    const std::string narrow(text.begin(), text.end());
    const String upToTerminator(reinterpret_cast<const unsigned short*>(text.c_str()), -1);
    const String counted(reinterpret_cast<const unsigned short*>(text.c_str()), units);
    const String fromNarrow(narrow.c_str());
    for (const String* s : {&upToTerminator, &counted, &fromNarrow}) {
      ASSERT_NE(s->GetData(), nullptr);
      EXPECT_EQ(s->GetLength(), units);
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(s->GetData()), units), text);
      EXPECT_EQ(s->GetData()[units], 0) << "zero-terminated";
      EXPECT_EQ(Str(*s), narrow);
    }
  }
  // Fewer units than bytes: two-byte characters up to the inline length and one past it.
  for (const int units : {31, 32}) {
    std::string narrow;
    for (int i = 0; i < units; ++i) narrow += "\xc3\xa9";
    const String text(narrow.c_str());
    EXPECT_EQ(text.GetLength(), units);
    EXPECT_EQ(Units(text), std::vector<unsigned short>(units, 0x00E9));
    EXPECT_EQ(Str(text), narrow);
  }
}

// Narrow text is read in blocks: every length around the block sizes and the inline length, all
// ASCII or with one two-byte character at any place (the whole text must then be decoded).
TEST(StringTest, NarrowTextOfEveryLengthAndAnyPlaceOfAWideCharacter) {
  for (int bytes = 0; bytes <= 50; ++bytes) {
    SCOPED_TRACE(bytes);
    std::string ascii;
    std::vector<unsigned short> units;
    for (int i = 0; i < bytes; ++i) {
      ascii += static_cast<char>('a' + i % 26);
      units.push_back(static_cast<unsigned short>('a' + i % 26));
    }
    const String plain(ascii.c_str());
    EXPECT_EQ(Units(plain), units);
    EXPECT_EQ(plain.GetData()[bytes], 0) << "zero-terminated";
    // Replacing one letter by a two-byte character adds a byte but keeps the number of units: with
    // bytes = 3 and at = 1, the 4 bytes of the new text must give a, 0x00E9, c.
    for (int at = 0; at < bytes; ++at) {
      SCOPED_TRACE(at);
      std::string wide = ascii;
      wide.replace(at, 1, "\xc3\xa9");
      std::vector<unsigned short> expected = units;
      expected[at] = 0x00E9;
      String text("x");
      text = wide.c_str();
      EXPECT_EQ(Units(text), expected);
      EXPECT_EQ(Str(text), wide);
    }
  }
}

// A field name (the longest has 27 units) takes no block; a longer text exactly one.
TEST(StringTest, TextsUpToTheInlineLengthTakeNoBlock) {
  for (const int units : kLengths) {
    SCOPED_TRACE(units);
    const std::u16string text = TextOf(units);
    const auto before = kovra_api::testing::GetAllocatorCounts();
    {
      const String name(reinterpret_cast<const unsigned short*>(text.c_str()), -1);
      const String copy(name);
      EXPECT_EQ(copy.GetLength(), units);
    }
    const auto after = kovra_api::testing::GetAllocatorCounts();
    // Above 31 units, name and copy take one block each, which makes 2: a copy does not share its
    // source's block. Both are gone when the inner scope ends, so the same number is released.
    EXPECT_EQ(after.allocates - before.allocates, units <= 31 ? 0 : 2);
    EXPECT_EQ(after.deallocates - before.deallocates, units <= 31 ? 0 : 2);
  }
}

// Every pair of kinds (no data, inline, a block of its own): copies and moves give the source's
// text, leave nothing behind and release what the target held.
TEST(StringTest, CopiesAndMovesAcrossTheInlineLength) {
  // -1 is a marker for make and same, kept apart from 0, which means an empty text with data. With
  // the eight lengths this gives 9 kinds and 81 pairs.
  std::vector<int> lengths = {-1};  // no data
  lengths.insert(lengths.end(), std::begin(kLengths), std::end(kLengths));
  auto make = [](int units) {
    if (units < 0) return String();
    const std::u16string text = TextOf(units);
    String made(reinterpret_cast<const unsigned short*>(text.c_str()), units);
    (void)static_cast<const char*>(made);  // with its narrow form, which must follow or go
    return made;
  };
  // The null and length checks come before the units are read, since && stops at the first false:
  // GetData()[units] is reached only when the text has that many units.
  auto same = [](const String& s, int units) {
    if (units < 0) return s.GetData() == nullptr && s.GetLength() == 0;
    const std::u16string text = TextOf(units);
    return s.GetData() != nullptr && s.GetLength() == units &&
           std::u16string(reinterpret_cast<const char16_t*>(s.GetData()), units) == text &&
           s.GetData()[units] == 0 && Str(s) == std::string(text.begin(), text.end());
  };
  const int strings = kovra_api::testing::LiveStrings();
  const long blocks = AllocatorBlocks();
  for (const int from : lengths) {
    for (const int to : lengths) {
      SCOPED_TRACE(std::to_string(from) + " into " + std::to_string(to));
      const String source = make(from);
      String copied = make(to);
      copied = source;
      EXPECT_TRUE(same(copied, from));
      EXPECT_TRUE(same(source, from)) << "the source of a copy is unchanged";

      String moving = make(from);
      String moved = make(to);
      moved = std::move(moving);
      EXPECT_TRUE(same(moved, from));
      EXPECT_EQ(moving.GetData(), nullptr) << "a moved-from string has no data";

      String constructed(std::move(moved));
      EXPECT_TRUE(same(constructed, from));
      EXPECT_EQ(moved.GetData(), nullptr);
      moved = "reused";  // a moved-from string takes a new text
      EXPECT_EQ(Str(moved), "reused");
    }
  }
  EXPECT_EQ(kovra_api::testing::LiveStrings(), strings);
  EXPECT_EQ(AllocatorBlocks(), blocks) << "every block released";
}

TEST(StringTest, SelfAssignmentKeepsTheText) {
  for (const int units : kLengths) {
    SCOPED_TRACE(units);
    const std::u16string text = TextOf(units);
    const std::string narrow(text.begin(), text.end());
    String s(narrow.c_str());
    String& alias = s;
    // The three assignments below use s as its own source. One that released its text first would
    // lose it, and a move that emptied its source would leave s without data.
    s = alias;
    EXPECT_EQ(Str(s), narrow);
    s = std::move(alias);
    EXPECT_EQ(Str(s), narrow);
    s = static_cast<const char*>(s);  // its own narrow form
    EXPECT_EQ(Str(s), narrow);
    EXPECT_EQ(s.GetLength(), units);
  }
}

// Array relocates strings as raw bytes: inline texts and texts in blocks of their own, with their
// narrow forms, survive growing and removal, and GetData follows each string to its new place.
TEST(StringTest, InlineAndHeldTextsSurviveRelocationAsRawBytes) {
  const int strings = kovra_api::testing::LiveStrings();
  const long blocks = AllocatorBlocks();
  {
    kovra_api::Array<String> array;
    std::vector<std::u16string> texts;
    // Six rounds over eight lengths give 48 strings. Adding the round moves lengths across the
    // limit: 27 reaches 32 in the last round.
    for (int round = 0; round < 6; ++round) {
      for (const int units : kLengths) {
        texts.push_back(TextOf(units + round));
        const String item(reinterpret_cast<const unsigned short*>(texts.back().c_str()), -1);
        array.Append(item);
        (void)static_cast<const char*>(array[array.GetCount() - 1]);
      }
    }
    // first is how many elements were removed from the front: array[i] is compared with
    // texts[first + i]. ASSERT returns from the lambda only, so the test goes on after a failed
    // check.
    auto check = [&](std::size_t first) {
      ASSERT_EQ(static_cast<std::size_t>(array.GetCount()), texts.size() - first);
      for (int i = 0; i < array.GetCount(); ++i) {
        const std::u16string& text = texts[first + i];
        const String& s = array[i];
        const auto* data = reinterpret_cast<const char16_t*>(s.GetData());
        ASSERT_EQ(std::u16string(data, s.GetLength()), text) << i;
        EXPECT_EQ(Str(s), std::string(text.begin(), text.end())) << i;
      }
    };
    check(0);
    array.RemoveAt(0);
    array.RemoveAt(0);
    check(2);
  }
  EXPECT_EQ(kovra_api::testing::LiveStrings(), strings);
  EXPECT_EQ(AllocatorBlocks(), blocks);
}

// A caller may hold the pointer from GetData while the narrow form is built, so that form must be
// stored without moving the units.
TEST(StringTest, DataStaysPutWhileTheStringIsUnchanged) {
  for (const int units : kLengths) {
    const std::u16string text = TextOf(units);
    const String s(reinterpret_cast<const unsigned short*>(text.c_str()), -1);
    const unsigned short* data = s.GetData();
    (void)static_cast<const char*>(s);
    EXPECT_EQ(s.GetData(), data) << units << ": the narrow form moves nothing";
  }
}

// ---------------------------------------------------------------------------------------------
// A text whose block the allocator refuses holds no data, and so does each copy of it; a setter
// that would store such a text answers an error and keeps what the field held, and a read whose
// copy lost its block answers one too.

const char* const kLong = "a text well beyond the inline storage of a library string";

TEST(StringTest, ATextWhoseBlockIsRefusedHoldsNoDataAndNeitherDoItsCopies) {
  sdk_test::RefuseNothrowBlock(1);
  // Uses up the refusal, so later texts get their blocks again. The text is lost for good: the
  // copy and the assignment below find no data to copy, and assigned gives up "before".
  const String lost(kLong);
  EXPECT_EQ(lost.GetData(), nullptr);
  EXPECT_TRUE(lost.IsEmpty());
  const String copy(lost);
  String assigned("before");
  assigned = lost;
  for (const String* text : {&copy, static_cast<const String*>(&assigned)}) {
    EXPECT_EQ(text->GetData(), nullptr);
    EXPECT_EQ(text->GetLength(), 0);
  }
  String whole(kLong);
  sdk_test::RefuseNothrowBlock(1);
  String refusedCopy(whole);
  EXPECT_EQ(refusedCopy.GetData(), nullptr);
  refusedCopy = String();
  EXPECT_EQ(Str(whole), kLong);

  // No block is asked for, so this refusal is not used up and has to be cleared before other code
  // runs into it.
  sdk_test::RefuseNothrowBlock(1);
  const String inlineText("short");  // takes no block
  sdk_test::RefuseNothrowBlock(0);
  EXPECT_EQ(Str(inlineText), "short");
}

TEST(StringTest, ASetterWhoseTextLostItsBlockAnswersAnErrorAndKeepsTheValue) {
  sdk_test::Registration registration;
  sdk_test::Sample sample;
  struct Case {
    const char* field;  // a text field, or a reference field written as a text
    bool callersOwn;    // the caller's text lost its block, not the library's copy of it
  };
  for (const Case& c : {Case{"title", true}, Case{"title", false}, Case{"contextRef", true},
                        Case{"contextRef", false}, Case{"partRef", false}}) {
    SCOPED_TRACE(std::string(c.field) + (c.callersOwn ? ", the caller's text" : ", the copy"));
    ASSERT_TRUE(sample.SetAttributeValue(c.field, String("before")).Ok());
    kovra_api::Result result;
    if (c.callersOwn) {
      // The order decides whose block is refused. Here the temporary is built after the refusal is
      // set and reaches the setter already without data; in the other branch text is whole and the
      // refusal falls on a block taken inside the call.
      sdk_test::RefuseNothrowBlock(1);
      result = sample.SetAttributeValue(c.field, String(kLong));
    } else {
      const String text(kLong);
      sdk_test::RefuseNothrowBlock(1);
      result = sample.SetAttributeValue(c.field, text);
    }
    sdk_test::RefuseNothrowBlock(0);
    EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorOutOfMemory);
    EXPECT_EQ(Str(result.GetMessage()),
              "Sample field \"" + std::string(c.field) + "\": the allocator refused a block");
    String read;
    ASSERT_TRUE(sample.GetAttributeValue(c.field, read).Ok());
    EXPECT_EQ(Str(read), "before") << "the stored value is kept";
  }

  ASSERT_TRUE(sample.SetAttributeValue("title", String(kLong)).Ok());
  // The error is what gets checked after the refused read; nothing here fixes what read then
  // holds.
  String read("untouched");
  sdk_test::RefuseNothrowBlock(1);
  const kovra_api::Result result = sample.GetAttributeValue("title", read);
  sdk_test::RefuseNothrowBlock(0);
  EXPECT_EQ(result.GetErrorCode(0), kovra_api::kovraErrorOutOfMemory) << "the read lost its copy";
}

}  // namespace
