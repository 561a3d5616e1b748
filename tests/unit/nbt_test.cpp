/*
 * Feeds hand-built binary tag documents to the list walker and to the servers.dat reader above it.
 * The ServersDat tests write the bytes to a file in a temporary home and compare the servers read
 * back; the Nbt tests stay in memory and ask through walks() whether a document is accepted.
 * Server documents start from server_list(), which leaves the root open, so a test appends as many
 * elements as it claimed and then closes the root itself.
 */
#include "core/servers/nbt.hpp"
#include "core/servers/known_servers.hpp"
#include "nbt_builder.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using core::KnownServer;
using testing_support::NbtBuilder;
using testing_support::Wrapping;
using namespace std::string_literals;

constexpr std::uint8_t byte_tag = 1, string_tag = 8, list_tag = 9, compound_tag = 10, byte_array_tag = 7;

// The layout the game writes: a nameless root holding a list of server compounds.
NbtBuilder server_list(int count) {
  // The count is written as given, so the caller must append exactly that many compounds, each
  // closed by end(). The list has no closing byte of its own; one last end() closes the root.
  NbtBuilder nbt;
  nbt.named(compound_tag, "").named(list_tag, "servers").type(compound_tag).i32(count);
  return nbt;
}

// Three elements that differ in what they lack: the first has all it needs plus a byte tag to be
// skipped, the second has no name, the third no address.
std::string game_like_file() {
  auto nbt = server_list(3);
  nbt.string_tag("ip", "play.example.org:25565").string_tag("name", "Песочница").named(byte_tag, "hideAddress").byte(1);
  nbt.end();
  nbt.string_tag("ip", "mc.example.net").string_tag("icon", "iVBORw0KGgo=").end();
  nbt.string_tag("name", "без адреса").end();
  return nbt.end().bytes();
}

// Two servers from three elements: the one without an address is dropped. The second has no name,
// so its address stands in, and its stored icon text gains the data URL prefix.
const std::vector<KnownServer> game_like_servers = {
    {.name = "Песочница", .ip = "play.example.org:25565", .icon = std::nullopt},
    {.name = "mc.example.net", .ip = "mc.example.net", .icon = "data:image/png;base64,iVBORw0KGgo="},
};

// Whether a document is read whole; nothing but the addresses is kept.
bool walks(std::string_view bytes) {
  // A document with no "servers" list can pass too: the nested lists further down have none, and
  // 511 of them are expected to be read.
  return core::nbt::read_list_strings(bytes, {.list = "servers", .fields = {"ip"}}, [](auto&) {}).has_value();
}

class ServersDat : public testing_support::TempHome {
 protected:
  std::vector<KnownServer> read_bytes(std::string_view bytes) {
    // The path is the same at each call, so loops over several documents rely on write() replacing
    // what was there.
    const fs::path file = home() / "servers.dat";
    write(file, bytes);
    return core::read_servers_dat(file);
  }
};

TEST_F(ServersDat, PlainAndGzipFilesGiveTheSameServers) {
  EXPECT_EQ(read_bytes(game_like_file()), game_like_servers);
  // The file name is the same as for the plain bytes, so the content alone can tell the reader to
  // unpack.
  EXPECT_EQ(read_bytes(testing_support::compress(game_like_file(), Wrapping::gzip)), game_like_servers);
}

TEST_F(ServersDat, FilesOfOtherShapesGiveNoServers) {
  // The payload must be one complete value of the given type, because the root's end byte follows
  // it directly.
  const auto servers_as = [](std::uint8_t type, std::string_view payload) {
    NbtBuilder nbt;
    nbt.named(compound_tag, "").named(type, "servers").raw(payload);
    return nbt.end().bytes();
  };
  // Payloads with NUL bytes are given with their length, since a bare literal would stop at the
  // first NUL: "\0\1x" is a two-byte length of 1 and then the one character.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"zlib instead of gzip", testing_support::compress(game_like_file(), Wrapping::zlib)},
      {"gzip cut short", testing_support::compress(game_like_file(), Wrapping::gzip).substr(0, 30)},
      {"text", "servers: none"},
      {"empty", ""},
      {"root without servers", NbtBuilder().named(compound_tag, "").string_tag("ip", "x").end().bytes()},
      {"servers as a string", servers_as(string_tag, std::string("\0\1x", 3))},
      {"servers as a compound", servers_as(compound_tag, std::string("\0", 1))},
      {"root is a list", NbtBuilder().named(list_tag, "").type(compound_tag).i32(0).bytes()},
  };
  for (const auto& [what, bytes] : cases) EXPECT_TRUE(read_bytes(bytes).empty()) << what;
}

