/*
 * Reads, hashes, copies, moves, replaces and deletes files, handing failures back as `Result`
 * errors. New content goes first to a sibling in the target's folder and is then moved over the
 * target: `replace_file` does this for bytes already in memory, `PendingFile` for content written
 * block by block. A sibling's name carries its writer's process id, and the sweeps parse that name
 * to tell a leftover from a file in use, so the formats and the parsers must change together.
 * `WrittenNow` adds what an id cannot tell: which siblings this process still has open. Nothing
 * here takes the lock from `lock_file` itself; callers hold it around their own read and write.
 */
#include "base/files.hpp"

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/text.hpp"
#include "platform/digest.hpp"
#include "platform/files.hpp"
#include "platform/input_file.hpp"

namespace base {

Error io_error(const std::error_code& error, const fs::path& path) {
  return Error::io(fmt::format("{} ({})", platform::describe_error(error), to_text(path)));
}

Error io_error(std::string_view what, const fs::path& path) {
  return Error::io(fmt::format("{} ({})", what, to_text(path)));
}

// The entry itself is examined, not what it points to, so a link with a missing target exists. An
// entry that cannot be examined counts as absent.
bool path_exists(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

Result<std::string> read_file(const fs::path& path) {
  std::error_code error;
  // A failed check reads as "not a directory", and the read below then reports the real reason.
  if (fs::is_directory(path, error)) return fail(io_error("Is a directory", path));
  auto bytes = platform::read_whole_file(path);
  if (!bytes) return fail(io_error(bytes.error(), path));
  return std::move(*bytes);
}

// An absent file gives an empty optional, an empty file gives an empty string. A file that
// vanishes between the check and the read is an error, not an absence.
Result<std::optional<std::string>> read_text_if_exists(const fs::path& path) {
  if (!path_exists(path)) return std::optional<std::string>{};
  auto bytes = TRY(read_file(path));
  if (!is_valid_utf8(bytes)) return fail(Error::io("stream did not contain valid UTF-8"));
  return std::optional<std::string>(std::move(bytes));
}

using BlockUse = std::function<Result<void>(std::string_view block)>;

// Read to its end, whatever size the file states: one of the system's, such as under /proc, states none.
Result<void> each_block(const fs::path& path, const BlockUse& use) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(io_error("cannot open", path));
  std::vector<char> block(256 * 1024);
  // The last read usually comes up short and sets the fail bit, yet its bytes count, so `gcount`
  // is looked at before the loop tests the stream again. A file of 300 KiB arrives as blocks of
  // 256 and 44 KiB. Reaching the end also sets the fail bit, which is why only `bad` is taken as
  // an error afterwards.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    if (in.gcount() > 0) TRY_VOID(use(std::string_view(block.data(), static_cast<std::size_t>(in.gcount()))));
  }
  if (in.bad()) return fail(io_error("cannot read", path));
  return {};
}

// Here a read of zero bytes marks the end. The errors carry no path, since only the open file is
// known.
Result<void> each_block(platform::InputFile& file, const BlockUse& use) {
  std::vector<char> block(256 * 1024);
  for (;;) {
    const auto count = file.read(block);
    if (!count) return fail(Error::io(platform::describe_error(count.error())));
    if (*count == 0) return {};
    TRY_VOID(use(std::string_view(block.data(), *count)));
  }
}

// The file is hashed block by block, so memory use does not grow with its size.
Result<std::string> file_digest_hex(platform::DigestKind kind, const fs::path& path) {
  platform::Hasher hasher(kind);
  TRY_VOID(each_block(path, [&](std::string_view block) -> Result<void> {
    hasher.update(block);
    return {};
  }));
  return hasher.finish_hex();
}

