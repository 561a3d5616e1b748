#pragma once
// Runtime folders: where a runtime's Java executable lies, and how an archive becomes such a folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace core::java {

namespace fs = std::filesystem;

// The path text of the first Java executable in `folder` or below it: the folder's own bin/ first,
// then its sub-folders depth first in listing order (links to folders are not followed).
std::optional<std::string> find_java_binary(const fs::path& folder);

// The first link in `folder` or below it (as its path there) that leads outside the folder, or that
// cannot be followed; none when every link stays inside. A runtime is a program we will start, and
// one whose `bin/java` leads to /bin/sh is no runtime.
std::optional<std::string> link_out_of(const fs::path& folder);

enum class ArchiveKind { zip, tar_gz };

// By the name the provider gave, case-sensitively: ".zip", ".tar.gz" or ".tgz"; none for the rest.
std::optional<ArchiveKind> archive_kind(std::string_view name);

// Unpacks `archive` into `folder`, created if missing, dropping the archive's one top folder. Fails
// when the archive cannot be read or one of its entries cannot be written.
base::Result<void> unpack_runtime_archive(ArchiveKind kind, const fs::path& archive, const fs::path& folder);

}  // namespace core::java
