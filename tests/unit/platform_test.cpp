#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include "base/files.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "platform/files.hpp"
#include "platform/folder_lock.hpp"
#include "platform/process.hpp"
#include "platform/secrets.hpp"
#include "platform/system.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using platform::DigestKind;

TEST(Digest, KnownVectors) {
  const std::string million_a(1'000'000, 'a');
  struct Case {
    DigestKind kind;
    std::string_view input;
    std::string_view hex;
  };
  for (const auto& [kind, input, hex] : std::vector<Case>{
           {DigestKind::sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
           {DigestKind::sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
           {DigestKind::sha1, million_a, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
           {DigestKind::sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
           {DigestKind::sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
           {DigestKind::sha512, "abc",
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d442364"
            "3c"
            "e80e2a9ac94fa54ca49f"},
       }) {
    EXPECT_EQ(platform::digest_hex(kind, input), hex) << input.substr(0, 8);
  }
}

TEST(Digest, PiecewiseUpdatesEqualOneUpdate) {
  const std::string text = "Привет, мир: a text fed in uneven pieces";
  platform::Hasher hasher(DigestKind::sha256);
  for (std::size_t at = 0, step = 1; at < text.size(); at += step, ++step) hasher.update(text.substr(at, step));
  EXPECT_EQ(hasher.finish_hex(), platform::digest_hex(DigestKind::sha256, text));
  EXPECT_EQ(platform::digest_raw(DigestKind::sha512, text).size(), 64u);
}

TEST(Random, UuidsAreVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string uuid = platform::random_uuid();
    ASSERT_EQ(uuid.size(), 36u);
    EXPECT_EQ(uuid[14], '4') << uuid;
    EXPECT_NE(std::string_view("89ab").find(uuid[19]), std::string_view::npos) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 64u);
}

class Secrets : public testing_support::TempHome {};

TEST_F(Secrets, ProtectedDataReadsBackAndHidesThePlainText) {
  for (const std::string& plain : {std::string(), std::string("cf-ключ-12345"), std::string("\0\xFF\x01 binary", 10)}) {
    const auto sealed = platform::protect(plain);
    ASSERT_TRUE(sealed) << sealed.error().display();
    if (!plain.empty()) {
      EXPECT_EQ(sealed->find(plain), std::string::npos);
    }
    const auto opened = platform::unprotect(*sealed);
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(*opened, plain);
  }
}

TEST_F(Secrets, DamagedOrForeignDataIsRefused) {
  // Near the end lie the encrypted bytes and their seal on both systems; Wine's protection ignores some header bytes.
  const auto sealed = platform::protect("secret value").value();
  for (const std::size_t from_end : {1, 30}) {
    std::string damaged = sealed;
    damaged[damaged.size() - from_end] = static_cast<char>(damaged[damaged.size() - from_end] ^ 0x5A);
    EXPECT_FALSE(platform::unprotect(damaged)) << from_end;
  }
  EXPECT_FALSE(platform::unprotect("not protected by anyone"));
  EXPECT_FALSE(platform::unprotect(""));
}

class Folders : public testing_support::TempHome {};

// Tests must never reach the real user's folders, on either system.
TEST_F(Folders, KnownFoldersLieInThePrivateHome) {
  for (const auto& folder : {platform::local_data_folder(), platform::roaming_data_folder(), platform::state_folder(),
                             platform::desktop_folder()}) {
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->is_absolute()) << base::to_text(*folder);
    EXPECT_TRUE(base::is_within(home(), *folder)) << base::to_text(*folder);
  }
  EXPECT_NE(platform::local_data_folder(), platform::roaming_data_folder());
  EXPECT_EQ(base::to_text(platform::executable_path().filename()),
            "unit_tests" + std::string(platform::executable_suffix()));
}

// Windows is asked without flags: a known folder that is not there is unknown, and the home stands in.
TEST_F(Folders, AMissingKnownFolderIsUnknownOnWindows) {
  if (platform::system_name() != "windows") GTEST_SKIP() << "Linux takes its folders from the environment";
  const auto local = platform::local_data_folder();
  ASSERT_TRUE(local);
  fs::remove_all(*local);
  EXPECT_FALSE(platform::local_data_folder());
  EXPECT_TRUE(platform::roaming_data_folder());
  EXPECT_TRUE(platform::home_folder());
}

TEST_F(Folders, WriteAndFlushReplacesTheWholeFile) {
  const fs::path file = home() / base::to_path("файл.txt");
  ASSERT_TRUE(platform::write_and_flush(file, "a much longer first content"));
  ASSERT_TRUE(platform::write_and_flush(file, "short"));
  EXPECT_EQ(read(file), "short");
  const auto failed = platform::write_and_flush(home() / "missing" / "file", "x");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().display().find("missing"), std::string::npos) << failed.error().display();
}

TEST_F(Folders, AReplaceCutShortLeavesNothingBesideTheRecord) {
#ifdef _WIN32
  GTEST_SKIP() << "the cut is made with a file size limit of Linux";
#else
  const fs::path folder = home() / "records";
  fs::create_directories(folder);
  ASSERT_TRUE(base::replace_file(folder / "settings.json", "{}"));
  // As a full disk does: the write stops part of the way, with an error instead of the signal.
  const auto handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit kept{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
  rlimit small = kept;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto written = base::replace_file(folder / "settings.json", std::string(1 << 20, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &kept);
  ::signal(SIGXFSZ, handler);
  EXPECT_FALSE(written);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(base::to_text(entry.path().filename()));
  EXPECT_EQ(names, std::vector<std::string>{"settings.json"});
  EXPECT_EQ(read(folder / "settings.json"), "{}");
#endif
}

// On Windows a file being renamed into place may refuse to open for a moment; a load must not fail for it.
TEST_F(Folders, ReadsNeverFailWhileTheFileIsReplaced) {
  const fs::path file = home() / base::to_path("настройки.json");
  ASSERT_TRUE(base::replace_file(file, "{}"));
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    for (int i = 0; i < 100; ++i) (void)base::replace_file(file, i % 2 ? "{}" : "{\"a\": 1}");
    writing = false;
  });
  int failed_reads = 0;
  std::string first_failure;
  while (writing) {
    const auto text = base::read_file(file);
    if (!text || (*text != "{}" && *text != "{\"a\": 1}")) {
      if (failed_reads++ == 0) first_failure = text ? *text : text.error().display();
    }
  }
  writer.join();
  EXPECT_EQ(failed_reads, 0) << first_failure;
}

// Windows refuses to replace a file that someone holds open; a save waits for them to let go. The holder lets
// go once the save has begun, which shows as the sibling file it writes first.
TEST_F(Folders, AReplaceWaitsForAReaderToLetGo) {
  const fs::path folder = home() / "held";
  const fs::path file = folder / "settings.json";
  fs::create_directories(folder);
  ASSERT_TRUE(base::replace_file(file, "old"));
  std::atomic<bool> saved{false};
  std::thread holder([&] {
    std::ifstream held(file, std::ios::binary);
    const auto saving = [&] {
      return std::any_of(fs::directory_iterator(folder), fs::directory_iterator(),
                         [](const auto& entry) { return entry.path().extension() == ".part"; });
    };
    while (!saved && !saving()) std::this_thread::yield();
  });
  const auto written = base::replace_file(file, "new");
  saved = true;
  holder.join();
  ASSERT_TRUE(written) << written.error().display();
  EXPECT_EQ(read(file), "new");
}

// Holders on other threads keep apart as other programs' do; a holder lets go on its own thread.
TEST_F(Folders, FolderLocksKeepOneAloneAndLetTheFolderGo) {
  using platform::FolderLock;
  using platform::LockSharing;
  const fs::path folder = home() / base::to_path("сборка");
  fs::create_directories(folder);
  const auto had_elsewhere = [&](LockSharing sharing) {
    bool had = false;
    std::thread([&] {
      auto taken = FolderLock::try_take(folder, sharing);
      EXPECT_TRUE(taken) << taken.error().display();
      had = taken && taken->has_value();
    }).join();
    return had;
  };
  {
    auto alone = FolderLock::take(folder, LockSharing::exclusive);
    ASSERT_TRUE(alone) << alone.error().display();
    EXPECT_FALSE(had_elsewhere(LockSharing::shared));
    EXPECT_FALSE(had_elsewhere(LockSharing::exclusive));
    // A deletion holds the lock while the folder goes.
    std::error_code error;
    fs::remove_all(folder, error);
    EXPECT_FALSE(error) << error.message();
    fs::create_directories(folder);
  }
  EXPECT_TRUE(had_elsewhere(LockSharing::exclusive));

  if (platform::system_name() == "linux") {
    auto reader = FolderLock::try_take(folder, LockSharing::shared);
    ASSERT_TRUE(reader && reader->has_value());
    EXPECT_TRUE(had_elsewhere(LockSharing::shared));
    EXPECT_FALSE(had_elsewhere(LockSharing::exclusive));
  }
  // A taker that waits has the lock once the holder lets go.
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    const auto held = FolderLock::take(folder, LockSharing::exclusive);
    holding = true;
    while (!release) std::this_thread::yield();
  });
  while (!holding) std::this_thread::yield();
  std::thread waiter([&] { EXPECT_TRUE(FolderLock::take(folder, LockSharing::exclusive)); });
  release = true;
  holder.join();
  waiter.join();
}

