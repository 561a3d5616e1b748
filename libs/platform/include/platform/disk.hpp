#pragma once
// Room on the disks.

#include <cstdint>
#include <filesystem>

namespace platform {

// Bytes free for the current user on the volume that would hold `folder`, which need not exist yet.
// 0 when the system cannot tell.
std::uint64_t free_bytes_for(const std::filesystem::path& folder);

}  // namespace platform
