#pragma once
// Builds small binary tag documents for tests, byte by byte, so each fixture shows its shape.

#include <cstdint>
#include <string>
#include <string_view>

#include <zlib.h>

namespace testing_support {

class NbtBuilder {
 public:
  NbtBuilder& type(std::uint8_t tag) { return byte(tag); }
  NbtBuilder& byte(std::uint8_t value) {
    bytes_ += static_cast<char>(value);
    return *this;
  }
  NbtBuilder& u16(std::uint16_t value) { return byte(value >> 8).byte(value & 0xFF); }
  NbtBuilder& i32(std::int32_t value) {
    const auto raw = static_cast<std::uint32_t>(value);
    return byte(raw >> 24).byte((raw >> 16) & 0xFF).byte((raw >> 8) & 0xFF).byte(raw & 0xFF);
  }
  NbtBuilder& text(std::string_view value) {
    u16(static_cast<std::uint16_t>(value.size()));
    bytes_ += value;
    return *this;
  }
  NbtBuilder& raw(std::string_view value) {
    bytes_ += value;
    return *this;
  }
  // A named tag's head: its type and name.
  NbtBuilder& named(std::uint8_t tag, std::string_view name) { return type(tag).text(name); }
  NbtBuilder& string_tag(std::string_view name, std::string_view value) { return named(8, name).text(value); }
  NbtBuilder& end() { return byte(0); }

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// gzip and zlib for documents; raw deflate, as a ZIP entry holds it.
enum class Wrapping { gzip, zlib, raw };

inline std::string compress(std::string_view bytes, Wrapping wrapping) {
  z_stream stream{};
  const int window = wrapping == Wrapping::gzip ? 16 + MAX_WBITS : wrapping == Wrapping::raw ? -MAX_WBITS : MAX_WBITS;
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace testing_support
