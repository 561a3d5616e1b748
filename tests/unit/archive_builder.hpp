#pragma once
// Archives that claim what their bytes do not hold, written byte by byte: a ZIP entry that inflates past
// the size it declares, and a tar header that declares more than any disk has.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "nbt_builder.hpp"

namespace testing_support {

inline void little_endian_to(std::string& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// One deflated entry holding `content` whose headers declare `declared` unpacked bytes.
inline std::string zip_declaring(std::string_view name, std::string_view content, std::uint32_t declared) {
  const std::string packed = compress(content, Wrapping::raw);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
  const auto fields = [&](std::string& out) {
    little_endian_to(out, 20, 2);
    little_endian_to(out, 0x0800, 2);
    little_endian_to(out, 8, 2);  // deflate
    little_endian_to(out, 0, 4);  // time and date
    little_endian_to(out, crc, 4);
    little_endian_to(out, packed.size(), 4);
    little_endian_to(out, declared, 4);
    little_endian_to(out, name.size(), 2);
    little_endian_to(out, 0, 2);
  };
  std::string archive;
  little_endian_to(archive, 0x04034b50, 4);
  fields(archive);
  archive += name;
  archive += packed;
  const auto directory_offset = archive.size();
  little_endian_to(archive, 0x02014b50, 4);
  little_endian_to(archive, 20, 2);
  fields(archive);
  little_endian_to(archive, 0, 6);  // comment, disk, internal attributes
  little_endian_to(archive, 0, 4);  // external attributes
  little_endian_to(archive, 0, 4);  // offset of the local header
  archive += name;
  const auto directory_size = archive.size() - directory_offset;
  little_endian_to(archive, 0x06054b50, 4);
  little_endian_to(archive, 0, 4);
  little_endian_to(archive, 1, 2);
  little_endian_to(archive, 1, 2);
  little_endian_to(archive, directory_size, 4);
  little_endian_to(archive, directory_offset, 4);
  little_endian_to(archive, 0, 2);
  return archive;
}

// A gzip-compressed tar of one file header that declares `size` bytes (in the base-256 form that sizes
// past 8 GiB take), followed by no data at all.
inline std::string tar_gz_declaring(std::string_view name, std::uint64_t size) {
  std::string header(512, '\0');
  const auto put = [&](std::size_t at, std::string_view text) { header.replace(at, text.size(), text); };
  put(0, name);
  put(100, "0000644");
  put(108, "0000000");
  put(116, "0000000");
  put(136, "00000000000");
  header[124] = static_cast<char>(0x80);
  for (int i = 0; i < 8; ++i) header[135 - i] = static_cast<char>((size >> (8 * i)) & 0xff);
  header[156] = '0';
  put(257, std::string_view("ustar  \0", 8));  // the GNU form, which sizes in base 256 need
  put(148, "        ");
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  put(148, fmt::format("{:06o}", sum) + std::string("\0 ", 2));
  return compress(header, Wrapping::gzip);
}

}  // namespace testing_support
