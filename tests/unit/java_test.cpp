#include "archive_builder.hpp"
#include "config/data_root.hpp"
#include "config/settings.hpp"
#include "core/java/detect.hpp"
#include "core/java/providers.hpp"
#include "core/java/runtime_folder.hpp"
#include "java_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace java = core::java;
using base::Json;
using testing_support::banner_of;
using testing_support::java_name;

TEST(JavaVersionOutput, MajorVersionFromTheFirstLineThatNamesOne) {
  // Old versions begin with "1.", so the number after it is the major one: "1.8.0_292" gives 8 and
  // "1.10" gives 10, while "17.0.2" gives 17. The number ends at the first character that is no
  // digit, as in "22-ea". A missing closing quote, an empty number, one too large for 32 bits or a
  // capital "Version" gives nothing.
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
      {"java version \"1.8.0_292\"\nJava(TM) SE Runtime Environment", 8},
      {"openjdk version \"1.8.0-internal\"", 8},
      {"openjdk version \"17.0.2\" 2022-01-18 LTS\r\nOpenJDK Runtime Environment", 17},
      {"openjdk version \"21\" 2023-09-19", 21},
      {"openjdk version \"11.0.20+8\"", 11},
      {"openjdk version \"22-ea\"", 22},
      {"java version \"9\"", 9},
      {"java version \"1.10\"", 10},
      // A notice about tool options comes first and must not hide the runtime.
      {"Picked up JAVA_TOOL_OPTIONS: -Dfile.encoding=UTF-8\nopenjdk version \"17.0.9\"", 17},
      {"Picked up _JAVA_OPTIONS: -Xmx1g\r\nPicked up JDK_JAVA_OPTIONS: x\r\njava version \"1.8.0_51\"", 8},
      {"", std::nullopt},
      {"Error: could not open `lib/jvm.cfg'", std::nullopt},
      {"openjdk version \"\"", std::nullopt},
      {"openjdk version \"1.\"", std::nullopt},
      {"openjdk version \"abc\"", std::nullopt},
      {"openjdk version \"17.0.2", std::nullopt},
      {"openjdk version \"99999999999\"", std::nullopt},
      {"openjdk Version \"17\"", std::nullopt},
  };
  for (const auto& [text, major] : cases) EXPECT_EQ(java::parse_java_version_output(text), major) << text;
}

TEST(JavaBuildId, KeepsOnlyFileNameSafeCharacters) {
  // Letters outside ASCII are replaced one for one by character and not by byte: the six Cyrillic
  // letters take twelve bytes in UTF-8 but give six underscores. Dots and hyphens are kept, and an
  // empty text becomes "build" so that an id is never empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"eclipse_jdk-21.0.2+13", "eclipse_jdk-21.0.2_13"},
      {"zulu_zulu21_32_17-ca-jre21_0_2-win_x64_zip", "zulu_zulu21_32_17-ca-jre21_0_2-win_x64_zip"},
      {"a b/c\\d:e", "a_b_c_d_e"},
      {"///", "___"},
      {"сборка", "______"},
      {"", "build"},
  };
  for (const auto& [text, id] : cases) EXPECT_EQ(java::sanitize_build_id(text), id) << text;
}