// The child side of the process tests: started as this same test program, it writes the arguments it was given
// and its working folder to the file the parent names. Disabled, so that it runs only when asked for.
constexpr std::string_view arguments_marker = "child-arguments:";

TEST(ChildProcess, DISABLED_EchoesItsArguments) {
  const auto target = platform::environment("PELLISAR_TEST_ECHO_TO");
  ASSERT_TRUE(target);
  const auto all = ::testing::internal::GetArgvs();
  const auto marker = std::find(all.begin(), all.end(), arguments_marker);
  ASSERT_NE(marker, all.end());
  base::Json echoed = {{"arguments", std::vector<std::string>(marker + 1, all.end())},
                       {"folder", base::to_text(fs::current_path())}};
  ASSERT_TRUE(base::replace_file(base::to_path(*target), echoed.dump()));
}

class StartProgram : public testing_support::TempHome {
 protected:
  // A child that has written its answer may still be on its way out, and Windows keeps a working folder
  // until its process is gone.
  void TearDown() override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code error;
    while ((fs::remove_all(home(), error), error) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    TempHome::TearDown();
  }

  base::Json run_child(const std::vector<std::string>& arguments, const platform::StartOptions& options) {
    const fs::path echo = home() / ("echo-" + platform::random_uuid() + ".json");
    testing_support::set_environment("PELLISAR_TEST_ECHO_TO", echo);
    std::vector<std::string> all = {"--gtest_also_run_disabled_tests",
                                    "--gtest_filter=ChildProcess.DISABLED_EchoesItsArguments",
                                    std::string(arguments_marker)};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const auto started = platform::start_program(platform::executable_path(), all, options);
    EXPECT_TRUE(started) << started.error().display();
    if (!started) return {};
    // The child renames its answer into place, so once it parses it is whole.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    base::Json echoed;
    while (!(echoed = base::Json::parse(base::read_file(echo).value_or(""), nullptr, false)).is_object() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return echoed;
  }
};

// Quoting for a command line goes wrong exactly where blanks, quotation marks and backslashes meet.
TEST_F(StartProgram, ArgumentsArriveUnchanged) {
  const std::vector<std::string> arguments = {
      "plain",     "two words",     "",     "quote\"inside", "trailing\\",     "before\\\"quote", "\\\\server\\share\\",
      "tab\there", "space at end ", "\"\"", "-Dkey=a b\\c",  "dir with\\ \\\\"};
  const fs::path folder = home() / base::to_path("рабочая папка");
  fs::create_directories(folder);
  for (const bool detached : {false, true}) {
    const base::Json echoed = run_child(arguments, {.working_folder = folder, .detached = detached});
    ASSERT_TRUE(echoed.is_object()) << "the child wrote nothing; detached: " << detached;
    EXPECT_EQ(echoed["arguments"].get<std::vector<std::string>>(), arguments);
    EXPECT_TRUE(fs::equivalent(base::to_path(echoed["folder"].get<std::string>()), folder));
  }
}

// The launcher takes a refused write past the file size limit as an error of its own; the game it
// starts is not told to do the same.
TEST(ChildProcess, AProgramStartedGetsTheUsualFileSizeSignal) {
  if (platform::system_name() == "windows") GTEST_SKIP() << "Windows has no file size limit";
  platform::refuse_writes_past_size_limit();
  const auto finished = platform::run_program("sh", {"-c", "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status"});
  ASSERT_TRUE(finished) << finished.error().display();
  constexpr unsigned long long file_size_signal = 1ull << (25 - 1);  // SIGXFSZ
  EXPECT_EQ(std::stoull(finished->output, nullptr, 16) & file_size_signal, 0u) << finished->output;
}

TEST_F(StartProgram, AMissingProgramIsAnError) {
  const auto started = platform::start_program(home() / "no-such-program", {});
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().display().find("no-such-program"), std::string::npos) << started.error().display();
}

}  // namespace
