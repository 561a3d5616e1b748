// The first line of a request to the sign-in listener: any program on this machine may connect.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/auth/oauth.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto redirect = core::auth::parse_oauth_redirect({reinterpret_cast<const char*>(data), size}, "state-1");
  if (redirect && redirect->kind == core::auth::RedirectKind::code && redirect->code.empty()) __builtin_trap();
  return 0;
}
