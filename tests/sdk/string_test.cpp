#include "kovra_api/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "kovra_api/Array.h"
#include "kovra_api/testing.h"

namespace {

using kovra_api::String;

std::vector<unsigned short> Units(const String& text) {
  if (text.GetData() == nullptr) return {};
  return std::vector<unsigned short>(text.GetData(), text.GetData() + text.GetLength());
}

std::string Narrow(const String& text) { return static_cast<const char*>(text); }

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

struct Conversion {
  const char* narrow;
  std::vector<unsigned short> units;
};

// Test names show the bytes.
void PrintTo(const Conversion& conversion, std::ostream* out) {
  static const char digits[] = "0123456789abcdef";
  for (const char* p = conversion.narrow; *p != 0; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte < 0x7f) {
      *out << static_cast<char>(byte);
    } else {
      *out << '<' << digits[byte >> 4] << digits[byte & 15] << '>';
    }
  }
}

class NarrowToWideTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(NarrowToWideTest, DecodesUtf8AndRoundTrips) {
  const String text(GetParam().narrow);
  EXPECT_EQ(Units(text), GetParam().units);
  EXPECT_EQ(Narrow(String(text.GetData(), text.GetLength())), GetParam().narrow);
}

INSTANTIATE_TEST_SUITE_P(Texts, NarrowToWideTest,
                         ::testing::Values(Conversion{"plain", {'p', 'l', 'a', 'i', 'n'}},
                                           Conversion{"caf\xc3\xa9", {'c', 'a', 'f', 0x00E9}},
                                           Conversion{"\xe2\x82\xac"
                                                      "5",
                                                      {0x20AC, '5'}},
                                           Conversion{"\xf0\x9d\x84\x9e",
                                                      {0xD834, 0xDD1E}},  // outside the BMP
                                           Conversion{"\xef\xbf\xbf", {0xFFFF}}));

class MalformedUtf8Test : public ::testing::TestWithParam<Conversion> {};

// Each malformed sequence (its longest valid prefix) becomes one U+FFFD.
TEST_P(MalformedUtf8Test, BecomesReplacementCharacters) {
  EXPECT_EQ(Units(String(GetParam().narrow)), GetParam().units);
}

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
  const unsigned short lone[] = {'a', 0xD800, 'b', 0xDC00, 0};
  EXPECT_EQ(Narrow(String(lone, -1)),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
}

TEST(StringTest, NarrowTextFollowsEveryChange) {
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
  String text("caf\xc3\xa9 au lait");
  text = static_cast<const char*>(text);  // the narrow text belongs to the string being assigned
  EXPECT_EQ(Narrow(text), "caf\xc3\xa9 au lait");
  const String& self = text;
  text = self;
  EXPECT_EQ(Narrow(text), "caf\xc3\xa9 au lait");
}

TEST(StringTest, CopiesAndMovesKeepTheTextAndTheLiveCount) {
  const int before = kovra_api::testing::LiveStrings();
  {
    String original("value");
    String copy(original);
    String moved(std::move(original));
    EXPECT_EQ(Narrow(copy), "value");
    EXPECT_EQ(Narrow(moved), "value");
    EXPECT_EQ(original.GetData(), nullptr) << "a moved-from string has no data";
    String target("old");
    target = std::move(moved);
    EXPECT_EQ(Narrow(target), "value");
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
  EXPECT_EQ(Narrow(String::Format("%s is not a valid %s", "Face", "eRefEntityType")),
            "Face is not a valid eRefEntityType");
  EXPECT_EQ(Narrow(String::Format("%d-%05.1f-%c-%%", 42, 3.14159, 'x')), "42-003.1-x-%");
  EXPECT_EQ(Units(String::Format("%s", "caf\xc3\xa9")),
            (std::vector<unsigned short>{'c', 'a', 'f', 0x00E9}));
  const std::string longText(5000, 'q');
  EXPECT_EQ(Narrow(String::Format("<%s>", longText.c_str())), "<" + longText + ">");
  const String empty = String::Format("%s", "");
  EXPECT_NE(empty.GetData(), nullptr);
  EXPECT_TRUE(empty.IsEmpty());
}

struct NarrowComparison {
  const char* label;
  String string;
  const char* text;
  int equal;
};

TEST(StringTest, ComparisonWithNarrowText) {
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
  };
  for (const NarrowComparison& c : cases) {
    EXPECT_EQ(c.string == c.text, c.equal) << c.label;
    EXPECT_EQ(c.string != c.text, !c.equal) << c.label;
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
    for (int i = 0; i < 30; ++i) EXPECT_EQ(Narrow(strings[i]), std::to_string(i));
    strings.RemoveAt(0);
    EXPECT_EQ(Narrow(strings[0]), "1");
  }
  EXPECT_EQ(kovra_api::testing::LiveStrings(), before);
}

}  // namespace
