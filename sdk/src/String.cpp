#include "kovra_api/String.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Internal.h"
#include "kovra_api/Allocator.h"

namespace kovra_api {
namespace {

const unsigned short kReplacement = 0xFFFD;

int UnitsUpToTerminator(const unsigned short* text) {
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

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

}  // namespace

String::String() : data_(nullptr), length_(0), narrow_(nullptr) { ++internal::g_liveStrings; }

String::String(const unsigned short* text, int length)
    : data_(nullptr), length_(0), narrow_(nullptr) {
  ++internal::g_liveStrings;
  if (text == nullptr) return;
  Assign(text, length < 0 ? UnitsUpToTerminator(text) : length);
}

String::String(const char16_t* text, int length)
    : String(reinterpret_cast<const unsigned short*>(text), length) {}

String::String(const char* text) : data_(nullptr), length_(0), narrow_(nullptr) {
  ++internal::g_liveStrings;
  *this = text;
}

String::String(const String& other) : data_(nullptr), length_(0), narrow_(nullptr) {
  ++internal::g_liveStrings;
  if (other.data_ != nullptr) Assign(other.data_, other.length_);
}

String::String(String&& other) noexcept
    : data_(other.data_), length_(other.length_), narrow_(other.narrow_) {
  ++internal::g_liveStrings;
  other.data_ = nullptr;
  other.length_ = 0;
  other.narrow_ = nullptr;
}

String::~String() {
  Release();
  --internal::g_liveStrings;
}

String& String::operator=(const String& other) {
  if (this == &other) return *this;
  if (other.data_ == nullptr) {
    Release();
  } else {
    Assign(other.data_, other.length_);
  }
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this == &other) return *this;
  Release();
  data_ = other.data_;
  length_ = other.length_;
  narrow_ = other.narrow_;
  other.data_ = nullptr;
  other.length_ = 0;
  other.narrow_ = nullptr;
  return *this;
}

String& String::operator=(const char* text) {
  if (text == nullptr) {
    Release();
    return *this;
  }
  const std::size_t bytes = std::strlen(text);
  const auto* source = reinterpret_cast<const unsigned char*>(text);
  const std::size_t units = DecodeUtf8(source, bytes, nullptr);
  auto* data =
      static_cast<unsigned short*>(Allocator::allocate((units + 1) * sizeof(unsigned short)));
  // The text may be this string's own narrow form: decode before anything is released.
  if (data != nullptr) {
    DecodeUtf8(source, bytes, data);
    data[units] = 0;
  }
  Release();
  if (data == nullptr) return *this;
  data_ = data;
  length_ = static_cast<int>(units);
  return *this;
}

// The text may lie inside this string's own data: the new block is filled before the old is freed.
void String::Assign(const unsigned short* text, int length) {
  auto* data =
      static_cast<unsigned short*>(Allocator::allocate((length + 1) * sizeof(unsigned short)));
  if (data != nullptr) {
    Allocator::copy(data, text, length * sizeof(unsigned short));
    data[length] = 0;
  }
  Release();
  data_ = data;
  length_ = data != nullptr ? length : 0;
}

void String::Release() {
  if (data_ != nullptr) Allocator::deallocate(data_);
  if (narrow_ != nullptr) Allocator::deallocate(narrow_);
  data_ = nullptr;
  narrow_ = nullptr;
  length_ = 0;
}

const String& String::EmptyString() {
  // Never destroyed, so it serves static objects of every lifetime; and not counted as live.
  static const String* const empty = [] {
    const String* string = new String(u"", 0);
    --internal::g_liveStrings;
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

int String::IsEmpty() const { return data_ == nullptr || length_ == 0; }

const unsigned short* String::GetData() const { return data_; }

int String::GetLength() const { return length_; }

String::operator const char*() const {
  if (data_ == nullptr || length_ == 0) return "";
  if (narrow_ == nullptr) {
    const std::size_t bytes = EncodeUtf8(data_, length_, nullptr);
    char* narrow = static_cast<char*>(Allocator::allocate(bytes + 1));
    if (narrow == nullptr) return "";
    EncodeUtf8(data_, length_, narrow);
    narrow[bytes] = 0;
    narrow_ = narrow;
  }
  return narrow_;
}

// A null text equals only a string without data; a string without data equals "" as well.
// The whole text counts: a zero unit inside the string is a byte of its narrow form, which the
// terminated text cannot hold.
int operator==(const String& string, const char* text) {
  if (text == nullptr) return string.GetData() == nullptr;
  const auto* next = reinterpret_cast<const unsigned char*>(text);
  bool same = true;
  EachUtf8Byte(string.GetData(), string.GetLength(), [&](unsigned long byte) {
    if (!same) return;
    if (*next == 0 || *next != byte) {
      same = false;
    } else {
      ++next;
    }
  });
  return same && *next == 0;
}

// By 16-bit units: no data and an empty text both have none, and compare equal.
int operator==(const String& first, const String& second) {
  if (first.GetLength() != second.GetLength()) return 0;
  if (first.GetLength() == 0) return 1;
  return Allocator::compare(first.GetData(), second.GetData(),
                            first.GetLength() * sizeof(unsigned short)) == 0;
}

int operator!=(const String& string, const char* text) { return !(string == text); }

int operator!=(const String& first, const String& second) { return !(first == second); }

namespace internal {

String FromUtf16(std::u16string_view text) {
  return String(reinterpret_cast<const unsigned short*>(text.data()),
                static_cast<int>(text.size()));
}

const String& NoDataString() {
  static const String* const none = [] {
    const String* string = new String();
    --g_liveStrings;
    return string;
  }();
  return *none;
}

}  // namespace internal
}  // namespace kovra_api
