#include "base/gzip.hpp"

#include <array>

#include <zlib.h>

namespace base {

namespace {

constexpr int gzip_only_window = 16 + MAX_WBITS;

}  // namespace

Result<std::string> gunzip(std::string_view bytes, std::size_t limit) {
  z_stream stream{};
  if (inflateInit2(&stream, gzip_only_window) != Z_OK) return fail(Error::zip("gzip: cannot start the decoder"));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  std::array<char, 64 * 1024> block{};
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = static_cast<uInt>(block.size());
    status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = block.size() - stream.avail_out;
    if (out.size() + produced > limit) {
      inflateEnd(&stream);
      return fail(Error::zip("gzip: the unpacked data is too large"));
    }
    out.append(block.data(), produced);
    // A stream may hold several members one after another, as appending to a gzip file makes; what
    // follows the last member and is no member is left, as gzip readers do.
    if (status == Z_STREAM_END && stream.avail_in >= 2 && stream.next_in[0] == 0x1f && stream.next_in[1] == 0x8b)
      status = inflateReset(&stream);
    // Input that ends before the stream does leaves inflate unable to go on.
    if (status == Z_BUF_ERROR || (status == Z_OK && stream.avail_in == 0 && produced == 0)) break;
  }
  const bool complete = status == Z_STREAM_END;
  const std::string reason = stream.msg ? stream.msg : "truncated stream";
  inflateEnd(&stream);
  if (!complete) return fail(Error::zip("gzip: " + reason));
  return out;
}

}  // namespace base
