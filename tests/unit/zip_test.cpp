#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <fstream>

#include "archive_builder.hpp"
#include "base/paths.hpp"
#include "base/zip.hpp"
#include "platform/input_file.hpp"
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

// A log that a running game writes on is stored as it was when its entry began; one cut meanwhile as far
// as it still reaches, where the entry's size follows its data. The archive stays whole either way.
TEST_F(Zip, AFileThatChangesWhileItIsStoredKeepsWhatItHeldWhenOpened) {
  const fs::path grows = home() / "latest.log";
  const fs::path shrinks = home() / "cut.log";
  const std::string begun = std::string(700 * 1024, 'a') + "начало";
  write(grows, begun);
  write(shrinks, begun);
  const fs::path archive = home() / "logs.zip";
  {
    auto writer = zip::Writer::create(archive);
    ASSERT_TRUE(writer);
    auto growing = platform::InputFile::open(grows);
    auto cut = platform::InputFile::open(shrinks);
    ASSERT_TRUE(growing && cut);
    std::ofstream(grows, std::ios::binary | std::ios::app) << std::string(300 * 1024, 'b');
    fs::resize_file(shrinks, 1000);
    ASSERT_TRUE(writer->add_file("latest.log", *growing));
    ASSERT_TRUE(writer->add_file("cut.log", *cut));
    ASSERT_TRUE(writer->add_bytes("after", "after"));
    ASSERT_TRUE(writer->finish());
  }
  const fs::path out = home() / "out";
  const auto summary = zip::unpack(archive, out);
  ASSERT_TRUE(summary) << summary.error().display();
  EXPECT_TRUE(read(out / "latest.log") == begun);
  EXPECT_TRUE(read(out / "cut.log") == begun.substr(0, 1000));
  EXPECT_EQ(read(out / "after"), "after");

  // A stored entry has said its size before its data.
  write(shrinks, begun);
  auto writer = zip::Writer::create(home() / "stored.zip");
  auto cut = platform::InputFile::open(shrinks);
  ASSERT_TRUE(writer && cut);
  fs::resize_file(shrinks, 1000);
  const auto stored = writer->add_file("cut.log", *cut, zip::Method::store);
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().display(), "Zip error: cannot add cut.log: it became shorter while it was read");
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

// A stored archive written byte by byte, so that each name's bytes and its UTF-8 flag are exactly what
// the case says: older Windows zipping writes names in code page 437 and leaves the flag off.
struct RawEntry {
  std::string name;
  bool utf8_flag = false;
};

std::string raw_archive(const std::vector<RawEntry>& entries) {
  const auto u16 = [](std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
  };
  const auto u32 = [&](std::string& out, unsigned long value) {
    u16(out, value & 0xffff);
    u16(out, (value >> 16) & 0xffff);
  };
  std::string locals;
  std::string directory;
  for (const auto& entry : entries) {
    const std::string body = "bytes of " + entry.name;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    const auto fields = [&](std::string& out) {
      u16(out, 20);
      u16(out, entry.utf8_flag ? 0x0800 : 0);
      u16(out, 0);  // stored
      u32(out, 0);  // time and date
      u32(out, crc);
      u32(out, body.size());
      u32(out, body.size());
      u16(out, static_cast<unsigned>(entry.name.size()));
      u16(out, 0);
    };
    const auto offset = locals.size();
    u32(locals, 0x04034b50);
    fields(locals);
    locals += entry.name + body;
    u32(directory, 0x02014b50);
    u16(directory, 20);
    fields(directory);
    for (int i = 0; i < 3; ++i) u16(directory, 0);  // comment, disk, internal attributes
    u32(directory, 0);
    u32(directory, offset);
    directory += entry.name;
  }
  std::string end;
  u32(end, 0x06054b50);
  u32(end, 0);
  u16(end, static_cast<unsigned>(entries.size()));
  u16(end, static_cast<unsigned>(entries.size()));
  u32(end, directory.size());
  u32(end, locals.size());
  u16(end, 0);
  return locals + directory + end;
}

