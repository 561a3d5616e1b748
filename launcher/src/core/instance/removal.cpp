#include "core/instance/removal.hpp"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "config/data_root.hpp"
#include "config/records.hpp"
#include "core/instance/folders.hpp"
#include "core/instance/hold.hpp"
#include "platform/files.hpp"

namespace core {

namespace {

using namespace std::chrono_literals;

// A game that was just stopped, or an antivirus scan, may hold a file for a moment after the
// stop returns, so the removal is tried a few times before it is reported.
constexpr auto settle_after_stop = 1s;
constexpr auto between_attempts = 400ms;
constexpr int waited_attempts = 5;

struct Callbacks {
  std::mutex lock;
  unsigned last_id = 0;
  std::map<unsigned, BeforeInstanceDelete> by_id;
};

Callbacks& before_delete() {
  static Callbacks callbacks;
  return callbacks;
}

void run_before_delete(std::string_view id) {
  std::vector<BeforeInstanceDelete> callbacks;
  {
    std::lock_guard guard(before_delete().lock);
    for (const auto& [hook, callback] : before_delete().by_id) callbacks.push_back(callback);
  }
  for (const auto& callback : callbacks) callback(id);
}

// The game version itself, whose folder holds the client jar, and the versions its loader built on
// it, named loader first ("fabric-0.15.7-1.20.1"). A record with a field left empty says too little
// to tell which are its own, so nothing is.
bool belongs_to_core(std::string_view entry, const config::InstanceConfig& instance) {
  if (instance.game_version.empty() || instance.loader.empty()) return false;
  if (entry == instance.game_version) return true;
  if (instance.loader == "vanilla") return false;
  return entry.starts_with(instance.loader + "-") && entry.ends_with("-" + instance.game_version);
}

std::optional<config::InstanceConfig> read_instance_record(std::string_view id) {
  const auto folder = instance_folder(id);
  if (!folder) return std::nullopt;
  const auto text = base::read_text_if_exists(*folder / "instance.json");
  if (!text || !*text) return std::nullopt;
  auto record = base::parse_as<config::InstanceConfig>(**text);
  if (!record) return std::nullopt;
  return std::move(*record);
}

}  // namespace

BeforeDeleteHook on_before_instance_delete(BeforeInstanceDelete callback) {
  std::lock_guard guard(before_delete().lock);
  const unsigned id = ++before_delete().last_id;
  before_delete().by_id.emplace(id, std::move(callback));
  return BeforeDeleteHook(id);
}

BeforeDeleteHook::~BeforeDeleteHook() {
  if (id_ == 0) return;
  std::lock_guard guard(before_delete().lock);
  before_delete().by_id.erase(id_);
}

base::Result<void> delete_instance(std::string_view id) {
  // A command still at work on the instance ends first; one that waits its turn then finds it gone.
  const auto hold = TRY(hold_instance(id, InstanceUse::changing));
  run_before_delete(id);
  std::this_thread::sleep_for(settle_after_stop);
  const auto folder = instance_folder(id);
  // An instance folder that is itself a link goes as a link; a broken one too.
  if (!folder || (!base::path_exists(*folder) && !platform::is_link(*folder))) return {};
  for (int attempt = 0; attempt < waited_attempts; ++attempt) {
    std::this_thread::sleep_for(between_attempts);
    if (base::remove_tree(*folder)) return {};
  }
  return base::remove_tree(*folder);
}

base::Result<std::string> repair_core(std::string_view id) {
  const auto instance = read_instance_record(id);
  if (!instance) return base::fail(base::Error::custom("Ошибка чтения сборки"));
  std::vector<fs::path> doomed;
  std::error_code error;
  for (fs::directory_iterator entry(config::data_root_dir() / "versions", error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code status_error;
    if (entry->is_directory(status_error) && belongs_to_core(base::to_text(entry->path().filename()), *instance))
      doomed.push_back(entry->path());
  }
  // A version that cannot be removed now is installed over at the next launch all the same.
  for (const auto& path : doomed) (void)base::remove_tree(path);
  return std::string("Ядро очищено! Нажмите ИГРАТЬ для чистой установки.");
}

}  // namespace core
