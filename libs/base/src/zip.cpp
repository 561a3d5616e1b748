#include "base/zip.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "platform/disk.hpp"
#include "platform/files.hpp"

namespace base::zip {

namespace {

constexpr std::size_t block_size = 256 * 1024;

Error archive_error(archive* handle, std::string_view what) {
  const char* message = handle ? archive_error_string(handle) : nullptr;
  return Error::zip(fmt::format("{}: {}", what, message ? message : "unknown failure"));
}

// Code page 437 from 0x80 on, in which libarchive hands us names that carry no UTF-8 flag.
constexpr std::array<char16_t, 128> code_page_437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Many tools (Info-ZIP on Linux, the archivers of macOS) store UTF-8 names without the flag. Read as
// code page 437 such a name is nonsense, and its bytes form UTF-8 with letters beyond ASCII, which a
// real code-page name almost never does; such a name is taken as the UTF-8 it was written as.
std::string name_without_flag(std::string decoded) {
  std::string bytes;
  bool beyond_ascii = false;
  for (std::size_t offset = 0; offset < decoded.size();) {
    const char32_t point = next_code_point(decoded, offset);
    if (point < 0x80) {
      bytes += static_cast<char>(point);
      continue;
    }
    const auto* found = std::find(code_page_437.begin(), code_page_437.end(), point);
    if (found == code_page_437.end()) return decoded;  // not a code-page name: the flag said UTF-8
    bytes += static_cast<char>(0x80 + (found - code_page_437.begin()));
    beyond_ascii = true;
  }
  return beyond_ascii && is_valid_utf8(bytes) ? bytes : decoded;
}

std::uint64_t little_endian(std::string_view bytes, std::size_t offset, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

std::string read_at(std::istream& in, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(bytes.data(), static_cast<std::streamsize>(length));
  bytes.resize(in ? length : 0);
  return bytes;
}

// The name a stored one becomes once libarchive has read it: cut at a NUL, as it hands over C strings,
// and an unflagged one turned from code page 437 into UTF-8.
std::string handed_form(std::string_view stored, bool utf8) {
  stored = stored.substr(0, stored.find('\0'));
  if (utf8) return std::string(stored);
  std::wstring wide;
  for (const char c : stored) {
    const auto byte = static_cast<unsigned char>(c);
    wide += static_cast<wchar_t>(byte < 0x80 ? char16_t{byte} : code_page_437[byte - 0x80]);
  }
  return from_wide(wide);
}

// One entry of the central directory, with what libarchive passes on of its name and what it does not.
struct DirectoryEntry {
  std::uint64_t offset = 0;  // of its local header, by which libarchive orders the entries it reads
  std::uint64_t size = 0;    // declared, unpacked
  // The name as stored, or as an Info-ZIP Unicode path field carries it, which libarchive takes in
  // place of the stored one.
  std::string name;
  // Flagged as UTF-8 (bit 11 of the entry's flags), or carried in such a field: taken as it is; only the
  // others may be the UTF-8 of a tool that set no flag.
  bool utf8 = false;

  std::string handed;  // the name as libarchive gives it

  bool holds_nul() const { return name.find('\0') != std::string::npos; }
};

// What the central directory tells beyond what libarchive passes on, in the order libarchive reads the
// entries. A directory that cannot be made out tells nothing; every name is then read as one without
// the flag, and an entry's size is what libarchive gives.
struct DirectoryNames {
  std::vector<DirectoryEntry> entries;
  std::map<std::string, std::size_t, std::less<>> cut;  // entries holding a NUL, by the name libarchive gives
  std::set<std::string, std::less<>> utf8;              // the names libarchive gives of entries taken as UTF-8
  std::size_t next = 0;                                 // the first entry not yet matched with one that libarchive gave

  // The directory's entry for the one libarchive gave under `handed`: the next in order, or, where
  // libarchive passed a few by (resource forks of another system), one shortly after it that reads the
  // same; nullptr when none does.
  const DirectoryEntry* match(std::string_view handed) {
    constexpr std::size_t look_ahead = 8;
    for (std::size_t at = next; at < std::min(entries.size(), next + look_ahead); ++at)
      if (entries[at].handed == handed) {
        next = at + 1;
        return &entries[at];
      }
    return nullptr;
  }

  // An entry holding a NUL that libarchive gives as `handed`, for an entry that matched none.
  const DirectoryEntry* cut_to(std::string_view handed) const {
    const auto found = cut.find(handed);
    return found == cut.end() ? nullptr : &entries[found->second];
  }
};

// A ZIP64 field (id 1) holds, in this order, those of the unpacked size, the packed size and the local
// header's offset whose 32-bit fields are full.
void read_zip64_field(std::string_view field, bool size_full, bool packed_full, bool offset_full,
                      DirectoryEntry& entry) {
  std::size_t at = 0;
  const auto take = [&](bool wanted, std::uint64_t& value) {
    if (!wanted) return;
    if (at + 8 <= field.size()) value = little_endian(field, at, 8);
    at += 8;
  };
  std::uint64_t packed = 0;
  take(size_full, entry.size);
  take(packed_full, packed);
  take(offset_full, entry.offset);
}

DirectoryNames directory_names(std::istream& in) {
  DirectoryNames names;
  in.clear();
  in.seekg(0, std::ios::end);
  const auto end = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  constexpr std::size_t end_record = 22, longest_comment = 0xFFFF;
  if (end < end_record) return names;
  const std::uint64_t tail_start = end - std::min<std::uint64_t>(end, end_record + longest_comment);
  const std::string tail = read_at(in, tail_start, static_cast<std::size_t>(end - tail_start));
  const auto found = tail.size() >= end_record ? tail.rfind("PK\x05\x06", tail.size() - end_record) : std::string::npos;
  if (found == std::string::npos) return names;
  std::uint64_t directory_size = little_endian(tail, found + 12, 4);
  std::uint64_t directory_end = tail_start + found;
  // A ZIP64 archive keeps the directory's size in a record of its own, which a locator before the end names.
  if (directory_size == 0xFFFFFFFF && found >= 20 && tail.compare(found - 20, 4, "PK\x06\x07") == 0) {
    const std::uint64_t record = little_endian(tail, found - 12, 8);
    const std::string zip64 = read_at(in, record, 56);
    if (zip64.size() < 56 || zip64.compare(0, 4, "PK\x06\x06") != 0) return names;
    directory_size = little_endian(zip64, 40, 8);
    directory_end = record;
  }
  // Measured back from its end, the directory is found also behind data put before the archive; the
  // offsets it records are shifted alike, which keeps their order.
  if (directory_size > directory_end) return names;
  std::uint64_t at = directory_end - directory_size;
  while (at + 46 <= directory_end) {
    const std::string header = read_at(in, at, 46);
    if (header.size() < 46 || header.compare(0, 4, "PK\x01\x02") != 0) break;
    const auto name_length = static_cast<std::size_t>(little_endian(header, 28, 2));
    const auto extra_length = static_cast<std::size_t>(little_endian(header, 30, 2));
    const auto comment_length = little_endian(header, 32, 2);
    DirectoryEntry entry;
    entry.name = read_at(in, at + 46, name_length);
    const std::string extra = read_at(in, at + 46 + name_length, extra_length);
    if (entry.name.size() != name_length || extra.size() != extra_length) break;
    entry.utf8 = (little_endian(header, 8, 2) & 0x0800) != 0;
    entry.size = little_endian(header, 24, 4);
    entry.offset = little_endian(header, 42, 4);
    const bool size_full = entry.size == 0xFFFFFFFF, packed_full = little_endian(header, 20, 4) == 0xFFFFFFFF,
               offset_full = entry.offset == 0xFFFFFFFF;
    for (std::size_t field = 0; field + 4 <= extra.size();) {
      const auto id = little_endian(extra, field, 2);
      const auto length = static_cast<std::size_t>(little_endian(extra, field + 2, 2));
      if (field + 4 + length > extra.size()) break;
      if (id == 0x0001)
        read_zip64_field(std::string_view(extra).substr(field + 4, length), size_full, packed_full, offset_full, entry);
      if (id == 0x7075 && length > 5) {
        entry.name = extra.substr(field + 9, length - 5);
        entry.utf8 = true;
      }
      field += 4 + length;
    }
    names.entries.push_back(std::move(entry));
    at += 46 + name_length + extra_length + comment_length;
  }
  // libarchive reads the entries by the place of their local headers, and of two at one place only the first.
  std::stable_sort(names.entries.begin(), names.entries.end(),
                   [](const auto& a, const auto& b) { return a.offset < b.offset; });
  const auto repeated = std::unique(names.entries.begin(), names.entries.end(),
                                    [](const auto& a, const auto& b) { return a.offset == b.offset; });
  names.entries.erase(repeated, names.entries.end());
  for (std::size_t i = 0; i < names.entries.size(); ++i) {
    auto& entry = names.entries[i];
    entry.handed = handed_form(entry.name, entry.utf8);
    if (entry.holds_nul()) names.cut.emplace(entry.handed, i);
    if (entry.utf8) names.utf8.insert(entry.handed);
  }
  return names;
}

// Entries are stamped with the time in UTC. libarchive turns a moment into MS-DOS date and time
// through the local time zone, so it is handed the moment whose local reading is the UTC one; a
// moment that MS-DOS cannot hold becomes its first, 1980-01-01 00:00:00.
std::time_t stamp_in_utc(std::time_t moment) {
  using namespace std::chrono;
  const sys_seconds time{seconds{moment}};
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  const bool representable = date.year() >= year{1980} && date.year() <= year{2107};
  std::tm fields{};
  fields.tm_year = (representable ? static_cast<int>(date.year()) : 1980) - 1900;
  fields.tm_mon = representable ? static_cast<int>(static_cast<unsigned>(date.month())) - 1 : 0;
  fields.tm_mday = representable ? static_cast<int>(static_cast<unsigned>(date.day())) : 1;
  fields.tm_hour = representable ? static_cast<int>(clock.hours().count()) : 0;
  fields.tm_min = representable ? static_cast<int>(clock.minutes().count()) : 0;
  fields.tm_sec = representable ? static_cast<int>(clock.seconds().count()) : 0;
  fields.tm_isdst = -1;
  return std::mktime(&fields);
}

fs::path sibling_of(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  fs::path sibling = target;
  sibling += fmt::format(".{}-{}.part", platform::process_id(), counter++);
  return sibling;
}

}  // namespace

// Writing. libarchive writes to a callback here, so the file itself goes through our own streams and
// its name is never handed to the library in the system's encoding.

struct Writer::State {
  fs::path target;
  fs::path sibling;
  std::ofstream out;
  archive* handle = nullptr;
  bool finished = false;
  // Every entry carries the moment the archive was begun, so one archive holds one time.
  std::time_t started = stamp_in_utc(std::time(nullptr));

