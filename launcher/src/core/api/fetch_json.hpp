#pragma once
// JSON answers of outside services, with every way they can go wrong worded for the page. The label
// (a service and the thing asked for) opens each text, so the player sees which service failed.

#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "core/api/client.hpp"

namespace core {

// The answer's JSON value, whatever its status was; Custom errors:
//   "{label}: HTTP 404 Not Found — {first 200 characters of the body}"
//   "{label}: пустой ответ ({final url})"
//   "{label}: невалидный JSON ({reader's message}) — начало ответа: {first 160 characters}"
base::Result<base::Json> fetch_json_labelled(std::string_view label, const HttpResponse& response);

// Sends `request` with the shared client and reads its answer as above. A request that gets no whole
// answer fails with Request.
base::Result<base::Json> get_json_labelled(std::string_view label, const HttpRequest& request);

// The body as JSON, whatever its status; a body that is not JSON fails with Request
// "error decoding response body for url (…): {reader's message}".
base::Result<base::Json> json_body(const HttpResponse& response);

// The body as text, decoded from the character set its Content-Type names, or its byte-order mark.
std::string body_text(const HttpResponse& response);

}  // namespace core