namespace {

// Windows refuses to delete a read-only file, and no system removes what a read-only folder holds,
// so what is about to go is made writable first. Only the entry itself: never through a link.
void allow_removal(const fs::path& path) {
  std::error_code error;
  const auto status = fs::symlink_status(path, error);
  if (error || fs::is_symlink(status)) return;
  // Emptying a folder takes all three owner rights: read to list it, write and search to remove
  // its entries. A failure to change them is not reported here; the removal that follows reports
  // its own.
  const auto needed = fs::is_directory(status) ? fs::perms::owner_all : fs::perms::owner_write;
  if ((status.permissions() & needed) != needed)
    fs::permissions(path, needed, fs::perm_options::add | fs::perm_options::nofollow, error);
}

}  // namespace

// Works depth first, since a folder can be removed only once it is empty. A link is removed as an
// entry and never descended into, so what it points to stays. The first failure stops the work,
// leaving what was not yet reached. A path that is already gone is a success.
Result<void> remove_tree(const fs::path& path) {
  std::error_code error;
  const bool link = platform::is_link(path);
  if (!link) allow_removal(path);
  if (!link && fs::is_directory(path, error)) {
    // The children are listed in full before the first is removed, because whether an iterator
    // sees changes made to its folder meanwhile is unspecified.
    std::vector<fs::path> children;
    for (fs::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error))
      children.push_back(entry->path());
    if (error) return fail(io_error(error, path));
    for (const auto& child : children) TRY_VOID(remove_tree(child));
  }
  fs::remove(path, error);
  if (error) return fail(io_error(error, path));
  return {};
}

Result<void> create_folders(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(Error::io(platform::describe_error(error)));
  return {};
}

Result<void> replace_file(const fs::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  // The process id keeps two processes apart and the counter two calls within one: the first call
  // in process 4120 for "a.json" writes "a.json.4120-0.part". Being in the same folder, it can be
  // moved into place without a copy.
  fs::path sibling = path;
  sibling += fmt::format(".{}-{}.part", platform::process_id(), counter++);
  // A write cut short (a full disk) leaves nothing behind: backups and exports would carry it.
  const auto remove_sibling = [&] {
    std::error_code ignored;
    fs::remove(sibling, ignored);
  };
  if (auto written = platform::write_and_flush(sibling, bytes); !written) {
    remove_sibling();
    return written;
  }
  if (const auto error = platform::move_replacing(sibling, path)) {
    remove_sibling();
    return fail(io_error(error, path));
  }
  return {};
}

namespace {

// Shared by `PendingFile::create` and both sweeps of pending files. The siblings of `replace_file`
// end in ".part" with no dash after it, so neither kind is taken for the other.
constexpr std::string_view pending_mark = ".part-";

// The siblings this process is writing now, so that a sweep of one run never takes another's file.
// Kept by file name, which holds the random part, so that two spellings of one folder still agree.
struct WrittenNow {
  std::mutex lock;
  std::set<std::string> siblings;

  static WrittenNow& of_process() {
    static WrittenNow instance;
    return instance;
  }
  void add(const fs::path& sibling) {
    std::lock_guard guard(lock);
    siblings.insert(to_text(sibling.filename()));
  }
  void remove(const fs::path& sibling) {
    std::lock_guard guard(lock);
    siblings.erase(to_text(sibling.filename()));
  }
  bool contains(const fs::path& sibling) {
    std::lock_guard guard(lock);
    return siblings.contains(to_text(sibling.filename()));
  }
};

// The writer's process id from "<process id>-<random>"; none for another form (an older version's).
std::optional<unsigned long> writer_of(std::string_view tail) {
  const auto dash = tail.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  return process_id_in(tail.substr(0, dash));
}

// A tail without a readable process id counts as no longer written, which leaves the file open to
// removal. For this process the register decides, as its id alone would match every sibling it
// ever left; for another, whether that process runs.
bool still_written(const fs::path& sibling, std::string_view tail) {
  const auto writer = writer_of(tail);
  if (!writer) return false;
  if (*writer == platform::process_id()) return WrittenNow::of_process().contains(sibling);
  return platform::process_running(*writer);
}

}  // namespace

