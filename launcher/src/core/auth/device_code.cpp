#include "core/auth/device_code.hpp"

#include <chrono>
#include <thread>

#include "core/api/client.hpp"
#include "core/auth/endpoints.hpp"
#include "core/auth/exchange.hpp"
#include "core/auth/xbox.hpp"

namespace core::auth {

namespace {

// The identity platform asks a client that polls too often to wait this much longer each time.
constexpr std::uint64_t slow_down_step_seconds = 5;

void wait_seconds(std::uint64_t seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

}  // namespace

base::Result<config::DeviceCodeResponse> ms_init_device_code() {
  const auto client_id = TRY(microsoft_client_id());
  const auto client = sign_in_client();
  return request_device_code(*client, client_id);
}

base::Result<config::AccountInfo> ms_login_poll(const std::string& device_code, std::uint64_t interval_seconds) {
  const auto client_id = TRY(microsoft_client_id());
  const auto client = sign_in_client();
  std::uint64_t interval = interval_seconds;
  for (int poll = 1;; ++poll) {
    wait_seconds(interval);
    if (poll > device_code_polls) return base::fail(base::Error::custom("Время ожидания истекло"));
    const auto answer = TRY(token_request(*client, {{"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                                                    {"client_id", client_id},
                                                    {"device_code", device_code}}));
    if (const auto error = base::find_text(answer, "error")) {
      if (*error == "authorization_pending") continue;
      if (*error == "slow_down") {
        interval += slow_down_step_seconds;
        continue;
      }
      return base::fail(base::Error::custom(service_words(*error, {device_code})));
    }
    const auto access_token = base::find_text(answer, "access_token");
    if (!access_token) continue;
    const auto session = TRY(xbox_minecraft_login(*client, *access_token));
    return build_microsoft_account(session, base::text_at(answer, "refresh_token"));
  }
}

}  // namespace core::auth