  ~State() {
    if (handle) archive_write_free(handle);
    if (!finished) {
      out.close();
      std::error_code ignored;
      fs::remove(sibling, ignored);
    }
  }

  // A refused write (a full disk) fails the entry with the system's own words.
  static la_ssize_t write(archive* handle, void* self, const void* buffer, size_t length) {
    auto& state = *static_cast<State*>(self);
    state.out.write(static_cast<const char*>(buffer), static_cast<std::streamsize>(length));
    if (state.out) return static_cast<la_ssize_t>(length);
    archive_set_error(handle, EIO, "%s", platform::describe_error(platform::last_error()).c_str());
    return -1;
  }

  // An entry of unknown size has its sizes written after its data.
  Result<void> header(std::string_view name, EntryType type, std::optional<std::uint64_t> size, Method method,
                      FileMode mode = FileMode::regular) {
    const platform::Utf8TextScope utf8_names;
    if (method == Method::store)
      archive_write_zip_set_compression_store(handle);
    else
      archive_write_zip_set_compression_deflate(handle);
    archive_entry* entry = archive_entry_new();
    // libarchive on Windows derives a name's other forms through the C runtime's locale, which cannot hold
    // Cyrillic; from the wide form it converts without the locale.
    archive_entry_copy_pathname_w(entry, to_wide(name).c_str());
    archive_entry_set_filetype(entry, type == EntryType::folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, type == EntryType::folder || mode == FileMode::executable ? 0755 : 0644);
    if (size) archive_entry_set_size(entry, static_cast<la_int64_t>(*size));
    archive_entry_set_mtime(entry, started, 0);
    const int status = archive_write_header(handle, entry);
    archive_entry_free(entry);
    if (status != ARCHIVE_OK) return fail(archive_error(handle, fmt::format("cannot add {}", name)));
    return {};
  }

