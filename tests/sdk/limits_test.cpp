// Inputs at the limits of the library's int counts and indices: a text longer than an int counts
// is refused as a refused block is, an array that would grow past an int is refused, and an index
// outside a descriptor's fields reads as no field.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "test_classes.h"

namespace {

using kovra_api::Array;
using kovra_api::Library;
using kovra_api::Result;
using kovra_api::String;

// A text of more than INT_MAX bytes (or 16-bit units) that costs one chunk of memory: the chunk
// is mapped over and over into one reserved range, and the last page ends with a terminator.
class HugeText {
 public:
  explicit HugeText(std::size_t unitSize) {
    const std::size_t chunk = std::size_t(1) << 24;
    const std::size_t units = std::size_t(INT_MAX) + 2;
    size_ = (units * unitSize + chunk - 1) / chunk * chunk + chunk;
    base_ = static_cast<char*>(
        mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (base_ == MAP_FAILED) return;
    const int fd = memfd_create("huge-text", 0);
    if (fd < 0 || ftruncate(fd, chunk) != 0) return;
    char* filled =
        static_cast<char*>(mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    std::memset(filled, 'a', chunk);  // 'a' as a byte, and 0x6161 as a unit
    munmap(filled, chunk);
    for (std::size_t at = 0; at + chunk < size_; at += chunk) {
      mmap(base_ + at, chunk, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
    }
    close(fd);
    // The last chunk is private memory holding the end of the text and its terminator.
    char* last = static_cast<char*>(mmap(base_ + size_ - chunk, chunk, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0));
    std::memset(last, 'a', chunk - 2 * unitSize);
    std::memset(last + chunk - 2 * unitSize, 0, 2 * unitSize);
    ready_ = true;
  }
  ~HugeText() {
    if (base_ != MAP_FAILED) munmap(base_, size_);
  }
  bool Ready() const { return ready_; }
  const char* Bytes() const { return base_; }
  const unsigned short* Units() const { return reinterpret_cast<const unsigned short*>(base_); }

 private:
  char* base_ = static_cast<char*>(MAP_FAILED);
  std::size_t size_ = 0;
  bool ready_ = false;
};

class LimitsTest : public ::testing::Test {
 protected:
  void SetUp() override { sdk_test::RegisterTestClasses(); }
};

// What a lost text answers: no data, a copy of it lost as well, and a setter that takes it answers
// an error and keeps the value it had.
void CheckRefusedText(const String& text) {
  EXPECT_EQ(text.GetData(), nullptr);
  EXPECT_EQ(text.GetLength(), 0);
  const String copy(text);
  EXPECT_EQ(copy.GetData(), nullptr);
  sdk_test::Sample sample;
  ASSERT_TRUE(sample.SetAttributeValue("title", String("kept")).Ok());
  const Result set = sample.SetAttributeValue("title", text);
  ASSERT_EQ(set.GetErrorCount(), 1);
  EXPECT_EQ(set.GetErrorCode(0), kovra_api::kovraErrorOutOfMemory);
  String read;
  ASSERT_TRUE(sample.GetAttributeValue("title", read).Ok());
  EXPECT_EQ(sdk_test::Str(read), "kept");
}

TEST_F(LimitsTest, TextsLongerThanAnIntCountsAreRefused) {
  const HugeText narrow(1);
  ASSERT_TRUE(narrow.Ready());
  const HugeText wide(2);
  ASSERT_TRUE(wide.Ready());
  struct Case {
    const char* label;
    std::function<String()> make;
  };
  const std::vector<Case> cases = {
      {"narrow text", [&] { return String(narrow.Bytes()); }},
      {"narrow text assigned",
       [&] {
         String text("before");
         text = narrow.Bytes();
         return text;
       }},
      {"16-bit text up to its terminator", [&] { return String(wide.Units(), -1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CheckRefusedText(c.make());
  }
}

TEST_F(LimitsTest, ArraysDoNotGrowPastAnIntCount) {
  struct Case {
    const char* label;
    int count;
  };
  // The doubled capacity of these counts passes INT_MAX; the block asked for is refused, so that
  // the test needs no memory, and the array keeps what it held.
  for (const Case& c : {Case{"2^30", 1 << 30}, Case{"INT_MAX", INT_MAX}}) {
    SCOPED_TRACE(c.label);
    Array<char> array;
    array.Append('x');
    sdk_test::RefuseNothrowBlock(1);
    array.Resize(c.count, 1);
    sdk_test::RefuseNothrowBlock(0);
    EXPECT_EQ(array.GetCount(), 1);
    EXPECT_EQ(array[0], 'x');
  }
}

TEST_F(LimitsTest, FieldIndicesOutsideADescriptorReadAsNoField) {
  const kovra_api::ClassDescriptor* sample =
      Library::FindClass(String(sdk_test::Qualified("Sample").c_str()));
  ASSERT_NE(sample, nullptr);
  for (const int index : {-1, sample->GetFieldCount(), INT_MAX, INT_MIN}) {
    SCOPED_TRACE(index);
    const kovra_api::FieldDescriptor& field = sample->GetField(index);
    EXPECT_EQ(field.GetName().GetData(), nullptr);
    EXPECT_EQ(field.GetKind(), 0);
    EXPECT_EQ(field.HasClass() + field.HasLength() + field.HasDefault() + field.HasAllowedValues(),
              0);
  }
  EXPECT_EQ(sdk_test::Str(sample->GetField(0).GetName()), "flag");
}

}  // namespace