TEST_F(ServersDat, ElementsAreTakenAsStoredWithoutTrimming) {
  auto nbt = server_list(4);
  nbt.string_tag("ip", " ").end();
  nbt.string_tag("ip", "").string_tag("name", "empty address").end();
  // A name of the wrong type counts as no name, so the address is used, and an empty icon gives no
  // icon.
  nbt.string_tag("ip", "a").named(byte_tag, "name").byte(5).string_tag("icon", "").end();
  nbt.string_tag("ip", "a").string_tag("name", "twice").end();
  // Three of the four remain: a lone space is an address, an empty string is not, even beside a
  // name. The repeated address "a" stays twice.
  const std::vector<KnownServer> expected = {
      {.name = " ", .ip = " "}, {.name = "a", .ip = "a"}, {.name = "twice", .ip = "a"}};
  EXPECT_EQ(read_bytes(nbt.end().bytes()), expected);
}

TEST_F(ServersDat, JavaTextIsReadAsUtf8) {
  // NUL as C0 80, and U+1F600 as the two surrogates ED A0 BD, ED B8 80.
  auto nbt = server_list(1);
  // The literal is split after \x80 because the next letter, b, is a hex digit and would be taken
  // into the escape.
  nbt.string_tag("ip", "host")
      .string_tag("name",
                  "a\xC0\x80"
                  "b \xED\xA0\xBD\xED\xB8\x80 \xED\xA0\xBD!")
      .end();
  const auto servers = read_bytes(nbt.end().bytes());
  ASSERT_EQ(servers.size(), 1u);
  // The surrogate pair becomes one character and the lone half U+FFFD. The s suffix keeps the text
  // after the NUL in the comparison.
  EXPECT_EQ(servers[0].name, "a\0b \U0001F600 \uFFFD!"s);
}

TEST(Nbt, EveryTruncationOfAFileFailsCleanly) {
  const std::string whole = game_like_file();
  // Without this check the loop would also pass for a document that is refused whole. Its last cut
  // drops just the root's end byte.
  ASSERT_TRUE(walks(whole));
  for (std::size_t length = 0; length < whole.size(); ++length)
    EXPECT_FALSE(walks(std::string_view(whole).substr(0, length))) << "cut at " << length;
}

TEST(Nbt, ClaimedLengthsBeyondTheDataFailBeforeAllocating) {
  const auto root_with = [](std::uint8_t type, const std::function<void(NbtBuilder&)>& payload) {
    NbtBuilder nbt;
    nbt.named(compound_tag, "").named(type, "x");
    payload(nbt);
    return nbt.raw("tail").bytes();
  };
  // Four bytes of "tail" stand where the claimed data should be. The long array needs 0x20000000 *
  // 8 = 2^32 bytes, which is 0 in 32 bits, and end tags have no payload, so count times size
  // cannot catch them.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"list of two billion compounds", root_with(list_tag, [](auto& n) { n.type(compound_tag).i32(0x7FFFFFFF); })},
      {"list of two billion longs", root_with(list_tag, [](auto& n) { n.type(4).i32(0x7FFFFFFF); })},
      {"byte array of two billion", root_with(byte_array_tag, [](auto& n) { n.i32(0x7FFFFFFF); })},
      {"long array of half a billion", root_with(12, [](auto& n) { n.i32(0x20000000); })},
      {"negative list length", root_with(list_tag, [](auto& n) { n.type(byte_tag).i32(-1); })},
      {"string longer than the data", root_with(string_tag, [](auto& n) { n.u16(0xFFFF); })},
      {"end tags claimed in a list", root_with(list_tag, [](auto& n) { n.type(0).i32(0x7FFFFFFF); })},
      {"unknown tag type", root_with(13, [](auto&) {})},
  };
  for (const auto& [what, bytes] : cases) EXPECT_FALSE(walks(bytes)) << what;
}

