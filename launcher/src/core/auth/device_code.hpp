#pragma once
// Microsoft sign-in by a code the user types on another device: ask for a code, then poll the token
// endpoint until the user has confirmed it.

#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "config/records.hpp"

namespace core::auth {

base::Result<config::DeviceCodeResponse> ms_init_device_code();

// At most this many token requests per sign-in.
inline constexpr int device_code_polls = 60;

base::Result<config::AccountInfo> ms_login_poll(const std::string& device_code, std::uint64_t interval_seconds);

}  // namespace core::auth