TEST(JavaDownloadSources, OnlyAddressesThatBeginWithAnAllowedPrefix) {
  const std::vector<std::string> sources = {"https://github.com/", "https://cdn.azul.com/"};
  // Letter case is ignored, but the scheme must match and the prefix must stand at the very start,
  // so an allowed address inside a query or a path does not count.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://github.com/adoptium/temurin17-binaries/releases/download/x.zip", true},
      {"HTTPS://GitHub.COM/adoptium/x.zip", true},
      {"https://cdn.azul.com/zulu/bin/zulu17.zip", true},
      {"http://github.com/adoptium/x.zip", false},
      {"https://github.com.evil.example/x.zip", false},
      {"https://evil.example/?https://github.com/x.zip", false},
      {"https://evil.example/https://cdn.azul.com/x.zip", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(java::is_allowed_download_url(url, sources), allowed) << url;
  // With no sources given, nothing is allowed.
  EXPECT_FALSE(java::is_allowed_download_url("https://github.com/x.zip", {}));
}

TEST(JavaProviderName, LowerCasedButNotTrimmed) {
  EXPECT_EQ(java::provider_named("Zulu"), java::Provider::zulu);
  EXPECT_EQ(java::provider_named("ZULU"), java::Provider::zulu);
  EXPECT_EQ(java::provider_named("microsoft"), java::Provider::microsoft);
  // The space keeps the name from matching, and a name that matches nothing falls back to adoptium
  // instead of failing.
  EXPECT_EQ(java::provider_named(" zulu"), java::Provider::adoptium);
  EXPECT_EQ(java::provider_named("adoptium"), java::Provider::adoptium);
  EXPECT_EQ(java::provider_named(""), java::Provider::adoptium);
}

// A fixed target, so that the expected paths and filters are the same on whatever system the tests
// run. It holds two names for the architecture because the services differ: the Adoptium queries
// use "x64" and the Zulu ones "x86_64".
const java::RuntimeTarget windows_target{"windows", "x64", "x86_64", "zip"};

// Builds one entry of a release's binary list. The architecture always fits `windows_target`, so
// the system, the image type and the package decide whether the entry is offered.
Json adoptium_binary(std::string os, std::string image, Json package) {
  return {{"architecture", "x64"},
          {"os", std::move(os)},
          {"image_type", std::move(image)},
          {"package", std::move(package)}};
}

TEST(AdoptiumListing, LatestPackageComesFromTheFirstAssetAlone) {
  // A SHA-256 digest is 64 hexadecimal digits, so this made-up one has a valid form.
  const std::string digest(64, 'a');
  const Json usable = {
      {"binary",
       {{"package", {{"link", "https://x/a.zip"}, {"name", "a.zip"}, {"size", 1234}, {"checksum", digest}}}}}};
  const auto package = java::adoptium_latest_package(Json::array({usable}));
  ASSERT_TRUE(package);
  EXPECT_EQ(package->link, "https://x/a.zip");
  EXPECT_EQ(package->name, "a.zip");
  EXPECT_EQ(package->size, 1234u);
  EXPECT_EQ(package->sha256, digest);

  const Json without_link = {{"binary", {{"package", {{"name", "b.zip"}}}}}};
  // The second asset is usable, but it must not be taken: when the first one has no link, the
  // answer is no package.
  EXPECT_FALSE(java::adoptium_latest_package(Json::array({without_link, usable})));
  // The name is meant to be a plain file name, so an empty one, a parent folder, either separator
  // or a drive prefix makes the whole package unusable.
  for (const char* name : {"", "..", "a/b.zip", "a\\b.zip", "c:b.zip"}) {
    const Json bad_name = {{"binary", {{"package", {{"link", "https://x/a.zip"}, {"name", name}}}}}};
    EXPECT_FALSE(java::adoptium_latest_package(Json::array({bad_name}))) << name;
  }
  EXPECT_FALSE(java::adoptium_latest_package(Json::array()));
  // An answer of the wrong JSON type gives no package, just as an empty list does.
  EXPECT_FALSE(java::adoptium_latest_package(Json::object()));

  // Size and checksum are optional extras. A negative size becomes 0 and a checksum that is not
  // hexadecimal becomes empty, but the package itself is still returned.
  const Json no_size = {
      {"binary",
       {{"package", {{"link", "https://x/a.zip"}, {"name", "a.zip"}, {"size", -5}, {"checksum", "not hex"}}}}}};
  const auto sizeless = java::adoptium_latest_package(Json::array({no_size}));
  ASSERT_TRUE(sizeless);
  EXPECT_EQ(sizeless->size, 0u);
  EXPECT_EQ(sizeless->sha256, "");
}

TEST(AdoptiumListing, BuildOptionsAreTheMatchingJreBinariesNamedAfterTheVendorAskedFor) {
  const Json package = {
      {"link", "https://github.com/a/jre.zip"}, {"name", "jre.zip"}, {"checksum", std::string(64, 'b')}};
  // The first release offers one match out of four: the others are a JDK, a Linux build and a
  // package without a link. The second has two matches but no release name. The third has no list
  // of binaries and adds nothing, which leaves 1 + 2 = 3 options.
  const Json releases = Json::array(
      {{{"release_name", "jdk-21.0.2+13"},
        {"binaries", Json::array({adoptium_binary("windows", "jre", package),
                                  adoptium_binary("windows", "jdk", package), adoptium_binary("linux", "jre", package),
                                  adoptium_binary("windows", "jre", {{"name", "no-link.zip"}})})}},
       {{"binaries",
         Json::array({adoptium_binary("windows", "jre", package), adoptium_binary("windows", "jre", package)})}},
       {{"release_name", "jdk-17"}, {"binaries", "not a list"}}});
  const auto options = java::adoptium_build_options(releases, "microsoft", windows_target);
  ASSERT_EQ(options.size(), 3u);
  // The id joins the vendor and the release name and then replaces the plus sign, whereas the
  // label keeps the release name as it came.
  EXPECT_EQ(options[0].id, "microsoft_jdk-21.0.2_13");
  EXPECT_EQ(options[0].label, "jdk-21.0.2+13 (microsoft)");
  EXPECT_EQ(options[0].download_url, "https://github.com/a/jre.zip");
  EXPECT_EQ(options[0].archive_name, "jre.zip");
  EXPECT_EQ(options[0].sha256, std::string(64, 'b'));
  EXPECT_EQ(options[1].id, "microsoft_unknown");
  // Two builds may end up with the same id: they are both kept, and neither is renamed.
  EXPECT_EQ(options[2].id, options[1].id);
  // The whole text is compared, so the order of the fields is fixed along with their names. The
  // raw strings need a delimiter of their own because the label contains a closing parenthesis
  // followed by a quote, which would end a plain raw string.
  const std::string written = R"x({"id":"microsoft_jdk-21.0.2_13","label":"jdk-21.0.2+13 (microsoft)",)x"
                              R"x("download_url":"https://github.com/a/jre.zip","archive_name":"jre.zip",)x"
                              R"x("sha256":")x" +
                              std::string(64, 'b') + "\"}";
  EXPECT_EQ(base::to_compact(base::to_ordered_json(options[0])), written);
}

