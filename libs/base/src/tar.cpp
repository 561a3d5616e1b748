/*
 * Adds up the sizes that the regular files in a tar archive declare, gzipped or plain, and fails
 * once the sum passes the caller's limit. libarchive pulls the archive block by block through
 * Source::read, and only headers are asked for, so nothing is written to disk.
 */
#include "base/tar.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include "base/files.hpp"
#include "base/text.hpp"
#include "platform/files.hpp"

namespace base::tar {

namespace {

// Through our own stream, so that the path never reaches the library in the system's encoding.
struct Source {
  std::ifstream in;
  std::array<char, 64 * 1024> buffer{};

  static la_ssize_t read(archive*, void* self, const void** block) {
    auto& source = *static_cast<Source*>(self);
    source.in.read(source.buffer.data(), static_cast<std::streamsize>(source.buffer.size()));
    *block = source.buffer.data();
    // Reaching the end sets the stream's eof and fail bits but not bad, so the short last block is
    // still delivered; a count of 0 then tells libarchive that the file has ended.
    if (source.in.bad()) return -1;
    return static_cast<la_ssize_t>(source.in.gcount());
  }
};

struct Handle {
  archive* handle = archive_read_new();
  ~Handle() { archive_read_free(handle); }
};

Error listing_error(archive* handle, const fs::path& path) {
  const char* message = archive_error_string(handle);
  return Error::zip(fmt::format("{}: {}", to_text(path), message ? message : "damaged archive"));
}

}  // namespace

Result<std::uint64_t> declared_size(const fs::path& archive_path, std::uint64_t limit) {
  auto source = std::make_unique<Source>();
  source->in.open(archive_path, std::ios::binary);
  if (!source->in) return fail(io_error(platform::last_error(), archive_path));
  // Declared after source, hence destroyed before it: libarchive holds a raw pointer to the source
  // until the handle is freed.
  const Handle reading;
  archive_read_support_format_tar(reading.handle);
  archive_read_support_filter_gzip(reading.handle);
  if (archive_read_open(reading.handle, source.get(), nullptr, &Source::read, nullptr) != ARCHIVE_OK)
    return fail(listing_error(reading.handle, archive_path));
  std::uint64_t total = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reading.handle, &entry);
    if (status == ARCHIVE_EOF) return total;
    // A mere warning still comes with a usable entry; the codes below it mean that reading this
    // header failed.
    if (status < ARCHIVE_WARN) return fail(listing_error(reading.handle, archive_path));
    // Other entry types and files without a declared size add nothing, and a negative size counts
    // as 0.
    if (archive_entry_filetype(entry) == AE_IFREG && archive_entry_size_is_set(entry))
      total += static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
    // Tested after each entry, so an oversized archive is given up early; a total equal to the
    // limit passes.
    if (total > limit)
      return fail(
          Error::io(fmt::format("the archive unpacks to more than {} MiB ({})", limit >> 20, to_text(archive_path))));
  }
}

}  // namespace base::tar
