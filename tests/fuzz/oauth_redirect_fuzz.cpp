// The first line of a request to the sign-in listener: any program on this machine may connect.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text.hpp"
#include "core/auth/oauth.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto redirect = core::auth::parse_oauth_redirect(line, "state-1");
  if (!redirect || redirect->kind != core::auth::RedirectKind::code) return 0;
  // An empty code is a code (the token service refuses it), but it must be text, and only a request
  // to the callback that carried our state gives one.
  if (!base::is_valid_utf8(redirect->code)) __builtin_trap();
  if (line.find("/callback?") == std::string_view::npos || line.find("state=") == std::string_view::npos)
    __builtin_trap();
  return 0;
}
