#pragma once
// Text that arrives in another character set: answers of outside services, which do not all speak
// UTF-8 (Russian sites still send windows-1251 and koi8-r).

#include <string>
#include <string_view>

namespace base {

// Decodes `bytes` to UTF-8. A byte-order mark (UTF-8, UTF-16 LE or BE) decides the encoding and is
// dropped; otherwise `charset` does, by any of its usual names; an unknown or empty name means UTF-8.
// Bytes that cannot be decoded become U+FFFD.
std::string decode_to_utf8(std::string_view bytes, std::string_view charset);

}  // namespace base
