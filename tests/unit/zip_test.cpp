#include <archive.h>
#include <archive_entry.h>

#include "base/paths.hpp"
#include "base/zip.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
namespace zip = base::zip;

class Zip : public testing_support::TempHome {};

TEST_F(Zip, WrittenEntriesReadBackWithCyrillicNames) {
  const fs::path source = home() / base::to_path("мир.dat");
  write(source, std::string(3 * 1024 * 1024, 'x') + "конец");
  const fs::path archive = home() / base::to_path("копия.zip");
  {
    auto writer = zip::Writer::create(archive);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->add_folder("сохранения"));
    ASSERT_TRUE(writer->add_file("сохранения/мир.dat", source));
    ASSERT_TRUE(writer->add_bytes("readme.txt", "привет", zip::Method::store));
    ASSERT_TRUE(writer->finish());
  }
  const fs::path out = home() / "out";
  const auto summary = zip::unpack(archive, out);
  ASSERT_TRUE(summary) << summary.error().display();
  EXPECT_EQ(summary->files, 2u);
  // Compared by digest: a mismatch of megabytes would bury the report.
  const auto digest = [](const fs::path& path) { return platform::digest_hex(platform::DigestKind::sha1, read(path)); };
  EXPECT_EQ(digest(out / base::to_path("сохранения/мир.dat")), digest(source));
  EXPECT_EQ(read(out / "readme.txt"), "привет");
}

TEST_F(Zip, UnfinishedArchiveLeavesTheEarlierFileWhole) {
  const fs::path archive = home() / "backups" / "backup.zip";
  write(archive, "earlier");
  {
    auto writer = zip::Writer::create(archive);
    ASSERT_TRUE(writer);
    const auto added = writer->add_bytes("a.txt", "new");
    ASSERT_TRUE(added) << added.error().display();
  }
  EXPECT_EQ(read(archive), "earlier");
  EXPECT_EQ(std::distance(fs::directory_iterator(archive.parent_path()), fs::directory_iterator()), 1);
}

// Builds an archive with whatever names and links an attacker might choose. It is made in memory, so that
// the test home's name never meets libarchive's own handling of file names.
std::string hostile_archive() {
  std::string bytes(64 * 1024, '\0');
  std::size_t used = 0;
  archive* handle = archive_write_new();
  archive_write_set_format_zip(handle);
  archive_write_open_memory(handle, bytes.data(), bytes.size(), &used);
  const auto add = [&](const char* name, int type, const char* body, const char* link = nullptr) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name);
    archive_entry_set_filetype(entry, type);
    archive_entry_set_perm(entry, 0644);
    if (link) archive_entry_set_symlink(entry, link);
    archive_entry_set_size(entry, static_cast<la_int64_t>(std::strlen(body)));
    archive_write_header(handle, entry);
    archive_write_data(handle, body, std::strlen(body));
    archive_entry_free(entry);
  };
  add("../escape.txt", AE_IFREG, "x");
  add("/abs.txt", AE_IFREG, "x");
  add("a/../../b.txt", AE_IFREG, "x");
  add("C:/win.txt", AE_IFREG, "x");
  add("dir\\..\\..\\c.txt", AE_IFREG, "x");
  add("link", AE_IFLNK, "", "/etc");
  add("ok/fine.txt", AE_IFREG, "fine");
  archive_write_close(handle);
  archive_write_free(handle);
  bytes.resize(used);
  return bytes;
}

TEST_F(Zip, HostileNamesAndLinksStayOutside) {
  const fs::path archive = home() / "hostile.zip";
  write(archive, hostile_archive());
  const fs::path out = home() / "deep" / "out";
  const auto summary = zip::unpack(archive, out);
  ASSERT_TRUE(summary) << summary.error().display();
  EXPECT_EQ(summary->files, 1u);
  EXPECT_EQ(summary->skipped, 6u);
  EXPECT_EQ(read(out / "ok" / "fine.txt"), "fine");
  EXPECT_FALSE(fs::exists(home() / "deep" / "escape.txt"));
  EXPECT_FALSE(fs::exists(home() / "b.txt"));
  EXPECT_FALSE(fs::exists(out / "link"));
}

TEST_F(Zip, DamagedArchiveIsAZipError) {
  const fs::path archive = home() / "bad.zip";
  write(archive, "PK\x03\x04 this is not really an archive");
  const auto summary = zip::unpack(archive, home() / "out");
  ASSERT_FALSE(summary);
  EXPECT_TRUE(summary.error().display().starts_with("Zip error: ")) << summary.error().display();
}

}  // namespace
