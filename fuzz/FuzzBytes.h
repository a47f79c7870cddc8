#pragma once
// Reads a fuzzer's input front to back. Past its end every read gives zeros,
// so a short input decodes to the defaults and still makes a whole call.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace brantel::fuzz {

class FuzzBytes {
 public:
  FuzzBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool exhausted() const { return position_ >= size_; }

  std::uint8_t u8() { return position_ < size_ ? data_[position_++] : std::uint8_t{0}; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::uint32_t u32() { return u16() | (std::uint32_t{u16()} << 16); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::uint64_t u64() { return u32() | (std::uint64_t{u32()} << 32); }

  // Any bit pattern: signalling NaNs, subnormals and infinities included.
  double rawDouble() {
    const std::uint64_t bits = u64();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
  }

  std::string bytes(std::size_t count) {
    std::string out;
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
      out.push_back(static_cast<char>(u8()));
    }
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace brantel::fuzz
