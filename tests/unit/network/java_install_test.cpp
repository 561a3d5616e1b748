#include <thread>

#include "../java_support.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "core/java/detect.hpp"
#include "core/java/runtimes.hpp"
#include "network.hpp"
#include "platform/digest.hpp"

namespace {

namespace fs = std::filesystem;
namespace java = core::java;
using base::Json;
using testing_support::banner_of;
using testing_support::RecordingEvents;
using testing_support::Scenario;

// The archive builders write into home(), so the checks on the java folder never see their files.
class JavaInstall : public testing_support::NetworkTest {
 protected:
  // A runtime archive as the providers pack it, with `padding` bytes of an incompressible file.
  std::string runtime_zip(unsigned major, std::size_t padding = 0) {
    // The random name lets one test build several archives without overwriting an earlier one.
    const fs::path archive = home() / ("built-" + platform::random_uuid() + ".zip");
    {
      // The inner block ends the writer's life before the archive is read back below.
      auto writer = base::zip::Writer::create(archive);
      EXPECT_TRUE(writer);
      const std::string top = "jdk-" + std::to_string(major) + "-jre/";
      // The same executable goes into each archive. The major shows only in the top folder's name
      // and in the banner.txt beside the executable, which is how a 17 can be told from a 21.
      EXPECT_TRUE(writer->add_bytes(top + "bin/" + testing_support::java_name(),
                                    base::read_file(PELLISAR_STAND_IN_JAVA).value(), base::zip::Method::deflate,
                                    base::zip::FileMode::executable));
      EXPECT_TRUE(writer->add_bytes(top + "bin/banner.txt", banner_of(major)));
      if (padding > 0) {
        // Random bytes stored uncompressed make the archive at least as large as the padding, so a
        // test can reckon its size in MiB beforehand.
        EXPECT_TRUE(writer->add_bytes(top + "lib/modules", platform::random_bytes(padding), base::zip::Method::store));
      }
      EXPECT_TRUE(writer->finish());
    }
    return read(archive);
  }

  // Needs a tar program, so callers ask has_tar() first.
  std::string runtime_tar_gz(unsigned major) {
    const fs::path archive = home() / ("built-" + platform::random_uuid() + ".tar.gz");
    testing_support::make_runtime_tar_gz(archive, "jdk-" + std::to_string(major) + "-jre", banner_of(major));
    return read(archive);
  }

  // An archive is arbitrary bytes, which a JSON string cannot hold, so it travels as base64.
  static Json file_answer(const std::string& bytes) { return {{"bodyBase64", base::base64_encode(bytes)}}; }
  static Json json_answer(const Json& value) { return {{"body", value.dump()}, {"contentType", "application/json"}}; }

  // Both services can share one scenario because their paths do not overlap. The last member lists
  // the prefixes a download address must start with: only what lies below /files/ may be fetched.
  static java::Providers providers_of(const Scenario& scenario) {
    return {scenario.url(""), scenario.url(""), {scenario.url("/files/")}};
  }

  // The link is written with {{base}} because the routes are put together before the scenario has
  // an address; the doubles fill it in when they answer.
  static Json adoptium_latest(const std::string& name, const std::string& bytes, bool with_checksum = true) {
    Json package = {{"link", "{{base}}/files/" + name}, {"name", name}, {"size", bytes.size()}};
    if (with_checksum) package["checksum"] = platform::digest_hex(platform::DigestKind::sha256, bytes);
    return Json::array({{{"binary", {{"package", package}, {"os", platform::system_name()}}}, {"release_name", "x"}}});
  }

  static fs::path java_folder() { return config::data_root_dir() / "java"; }

  // What an install may leave behind: its runtime folders, never a half-made one or a stray archive.
  static std::vector<std::string> java_folder_entries() {
    std::vector<std::string> names;
    std::error_code error;
    // Lists two levels and goes no deeper: java-17 and java-17/bin appear, java-17/bin/java does
    // not. Something left in .staging would show as .staging/<name>, so a bare .staging in the
    // result means that it is empty. A java folder that does not exist sets the error and gives an
    // empty list.
    for (fs::recursive_directory_iterator it(java_folder(), error), end; !error && it != end; it.increment(error)) {
      if (it.depth() > 1) {
        it.disable_recursion_pending();
        continue;
      }
      // Turns the separators of Windows paths, so one expected list serves both systems.
      names.push_back(base::replace_all(base::to_text(fs::relative(it->path(), java_folder())), "\\", "/"));
    }
    std::ranges::sort(names);
    return names;
  }

