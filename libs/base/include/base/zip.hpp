#pragma once
// ZIP archives, read and written as streams so that a file of any size passes through in small
// blocks. Entry names are UTF-8 whatever the user's locale; a name stored without the UTF-8 flag is
// read as code page 437, as older Windows zipping writes it. Reading never creates links, and
// unpacking joins every entry name below its folder with the rules of contained_join. An entry
// unpacks to no more than the size it declares, so the declared sizes bound what an archive can
// cost, whatever its bytes claim.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/input_file.hpp"

namespace base::zip {

namespace fs = std::filesystem;

enum class Method { store, deflate };

// Programs inside an archive (a runtime's bin/java) must stay programs once unpacked.
enum class FileMode { regular, executable };

// Writes an archive into a sibling of `target`; `finish` renames it into place. An archive that is
// never finished is removed, and an earlier file at `target` stays whole.
class Writer {
 public:
  static Result<Writer> create(const fs::path& target);
  Writer(Writer&&) noexcept;
  Writer& operator=(Writer&&) noexcept;
  ~Writer();

  // Entry names use "/" between components; a folder entry ends with "/". A file streams into its entry
  // block by block and holds no more than it did when it was opened, whatever it grows to meanwhile.
  Result<void> add_file(std::string_view name, const fs::path& source, Method method = Method::deflate);
  // The same for a file already open; a failed read is an IO error with the system's text alone.
  Result<void> add_file(std::string_view name, platform::InputFile& file, Method method = Method::deflate);
  Result<void> add_bytes(std::string_view name, std::string_view bytes, Method method = Method::deflate,
                         FileMode mode = FileMode::regular);
  Result<void> add_folder(std::string_view name);
  Result<void> finish();

  // The sibling being written until `finish`, so that a walk that may meet it can pass it by.
  const fs::path& partial_path() const;

 private:
  struct State;
  explicit Writer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

enum class EntryType { file, folder, link, other };

struct Entry {
  // As stored, UTF-8. A stored name that holds a NUL keeps it, so that every check of a path refuses it.
  std::string name;
  EntryType type = EntryType::file;
  std::uint64_t size = 0;             // as declared; reading stops there and fails when the entry unpacks to more
  FileMode mode = FileMode::regular;  // executable when the stored permissions allow anyone to run it
};

// Reads the entries of an archive in order: stored, deflate, bzip2 and Zstandard entries alike.
class Reader {
 public:
  static Result<Reader> open(const fs::path& archive);
  Reader(Reader&&) noexcept;
  Reader& operator=(Reader&&) noexcept;
  ~Reader();

  // The next entry, or nullopt at the end.
  Result<std::optional<Entry>> next();
  // Each read below fails as soon as the entry gives more bytes than it declares.
  // The current entry's bytes; refuses an entry larger than `limit`.
  Result<std::string> read(std::size_t limit);
  // Streams the current entry into `target` through a sibling that is renamed when complete.
  Result<void> read_to_file(const fs::path& target);
  // Hands the current entry's bytes to `sink` block by block; the first failure of either side ends it.
  Result<void> read_blocks(const std::function<Result<void>(std::string_view block)>& sink);
  // Whether the last read failed because this reader cannot unpack the entry at all (it is encrypted
  // or uses a method the reader lacks), rather than because its bytes are damaged.
  bool entry_unreadable() const;

 private:
  struct State;
  explicit Reader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

struct UnpackSummary {
  std::uint64_t files = 0;
  std::uint64_t skipped = 0;  // links and entries whose names would leave the folder
};

// The bytes that the file entries of an archive declare together: the most that unpacking it writes.
Result<std::uint64_t> declared_size(const fs::path& archive);

// Unpacks every file and folder entry below `folder`, keeping the execute permission of programs.
// `accept` may refuse entries by name. Links, and names that would leave the folder, are skipped and
// counted. An archive that declares more than the volume has free fails before anything is written.
Result<UnpackSummary> unpack(const fs::path& archive, const fs::path& folder,
                             const std::function<bool(std::string_view name)>& accept = {});

}  // namespace base::zip