TEST(ZuluListing, LatestPackageIsTheFirstWithAnAddressAndAPlainName) {
  // Unlike the Adoptium list, this one is searched past unusable entries: the first lacks an
  // address, the second has a name that climbs out of its folder, and the third is taken.
  const Json answer = Json::array({{{"name", "no-url.zip"}},
                                   {{"download_url", "https://cdn.azul.com/a/b.zip"}, {"name", "../b.zip"}},
                                   {{"download_url", "https://cdn.azul.com/a/c.zip"}, {"name", "c.zip"}}});
  const auto package = java::zulu_latest_package(answer);
  ASSERT_TRUE(package);
  EXPECT_EQ(package->name, "c.zip");
  // The entry gives no size, which is reported as 0 and not as an error.
  EXPECT_EQ(package->size, 0u);
  EXPECT_FALSE(java::zulu_latest_package(Json::array()));
}

TEST(ZuluListing, BuildOptionsSkipBundlesAndLabelTheVersionAsJson) {
  // Of six packages three are dropped: the CRaC bundle, the JavaFX bundle and the one without an
  // address. The others differ in their version, which is a list, null or absent.
  const Json packages = Json::array({
      {{"name", "zulu21.32.17-ca-jre21.0.2-win_x64.zip"},
       {"download_url", "https://cdn.azul.com/1.zip"},
       {"java_version", {21, 0, 2}}},
      {{"name", "zulu21.32.17-ca-crac-jre21.0.2-win_x64.zip"}, {"download_url", "https://cdn.azul.com/2.zip"}},
      {{"name", "zulu21.32.17-ca-fx-jre21.0.2-win_x64.zip"}, {"download_url", "https://cdn.azul.com/3.zip"}},
      {{"name", "zulu-no-url.zip"}},
      {{"name", "zulu-null.zip"}, {"download_url", "https://cdn.azul.com/4.zip"}, {"java_version", nullptr}},
      {{"name", "zulu-plain.zip"}, {"download_url", "https://cdn.azul.com/5.zip"}},
  });
  const auto options = java::zulu_build_options(packages);
  ASSERT_EQ(options.size(), 3u);
  // The dots of the package name are underscores here, although `sanitize_build_id` alone keeps
  // dots, as its own test shows.
  EXPECT_EQ(options[0].id, "zulu_zulu21_32_17-ca-jre21_0_2-win_x64_zip");
  EXPECT_EQ(options[0].label, "Zulu [21,0,2] — zulu21.32.17-ca-jre21.0.2-win_x64.zip");
  EXPECT_EQ(options[0].archive_name, "zulu21.32.17-ca-jre21.0.2-win_x64.zip");
  // A version that is present but null is written out as "null". The label leaves the version out
  // when the field is missing altogether, as the next option shows.
  EXPECT_EQ(options[1].label, "Zulu null — zulu-null.zip");
  EXPECT_EQ(options[2].label, "Zulu zulu-plain.zip");
  EXPECT_FALSE(options[2].sha256);
}