  // One name per event in the order they came, so a task that reports several times is repeated.
  static std::vector<std::string> task_names(const RecordingEvents& events) {
    std::vector<std::string> names;
    for (const auto& payload : events.progress()) names.push_back(payload.at("task_name"));
    return names;
  }
};

TEST_F(JavaInstall, AdoptiumRuntimeIsInstalledOnceWithThinnedProgress) {
  // 6 << 20 bytes of padding and a little more for the rest make an archive whose size shifted
  // right by 20 is 6, the total the events must show.
  const std::string archive = runtime_zip(17, 6 << 20);
  const Scenario scenario({{"/v3/assets/latest/17/hotspot", json_answer(adoptium_latest("jre17.zip", archive))},
                           {"/files/jre17.zip", file_answer(archive)}});
  RecordingEvents events;
  const auto installed = java::download_adoptium_jre(events, 17, "eclipse", providers_of(scenario));
  ASSERT_TRUE(installed) << installed.error().display();
  EXPECT_EQ(base::to_path(*installed), java_folder() / "java-17" / "bin" / testing_support::java_name());
  EXPECT_EQ(java::java_major_version(*installed), 17u);
  EXPECT_EQ(java_folder_entries(), (std::vector<std::string>{".staging", "java-17", "java-17/bin", "java-17/lib"}));

  // Two requests make a whole install: the listing, then the archive.
  const auto log = scenario.log(2);
  EXPECT_EQ(log[0].path, "/v3/assets/latest/17/hotspot?architecture=x64&image_type=jre&os=" +
                             std::string(platform::system_name()) + "&vendor=eclipse");
  const auto progress = events.progress();
  // The least a run can report is the opening event, the end of the download, the unpacking and
  // the finished runtime.
  ASSERT_GE(progress.size(), 4u);
  const std::uint64_t total = archive.size() >> 20;
  EXPECT_EQ(progress.front(), Json({{"task_name", "Скачивание Java 17..."}, {"downloaded", 0}, {"total", total}}));
  EXPECT_EQ(progress[progress.size() - 2],
            Json({{"task_name", "Распаковка Java 17..."}, {"downloaded", 0}, {"total", 1}}));
  EXPECT_EQ(progress.back(), Json({{"task_name", "Java 17 готова!"}, {"downloaded", 1}, {"total", 1}}));
  // Between the first and the sixth MiB only the chunk that ends the body may report.
  std::uint64_t previous = 0;
  // Leaves out the opening event and the last two. With a total of 6, the events in between may
  // carry 0, 5 and, in the last of them alone, 6.
  for (std::size_t i = 1; i + 2 < progress.size(); ++i) {
    const std::uint64_t downloaded = progress[i].at("downloaded");
    EXPECT_GE(downloaded, previous);
    EXPECT_TRUE(downloaded % 5 == 0 || i + 3 == progress.size()) << downloaded;
    EXPECT_EQ(progress[i].at("total"), total);
    previous = downloaded;
  }
  EXPECT_EQ(progress[progress.size() - 3].at("downloaded"), total);

  RecordingEvents again;
  // The installed runtime is found again, so the second call reports nothing and sends nothing:
  // the log still holds the two requests of the first.
  EXPECT_EQ(java::download_adoptium_jre(again, 17, "eclipse", providers_of(scenario)).value_or(""), *installed);
  EXPECT_TRUE(again.progress().empty());
  EXPECT_EQ(scenario.log().size(), 2u);
}

TEST_F(JavaInstall, AdoptiumTriesMicrosoftThenEclipseAndSeventeenForSixteen) {
  const std::string archive = runtime_zip(17);
  // Major 16 gets an empty listing and then a 500, so both kinds of failure have to lead on to the
  // next vendor. Only the fourth listing names a package.
  const Scenario scenario(
      {{"/v3/assets/latest/16/hotspot", Json::array({json_answer(Json::array()), {{"status", 500}}})},
       {"/v3/assets/latest/17/hotspot",
        Json::array({json_answer(Json::array()), json_answer(adoptium_latest("jre.zip", archive))})},
       {"/files/jre.zip", file_answer(archive)}});
  RecordingEvents events;
  const auto installed = java::download_adoptium_jre(events, 16, "microsoft", providers_of(scenario));
  ASSERT_TRUE(installed) << installed.error().display();
  // The folder and the task name keep the major that was asked for, although the runtime inside is
  // a 17.
  EXPECT_EQ(base::to_path(*installed).parent_path().parent_path(), java_folder() / "java-16");
  std::vector<std::string> asked;
  for (const auto& request : scenario.log(5)) {
    const auto query = request.path.find('?');
    // Keeps the path and the last parameter only, which is the vendor. The first request becomes
    // /v3/assets/latest/16/hotspot&vendor=microsoft, and the archive's request has no query to
    // cut.
    asked.push_back(query == std::string::npos
                        ? request.path
                        : request.path.substr(0, query) + request.path.substr(request.path.rfind('&')));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"/v3/assets/latest/16/hotspot&vendor=microsoft",
                                             "/v3/assets/latest/16/hotspot&vendor=eclipse",
                                             "/v3/assets/latest/17/hotspot&vendor=microsoft",
                                             "/v3/assets/latest/17/hotspot&vendor=eclipse", "/files/jre.zip"}));
  EXPECT_EQ(events.progress().front().at("task_name"), "Скачивание Java 16...");
}

