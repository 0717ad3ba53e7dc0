#include "kovra_api/String.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "Access.h"
#include "LiveCounts.h"
#include "Text.h"
#include "kovra_api/Allocator.h"

namespace kovra_api {
namespace {

const unsigned short kReplacement = 0xFFFD;

std::size_t UnitsUpToTerminator(const unsigned short* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// A length counts in an int: a longer text is refused as a refused block is.
const std::size_t kMostUnits = INT_MAX;

// UTF-8 to UTF-16. A malformed sequence (its longest valid prefix, at least one byte) becomes one
// U+FFFD. With a null out only the units are counted.
std::size_t DecodeUtf8(const unsigned char* text, std::size_t bytes, unsigned short* out) {
  std::size_t units = 0;
  auto emit = [&](unsigned short unit) {
    if (out != nullptr) out[units] = unit;
    ++units;
  };
  std::size_t i = 0;
  while (i < bytes) {
    const unsigned char lead = text[i];
    if (lead < 0x80) {
      emit(lead);
      ++i;
      continue;
    }
    int trail;
    unsigned long code;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      code = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      code = lead & 0x07;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      emit(kReplacement);
      ++i;
      continue;
    }
    std::size_t next = i + 1;
    bool complete = true;
    for (int k = 0; k < trail; ++k) {
      if (next >= bytes || text[next] < low || text[next] > high) {
        complete = false;
        break;
      }
      code = (code << 6) | (text[next] & 0x3F);
      ++next;
      low = 0x80;
      high = 0xBF;
    }
    if (!complete) {
      emit(kReplacement);
    } else if (code >= 0x10000) {
      code -= 0x10000;
      emit(static_cast<unsigned short>(0xD800 + (code >> 10)));
      emit(static_cast<unsigned short>(0xDC00 + (code & 0x3FF)));
    } else {
      emit(static_cast<unsigned short>(code));
    }
    i = next;
  }
  return units;
}

// Sixteen or eight bytes at a time: registration builds every name, type and URI from narrow
// text. A text of at least a block ends with a block that overlaps the one before.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef unsigned short Units16 __attribute__((vector_size(32)));
typedef unsigned char Bytes8 __attribute__((vector_size(8)));
typedef unsigned short Units8 __attribute__((vector_size(16)));

template <class Block>
Block Load(const unsigned char* text) {
  Block block;
  std::memcpy(&block, text, sizeof block);
  return block;
}

// Whether no byte has its high bit set.
bool AllAscii(const unsigned char* text, std::size_t bytes) {
  unsigned char any = 0;
  if (bytes >= 16) {
    Bytes16 blocks = Load<Bytes16>(text + bytes - 16);
    for (std::size_t i = 0; i + 16 < bytes; i += 16) blocks |= Load<Bytes16>(text + i);
    for (int k = 0; k < 16; ++k) any |= blocks[k];
  } else if (bytes >= 8) {
    const Bytes8 blocks = Load<Bytes8>(text) | Load<Bytes8>(text + bytes - 8);
    for (int k = 0; k < 8; ++k) any |= blocks[k];
  } else {
    for (std::size_t i = 0; i < bytes; ++i) any |= text[i];
  }
  return any < 0x80;
}

// ASCII bytes to as many units.
void Widen(const unsigned char* text, std::size_t bytes, unsigned short* out) {
  if (bytes >= 16) {
    for (std::size_t i = 0; i + 16 < bytes; i += 16) {
      const Units16 units = __builtin_convertvector(Load<Bytes16>(text + i), Units16);
      std::memcpy(out + i, &units, sizeof units);
    }
    const Units16 last = __builtin_convertvector(Load<Bytes16>(text + bytes - 16), Units16);
    std::memcpy(out + bytes - 16, &last, sizeof last);
  } else if (bytes >= 8) {
    const Units8 first = __builtin_convertvector(Load<Bytes8>(text), Units8);
    const Units8 last = __builtin_convertvector(Load<Bytes8>(text + bytes - 8), Units8);
    std::memcpy(out, &first, sizeof first);
    std::memcpy(out + bytes - 8, &last, sizeof last);
  } else {
    for (std::size_t i = 0; i < bytes; ++i) out[i] = text[i];
  }
}

// UTF-16 to UTF-8, one byte at a time to emit; an unpaired surrogate becomes U+FFFD.
template <class Emit>
void EachUtf8Byte(const unsigned short* text, int length, Emit emit) {
  for (int i = 0; i < length; ++i) {
    unsigned long code = text[i];
    if (code >= 0xD800 && code <= 0xDFFF) {
      if (code <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        code = kReplacement;
      }
    }
    if (code < 0x80) {
      emit(code);
    } else if (code < 0x800) {
      emit(0xC0 | (code >> 6));
      emit(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      emit(0xE0 | (code >> 12));
      emit(0x80 | ((code >> 6) & 0x3F));
      emit(0x80 | (code & 0x3F));
    } else {
      emit(0xF0 | (code >> 18));
      emit(0x80 | ((code >> 12) & 0x3F));
      emit(0x80 | ((code >> 6) & 0x3F));
      emit(0x80 | (code & 0x3F));
    }
  }
}

// With a null out only the bytes are counted.
std::size_t EncodeUtf8(const unsigned short* text, int length, char* out) {
  std::size_t bytes = 0;
  EachUtf8Byte(text, length, [&](unsigned long byte) {
    if (out != nullptr) out[bytes] = static_cast<char>(byte);
    ++bytes;
  });
  return bytes;
}

// The UTF-8 text in a block of its own, terminated; null when the block is refused.
char* NarrowCopy(const unsigned short* data, int length) {
  const std::size_t bytes = EncodeUtf8(data, length, nullptr);
  char* narrow = static_cast<char*>(Allocator::allocate(bytes + 1));
  if (narrow == nullptr) return nullptr;
  EncodeUtf8(data, length, narrow);
  narrow[bytes] = 0;
  return narrow;
}

// A thread's first count registers it (LiveCounts.h): this cold path does so and then what its
// caller would have done, as the caller's last call, so that the test costs the caller no frame.
[[gnu::cold, gnu::noinline]] void AssignRegistering(String& string, const char* text) noexcept {
  internal::RegisterThread();
  string = text;
}

// What a destroyed string held in blocks: they go, and nothing of the string is written.
__attribute__((noinline)) void FreeBlocks(unsigned short* heap, char* const* narrow) {
  if (heap != nullptr) Allocator::deallocate(heap);
  if (*narrow != nullptr) Allocator::deallocate(*narrow);
}

}  // namespace

String::String() : length_(0), form_(kNoData), narrow_(nullptr) {
  internal::CountRegistering(internal::kStrings, 1);
}

// The usual case, a field name up to its terminator, takes one pass: the units are copied while
// the terminator is looked for, and only a text too long to keep inline is measured first.
String::String(const unsigned short* text, int length)
    : length_(0), form_(kNoData), narrow_(nullptr) {
  internal::Count(internal::kStrings, 1);  // the test would cost the constructor a frame
  if (text == nullptr) return;
  if (length < 0) {
    // Each unit is stored before it is tested, so the terminator is copied with the text.
#pragma GCC unroll 4
    for (int units = 0; units <= kInlineUnits; ++units) {
      const unsigned short unit = text[units];
      storage_.units[units] = unit;
      if (unit == 0) {
        length_ = units;
        form_ = kInline;
        return;
      }
    }
    const std::size_t units = kInlineUnits + 1 + UnitsUpToTerminator(text + kInlineUnits + 1);
    if (units > kMostUnits) {
      storage_.heap = nullptr;
      form_ = kLost;
      return;
    }
    length = static_cast<int>(units);
  }
  Assign(text, length);
}

String::String(const char16_t* text, int length)
    : String(reinterpret_cast<const unsigned short*>(text), length) {}

String::String(const char* text) : length_(0), form_(kNoData), narrow_(nullptr) {
  if (internal::CountIsFirst(internal::kStrings, 1)) {
    AssignRegistering(*this, text);
    return;
  }
  *this = text;
}

String::String(const String& other) : length_(0), form_(kNoData), narrow_(nullptr) {
  internal::Count(internal::kStrings, 1);  // the test would cost the copy a frame
  if (other.form_ == kNoData) return;
  if (other.form_ == kLost) {
    storage_.heap = nullptr;
    form_ = kLost;
    return;
  }
  Assign(other.GetData(), other.length_);
}

// The text's block (or the inline units) changes hands; the narrow form goes with it.
String::String(String&& other) noexcept
    : storage_(other.storage_), length_(other.length_), form_(other.form_), narrow_(other.narrow_) {
  other.length_ = 0;
  other.form_ = kNoData;
  other.narrow_ = nullptr;
  internal::CountRegistering(internal::kStrings, 1);
}

// A string without blocks, the usual one, registers the thread if it is its first count (the test
// costs it no frame); one with blocks leaves that to the thread's other uses.
String::~String() {
  if (form_ == kHeap || narrow_ != nullptr) {
    FreeBlocks(form_ == kHeap ? storage_.heap : nullptr, &narrow_);
    internal::Count(internal::kStrings, -1);
  } else {
    internal::CountRegistering(internal::kStrings, -1);
  }
}

String& String::operator=(const String& other) {
  if (this == &other) return *this;
  if (other.form_ == kNoData) {
    Release();
  } else if (other.form_ == kLost) {
    Release();
    storage_.heap = nullptr;
    form_ = kLost;
  } else {
    Assign(other.GetData(), other.length_);
  }
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this == &other) return *this;
  Release();
  storage_ = other.storage_;
  length_ = other.length_;
  form_ = other.form_;
  narrow_ = other.narrow_;
  other.length_ = 0;
  other.form_ = kNoData;
  other.narrow_ = nullptr;
  return *this;
}

String& String::operator=(const char* text) {
  if (text == nullptr) {
    Release();
    return *this;
  }
  const auto* source = reinterpret_cast<const unsigned char*>(text);
  const std::size_t bytes = std::strlen(text);
  // An ASCII text (every name, type and URI the modules give) is widened byte by byte, without
  // the decoder's counting pass.
  const bool ascii = AllAscii(source, bytes);
  const std::size_t units = ascii ? bytes : DecodeUtf8(source, bytes, nullptr);
  if (units > kMostUnits) {
    Release();
    storage_.heap = nullptr;
    form_ = kLost;
    return *this;
  }
  auto widen = [&](unsigned short* out) {
    if (ascii) {
      Widen(source, bytes, out);
    } else {
      DecodeUtf8(source, bytes, out);
    }
  };
  // The text may be this string's own narrow form: it is decoded before anything is released.
  if (units <= static_cast<std::size_t>(kInlineUnits)) {
    unsigned short* heap = form_ == kHeap ? storage_.heap : nullptr;
    widen(storage_.units);
    storage_.units[units] = 0;
    if (heap != nullptr) Allocator::deallocate(heap);
    if (narrow_ != nullptr) Allocator::deallocate(narrow_);
    narrow_ = nullptr;
    length_ = static_cast<int>(units);
    form_ = kInline;
    return *this;
  }
  auto* data =
      static_cast<unsigned short*>(Allocator::allocate((units + 1) * sizeof(unsigned short)));
  if (data != nullptr) {
    widen(data);
    data[units] = 0;
  }
  Release();
  if (data == nullptr) {
    storage_.heap = nullptr;
    form_ = kLost;
    ++internal::t_lostTexts;
    return *this;
  }
  storage_.heap = data;
  length_ = static_cast<int>(units);
  form_ = kHeap;
  return *this;
}

// The text may lie inside this string's own units or block: it is copied before the old block is
// freed (and the inline units overlay the block's pointer, which is read first).
void String::Assign(const unsigned short* text, int length) {
  unsigned short* heap = form_ == kHeap ? storage_.heap : nullptr;
  if (narrow_ != nullptr) Allocator::deallocate(narrow_);
  narrow_ = nullptr;
  if (length <= kInlineUnits) {
    Allocator::move(storage_.units, text, length * sizeof(unsigned short));
    storage_.units[length] = 0;
    length_ = length;
    form_ = kInline;
  } else {
    auto* data =
        static_cast<unsigned short*>(Allocator::allocate((length + 1) * sizeof(unsigned short)));
    if (data != nullptr) {
      Allocator::copy(data, text, length * sizeof(unsigned short));
      data[length] = 0;
    }
    storage_.heap = data;
    length_ = data != nullptr ? length : 0;
    form_ = data != nullptr ? kHeap : kLost;
    if (data == nullptr) ++internal::t_lostTexts;
  }
  if (heap != nullptr) Allocator::deallocate(heap);
}

void String::Release() {
  if (form_ == kHeap) Allocator::deallocate(storage_.heap);
  if (narrow_ != nullptr) Allocator::deallocate(narrow_);
  narrow_ = nullptr;
  length_ = 0;
  form_ = kNoData;
}

const String& String::EmptyString() {
  // Never destroyed, so it serves static objects of every lifetime; and not counted as live.
  static const String* const empty = [] {
    const String* string = new String(u"", 0);
    internal::Count(internal::kStrings, -1);
    return string;
  }();
  return *empty;
}

String String::Format(const char* format, ...) {
  if (format == nullptr) return String();
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int bytes = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  String result;
  if (bytes >= 0) {
    char* text = static_cast<char*>(Allocator::allocate(bytes + 1));
    if (text != nullptr) {
      std::vsnprintf(text, bytes + 1, format, again);
      result = text;
      Allocator::deallocate(text);
    }
  }
  va_end(again);
  return result;
}

int String::IsEmpty() const { return length_ == 0; }

const unsigned short* String::GetData() const { return StringAccess::Data(*this); }

int String::GetLength() const { return length_; }

// A string that threads share (a descriptor's name, an enumeration's kept text) may be asked for
// its narrow form by several at once: each makes one, the first one published stays and the others
// go back. Acquired, it is read whole.
String::operator const char*() const {
  if (length_ == 0) return "";
  char* narrow = __atomic_load_n(&narrow_, __ATOMIC_ACQUIRE);
  if (narrow != nullptr) return narrow;
  narrow = NarrowCopy(GetData(), length_);
  if (narrow == nullptr) return "";
  char* published = nullptr;
  if (__atomic_compare_exchange_n(&narrow_, &published, narrow, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE)) {
    return narrow;
  }
  Allocator::deallocate(narrow);
  return published;
}

// A null text equals only a string without data; a string without data equals "" as well.
int operator==(const String& string, const char* text) { return string.Equals(text); }

// By 16-bit units: no data and an empty text both have none, and compare equal.
int operator==(const String& first, const String& second) {
  if (first.GetLength() != second.GetLength()) return 0;
  if (first.GetLength() == 0) return 1;
  return Allocator::compare(first.GetData(), second.GetData(),
                            first.GetLength() * sizeof(unsigned short)) == 0;
}

int String::Equals(const char* text) const {
  const unsigned short* data = GetData();
  const int length = GetLength();
  if (text == nullptr) return data == nullptr;
  const auto* expected = reinterpret_cast<const unsigned char*>(text);
  std::size_t at = 0;
  for (int i = 0; i < length;) {
    const unsigned short unit = data[i];
    if (unit < 0x80) {
      // The whole text counts: a zero unit inside the string is a byte of its narrow form, which
      // the terminated text cannot hold.
      if (unit == 0 || expected[at] != unit) return 0;
      ++at;
      ++i;
      continue;
    }
    // One code point at a time: a surrogate pair together, anything else alone.
    const int units = data[i] >= 0xD800 && data[i] <= 0xDBFF && i + 1 < length &&
                              data[i + 1] >= 0xDC00 && data[i + 1] <= 0xDFFF
                          ? 2
                          : 1;
    char encoded[4];
    const std::size_t bytes = EncodeUtf8(data + i, units, encoded);
    for (std::size_t k = 0; k < bytes; ++k, ++at) {
      if (expected[at] != static_cast<unsigned char>(encoded[k])) return 0;
    }
    i += units;
  }
  return expected[at] == 0;
}

int operator!=(const String& string, const char* text) { return !(string == text); }

int operator!=(const String& first, const String& second) { return !(first == second); }

namespace internal {

__thread unsigned t_lostTexts __attribute__((tls_model("initial-exec"))) = 0;

String FromUtf16(std::u16string_view text) {
  return String(reinterpret_cast<const unsigned short*>(text.data()),
                static_cast<int>(text.size()));
}

// In static storage of its own, never destroyed (it outlives every static object) and taking no
// block: a call that runs out of memory may still name it.
const String& NoDataString() {
  alignas(String) static unsigned char storage[sizeof(String)];
  static const String* const none = [] {
    const String* string = new (storage) String();
    Count(kStrings, -1);
    return string;
  }();
  return *none;
}

}  // namespace internal
}  // namespace kovra_api
