#pragma once
// Small real runtimes for the Java tests: a folder or an archive whose bin/java is the stand-in
// program, answering -version with a banner of the test's choosing.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/host.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/zip.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "support.hpp"

namespace testing_support {

inline std::string banner_of(unsigned major) {
  return "openjdk version \"" + std::to_string(major) + ".0.1\" 2024-01-16\nOpenJDK Runtime Environment\n";
}

inline std::string java_name() { return std::string(platform::java_executable_name()); }

// `folder`/bin/java(.exe) and its banner.
inline void make_runtime(const fs::path& folder, const std::string& banner) {
  fs::create_directories(folder / "bin");
  const fs::path executable = folder / "bin" / java_name();
  // Removed first: overwriting through copy_file fails on some systems' libraries.
  fs::remove(executable);
  fs::copy_file(PELLISAR_STAND_IN_JAVA, executable);
  std::ofstream(folder / "bin" / "banner.txt", std::ios::binary) << banner;
  std::ofstream(folder / "release", std::ios::binary) << "JAVA_VERSION=\"test\"\n";
}

// A ZIP archive whose entries all lie under `top`, as the providers pack their runtimes.
inline void make_runtime_zip(const fs::path& archive, const std::string& top, const std::string& banner) {
  auto writer = base::zip::Writer::create(archive);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->add_folder(top + "/"));
  ASSERT_TRUE(writer->add_folder(top + "/bin/"));
  ASSERT_TRUE(writer->add_bytes(top + "/bin/" + java_name(), base::read_file(PELLISAR_STAND_IN_JAVA).value(),
                                base::zip::Method::deflate, base::zip::FileMode::executable));
  ASSERT_TRUE(writer->add_bytes(top + "/bin/banner.txt", banner));
  ASSERT_TRUE(writer->add_bytes(top + "/release", "JAVA_VERSION=\"test\"\n"));
  ASSERT_TRUE(writer->finish());
}

// The system's tar, where there is one to pack with.
inline bool has_tar() {
  const auto finished = platform::run_program("tar", {"--version"});
  return finished && finished->exit_code == 0;
}

inline void make_runtime_tar_gz(const fs::path& archive, const std::string& top, const std::string& banner) {
  const fs::path source = archive.parent_path() / (base::to_text(archive.filename()) + ".source");
  make_runtime(source / base::to_path(top), banner);
  const auto packed = platform::run_program("tar", {"czf", base::to_text(archive), "-C", base::to_text(source), top});
  ASSERT_TRUE(packed && packed->exit_code == 0) << (packed ? packed->errors : packed.error().display());
  fs::remove_all(source);
}

// Every event a command sends, for the tests to read back.
class RecordingEvents : public base::Events {
 public:
  struct Sent {
    std::string event;
    base::Json payload;
  };

  void emit_json(std::string_view event, std::string_view payload) override {
    const std::scoped_lock held(mutex_);
    sent_.push_back({std::string(event), base::Json::parse(payload)});
  }

  std::vector<base::Json> progress() const {
    const std::scoped_lock held(mutex_);
    std::vector<base::Json> payloads;
    for (const auto& sent : sent_)
      if (sent.event == "download_progress") payloads.push_back(sent.payload);
    return payloads;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Sent> sent_;
};

}  // namespace testing_support