TEST_F(JavaInstall, ProviderWithoutAPackageWritesNothing) {
  // The route * answers whatever path is asked, so one empty listing serves both providers.
  const Scenario scenario({{"*", json_answer(Json::array())}});
  RecordingEvents events;
  const auto adoptium = java::download_adoptium_jre(events, 8, "eclipse", providers_of(scenario));
  ASSERT_FALSE(adoptium);
  EXPECT_EQ(adoptium.error().display(), "Custom: Java 8 не найдена в Adoptium для " +
                                            std::string(platform::system_name()) + "/x64. Установите Java 8 вручную.");
  const auto zulu = java::download_zulu_jre(events, 8, providers_of(scenario));
  ASSERT_FALSE(zulu);
  EXPECT_EQ(zulu.error().display(), "Custom: Java 8 не найдена (Zulu) для " + std::string(platform::system_name()) +
                                        "/x86_64. Установите вручную.");
  // A listing that fails outright has its own message with the status, unlike one that is empty.
  const Scenario unavailable({{"*", {{"status", 503}}}});
  const auto failed = java::download_zulu_jre(events, 17, providers_of(unavailable));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "Custom: Zulu API ошибка 503 Service Unavailable для Java 17");
  EXPECT_TRUE(events.progress().empty());
  // The java folder itself is missing, so nothing is created before a package has been chosen.
  EXPECT_FALSE(fs::exists(java_folder()));
}

TEST_F(JavaInstall, ZuluRuntimeIsCheckedAgainstItsDigest) {
  const bool tarball = testing_support::has_tar();
  const std::string name = tarball ? "zulu17-jre.tar.gz" : "zulu17-jre.zip";
  const std::string archive = tarball ? runtime_tar_gz(17) : runtime_zip(17);
  // The first package has no download address and must be passed over in favour of the second.
  const Json packages = Json::array({{{"name", "no-address.zip"}},
                                     {{"name", name},
                                      {"download_url", "{{base}}/files/" + name},
                                      {"sha256_hash", platform::digest_hex(platform::DigestKind::sha256, archive)}}});
  const Scenario scenario(
      {{"/metadata/v1/zulu/packages/", json_answer(packages)}, {"/files/" + name, file_answer(archive)}});
  // ensure_java_runtime takes its provider from the settings, so this has to be saved before the
  // call.
  ASSERT_TRUE(config::edit_launcher_settings([](auto& settings) { settings.java_download_provider = "Zulu"; }));
  RecordingEvents events;
  const auto installed = java::ensure_java_runtime(events, 17, providers_of(scenario));
  ASSERT_TRUE(installed) << installed.error().display();
  EXPECT_EQ(java::java_major_version(*installed), 17u);
  // The parameter with its value must start where the bare parameter name starts. Another archive
  // type would give npos on the left and a real position on the right.
  EXPECT_EQ(scenario.log(2)[0].path.find("archive_type=" + java::RuntimeTarget::of_this_system().zulu_archive_type),
            scenario.log()[0].path.find("archive_type="));
  EXPECT_EQ(task_names(events).front(), "Скачивание Java 17 (Zulu)...");
  // This listing states no size, and the opening event counts out of 100.
  EXPECT_EQ(events.progress().front().at("total"), 100);
}

