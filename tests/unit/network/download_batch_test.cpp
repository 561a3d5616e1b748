/*
 * Runs batches and single downloads against the service doubles and checks what holds while
 * several files move at once. Each test scripts its answers in a Scenario, hands the addresses to
 * the download code, then compares what came back with the files under home(), the recorded events
 * or the request log. The scenario has to exist before the jobs, because its address is part of
 * their URLs. A download writes to a sibling of its target first, and the last test looks at which
 * siblings a later download removes.
 */
#include <cctype>
#include <map>
#include <thread>

#include "../java_support.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "core/game/install/batch.hpp"
#include "network.hpp"
#include "platform/digest.hpp"

namespace {

namespace fs = std::filesystem;
using core::game::BatchKind;
using core::game::DownloadJob;
using testing_support::Scenario;

class DownloadBatch : public testing_support::NetworkTest {};

// Sends each event only after giving the other workers a chance to overtake it.
class YieldingEvents final : public testing_support::RecordingEvents {
 public:
  // The yields widen the gap between taking a count and recording its event. If the batch did not
  // keep the two in step, a worker with a higher count could record first and the list would read
  // 0, 2, 1.
  void emit_json(std::string_view event, std::string_view payload) override {
    for (int i = 0; i < 50; ++i) std::this_thread::yield();
    RecordingEvents::emit_json(event, payload);
  }
};

TEST_F(DownloadBatch, ProgressCountsNeverGoBack) {
  constexpr int files = 120;
  Scenario::Routes routes;
  std::vector<DownloadJob> jobs;
  for (int i = 0; i < files; ++i) routes["/objects/" + std::to_string(i)] = {{"body", "object " + std::to_string(i)}};
  const Scenario scenario(routes);
  // Each digest is made from the same text the route serves, so no job fails and each one adds to
  // the count.
  for (int i = 0; i < files; ++i)
    jobs.push_back({scenario.url("/objects/" + std::to_string(i)), home() / "objects" / std::to_string(i),
                    platform::digest_hex(platform::DigestKind::sha1, "object " + std::to_string(i))});

  YieldingEvents events;
  core::game::Progress progress(events, std::nullopt);
  EXPECT_TRUE(core::game::run_download_batch(BatchKind::library, jobs, progress).empty());
  std::vector<std::uint64_t> counts;
  for (const auto& payload : events.progress()) counts.push_back(payload.at("downloaded").get<std::uint64_t>());
  // 120 files give 121 events: a 0 before any file is done, then one per file. Event i must
  // therefore carry exactly i, and a repeat, a gap or a step back fails alike.
  ASSERT_EQ(counts.size(), files + 1u);
  for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], i) << testing::PrintToString(counts);
}

// A body that breaks off has had its chance; an error status and a wrong digest are asked again.
TEST_F(DownloadBatch, EachFileHasTheAttemptsOfOneDownload) {
  // The second answers of /cut and /missing would succeed, so their failures below show that those
  // answers were not asked for.
  const Scenario scenario(
      {{"/cut", base::Json::array({{{"body", "whole body"}, {"fault", "cut"}}, {{"body", "whole body"}}})},
       {"/busy", base::Json::array({{{"status", 503}}, {{"body", "busy"}}})},
       {"/spoilt", base::Json::array({{{"body", "spoilt"}}, {{"body", "right"}}})},
       {"/missing", base::Json::array({{{"status", 404}}, {{"body", "late"}}})}});
  auto upper_sha1 = platform::digest_hex(platform::DigestKind::sha1, "right");
  for (auto& c : upper_sha1) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  testing_support::RecordingEvents events;
  core::game::Progress progress(events, std::nullopt);
  const auto failures = core::game::run_download_batch(BatchKind::library,
                                                       {{scenario.url("/cut"), home() / "cut"},
                                                        {scenario.url("/busy"), home() / "busy"},
                                                        // The digest as a listing may write it, in capitals.
                                                        {scenario.url("/spoilt"), home() / "spoilt", upper_sha1},
                                                        {scenario.url("/missing"), home() / "missing"}},
                                                       progress);
  // Keyed by path, so the checks do not depend on the order in which the workers failed.
  std::map<fs::path, std::string> failed;
  for (const auto& failure : failures) failed[failure.job.path] = failure.error.display();
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_TRUE(failed[home() / "cut"].starts_with("Request error: ")) << failed[home() / "cut"];
  EXPECT_EQ(failed[home() / "missing"], "Custom: File not found");
  EXPECT_FALSE(fs::exists(home() / "cut"));
  EXPECT_EQ(read(home() / "busy"), "busy");
  EXPECT_EQ(read(home() / "spoilt"), "right");
  std::map<std::string, int> asked;
  // The log waits for six requests: two each for /busy and /spoilt, one each for /cut and
  // /missing.
  for (const auto& request : scenario.log(6)) ++asked[request.path.substr(request.path.rfind('/'))];
  EXPECT_EQ(asked, (std::map<std::string, int>{{"/busy", 2}, {"/cut", 1}, {"/missing", 1}, {"/spoilt", 2}}));
}

// Two downloads of one file at once, as two instances of one version started together: each sweeps
// only what runs that ended left behind.
TEST_F(DownloadBatch, SweepKeepsASiblingThatIsBeingWritten) {
  const fs::path folder = home() / "libraries";
  const fs::path target = folder / "lib.jar";
  fs::create_directories(folder);
  auto other_run = base::PendingFile::create(target);
  ASSERT_TRUE(other_run);
  const fs::path older_form = folder / "lib.jar.part-1a2b3c4d";
  // This name carries the id of the running process, but no open PendingFile stands behind it. The
  // id alone must not keep it from being swept.
  const fs::path ended_here = folder / ("lib.jar.part-" + std::to_string(platform::process_id()) + "-0badf00d");
  const fs::path another_name = folder / "other.jar.part-1a2b3c4d";
  for (const auto& leftover : {older_form, ended_here, another_name}) write(leftover, "left over");

  const Scenario scenario({{"/lib.jar", {{"body", "library"}}}});
  ASSERT_TRUE(core::game::download_job({scenario.url("/lib.jar"), target}));
  EXPECT_TRUE(fs::exists(other_run->sibling()));
  EXPECT_FALSE(fs::exists(older_form));
  EXPECT_FALSE(fs::exists(ended_here));
  EXPECT_TRUE(fs::exists(another_name));
  // The other run finishes last, onto a target that is already there, and its commit has to
  // replace that file.
  ASSERT_TRUE(other_run->write("library"));
  EXPECT_TRUE(other_run->commit());
  EXPECT_EQ(read(target), "library");
}

}  // namespace
