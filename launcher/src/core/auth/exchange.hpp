#pragma once
// Requests whose answers are JSON whatever their status, and the calls of the Microsoft identity
// platform: the device code and the three token grants.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "config/records.hpp"
#include "core/api/client.hpp"
#include "core/auth/redaction.hpp"

namespace core::auth {

// A client of its own for one sign-in, refresh or skin request: the user's proxy setting is for
// downloads, and a sign-in must not depend on it.
std::shared_ptr<HttpClient> sign_in_client();

struct JsonAnswer {
  long status = 0;
  base::Json body;
};

HttpRequest json_post(std::string url, const base::Json& body);
HttpRequest form_post(std::string url, const std::vector<std::pair<std::string_view, std::string_view>>& fields);

// The whole body read as JSON before the status is looked at; a body that is not JSON is a Request error
// that never quotes the body.
base::Result<JsonAnswer> send_for_json(HttpClient& client, const HttpRequest& request);

// The parser's complaint without the bytes it last read.
std::string json_complaint(const base::Error& error);

base::Result<config::DeviceCodeResponse> request_device_code(HttpClient& client, std::string_view client_id);

// The identity platform's refusal in its answer, "<label>: <error> — <description>", as service words.
std::string oauth_refusal(std::string_view label, const base::Json& answer, SentSecrets sent);

// POST to the token endpoint; the answer as JSON whatever its status.
base::Result<base::Json> token_request(HttpClient& client,
                                       const std::vector<std::pair<std::string_view, std::string_view>>& fields);

}  // namespace core::auth