TEST_F(JavaInstall, DefaultFolderOfAMajorWinsOverAnyDownload) {
  // The runtime sits one folder below the default set for it, so the search has to look inside
  // that folder.
  testing_support::make_runtime(java_folder() / "runtimes" / "mine" / "jdk", banner_of(17));
  // A blank folder is refused, while the next call shows that blanks around a real one are
  // dropped.
  ASSERT_FALSE(java::set_java_default_for_major(17, std::string("  ")));
  ASSERT_TRUE(java::set_java_default_for_major(17, std::string("  runtimes/mine ")));
  // Each request would be answered with an error, so a success below can only come from the disk.
  const Scenario scenario({{"*", {{"status", 500}}}});
  RecordingEvents events;
  const auto chosen = java::ensure_java_runtime(events, 17, providers_of(scenario));
  ASSERT_TRUE(chosen) << chosen.error().display();
  EXPECT_EQ(base::to_path(*chosen), java_folder() / "runtimes" / "mine" / "jdk" / "bin" / testing_support::java_name());
  EXPECT_TRUE(scenario.log().empty());

  // A default that climbs out of the java folder is passed over.
  ASSERT_TRUE(config::edit_launcher_settings(
      [](auto& settings) { settings.java_major_default_subdir["17"] = "../java/runtimes/mine"; }));
  // The path leads back to the very runtime accepted above, so it is the climbing that rules it
  // out and not the place it ends at. The install then turns to the provider, which the log shows,
  // and fails on its 500.
  EXPECT_FALSE(java::ensure_java_runtime(events, 17, providers_of(scenario)));
  EXPECT_FALSE(scenario.log(1).empty());
}

// One row of the failure table. The archive's name is used for the route, the address and the
// build alike, and a row without a digest lets its answer get past the digest check.
struct BuildFailure {
  std::string name;
  std::string archive_name;
  Json answer;
  std::optional<std::string> sha256;
  std::string error;  // the display text, or its beginning
  bool requested = true;
};

TEST_F(JavaInstall, FailedBuildDownloadsLeaveNoRuntimeAndTheNextOneInstalls) {
  const std::string archive = runtime_zip(21);
  const std::string digest = platform::digest_hex(platform::DigestKind::sha256, archive);
  // As long as a SHA-256 digest in hex, so the comparison itself has to refuse it.
  const std::string wrong(64, '0');
  const fs::path empty = home() / "empty.zip";
  {
    // A well-formed archive without a java, which fails only after it has been unpacked.
    auto writer = base::zip::Writer::create(empty);
    ASSERT_TRUE(writer && writer->add_bytes("top/readme.txt", "no runtime") && writer->finish());
  }
  const std::string no_runtime = read(empty);
  // The rows stop an install at successive stages: the request, the body, the digest, the
  // unpacking and the search for java. The row with JRE.ZIP serves a good archive, so it is the
  // capitals in the name that make unpacking fail.
  const std::vector<BuildFailure> failures = {
      {"wrong checksum", "jre.zip", file_answer(archive), wrong, "Custom: Неверный хэш для "},
      {"not found",
       "jre.zip",
       {{"status", 404}, {"body", "<html>Not Found</html>"}},
       std::nullopt,
       "Custom: File not found"},
      {"server error", "jre.zip", {{"status", 500}, {"body", "oops"}}, std::nullopt, "Request error: "},
      {"cut connection",
       "jre.zip",
       {{"bodyBase64", base::base64_encode(archive)}, {"fault", "cut"}},
       digest,
       "Custom: Сеть: request or response body error"},
      {"corrupt byte",
       "jre.zip",
       {{"bodyBase64", base::base64_encode(archive)}, {"fault", "corrupt"}},
       digest,
       "Custom: Неверный хэш для "},
      {"not an archive",
       "jre.zip",
       {{"body", "<html>hello</html>"}},
       std::nullopt,
       "Custom: Не удалось распаковать JRE"},
      {"ending in capitals", "JRE.ZIP", file_answer(archive), std::nullopt, "Custom: Не удалось распаковать JRE"},
      {"no java inside", "jre.zip", file_answer(no_runtime), std::nullopt, "Custom: После распаковки не найден java"},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    const Scenario scenario({{"/files/" + failure.archive_name, failure.answer}});
    RecordingEvents events;
    const java::ChosenBuild build{"temurin 21+35", scenario.url("/files/" + failure.archive_name), failure.archive_name,
                                  failure.sha256};
    const auto installed = java::download_java_build(events, build, providers_of(scenario));
    ASSERT_FALSE(installed);
    EXPECT_TRUE(installed.error().display().starts_with(failure.error)) << installed.error().display();
    // Not even the runtimes folder is there, and .staging is empty again.
    EXPECT_EQ(java_folder_entries(), std::vector<std::string>{".staging"});
    const auto progress = events.progress();
    ASSERT_FALSE(progress.empty());
    // The closing silent event carries no task name and no counts, and it comes last, after
    // whatever the install had reported.
    EXPECT_EQ(progress.back(), Json({{"task_name", ""}, {"downloaded", 0}, {"total", 0}, {"silent", true}}));
    EXPECT_EQ(std::ranges::count(task_names(events), "JRE temurin_21_35 готова"), 0);
  }

  const Scenario good({{"/files/jre.zip", file_answer(archive)}});
  RecordingEvents events;
  // Uses the id of the failed attempts, so anything they had left behind would be in its way.
  const auto installed = java::download_java_build(
      events, {"temurin 21+35", good.url("/files/jre.zip"), "jre.zip", digest}, providers_of(good));
  ASSERT_TRUE(installed) << installed.error().display();
  // The blank and the plus sign of the id both become underscores in the folder's name.
  EXPECT_EQ(base::to_path(*installed).parent_path().parent_path(), java_folder() / "runtimes" / "temurin_21_35");
  auto names = task_names(events);
  // Removes neighbouring repeats only. The download reports many times and shrinks to one name,
  // but a task that came back after another would still show twice.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Скачивание JRE (temurin_21_35)...", "Распаковка JRE (temurin_21_35)...",
                                             "JRE temurin_21_35 готова"}));
}

