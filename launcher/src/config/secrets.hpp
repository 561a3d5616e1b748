#pragma once
// Secrets in record files (tokens, keys) never stand there in the clear. A protected value is marked
// so that one written in the clear by an earlier version is still read, and protected at the next save.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace config {

// Empty stays empty. When the system cannot protect it, the secret is neither written in the clear
// nor dropped: the save that wanted it fails, and the record on disk stays as it was.
base::Result<std::string> protect_secret(std::string_view plain);
// A value without the mark is taken as it stands; one that cannot be turned back reads as empty.
std::string unprotect_secret(std::string_view stored);
bool is_protected_secret(std::string_view stored);
// What a save stores for `plain` where the record held `stored`: a value that could not be turned
// back read as empty, so while it still reads so it is written back as it was stored, never as empty.
base::Result<std::string> protect_secret_over(std::string_view plain, std::string_view stored);

}  // namespace config