  // libarchive takes at most 2 GiB - 1 bytes a call and says how many it took, so bytes go in blocks and
  // every count is checked: an entry is never cut in silence.
  Result<void> data(std::string_view name, std::string_view bytes) {
    while (!bytes.empty()) {
      const la_ssize_t written = archive_write_data(handle, bytes.data(), std::min(bytes.size(), block_size));
      if (written <= 0) return fail(archive_error(handle, fmt::format("cannot write {}", name)));
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }
};

Writer::Writer(std::unique_ptr<State> state) : state_(std::move(state)) {}
Writer::Writer(Writer&&) noexcept = default;
Writer& Writer::operator=(Writer&&) noexcept = default;
Writer::~Writer() = default;

Result<Writer> Writer::create(const fs::path& target) {
  const platform::Utf8TextScope utf8_names;
  auto state = std::make_unique<State>();
  state->target = target;
  state->sibling = sibling_of(target);
  state->out.open(state->sibling, std::ios::binary | std::ios::trunc);
  if (!state->out) return fail(io_error(platform::last_error(), state->sibling));
  state->handle = archive_write_new();
  archive_write_set_format_zip(state->handle);
  archive_write_set_format_option(state->handle, "zip", "hdrcharset", "UTF-8");
  archive_write_set_bytes_in_last_block(state->handle, 1);
  if (archive_write_open2(state->handle, state.get(), nullptr, &State::write, nullptr, nullptr) != ARCHIVE_OK)
    return fail(archive_error(state->handle, "cannot start the archive"));
  return Writer(std::move(state));
}

Result<void> Writer::add_bytes(std::string_view name, std::string_view bytes, Method method, FileMode mode) {
  TRY_VOID(state_->header(name, EntryType::file, bytes.size(), method, mode));
  return state_->data(name, bytes);
}

Result<void> Writer::add_folder(std::string_view name) {
  std::string folder(name);
  if (!folder.ends_with('/')) folder += '/';
  return state_->header(folder, EntryType::folder, 0, Method::store);
}

Result<void> Writer::add_file(std::string_view name, const fs::path& source, Method method) {
  auto file = platform::InputFile::open(source);
  if (!file) return fail(io_error(file.error(), source));
  const auto added = add_file(name, *file, method);
  if (!added && added.error().kind() == ErrorKind::Io) return fail(io_error(added.error().inner(), source));
  return added;
}

Result<void> Writer::add_file(std::string_view name, platform::InputFile& file, Method method) {
  // No more is read than the file held when it was opened: a log that a running game writes meanwhile
  // is stored as it was then instead of failing the archive. A compressed entry's sizes follow its data,
  // so a file cut shorter meanwhile is stored as far as it still reached; a stored entry's size comes
  // first, and such a file fails it.
  const bool stored = method == Method::store;
  TRY_VOID(state_->header(name, EntryType::file, stored ? std::optional(file.size()) : std::nullopt, method));
  std::vector<char> block(block_size);
  std::uint64_t written = 0;
  for (;;) {
    const auto count = file.read(block);
    if (!count) return fail(Error::io(platform::describe_error(count.error())));
    if (*count == 0) break;
    TRY_VOID(state_->data(name, std::string_view(block.data(), *count)));
    written += *count;
  }
  if (stored && written != file.size())
    return fail(Error::zip(fmt::format("cannot add {}: it became shorter while it was read", name)));
  return {};
}

const fs::path& Writer::partial_path() const { return state_->sibling; }

Result<void> Writer::finish() {
  if (archive_write_close(state_->handle) != ARCHIVE_OK)
    return fail(archive_error(state_->handle, "cannot finish the archive"));
  archive_write_free(state_->handle);
  state_->handle = nullptr;
  state_->out.flush();
  if (!state_->out) return fail(io_error(platform::last_error(), state_->sibling));
  state_->out.close();
  if (!state_->out) return fail(io_error(platform::last_error(), state_->sibling));
  if (const auto error = platform::move_replacing(state_->sibling, state_->target))
    return fail(io_error(error, state_->target));
  state_->finished = true;
  return {};
}

// Reading, through our own stream as well.

struct Reader::State {
  std::ifstream in;
  std::array<char, block_size> buffer{};
  archive* handle = nullptr;
  std::string current;
  std::size_t index = 0;       // of the current entry, from 1
  std::uint64_t declared = 0;  // of the current entry
  bool entry_encrypted = false;
  bool entry_unreadable = false;
  DirectoryNames directory;