TEST(ProviderQueries, PathsCarryThisSystemsValues) {
  const auto target = java::RuntimeTarget::of_this_system();
  EXPECT_EQ(target.os, platform::system_name());
  EXPECT_EQ(java::adoptium_latest_path(17, "eclipse", windows_target),
            "/v3/assets/latest/17/hotspot?architecture=x64&image_type=jre&os=windows&vendor=eclipse");
  EXPECT_EQ(java::adoptium_releases_path(21, "microsoft", windows_target),
            "/v3/assets/feature_releases/21/ga?architecture=x64&image_type=jre&os=windows&vendor=microsoft");
  // The two Zulu queries differ in their last parameter: one asks for the latest package, the
  // other for a page of up to 80.
  EXPECT_EQ(java::zulu_latest_path(8, windows_target),
            "/metadata/v1/zulu/packages/?java_version=8&os=windows&arch=x86_64&archive_type=zip"
            "&java_package_type=jre&latest=true");
  EXPECT_EQ(java::zulu_listing_path(8, windows_target),
            "/metadata/v1/zulu/packages/?java_version=8&os=windows&arch=x86_64&archive_type=zip"
            "&java_package_type=jre&page_size=80");
}

TEST(RuntimeArchiveKind, ChosenByTheEndingAsGiven) {
  using java::ArchiveKind;
  // The comparison is case-sensitive and includes the dot, so neither "JRE.ZIP" nor a file called
  // just "zip" is taken for an archive.
  const std::vector<std::pair<std::string, std::optional<ArchiveKind>>> cases = {
      {"jre.zip", ArchiveKind::zip},
      {"jre.tar.gz", ArchiveKind::tar_gz},
      {"jre.tgz", ArchiveKind::tar_gz},
      {"JRE.ZIP", std::nullopt},
      {"jre.TAR.GZ", std::nullopt},
      {"jre.msi", std::nullopt},
      {"zip", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(java::archive_kind(name), kind) << name;
}

// Gives each test a temporary home in which to build, pack and unpack runtimes.
class RuntimeFolders : public testing_support::TempHome {};

TEST_F(RuntimeFolders, ExecutableIsFoundInTheFolderBeforeItsSubfolders) {
  const fs::path nested = home() / "nested";
  // The runtime lies two folders down, so the search has to go deeper than the direct subfolders.
  testing_support::make_runtime(nested / "jdk-17" / "inner", banner_of(17));
  const auto found = java::find_java_binary(nested);
  ASSERT_TRUE(found);
  EXPECT_EQ(base::to_path(*found), nested / "jdk-17" / "inner" / "bin" / java_name());

  // The deeper runtime is still there. With one in the folder itself the nearer one must win,
  // whatever order the disk lists the entries in.
  testing_support::make_runtime(nested, banner_of(21));
  EXPECT_EQ(base::to_path(*java::find_java_binary(nested)), nested / "bin" / java_name());
  EXPECT_FALSE(java::find_java_binary(home() / "missing"));
  // A folder called "bin" is not enough: the executable has to be in it.
  fs::create_directories(home() / "empty" / "bin");
  EXPECT_FALSE(java::find_java_binary(home() / "empty"));
}

TEST_F(RuntimeFolders, LinkedFoldersAreNotSearched) {
  // The check comes before any link is made, because the call below throws when the system refuses
  // one.
  if (platform::system_name() == "windows") GTEST_SKIP() << "links need privileges there";
  testing_support::make_runtime(home() / "elsewhere", banner_of(17));
  fs::create_directories(home() / "folder");
  fs::create_directory_symlink(home() / "elsewhere", home() / "folder" / "link");
  EXPECT_FALSE(java::find_java_binary(home() / "folder"));
}

TEST_F(RuntimeFolders, ZipUnpacksWithoutItsTopFolderAndKeepsTheProgramRunnable) {
  const fs::path archive = home() / "jre.zip";
  testing_support::make_runtime_zip(archive, "jdk-17.0.1+12-jre", banner_of(17));
  const fs::path folder = home() / "java-17";
  // The archive keeps its entries under a versioned top folder. Dropping that folder puts "bin"
  // and "release" directly into `folder`, so the path does not depend on the name the provider
  // chose.
  const auto unpacked = java::unpack_runtime_archive(java::ArchiveKind::zip, archive, folder);
  ASSERT_TRUE(unpacked) << unpacked.error().display();
  EXPECT_TRUE(fs::exists(folder / "release"));
  const auto executable = java::find_java_binary(folder);
  ASSERT_TRUE(executable);
  EXPECT_EQ(base::to_path(*executable), folder / "bin" / java_name());
  // This runs the unpacked program. On systems with executable permissions it would fail if the
  // mode stored in the archive had been lost.
  EXPECT_EQ(java::java_major_version(*executable), 17u);
}

TEST_F(RuntimeFolders, TarballUnpacksWithoutItsTopFolderThroughTheSystemTar) {
  // Both packing the sample and unpacking it need the system's tar, so without one there is
  // nothing to test.
  if (!testing_support::has_tar()) GTEST_SKIP() << "no tar on this system";
  const fs::path archive = home() / "jre.tar.gz";
  testing_support::make_runtime_tar_gz(archive, "jdk-21.0.1+12-jre", banner_of(21));
  const fs::path folder = home() / "java-21";
  ASSERT_TRUE(java::unpack_runtime_archive(java::ArchiveKind::tar_gz, archive, folder));
  const auto executable = java::find_java_binary(folder);
  ASSERT_TRUE(executable);
  EXPECT_EQ(base::to_path(*executable), folder / "bin" / java_name());
  EXPECT_EQ(java::java_major_version(*executable), 21u);
}

TEST_F(RuntimeFolders, ArchivesThatCannotBeReadFailTheUnpack) {
  const fs::path archive = home() / "jre.zip";
  // A download can end in an error page stored under the archive's name. The ending still says
  // ZIP, so the content has to give it away.
  write(archive, "<html>Not Found</html>");
  EXPECT_FALSE(java::unpack_runtime_archive(java::ArchiveKind::zip, archive, home() / "zip-target"));
  if (testing_support::has_tar()) {
    EXPECT_FALSE(java::unpack_runtime_archive(java::ArchiveKind::tar_gz, archive, home() / "tar-target"));
  }
}

// A runtime archive writes no more than it declares: a ZIP entry stops at its size, and a tarball whose
// listing declares more than the disk holds is refused before tar starts.
TEST_F(RuntimeFolders, ZipEntryThatUnpacksPastItsDeclaredSizeFailsThere) {
  const fs::path zip = home() / "jre.zip";
  // The entry holds 16 << 20 = 16,777,216 zero bytes but declares 100. The declared size is the
  // limit, so unpacking must stop there and not write out the rest.
  write(zip, testing_support::zip_declaring("jdk/bin/big.bin", std::string(16 << 20, '\0'), 100));
  const auto unzipped = java::unpack_runtime_archive(java::ArchiveKind::zip, zip, home() / "zip-target");
  ASSERT_FALSE(unzipped);
  EXPECT_EQ(unzipped.error().display(), "Zip error: jdk/bin/big.bin unpacks to more than the 100 bytes it declares");
}

TEST_F(RuntimeFolders, TarballThatDeclaresMoreThanTheDiskHoldsIsRefusedBeforeTarStarts) {
  if (!testing_support::has_tar()) GTEST_SKIP() << "no tar on this system";
  const fs::path tarball = home() / "jre.tar.gz";
  // 1 << 50 bytes is one pebibyte, far more than the disk of a test machine has free.
  write(tarball, testing_support::tar_gz_declaring("jdk/bin/big.bin", 1ull << 50));
  const auto untarred = java::unpack_runtime_archive(java::ArchiveKind::tar_gz, tarball, home() / "tar-target");
  ASSERT_FALSE(untarred);
  // Only the beginning is compared, as the rest of the message may depend on the machine.
  EXPECT_TRUE(untarred.error().display().starts_with("IO error: the archive unpacks to more than "))
      << untarred.error().display();
  // `is_empty` throws for a path that does not exist, so this also requires that the target folder
  // was made before the refusal.
  EXPECT_TRUE(fs::is_empty(home() / "tar-target"));
}

TEST_F(RuntimeFolders, ZipEntriesThatWouldLeaveTheFolderAreSkipped) {
  const fs::path archive = home() / "jre.zip";
  {
    auto writer = base::zip::Writer::create(archive);
    ASSERT_TRUE(writer);
    // Once the top folder is dropped this entry points at "escaped.txt" in the home. With the top
    // folder kept it would point into "unpacked". Both places are checked below.
    ASSERT_TRUE(writer->add_bytes("top/../../escaped.txt", "x"));
    ASSERT_TRUE(writer->add_bytes("top/bin/" + java_name(), base::read_file(PELLISAR_STAND_IN_JAVA).value(),
                                  base::zip::Method::deflate, base::zip::FileMode::executable));
    // The archive has to be finished before it is read, and the enclosing block also destroys the
    // writer before unpacking starts.
    ASSERT_TRUE(writer->finish());
  }
  const fs::path folder = home() / "unpacked" / "java-17";
  // The entry that leads outside is passed over and does not fail the unpack, so the runtime
  // beside it is still usable.
  ASSERT_TRUE(java::unpack_runtime_archive(java::ArchiveKind::zip, archive, folder));
  EXPECT_FALSE(fs::exists(home() / "escaped.txt"));
  EXPECT_FALSE(fs::exists(home() / "unpacked" / "escaped.txt"));
  EXPECT_TRUE(java::find_java_binary(folder));
}

TEST_F(RuntimeFolders, ProbeReadsStandardErrorThenStandardOutput) {
  // The Cyrillic folder name checks that a path outside ASCII survives the conversion to text and
  // the start of the program.
  const fs::path runtime = home() / base::to_path("рантайм");
  testing_support::make_runtime(runtime, "stdout\nopenjdk version \"11.0.2\"\n");
  const std::string executable = base::to_text(runtime / "bin" / java_name());
  EXPECT_EQ(java::java_major_version(executable), 11u);
  // The runtime is rebuilt at the same path with another banner, so the probe has to ask the
  // program again: an answer remembered for the path would still be 11.
  testing_support::make_runtime(runtime, "Picked up JAVA_TOOL_OPTIONS: -Xss4m\njava version \"1.8.0_381\"\n");
  EXPECT_EQ(java::java_major_version(executable), 8u);
  testing_support::make_runtime(runtime, "no banner here\n");
  // A program that names no version, a folder in place of a program and a path that does not exist
  // all give no version and do not throw.
  EXPECT_FALSE(java::java_major_version(executable));
  EXPECT_FALSE(java::java_major_version(base::to_text(runtime)));
  EXPECT_FALSE(java::java_major_version(base::to_text(home() / "missing" / java_name())));
}

}  // namespace

namespace {

// Adds the data folder in which the launcher looks for its own runtimes.
class DetectedRuntimes : public testing_support::TempHome {
 protected:
  static fs::path java_folder() { return config::data_root_dir() / "java"; }
};

TEST_F(DetectedRuntimes, OwnFoldersAndTheGlobalPathWithTheirLabels) {
  // Three of these are listed: "java-17", "java-" with nothing after the hyphen, and
  // "runtimes/deep", which is labelled by its first folder although the program lies deeper.
  // "Java-8" and "java" do not begin with "java-", "silent" reports no version, and "java-file" is
  // no folder.
  testing_support::make_runtime(java_folder() / "java-17", banner_of(17));
  testing_support::make_runtime(java_folder() / "java-", banner_of(11));
  testing_support::make_runtime(java_folder() / "runtimes" / "deep" / "a" / "b", banner_of(21));
  testing_support::make_runtime(java_folder() / "Java-8", banner_of(8));
  testing_support::make_runtime(java_folder() / "java", banner_of(8));
  testing_support::make_runtime(java_folder() / "runtimes" / "silent", "no version here\n");
  write(java_folder() / "java-file", "not a folder");
  const fs::path global = home() / "global";
  testing_support::make_runtime(global, banner_of(22));
  const std::string global_java = base::to_text(global / "bin" / java_name());
  // The blanks around the path are there on purpose: the runtime must be found all the same and
  // listed with the trimmed path.
  ASSERT_TRUE(
      config::edit_launcher_settings([&](auto& settings) { settings.custom_java_path = "  " + global_java + "\t"; }));

  auto detected = java::list_detected_java_runtimes();
  std::vector<std::pair<std::string, std::uint32_t>> labels;
  for (const auto& runtime : detected) labels.emplace_back(runtime.label, runtime.major);
  // The order in which a disk lists folders is not fixed, so the own runtimes are sorted before
  // the comparison. The last entry stays out of the sort because the global path must come at the
  // end.
  std::ranges::sort(labels.begin(), labels.end() - 1);
  EXPECT_EQ(labels, (std::vector<std::pair<std::string, std::uint32_t>>{{"java- (Java 11)", 11},
                                                                        {"java-17 (Java 17)", 17},
                                                                        {"runtimes/deep (Java 21)", 21},
                                                                        {"Глобальный путь (Java 22)", 22}}));
  EXPECT_EQ(detected.back().path, global_java);

  // The global path names a runtime that is listed already: it is not listed twice.
  const std::string own = *java::find_java_binary(java_folder() / "java-17");
  ASSERT_TRUE(config::edit_launcher_settings([&](auto& settings) { settings.custom_java_path = own; }));
  // The count is the three own runtimes; the global one from before is gone, since the setting now
  // points elsewhere.
  EXPECT_EQ(java::list_detected_java_runtimes().size(), 3u);
  // The setting now holds the runtime's folder and not its executable, so it adds no entry and the
  // three own runtimes remain.
  ASSERT_TRUE(
      config::edit_launcher_settings([&](auto& settings) { settings.custom_java_path = base::to_text(global); }));
  EXPECT_EQ(java::list_detected_java_runtimes().size(), 3u);
}

TEST_F(DetectedRuntimes, DefaultsAreStoredTrimmedAndRemovedWithNothing) {
  // A default may be a subfolder or an absolute path. It is stored under the major version written
  // as text, without the blanks around it.
  ASSERT_TRUE(java::set_java_default_for_major(17, std::string(" runtimes/zulu_17 ")));
  ASSERT_TRUE(java::set_java_default_for_major(8, std::string("C:/Java/8")));
  EXPECT_EQ(config::load_launcher_settings()->java_major_default_subdir,
            (std::map<std::string, std::string>{{"17", "runtimes/zulu_17"}, {"8", "C:/Java/8"}}));
  // Two dots in a row are refused wherever they stand, even inside a name such as "a..b". A blank
  // text is refused too: removing a default takes an absent value, not an empty one.
  for (const char* refused : {"", " \t", "a..b", "../x"}) {
    const auto result = java::set_java_default_for_major(17, std::string(refused));
    ASSERT_FALSE(result) << refused;
    EXPECT_EQ(result.error().display(), "Некорректный подкаталог");
  }
  ASSERT_TRUE(java::set_java_default_for_major(17, std::nullopt));
  // Removing a default that was never set succeeds and leaves the others alone.
  ASSERT_TRUE(java::set_java_default_for_major(99, std::nullopt));
  EXPECT_EQ(config::load_launcher_settings()->java_major_default_subdir,
            (std::map<std::string, std::string>{{"8", "C:/Java/8"}}));
}

}  // namespace
