#pragma once
// Whole-file reads and replacements. A file is replaced by writing a sibling and renaming it over the
// old one, so a reader or a crash sees the old file or the new one, never a mixture.

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/paths.hpp"
#include "base/record.hpp"
#include "base/result.hpp"
#include "platform/digest.hpp"
#include "platform/files.hpp"
#include "platform/input_file.hpp"

namespace base {

// "IO error" with the system's description and the path it concerns.
Error io_error(const std::error_code& error, const fs::path& path);
Error io_error(std::string_view what, const fs::path& path);

bool path_exists(const fs::path& path);

Result<std::string> read_file(const fs::path& path);
// Missing file: nullopt. Unreadable or not UTF-8: an Io error.
Result<std::optional<std::string>> read_text_if_exists(const fs::path& path);

// Hands `use` a file's bytes a block at a time, to its end.
Result<void> each_block(const fs::path& path, const std::function<Result<void>(std::string_view block)>& use);
// The same for a file already open; a failed read answers the system's text alone.
Result<void> each_block(platform::InputFile& file, const std::function<Result<void>(std::string_view block)>& use);

// The digest of a file's bytes, read a block at a time, as lower-case hexadecimal.
Result<std::string> file_digest_hex(platform::DigestKind kind, const fs::path& path);

// A folder that cannot be made fails with the system's text alone ("IO error: Permission denied").
Result<void> create_folders(const fs::path& folder);

// Removes a file or a folder with everything in it. Links inside are removed themselves, never what
// they point to, so nothing outside `path` is touched. A read-only entry is made writable before it
// goes; what a link leads to keeps its own. A missing path is no failure.
Result<void> remove_tree(const fs::path& path);

// Writes `bytes` to a sibling, flushes it to disk and renames it over `path`.
Result<void> replace_file(const fs::path& path, std::string_view bytes);

// Whether a finished file is forced to the disk before it takes its name. Records always are; a batch
// of thousands of downloaded files may leave it to the system, as each is whole before it is renamed
// and a power cut is the only thing that could still undo it.
enum class Flush { to_disk, left_to_system };

// A file that appears under its name only once it is whole: written into a sibling
// "<name>.part-<process id>-<random>", flushed and renamed over `target` by commit(). Dropped
// uncommitted, the sibling is removed and whatever was at `target` stays as it was.
class PendingFile {
 public:
  static Result<PendingFile> create(const fs::path& target);

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&&) = delete;
  ~PendingFile();

  Result<void> write(std::string_view bytes) { return file_.write(bytes); }
  Result<void> commit(Flush flush = Flush::to_disk);

  const fs::path& sibling() const { return sibling_; }

 private:
  PendingFile(platform::OutputFile file, fs::path target, fs::path sibling)
      : file_(std::move(file)), target_(std::move(target)), sibling_(std::move(sibling)) {}

  platform::OutputFile file_;
  fs::path target_;
  fs::path sibling_;
  bool committed_ = false;
};

// Copies `from` to `to` a block at a time as a pending file, so that the copy appears under its name only
// when whole and two copies to one name at once never write into each other's.
Result<void> copy_whole(const fs::path& from, const fs::path& to);
// The same from a file already open, whose failed reads answer the system's text alone.
Result<void> copy_whole(platform::InputFile& from, const fs::path& to);

// Moves the file or link `from` to `to`, where nothing is, in one step. Between two file systems (a
// folder that is a link to another disk) a file is copied beside `to` as a pending file instead, and
// `from` goes only once the copy is whole: a failure on the way leaves `from` as it was and `to` free.
Result<void> move_file(const fs::path& from, const fs::path& to);

// The process id that a name written by a running program carries: decimal digits alone, none otherwise.
std::optional<unsigned long> process_id_in(std::string_view digits);

// Removes the siblings that pending files of the given names in `folder` left behind when the run
// writing them ended unfinished (a killed process). A sibling still being written, by this process or
// by another one that is running, stays.
void remove_abandoned_pending_files(const fs::path& folder, const std::set<std::string>& names);

// The same for every file of `folder` in that form whose writer has ended, whatever its name: for a
// folder of many files (a mods folder), where the names being written are not known. A file of the
// user's that only resembles the form stays.
void remove_abandoned_pending_files(const fs::path& folder);

// Removes the siblings "<name>.<process id>-<count>.part" that replace_file left beside the given
// record files of `folder` when its run ended before the rename (a killed process).
void remove_abandoned_record_siblings(const fs::path& folder, const std::set<std::string>& names);

// A process-wide lock for one file, taken by load-change-save sequences. Network requests are never
// made while it is held.
std::unique_lock<std::mutex> lock_file(const fs::path& path);

// A record file that exists but does not parse is kept as "<name>.damaged" before it is replaced,
// so one bad byte never becomes the loss of everything the file held.
Result<void> keep_damaged(const fs::path& path);

// Loads a record file as T: nullopt when it is missing or does not parse (callers choose the default).
template <typename T>
Result<std::optional<T>> load_record_file(const fs::path& path) {
  const auto text = TRY(read_text_if_exists(path));
  if (!text) return std::optional<T>{};
  auto parsed = parse_as<T>(*text);
  if (!parsed) return std::optional<T>{};
  return std::optional<T>(std::move(*parsed));
}

// Replaces a record file with `text`, keeping an earlier file that does not read as T.
template <typename T>
Result<void> save_record_file(const fs::path& path, std::string_view text) {
  const auto old_text = read_text_if_exists(path);
  if (!old_text || (*old_text && !parse_as<T>(**old_text))) TRY_VOID(keep_damaged(path));
  return replace_file(path, text);
}

}  // namespace base