TEST_F(JavaInstall, BuildsFromOutsideTheAllowedSourcesAreRefusedUnasked) {
  // Any path would be answered with a good archive, so a refusal cannot be owed to a missing file.
  const Scenario scenario({{"*", file_answer(runtime_zip(17))}});
  RecordingEvents events;
  // The allowed prefix includes the scheme, so the same address under https is refused as well. An
  // id with two dots and an archive name with a path in it are turned down by their form.
  const std::vector<std::pair<java::ChosenBuild, std::string>> refused = {
      {{"a", scenario.url("/elsewhere/jre.zip"), "jre.zip", {}}, "Custom: URL скачивания не из доверенного источника"},
      {{"a", base::replace_all(scenario.url("/files/jre.zip"), "http://", "https://"), "jre.zip", {}},
       "Custom: URL скачивания не из доверенного источника"},
      {{"a..b", scenario.url("/files/jre.zip"), "jre.zip", {}}, "Custom: Некорректный id сборки"},
      // Windows reads these as its devices, and "a." as "a".
      {{"CON", scenario.url("/files/jre.zip"), "jre.zip", {}}, "Custom: Некорректный id сборки"},
      {{"nul", scenario.url("/files/jre.zip"), "jre.zip", {}}, "Custom: Некорректный id сборки"},
      {{"COM1", scenario.url("/files/jre.zip"), "jre.zip", {}}, "Custom: Некорректный id сборки"},
      {{"Aux.txt", scenario.url("/files/jre.zip"), "jre.zip", {}}, "Custom: Некорректный id сборки"},
      {{"a.", scenario.url("/files/jre.zip"), "jre.zip", {}}, "Custom: Некорректный id сборки"},
      {{"a", scenario.url("/files/jre.zip"), "../jre.zip", {}}, "Custom: Некорректное имя архива: ../jre.zip"},
  };
  for (const auto& [build, error] : refused) {
    const auto installed = java::download_java_build(events, build, providers_of(scenario));
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().display(), error);
  }
  // A provider's own listing cannot point elsewhere either.
  const Scenario listing(
      {{"/v3/assets/latest/17/hotspot",
        json_answer(Json::array(
            {{{"binary", {{"package", {{"link", "https://evil.example/jre.zip"}, {"name", "jre.zip"}}}}}}}))}});
  // The listing is fetched as usual; the link inside it is held to the same prefixes as a chosen
  // build.
  const auto latest = java::download_adoptium_jre(events, 17, "eclipse", providers_of(listing));
  ASSERT_FALSE(latest);
  EXPECT_EQ(latest.error().display(), "Custom: URL скачивания не из доверенного источника");
  // The refusals came before the first request and the first event.
  EXPECT_TRUE(scenario.log().empty());
  EXPECT_TRUE(events.progress().empty());
  EXPECT_FALSE(fs::exists(java_folder() / "runtimes"));
}