Result<void> copy_whole(const fs::path& from, const fs::path& to) {
  auto source = platform::InputFile::open(from);
  if (!source) return fail(io_error(source.error(), from));
  return copy_whole(*source, to);
}

Result<void> copy_whole(platform::InputFile& from, const fs::path& to) {
  TRY_VOID(create_folders(to.parent_path()));
  // Until `commit`, the target is untouched. An early return on a failed read or write destroys
  // `copy`, which deletes the partial sibling.
  auto copy = TRY(PendingFile::create(to));
  TRY_VOID(each_block(from, [&](std::string_view block) { return copy.write(block); }));
  return copy.commit();
}

// Tries a plain move first and falls back to copy and delete only when the two paths lie on
// different file systems. The source is deleted after the copy is committed, so a failed copy
// leaves it in place.
Result<void> move_file(const fs::path& from, const fs::path& to) {
  const auto error = platform::move_replacing(from, to);
  if (!error) return {};
  std::error_code ignored;
  // Links and folders are not copied: the type is that of the entry itself, so a link is refused
  // rather than turned into a copy of its target.
  const bool copyable = fs::symlink_status(from, ignored).type() == fs::file_type::regular;
  if (!platform::crosses_file_systems(error) || !copyable)
    return fail(Error::io(fmt::format("{} ({} -> {})", platform::describe_error(error), to_text(from), to_text(to))));
  TRY_VOID(copy_whole(from, to));
  std::error_code removal;
  fs::remove(from, removal);
  if (removal) {
    fs::remove(to, ignored);
    return fail(io_error(removal, from));
  }
  return {};
}

// The whole text must be one decimal number that fits 32 bits: "4120" is taken, while "", "-1",
// "12a" and "4294967296" give none.
std::optional<unsigned long> process_id_in(std::string_view digits) {
  std::uint32_t id = 0;
  const auto* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, id);
  if (digits.empty() || error != std::errc() || stop != end) return std::nullopt;
  return id;
}

Result<PendingFile> PendingFile::create(const fs::path& target) {
  fs::path sibling = target;
  sibling += fmt::format("{}{}-{}", pending_mark, platform::process_id(), platform::random_uuid().substr(0, 8));
  // Known as being written before it exists, so that no sweep can take it meanwhile.
  WrittenNow::of_process().add(sibling);
  auto file = platform::OutputFile::create_new(sibling);
  if (!file) {
    WrittenNow::of_process().remove(sibling);
    return fail(std::move(file).error());
  }
  return PendingFile(std::move(*file), target, std::move(sibling));
}

// The moved-from object is marked committed, so its destructor neither deletes the sibling nor
// takes it off the register while the new owner writes it.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      sibling_(std::move(other.sibling_)),
      committed_(std::exchange(other.committed_, true)) {}

// Closed before removal, since Windows may refuse to delete an open file, and taken off the
// register last, so that a sweep sees it as in use until it is gone.
PendingFile::~PendingFile() {
  if (committed_) return;
  file_.close();
  std::error_code ignored;
  fs::remove(sibling_, ignored);
  WrittenNow::of_process().remove(sibling_);
}

Result<void> PendingFile::commit(Flush flush) {
  if (flush == Flush::to_disk)
    TRY_VOID(file_.finish());
  else
    file_.close();
  // On failure `committed_` stays false, so the destructor still clears the sibling away.
  if (const auto error = platform::move_replacing(sibling_, target_)) return fail(io_error(error, target_));
  committed_ = true;
  WrittenNow::of_process().remove(sibling_);
  return {};
}

