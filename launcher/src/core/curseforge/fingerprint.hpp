#pragma once
// CurseForge's file fingerprint: 32-bit MurmurHash2 with seed 1 over the bytes that are not
// whitespace (tab, line feed, carriage return, space).

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace core::curseforge {

std::uint32_t fingerprint(std::string_view bytes);
base::Result<std::uint32_t> file_fingerprint(const std::filesystem::path& file);

}  // namespace core::curseforge