TEST_F(ServersDat, ListsOfAnySizeTheGameWritesAreReadWhole) {
  constexpr int servers = 20'000;
  auto many = server_list(servers);
  for (int i = 0; i < servers; ++i)
    many.string_tag("ip", "s" + std::to_string(i) + ".example.org").string_tag("name", "Сервер").end();
  const std::string document = many.end().bytes();
  EXPECT_EQ(read_bytes(document).size(), std::size_t{servers});
  // Appending to a gzip file adds a member; the game reads them all.
  const auto split = document.size() / 2;
  // The cut falls at half the byte count, wherever that is inside a tag, so the members must be
  // joined before the document is parsed.
  const std::string members = testing_support::compress(document.substr(0, split), Wrapping::gzip) +
                              testing_support::compress(document.substr(split), Wrapping::gzip);
  EXPECT_EQ(read_bytes(members).size(), std::size_t{servers});

  // Millions of empty compounds are one byte each in the file and nothing in memory: none has an address.
  constexpr int empties = 4'000'000;
  auto hostile = server_list(empties);
  hostile.raw(std::string(empties, '\0'));
  EXPECT_TRUE(read_bytes(hostile.end().bytes()).empty());
}

TEST_F(ServersDat, AFileThatIsNotReadSaysWhy) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(read_bytes("servers: none").empty());
  const std::string told = testing::internal::GetCapturedStderr();
  // 115 is the letter s: the first byte of the text is taken for the root's tag type.
  EXPECT_NE(told.find("servers.dat не прочитан: Custom: NBT: unknown tag type 115"), std::string::npos) << told;
}

TEST(Nbt, NestingStopsAtItsLimit) {
  const auto nested_lists = [](std::size_t depth) {
    NbtBuilder nbt;
    nbt.named(compound_tag, "").named(list_tag, "deep");
    // Each round writes the header of a list holding one list, and the line after it an empty
    // innermost one. Depth 3 gives two such headers and then the empty list; with the root, 511
    // lists make 512 levels.
    for (std::size_t i = 1; i < depth; ++i) nbt.type(list_tag).i32(1);
    nbt.type(byte_tag).i32(0);
    return nbt.end().bytes();
  };
  // The game writes and reads tags 512 deep.
  EXPECT_TRUE(walks(nested_lists(511)));
  EXPECT_FALSE(walks(nested_lists(core::nbt::max_depth + 1)));
  // Far deeper than the limit: refused without exhausting the stack.
  EXPECT_FALSE(walks(nested_lists(1'000'000)));

  NbtBuilder compounds;
  compounds.named(compound_tag, "");
  for (int i = 0; i < 100'000; ++i) compounds.named(compound_tag, "c");
  EXPECT_FALSE(walks(compounds.bytes()));
}

TEST_F(ServersDat, GzipThatUnpacksToMoreThanAnyServerListIsRefused) {
  // 65 MiB of zeros packs into a few tens of KiB.
  constexpr std::int32_t padding = 65 * 1024 * 1024;
  auto nbt = server_list(0);
  nbt.named(byte_array_tag, "padding").i32(padding).raw(std::string(padding, '\0'));
  const std::string packed = testing_support::compress(nbt.end().end().bytes(), Wrapping::gzip);
  // The size on disk stays under 1 MiB, so it gives no hint of the 65 MiB inside.
  EXPECT_LT(packed.size(), 1024u * 1024u);
  EXPECT_TRUE(read_bytes(packed).empty());
}

}  // namespace