namespace {

bool is_lower_hex(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Whether the run that wrote a sibling named with `writer` has ended. This process's own are taken as
// still being written: it may be saving one now.
bool ended(unsigned long writer) { return writer != platform::process_id() && !platform::process_running(writer); }

}  // namespace

// Only siblings of the given names are candidates, and only when their writer has ended. A folder
// that cannot be opened, or an error while listing it, ends the sweep silently.
void remove_abandoned_record_siblings(const fs::path& folder, const std::set<std::string>& names) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    // "<name>.<process id>-<count>.part", as replace_file writes them.
    const auto name = to_text(entry->path().filename());
    if (!name.ends_with(".part") || !entry->is_regular_file(error)) continue;
    // Searches backwards from the character before ".part". In "a.json.4120-7.part" the dot is
    // found at 6, so the name is "a.json" and the tail "4120-7".
    const auto tail_start = name.rfind('.', name.size() - std::string_view(".part").size() - 1);
    if (tail_start == std::string::npos || !names.contains(name.substr(0, tail_start))) continue;
    const auto tail = std::string_view(name).substr(tail_start + 1, name.size() - tail_start - 1 - 5);
    const auto dash = tail.find('-');
    if (dash == std::string_view::npos || !process_id_in(tail.substr(dash + 1))) continue;
    const auto writer = process_id_in(tail.substr(0, dash));
    if (!writer || !ended(*writer)) continue;
    std::error_code ignored;
    fs::remove(entry->path(), ignored);
  }
}

void remove_abandoned_pending_files(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    // "<name>.part-<process id>-<eight hexadecimal digits>", as PendingFile writes them.
    const auto name = to_text(entry->path().filename());
    // The last mark is the one `PendingFile` added, even if the target's own name holds another. A
    // mark at 0 would leave no target name.
    const auto mark = name.rfind(pending_mark);
    if (mark == std::string::npos || mark == 0 || !entry->is_regular_file(error)) continue;
    const auto tail = std::string_view(name).substr(mark + pending_mark.size());
    const auto dash = tail.find('-');
    // For "4120-9f3a01bc" the dash is at 4 and 13 - 4 - 1 = 8 digits follow. The strict form
    // spares files that merely have the mark in their names.
    if (dash == std::string_view::npos || tail.size() - dash - 1 != 8 || !is_lower_hex(tail.substr(dash + 1))) continue;
    const auto writer = process_id_in(tail.substr(0, dash));
    if (!writer || !ended(*writer)) continue;
    std::error_code ignored;
    fs::remove(entry->path(), ignored);
  }
}

// Bound to the given names, this sweep goes further than the one above: it also takes tails of
// another form, and this process's own siblings once they are off the register.
void remove_abandoned_pending_files(const fs::path& folder, const std::set<std::string>& names) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const auto name = to_text(entry.path().filename());
    const auto mark = name.rfind(pending_mark);
    if (mark == std::string::npos || !names.contains(name.substr(0, mark))) continue;
    if (still_written(entry.path(), std::string_view(name).substr(mark + pending_mark.size()))) continue;
    fs::remove(entry.path(), error);
  }
}

// Gives each path its own mutex, shared by the threads of this process only. A thread must not ask
// again for a path it already holds, as the mutex is not recursive.
std::unique_lock<std::mutex> lock_file(const fs::path& path) {
  static std::mutex registry_lock;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::error_code error;
  // "x/../a.json" and "a.json" share a key. The path is normalised as text, so links are not
  // resolved.
  const std::string key = to_text(fs::absolute(path, error).lexically_normal());
  std::mutex* lock = nullptr;
  {
    std::lock_guard guard(registry_lock);
    auto& slot = locks[key];
    if (!slot) slot = std::make_unique<std::mutex>();
    // Entries are never erased, so the pointer stays valid after the registry is released. Waiting
    // happens outside the registry lock, so a long hold on one path does not block the others.
    lock = slot.get();
  }
  return std::unique_lock(*lock);
}

// Moves the file aside under a fixed name, "a.json" to "a.json.damaged", which frees the original
// path for a new file.
Result<void> keep_damaged(const fs::path& path) {
  fs::path damaged = path;
  damaged += ".damaged";
  if (const auto error = platform::move_replacing(path, damaged)) return fail(io_error(error, path));
  return {};
}

}  // namespace base
