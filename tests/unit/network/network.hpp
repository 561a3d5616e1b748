#pragma once
// What every test against the doubles shares: a private home, and a shared client cache that does not
// remember another test's settings.

#include "../support.hpp"
#include "config/settings.hpp"
#include "core/api/client.hpp"
#include "doubles.hpp"

namespace testing_support {

class NetworkTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    core::reset_api_client();
  }

  static void set_proxy_setting(const std::string& proxy) {
    ASSERT_TRUE(config::edit_launcher_settings([&](auto& settings) { settings.download_proxy_url = proxy; }));
  }
};

}  // namespace testing_support