TEST_F(JavaInstall, ARuntimeWithALinkOutOfItsFolderIsRefused) {
  if (platform::system_name() == "windows" || !testing_support::has_tar())
    GTEST_SKIP() << "runtime archives with links are unpacked by tar on Linux";
  // bin/java a link to the system's shell, then one link inside that is good and one that climbs out.
  const std::vector<std::pair<std::string, std::string>> links = {{"bin/java", "/bin/sh"},
                                                                  {"lib/outside", "../../../../.."}};
  // The first link is absolute and leads to a program that exists and runs, so merely finding a
  // working bin/java would not catch it.
  for (const auto& [name, target] : links) {
    SCOPED_TRACE(name);
    const fs::path source = home() / ("linked-" + platform::random_uuid());
    testing_support::make_runtime(source / "jdk", banner_of(17));
    fs::create_directories(source / "jdk" / "lib");
    // A link that stays inside the runtime. The error has to name the other link, which shows that
    // this one was accepted.
    fs::create_symlink("../bin/banner.txt", source / "jdk" / "lib" / "banner.txt");
    if (name == "bin/java") fs::remove(source / "jdk" / "bin" / "java");
    fs::create_symlink(target, source / "jdk" / base::to_path(name));
    const fs::path archive = home() / "linked.tar.gz";
    // tar stores the links as links, so they arrive in the archive unresolved.
    const auto packed =
        platform::run_program("tar", {"czf", base::to_text(archive), "-C", base::to_text(source), "jdk"});
    ASSERT_TRUE(packed && packed->exit_code == 0);
    const Scenario scenario({{"/files/jre.tar.gz", file_answer(read(archive))}});
    RecordingEvents events;
    const auto installed = java::download_java_build(
        events, {"linked", scenario.url("/files/jre.tar.gz"), "jre.tar.gz", {}}, providers_of(scenario));
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().display(), "Custom: Ссылка в архиве JRE ведёт за пределы его папки: " + name);
    // The links are found while the runtime is still staged, so nothing reaches runtimes.
    EXPECT_EQ(java_folder_entries(), std::vector<std::string>{".staging"});
  }
}

TEST_F(JavaInstall, TwoInstallsOfOneRuntimeAtOnceGiveOneRuntime) {
  const std::string archive = runtime_zip(17, 2 << 20);
  const Scenario scenario({{"/files/jre.zip", file_answer(archive)}});
  const java::ChosenBuild build{"same", scenario.url("/files/jre.zip"), "jre.zip", {}};
  RecordingEvents first_events, second_events;
  // Both results start as failures, so a thread that never stored its own would be noticed. Each
  // thread writes to its own result and its own events, and they are read after both joins.
  base::Result<std::string> first = base::fail(base::Error::custom("not run")), second = first;
  std::thread a([&] { first = java::download_java_build(first_events, build, providers_of(scenario)); });
  std::thread b([&] { second = java::download_java_build(second_events, build, providers_of(scenario)); });
  a.join();
  b.join();
  ASSERT_TRUE(first) << first.error().display();
  ASSERT_TRUE(second) << second.error().display();
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(java::java_major_version(*first), 17u);
  // One request for two calls: whichever install comes second takes the runtime the other has
  // made.
  EXPECT_EQ(scenario.log().size(), 1u);
  EXPECT_EQ(java_folder_entries(), (std::vector<std::string>{".staging", "runtimes", "runtimes/same"}));
}

