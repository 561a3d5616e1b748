#pragma once
// HTTP status codes in words, as error texts show them.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace core {

// "Not Found" for 404; "<unknown status code>" for a code that has no standard phrase.
std::string_view reason_phrase(long status);
// "404 Not Found".
std::string status_text(long status);

bool is_success(long status);
bool is_error(long status);  // 400 to 599
// 403 and 404: a file that is not there, or not for us, is not worth asking for again.
bool is_missing(long status);

// The Request error of an error status: "HTTP status client error (404 Not Found) for url (…)".
base::Error status_error(long status, std::string_view url);

}  // namespace core
