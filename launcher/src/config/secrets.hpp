#pragma once
// Secrets in record files (tokens, keys) never stand there in the clear. A protected value is marked
// so that one written in the clear by an earlier version is still read, and protected at the next save.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace config {

// Empty stays empty. When the system cannot protect it, the secret is neither written in the clear
// nor dropped: the save that wanted it fails, and the record on disk stays as it was.
base::Result<std::string> protect_secret(std::string_view plain);
// A value without the mark is taken as it stands; one that cannot be turned back reads as empty.
std::string unprotect_secret(std::string_view stored);
// The same, but a value that cannot be turned back now (the key store is away) is none.
std::optional<std::string> readable_secret(std::string_view stored);
bool is_protected_secret(std::string_view stored);

// Whether an empty value given for a stored secret means that the user emptied it on purpose.
enum class EmptySecret { keeps_stored, clears_stored };

// What a save stores for `plain` where the record held `stored`. A secret that could not be read was
// handed out as empty, and a copy made then may come back at any later save, when the key store may
// be back: so an empty value keeps the stored one unless the user cleared it on purpose.
base::Result<std::string> protect_secret_over(std::string_view plain, std::string_view stored,
                                              EmptySecret empty = EmptySecret::keeps_stored);

}  // namespace config
