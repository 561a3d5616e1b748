#pragma once
// Fixtures of the installer tests: payloads on disk and a sink that keeps every event of a run.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/host.hpp"
#include "base/json.hpp"
#include "base/zip.hpp"
#include "support.hpp"

namespace testing_support {

struct RecordedEvent {
  std::string name;
  base::Json payload;
};

class RecordedEvents final : public base::Events {
 public:
  void emit_json(std::string_view event, std::string_view payload) override {
    std::lock_guard guard(lock_);
    events_.push_back({std::string(event), base::parse_json(payload).value().value});
  }

  std::vector<RecordedEvent> all() const {
    std::lock_guard guard(lock_);
    return events_;
  }

  std::vector<double> percents() const {
    std::vector<double> out;
    for (const auto& event : all())
      if (event.name == "install-progress") out.push_back(event.payload["percent"].get<double>());
    return out;
  }

  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& event : all())
      if (event.name == "install-error") out.push_back(event.payload.get<std::string>());
    return out;
  }

 private:
  mutable std::mutex lock_;
  std::vector<RecordedEvent> events_;
};

// A payload archive of (name, bytes) entries; stored entries keep their bytes visible in the file.
inline void write_payload_zip(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& files,
                              base::zip::Method method = base::zip::Method::deflate) {
  auto writer = base::zip::Writer::create(archive);
  ASSERT_TRUE(writer);
  for (const auto& [name, bytes] : files) ASSERT_TRUE(writer->add_bytes(name, bytes, method));
  ASSERT_TRUE(writer->finish());
}

}  // namespace testing_support
