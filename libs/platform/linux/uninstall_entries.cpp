/*
 * Keeps one JSON record for each installed program, in a file named after its key. Opening an
 * entry loads the record, and each setter changes that copy in memory and writes the whole file
 * again. Reading a text and removing a record work on the file directly, without an open entry.
 */
#include "platform/uninstall_entries.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/digest.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace platform {

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::filesystem::path> record_folder() {
  auto config = roaming_data_folder();
  if (!config) return std::nullopt;
  return *config / "installed-programs";
}

// The key becomes the file name as it stands, so opening, reading and removing a record need the
// same spelling.
std::optional<std::filesystem::path> record_file(std::string_view key) {
  auto folder = record_folder();
  if (!folder) return std::nullopt;
  return *folder / (std::string(key) + ".json");
}

// The record as it is on disk; an empty object when it is missing or does not parse.
Json read_record(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Json::object();
  std::stringstream text;
  text << in.rdbuf();
  // The last argument turns exceptions off: text that does not parse gives a discarded value,
  // which fails the object test just as an array like [1] does.
  Json record = Json::parse(text.str(), nullptr, false);
  return record.is_object() ? record : Json::object();
}

base::Error io_failure(const std::error_code& error, const std::filesystem::path& path) {
  return base::Error::io(describe_error(error) + " (" + path.string() + ")");
}

}  // namespace

// What an open entry holds: the target file and the full record. Two entries open on one key each
// have their own copy, and the later save replaces the earlier one whole.
struct UninstallEntry::State {
  std::filesystem::path file;
  Json values = Json::object();

  // Through a sibling of this writer's own, as two installs at once write the same record.
  base::Result<void> save() {
    std::filesystem::path sibling = file;
    sibling += ".part-" + std::to_string(process_id()) + "-" + random_uuid().substr(0, 8);
    TRY_VOID(write_and_flush(sibling, values.dump(2)));
    if (const auto error = move_replacing(sibling, file)) {
      // The clean-up has its own error variable, so the caller is told why the move failed.
      std::error_code ignored;
      std::filesystem::remove(sibling, ignored);
      return base::fail(io_failure(error, file));
    }
    return {};
  }
};

UninstallEntry::UninstallEntry(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defined here because unique_ptr can delete a State only where
// that type is complete. An entry that has been moved from has no state, so its setters must not
// be called.
UninstallEntry::UninstallEntry(UninstallEntry&&) noexcept = default;
UninstallEntry& UninstallEntry::operator=(UninstallEntry&&) noexcept = default;
UninstallEntry::~UninstallEntry() = default;

base::Result<UninstallEntry> UninstallEntry::open(std::string_view key) {
  const auto file = record_file(key);
  if (!file) return base::fail(base::Error::io("no configuration folder"));
  std::error_code error;
  std::filesystem::create_directories(file->parent_path(), error);
  if (error) return base::fail(io_failure(error, file->parent_path()));
  auto state = std::make_unique<State>();
  state->file = *file;
  // Starts from the values already there, so opening an existing record again keeps those that are
  // not set anew.
  state->values = read_record(*file);
  // Saved at once, so the record exists before the first value is set and a folder that cannot be
  // written to is reported here.
  TRY_VOID(state->save());
  return UninstallEntry(std::move(state));
}

base::Result<void> UninstallEntry::set_text(std::string_view name, std::string_view value) {
  // Replaces a value of that name or adds it at the end. If the save fails, the change stays in
  // memory and goes out with the next save.
  state_->values[std::string(name)] = std::string(value);
  return state_->save();
}

base::Result<void> UninstallEntry::set_number(std::string_view name, std::uint32_t value) {
  state_->values[std::string(name)] = value;
  return state_->save();
}

std::optional<std::string> read_uninstall_text(std::string_view key, std::string_view name) {
  const auto file = record_file(key);
  if (!file) return std::nullopt;
  const Json record = read_record(*file);
  const auto found = record.find(std::string(name));
  // A value stored with set_number is not a string, so it gives nothing here.
  if (found == record.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

base::Result<void> remove_uninstall_entry(std::string_view key) {
  const auto file = record_file(key);
  // Without a folder there is no record to remove, which counts as success. So does a missing
  // file, for which remove sets no error, and a removal can be repeated.
  if (!file) return {};
  std::error_code error;
  std::filesystem::remove(*file, error);
  if (error) return base::fail(io_failure(error, *file));
  return {};
}

}  // namespace platform