  Error oversized() const {
    return Error::zip(fmt::format("{} unpacks to more than the {} bytes it declares", current, declared));
  }

  ~State() {
    if (handle) archive_read_free(handle);
  }

  static la_ssize_t read(archive*, void* self, const void** block) {
    auto& state = *static_cast<State*>(self);
    state.in.read(state.buffer.data(), static_cast<std::streamsize>(state.buffer.size()));
    *block = state.buffer.data();
    if (state.in.bad()) return -1;
    return static_cast<la_ssize_t>(state.in.gcount());
  }

  static la_int64_t skip(archive*, void* self, la_int64_t request) {
    auto& state = *static_cast<State*>(self);
    state.in.clear();
    state.in.seekg(request, std::ios::cur);
    return state.in ? request : 0;
  }

  static la_int64_t seek(archive*, void* self, la_int64_t offset, int whence) {
    auto& state = *static_cast<State*>(self);
    state.in.clear();
    const auto direction = whence == SEEK_SET ? std::ios::beg : whence == SEEK_CUR ? std::ios::cur : std::ios::end;
    state.in.seekg(offset, direction);
    if (!state.in) return ARCHIVE_FATAL;
    return static_cast<la_int64_t>(state.in.tellg());
  }
};

Reader::Reader(std::unique_ptr<State> state) : state_(std::move(state)) {}
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

Result<Reader> Reader::open(const fs::path& archive_path) {
  const platform::Utf8TextScope utf8_names;
  auto state = std::make_unique<State>();
  state->in.open(archive_path, std::ios::binary);
  if (!state->in) return fail(io_error(platform::last_error(), archive_path));
  state->directory = directory_names(state->in);
  state->in.clear();
  state->in.seekg(0);
  state->handle = archive_read_new();
  archive_read_support_format_zip_seekable(state->handle);
  archive_read_support_filter_none(state->handle);
  // A name flagged as UTF-8 is read as such; any other is code page 437, as older Windows zipping
  // writes them. The user's locale must not decide what a name reads as.
  archive_read_set_format_option(state->handle, "zip", "hdrcharset", "CP437");
  archive_read_set_callback_data(state->handle, state.get());
  archive_read_set_read_callback(state->handle, &State::read);
  archive_read_set_skip_callback(state->handle, &State::skip);
  archive_read_set_seek_callback(state->handle, &State::seek);
  if (archive_read_open1(state->handle) != ARCHIVE_OK)
    return fail(archive_error(state->handle, fmt::format("cannot open {}", to_text(archive_path))));
  return Reader(std::move(state));
}

Result<std::optional<Entry>> Reader::next() {
  const platform::Utf8TextScope utf8_names;
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(state_->handle, &entry);
  if (status == ARCHIVE_EOF) return std::optional<Entry>{};
  if (status < ARCHIVE_WARN) return fail(archive_error(state_->handle, "damaged archive"));
  Entry out;
  // On Windows a name beyond ASCII has only its wide form here (see the writer).
  const char* utf8 = archive_entry_pathname_utf8(entry);
  const wchar_t* wide = utf8 ? nullptr : archive_entry_pathname_w(entry);
  const char* raw = archive_entry_pathname(entry);
  ++state_->index;
  state_->entry_unreadable = false;
  state_->entry_encrypted = archive_entry_is_encrypted(entry) != 0;
  // Only a name flagged as UTF-8 that is not can fail to convert; passing it by would lose a file.
  if (!utf8 && !wide && !raw)
    return fail(archive_error(state_->handle, fmt::format("entry {}: its name cannot be read", state_->index)));
  out.name = utf8 ? utf8 : wide ? from_wide(wide) : raw;
  // libarchive cuts a name at a NUL: such an entry gets its whole name back, NUL and all, so that every
  // check of a path refuses it instead of writing it under the cut one, over another entry's file.
  const auto* stored = state_->directory.match(out.name);
  if (const auto* cut = stored ? (stored->holds_nul() ? stored : nullptr) : state_->directory.cut_to(out.name))
    out.name = cut->name;
  else if (stored ? !stored->utf8 : !state_->directory.utf8.contains(out.name))
    out.name = name_without_flag(std::move(out.name));
  state_->current = out.name;
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
      out.type = EntryType::file;
      break;
    case AE_IFDIR:
      out.type = EntryType::folder;
      break;
    case AE_IFLNK:
      out.type = EntryType::link;
      break;
    default:
      out.type = EntryType::other;
      break;
  }
  if (out.type == EntryType::file && out.name.ends_with('/')) out.type = EntryType::folder;
  // The smaller of what the entry and the directory declare, where both do.
  std::optional<std::uint64_t> declared;
  if (archive_entry_size_is_set(entry))
    declared = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
  if (stored) declared = std::min(declared.value_or(stored->size), stored->size);
  out.size = declared.value_or(0);
  state_->declared = out.size;
  if ((archive_entry_perm(entry) & 0111) != 0) out.mode = FileMode::executable;
  return std::optional<Entry>(std::move(out));
}

Result<std::string> Reader::read(std::size_t limit) {
  std::string bytes;
  TRY_VOID(read_blocks([&](std::string_view block) -> Result<void> {
    if (bytes.size() + block.size() > limit)
      return fail(Error::zip(fmt::format("{} is larger than {} bytes", state_->current, limit)));
    bytes.append(block);
    return {};
  }));
  return bytes;
}

Result<void> Reader::read_blocks(const std::function<Result<void>(std::string_view block)>& sink) {
  std::array<char, 64 * 1024> block{};
  std::uint64_t delivered = 0;
  for (bool first = true;; first = false) {
    const la_ssize_t count = archive_read_data(state_->handle, block.data(), block.size());
    if (count < 0) {
      // No passphrase is ever given, and libarchive tells a method it lacks by its format error (EILSEQ
      // where the system has it, as on both of ours) before the first byte; damaged data and a wrong
      // checksum are failures of another kind.
      state_->entry_unreadable = first && (state_->entry_encrypted || archive_errno(state_->handle) == EILSEQ);
      return fail(archive_error(state_->handle, fmt::format("cannot read {}", state_->current)));
    }
    if (count == 0) return {};
    // Inflating goes a block at a time, so an entry that lies about its size costs one block more.
    delivered += static_cast<std::uint64_t>(count);
    if (delivered > state_->declared) return fail(state_->oversized());
    TRY_VOID(sink(std::string_view(block.data(), static_cast<std::size_t>(count))));
  }
}

bool Reader::entry_unreadable() const { return state_->entry_unreadable; }

Result<void> Reader::read_to_file(const fs::path& target) {
  const fs::path sibling = sibling_of(target);
  std::ofstream out(sibling, std::ios::binary | std::ios::trunc);
  if (!out) return fail(io_error(platform::last_error(), sibling));
  const auto abandon = [&](Error error) {
    out.close();
    std::error_code ignored;
    fs::remove(sibling, ignored);
    return fail(std::move(error));
  };
  const auto copied = read_blocks([&](std::string_view block) -> Result<void> {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    if (!out) return fail(io_error("write failed", target));
    return {};
  });
  if (!copied) return abandon(copied.error());
  out.close();
  if (!out) return abandon(io_error("write failed", target));
  if (const auto error = platform::move_replacing(sibling, target)) return abandon(io_error(error, target));
  return {};
}

namespace {

// Systems without execute bits ignore them; the call is harmless there.
Result<void> make_executable(const fs::path& file) {
  std::error_code error;
  fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add,
                  error);
  if (error) return fail(io_error(error, file));
  return {};
}

}  // namespace

Result<std::uint64_t> declared_size(const fs::path& archive_path) {
  auto reader = TRY(Reader::open(archive_path));
  std::uint64_t total = 0;
  while (const auto entry = TRY(reader.next()))
    if (entry->type == EntryType::file) total += std::min(entry->size, ~std::uint64_t{0} - total);
  return total;
}

Result<UnpackSummary> unpack(const fs::path& archive_path, const fs::path& folder,
                             const std::function<bool(std::string_view name)>& accept) {
  const auto needed = TRY(declared_size(archive_path));
  if (const auto room = platform::free_bytes_for(folder); needed > room)
    return fail(
        io_error(fmt::format("the archive unpacks to {} MiB, {} MiB are free", needed >> 20, room >> 20), folder));
  auto reader = TRY(Reader::open(archive_path));
  TRY_VOID(create_folders(folder));
  UnpackSummary summary;
  while (auto entry = TRY(reader.next())) {
    const bool wanted =
        (entry->type == EntryType::file || entry->type == EntryType::folder) && (!accept || accept(entry->name));
    auto target = wanted ? contained_join(folder, entry->name) : Result<fs::path>(fail(Error::custom("skipped")));
    if (!target) {
      ++summary.skipped;
      continue;
    }
    if (entry->type == EntryType::folder) {
      TRY_VOID(create_folders(*target));
      continue;
    }
    TRY_VOID(create_folders(target->parent_path()));
    TRY_VOID(reader.read_to_file(*target));
    if (entry->mode == FileMode::executable) TRY_VOID(make_executable(*target));
    ++summary.files;
  }
  return summary;
}

}  // namespace base::zip
