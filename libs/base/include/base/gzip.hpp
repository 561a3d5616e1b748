#pragma once
// gzip streams held in memory, for the small files of other programs that come compressed.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace base {

// The unpacked bytes of a gzip stream (RFC 1952; a zlib or raw deflate stream is refused), all its
// members one after another. Output
// beyond `limit` bytes is refused too, so a small hostile file cannot claim the memory.
Result<std::string> gunzip(std::string_view bytes, std::size_t limit);

}  // namespace base