TEST_F(JavaInstall, LeftoversOfAnInterruptedInstallAreNeitherListedNorInTheWay) {
  // What a kill in mid-install leaves: a partial archive and a half-unpacked runtime, both staged.
  const fs::path staged = java_folder() / ".staging" / "4f1c";
  // The name and the content are those of a download that broke off, with a zip's opening bytes
  // and no end.
  write(staged / "jre.zip.part-1234", "PK\x03\x04partial");
  testing_support::make_runtime(staged / "runtime" / "jdk", banner_of(17));
  testing_support::make_runtime(java_folder() / "runtimes" / "kept", banner_of(11));
  // The staged runtime is complete enough to be detected, yet only runtimes/kept may count.
  EXPECT_EQ(java::list_detected_java_runtimes().size(), 1u);

  const std::string archive = runtime_zip(17);
  const Scenario scenario({{"/v3/assets/latest/17/hotspot", json_answer(adoptium_latest("jre.zip", archive))},
                           {"/files/jre.zip", file_answer(archive)}});
  RecordingEvents events;
  const auto installed = java::download_adoptium_jre(events, 17, "eclipse", providers_of(scenario));
  ASSERT_TRUE(installed) << installed.error().display();
  // Taken before the second install, so the labels compared at the end do not include
  // runtimes/again.
  const auto detected = java::list_detected_java_runtimes();
  ASSERT_EQ(detected.size(), 2u);
  // An hour later nothing can still be working in it, and the next install clears it away.
  EXPECT_TRUE(fs::exists(staged));
  // Two hours is past the limit of one. Only the partial archive is made older; the unpacked files
  // beside it keep their recent times, and the whole staged folder still has to go.
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(staged / "jre.zip.part-1234", long_ago);
  ASSERT_TRUE(java::download_java_build(events, {"again", scenario.url("/files/jre.zip"), "jre.zip", {}},
                                        providers_of(scenario)));
  // No .staging/4f1c is left. There is no java-17/lib either, because this archive was built
  // without padding.
  EXPECT_EQ(java_folder_entries(), (std::vector<std::string>{".staging", "java-17", "java-17/bin", "runtimes",
                                                             "runtimes/again", "runtimes/kept"}));
  std::vector<std::string> labels{detected[0].label, detected[1].label};
  // The order in which runtimes are detected is not part of the test.
  std::ranges::sort(labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"java-17 (Java 17)", "runtimes/kept (Java 11)"}));
}

TEST_F(JavaInstall, BuildOptionsByProvider) {
  const Json package = {{"link", "https://github.com/a/jre.zip"}, {"name", "jre.zip"}};
  const Json releases = Json::array({{{"release_name", "jdk-21.0.2+13"},
                                      {"binaries", Json::array({{{"os", platform::system_name()},
                                                                 {"architecture", "x64"},
                                                                 {"image_type", "jre"},
                                                                 {"package", package}}})}}});
  // The first listing is empty, so the second vendor has to be asked for the build.
  const Scenario scenario(
      {{"/v3/assets/feature_releases/21/ga", Json::array({json_answer(Json::array()), json_answer(releases)})},
       {"/metadata/v1/zulu/packages/", {{"status", 404}}}});
  const auto options = java::list_java_build_options("microsoft", 21, providers_of(scenario));
  ASSERT_TRUE(options) << options.error().display();
  ASSERT_EQ(options->size(), 1u);
  // The id and the label name the vendor that was asked for, although the listing came from
  // eclipse. The plus sign becomes an underscore in the id, while dots and hyphens stay; the label
  // keeps the release name unchanged.
  EXPECT_EQ(options->front().id, "microsoft_jdk-21.0.2_13");
  EXPECT_EQ(options->front().label, "jdk-21.0.2+13 (microsoft)");
  const auto log = scenario.log(2);
  EXPECT_TRUE(log[0].path.ends_with("&vendor=microsoft"));
  EXPECT_TRUE(log[1].path.ends_with("&vendor=eclipse"));

  // The provider's name is accepted in capitals.
  const auto zulu = java::list_java_build_options("ZULU", 21, providers_of(scenario));
  ASSERT_FALSE(zulu);
  EXPECT_EQ(zulu.error().display(), "Custom: Zulu API: HTTP 404 Not Found");
  // This is the third request of the scenario, after the two for Adoptium.
  EXPECT_TRUE(scenario.log(3)[2].path.ends_with("&page_size=80"));

  // An empty list from each vendor is an error with advice, not an empty set of options.
  const Scenario empty({{"*", json_answer(Json::array())}});
  const auto none = java::list_java_build_options("adoptium", 21, providers_of(empty));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().display(),
            "Custom: Adoptium API: нет сборок для этой ОС/архитектуры (попробуйте другого поставщика).");

  // Connections to these addresses are refused. The failure still comes back as a Custom error
  // naming the service, unlike the plain request errors of a download.
  const java::Providers closed{testing_support::closed_origin(), testing_support::closed_origin(), {}};
  const auto unreachable = java::list_java_build_options("microsoft", 21, closed);
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(unreachable.error().display().starts_with("Custom: Adoptium API: ")) << unreachable.error().display();
}

}  // namespace