TEST_F(Zip, NamesWithoutTheUtf8FlagAreCodePage437) {
  const std::vector<std::pair<RawEntry, std::string>> cases = {
      {{"caf\x82.txt"}, "café.txt"},
      {{"\x8e\x99\x9a/\xe1.txt"}, "ÄÖÜ/ß.txt"},
      {{"\xc9\xcd\xbb \xb0\xb1\xb2 \xe0\xe3\xea.dat"}, "╔═╗ ░▒▓ απΩ.dat"},
      {{"plain/ascii.txt"}, "plain/ascii.txt"},
      // Flagged names stay UTF-8, even beside unflagged ones.
      {{"миры/мир.dat", true}, "миры/мир.dat"},
      {{"crème.txt", true}, "crème.txt"},
      // Flagged names whose bytes would also pass for code page 437 under the guess for unflagged ones.
      {{"╨╝.txt", true}, "╨╝.txt"},
      {{"ßüé.txt", true}, "ßüé.txt"},
      // Info-ZIP on Linux and the archivers of macOS write UTF-8 without the flag.
      {{"скриншоты/закат.png"}, "скриншоты/закат.png"},
  };
  std::vector<RawEntry> entries;
  for (const auto& [entry, decoded] : cases) entries.push_back(entry);
  const fs::path archive = home() / "old-windows.zip";
  write(archive, raw_archive(entries));

  auto reader = zip::Reader::open(archive);
  ASSERT_TRUE(reader) << reader.error().display();
  for (const auto& [entry, decoded] : cases) {
    const auto next = reader->next();
    ASSERT_TRUE(next && *next) << decoded;
    EXPECT_EQ((*next)->name, decoded);
  }

  const fs::path out = home() / "out";
  const auto summary = zip::unpack(archive, out);
  ASSERT_TRUE(summary) << summary.error().display();
  EXPECT_EQ(summary->files, cases.size());
  for (const auto& [entry, decoded] : cases)
    EXPECT_EQ(read(out / base::to_path(decoded)), "bytes of " + entry.name) << decoded;
}

TEST_F(Zip, EntriesAreStampedInUtcWhateverTheLocalZone) {
  // Ten hours east of UTC, where a local stamp would be ten hours off.
  testing_support::set_environment("TZ", std::string("AAA-10"));
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
  const fs::path archive = home() / "stamped.zip";
  const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  {
    auto writer = zip::Writer::create(archive);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->add_bytes("a.txt", "a"));
    ASSERT_TRUE(writer->finish());
  }
  const auto after = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now());
  // The MS-DOS time and date of the first local header, read as UTC.
  const std::string bytes = read(archive);
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  const unsigned time = u16(10);
  const unsigned date = u16(12);
  using namespace std::chrono;
  const auto stamped =
      sys_days{year{static_cast<int>(date >> 9) + 1980} / month{(date >> 5) & 0xf} / day{date & 0x1f}} +
      hours{time >> 11} + minutes{(time >> 5) & 0x3f} + seconds{(time & 0x1f) * 2};
  // MS-DOS keeps even seconds only.
  EXPECT_GE(stamped, before - seconds{2});
  EXPECT_LE(stamped, after);
}

// Every reader stops where the entry's declared size ends, so a small archive can neither fill the disk
// nor the memory: the bound costs one block of inflating past it.
TEST_F(Zip, AnEntryThatUnpacksPastItsDeclaredSizeFailsThere) {
  const fs::path archive = home() / "bomb.zip";
  write(archive, testing_support::zip_declaring("bomb.bin", std::string(16 << 20, '\0'), 100));
  const std::string error = "Zip error: bomb.bin unpacks to more than the 100 bytes it declares";
  {
    auto reader = zip::Reader::open(archive);
    ASSERT_TRUE(reader && reader->next());
    std::uint64_t handed = 0;
    const auto streamed = reader->read_blocks([&](std::string_view block) -> base::Result<void> {
      handed += block.size();
      return {};
    });
    ASSERT_FALSE(streamed);
    EXPECT_EQ(streamed.error().display(), error);
    EXPECT_LE(handed, 100u);
  }
  auto reader = zip::Reader::open(archive);
  ASSERT_TRUE(reader && reader->next());
  const auto held = reader->read(1 << 30);
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().display(), error);

  const auto unpacked = zip::unpack(archive, home() / "out");
  ASSERT_FALSE(unpacked);
  EXPECT_EQ(unpacked.error().display(), error);
  EXPECT_TRUE(fs::is_empty(home() / "out"));
}

TEST_F(Zip, DamagedArchiveIsAZipError) {
  const fs::path archive = home() / "bad.zip";
  write(archive, "PK\x03\x04 this is not really an archive");
  const auto summary = zip::unpack(archive, home() / "out");
  ASSERT_FALSE(summary);
  EXPECT_TRUE(summary.error().display().starts_with("Zip error: ")) << summary.error().display();
}

}  // namespace
