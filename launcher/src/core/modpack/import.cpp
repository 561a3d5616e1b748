/*
 * Turns a pack archive into a new instance; the dialog and the download both end in the same
 * import routine. That routine picks a name, claims a folder, unpacks into it, then settles the
 * launcher's records before it keeps the instance and fetches the files the index lists. Each step
 * reads what the earlier ones left on disk, so their order matters: the manifest is applied before
 * the pack source is filtered, and the instance record is written last of the records. The
 * placement object carries one fact out of the unpacking, whether a manifest stood at the
 * archive's root, and that flag chooses the manifest step, the metadata kind and the final
 * message.
 */
#include "core/modpack/import.hpp"

#include <chrono>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "config/record_files.hpp"
#include "core/api/client.hpp"
#include "core/api/status.hpp"
#include "core/game/install/batch.hpp"
#include "core/modpack/archive.hpp"
#include "core/modpack/index.hpp"
#include "core/modpack/manifest.hpp"
#include "core/modpack/new_instance.hpp"
#include "core/modpack/pack_files.hpp"
#include "core/modpack/temp_files.hpp"
#include "core/modpack/temporary_file.hpp"
#include "core/mods/metadata.hpp"
#include "platform/digest.hpp"

namespace core::modpack {

namespace {

constexpr std::string_view fallback_name = "Imported";

// The archive's file name without its extension. A stem holding U+FFFD, the mark left where text
// could not be converted, would show as garbage, so it gives way to the fixed name, as an empty
// stem does.
std::string default_name_of(const fs::path& archive) {
  const auto stem = base::to_text(archive.stem());
  return stem.empty() || stem.find("\xEF\xBF\xBD") != std::string::npos ? std::string(fallback_name) : stem;
}

// Reads a name out of a manifest, where it sits under "instance", or out of an index, where it is
// at the top. Bytes that do not parse, a value of another type and a blank name all answer
// nullopt, so the caller can go on to its next source.
std::optional<std::string> name_member(std::string_view bytes, bool in_instance) {
  const auto parsed = base::parse_json(bytes);
  if (!parsed || !parsed->value.is_object()) return std::nullopt;
  const auto& value = parsed->value;
  const auto& holder = in_instance ? value.value("instance", base::Json::object()) : value;
  if (!holder.is_object()) return std::nullopt;
  const auto name = holder.find("name");
  if (name == holder.end() || !name->is_string()) return std::nullopt;
  const auto trimmed = base::trim(name->get_ref<const std::string&>());
  return trimmed.empty() ? std::nullopt : std::optional(std::string(trimmed));
}

// Root entries with the launcher's names go where an install would put them; overrides/ opens onto
// the instance folder; everything else keeps its own place.
struct ImportPlacement {
  // Set once the manifest is met as a file at the root; one under overrides/ is unpacked without
  // setting it.
  bool manifest = false;

  // Maps an archive entry to its path in the instance folder: "icon.png" becomes ".icon.png",
  // "overrides/config/a.txt" becomes "config/a.txt", and "saves/w/level.dat" stays as it is.
  std::optional<std::string> operator()(const EntryName& entry) {
    const auto& name = entry.name;
    if (!entry.folder) {
      for (const char* extension : {"png", "jpg", "webp"})
        if (name == std::string("icon.") + extension) return "." + name;
      if (name == manifest_name) {
        manifest = true;
        return name;
      }
    }
    // The folder entry itself maps to the empty path, which is the instance folder; a plain file
    // that happens to be called "overrides" keeps its name.
    if (name == "overrides") return entry.folder ? std::optional<std::string>("") : name;
    if (name.starts_with("overrides/")) return name.substr(std::string_view("overrides/").size());
    return name;
  }
};

// Checks the unpacked manifest and applies it to the instance. A root that is not an object takes
// the same refusal as a missing or different "kind", because the lookup is then set to end().
base::Result<void> apply_manifest_file(const NewInstance& instance) {
  const auto path = instance.folder() / manifest_name;
  const auto text = TRY(read_unpacked_document(path));
  if (!text) return base::fail(base::Error::custom("velkpack.json: файл не найден"));
  auto parsed = base::parse_json(*text);
  if (!parsed) return base::fail(base::Error::custom("Некорректный velkpack.json: " + parsed.error().inner()));
  const auto& manifest = parsed->value;
  const auto kind = manifest.is_object() ? manifest.find("kind") : manifest.end();
  if (kind == manifest.end() || !kind->is_string() || *kind != "velkpack")
    return base::fail(base::Error::custom("velkpack.json: поле kind должно быть \"velkpack\""));
  TRY_VOID(apply_pack_manifest(instance.folder(), instance.id(), manifest));
  // The manifest has done its work once applied, so it does not stay in the instance folder. A
  // failed removal is ignored and does not fail the import.
  std::error_code error;
  fs::remove(path, error);
  return {};
}

// An absent index is a normal answer, an empty optional inside a success, since a plain ZIP has
// none; an index that is present but does not parse fails the import.
base::Result<std::optional<base::Json>> read_index_file(const fs::path& folder) {
  const auto text = TRY(read_unpacked_document(folder / index_name));
  if (!text) return std::optional<base::Json>();
  auto parsed = base::parse_json(*text);
  if (!parsed) return base::fail(base::Error::json(parsed.error().inner()));
  return std::optional(std::move(parsed->value));
}

// The record the instance ends with: the archive's own when it reads, made local; else one from the
// index, or a plain one.
base::Result<void> finalize_record(const NewInstance& instance, const std::optional<base::Json>& index,
                                   std::string_view display_name) {
  const auto folder = instance.folder();
  const auto text = TRY(read_unpacked_document(folder / "instance.json"));
  config::InstanceConfig record;
  if (text) {
    auto read = base::parse_as<config::InstanceConfig>(*text);
    if (!read) return base::fail(base::Error::json(read.error().inner()));
    record = std::move(*read);
  } else {
    // Without an index the defaults of GameSetup apply: game version 1.20.1 and the vanilla
    // loader.
    const auto setup = index ? game_setup_of(*index) : GameSetup{};
    record = {.game_version = setup.game_version,
              .loader = setup.loader,
              .loader_version = setup.loader_version,
              .icon = find_icon_file(folder)};
  }
  // A display name that is not blank replaces the one in the archive's record. A blank one leaves
  // that record's name alone, and is stored only when the record was made here.
  if (const auto name = base::trim(display_name); !name.empty() || !text) record.name = std::string(name);
  make_local(record, folder, instance.id());
  return write_instance_record(folder, record);
}

// A pack source that the archive carried as a file (a plain ZIP's, a .mrpack's overrides) is held to
// the same paths as one its manifest brings. One that does not read is left to tell so to its readers.
base::Result<void> settle_pack_source(const fs::path& folder) {
  // Three cases end here without a write: the record does not read, there is none, or every path
  // in it was acceptable. The file is saved again only when entries were dropped.
  auto source = config::load_pack_source(folder);
  if (!source || !*source || !keep_pack_paths(**source)) return {};
  return config::save_pack_source(folder, **source);
}

// An invitation's archive, streamed into `target`, each failure in the words the chat shows.
base::Result<void> fetch_invitation(std::string_view url, const fs::path& target) {
  const auto worded = [](std::string_view what, const base::Error& error) {
    return base::Error::custom(fmt::format("{}{}", what, error.inner()));
  };
  auto file = base::PendingFile::create(target);
  if (!file) return base::fail(worded("", file.error()));
  // The sink's reasons for stopping are kept outside it, because the stream's own result cannot
  // tell a refused status or a failed write from a broken connection.
  long refused = 0;
  std::optional<base::Error> unwritten;
  const auto sink = [&](const HttpResponse& head, std::string_view chunk) -> base::Result<void> {
    // Checked on every chunk before writing, so the body of an error page never reaches the file.
    if (!is_success(head.status)) {
      refused = head.status;
      return base::fail(status_error(head.status, url));
    }
    auto written = file->write(chunk);
    if (!written) unwritten = written.error();
    return written;
  };
  // A large pack on a slow line may take any time; one that stops arriving is given up.
  const HttpRequest request{
      .url = std::string(url), .timeout = std::chrono::milliseconds::zero(), .stall_limit = std::chrono::seconds(60)};
  const auto response = api_client()->stream(request, sink);
  // The refusal is looked at first, since the sink's failure also ends the stream. The response's
  // own status is checked as well, for an error answer during which the sink recorded nothing.
  if (refused || (response && !is_success(response->status)))
    return base::fail(base::Error::custom(fmt::format("HTTP {}", status_text(refused ? refused : response->status))));
  // Comes before the check of the response, so that a disk error is not reported as a download
  // error.
  if (unwritten) return base::fail(worded("", *unwritten));
  if (!response)
    return base::fail(worded(response.error().answered() ? "Тело ответа: " : "Скачивание: ", response.error().error));
  auto committed = file->commit(base::Flush::left_to_system);
  if (!committed) return base::fail(worded("", committed.error()));
  return {};
}

// The manifest is asked about first because a .velkpack carries an index too and would otherwise
// get the .mrpack message.
std::string_view message_for(bool manifest, bool indexed) {
  if (manifest) return "Импорт VelkPack: индекс скачан; проверка меты в фоне";
  if (indexed) return "Импорт пака: файлы по индексу; мета в фоне";
  return "Импорт ZIP: мета в фоне";
}

}  // namespace

// Looks for both documents at any depth, so "pack/modrinth.index.json" counts. A document without
// a usable name leaves its slot empty and the next one of that kind is tried. A failure to read
// the archive is ignored here: whatever was found by then, or the fallback, is the answer.
std::string read_pack_display_name(const fs::path& archive, std::string_view fallback) {
  std::optional<std::string> from_manifest;
  std::optional<std::string> from_index;
  const auto base_name = [](const EntryName& entry) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is taken.
    return std::string_view(entry.name).substr(entry.name.rfind('/') + 1);
  };
  const auto wanted = [&](const EntryName& entry) {
    return (base_name(entry) == manifest_name && !from_manifest) || (base_name(entry) == index_name && !from_index);
  };
  (void)each_document(archive, wanted, [&](const EntryName& entry, std::string_view bytes) {
    if (base_name(entry) == manifest_name && !from_manifest) from_manifest = name_member(bytes, true);
    if (base_name(entry) == index_name && !from_index) from_index = name_member(bytes, false);
  });
  return from_manifest.value_or(from_index.value_or(std::string(fallback)));
}

base::Result<ImportResult> import_pack_archive(base::Events& events, const fs::path& archive) {
  std::error_code error;
  if (!fs::is_regular_file(archive, error)) return base::fail(base::Error::custom("Файл сборки не найден"));
  const auto fallback = default_name_of(archive);
  const auto display_name = read_pack_display_name(archive, fallback);
  auto instance = TRY(NewInstance::claim(base::trim(display_name).empty() ? fallback : display_name));

  ImportPlacement placement;
  // Passed by reference so that the manifest flag is set on this object and not on a copy of the
  // callable.
  TRY_VOID(unpack_placed(archive, instance.folder(), std::ref(placement)));
  if (placement.manifest) TRY_VOID(apply_manifest_file(instance));
  TRY_VOID(settle_pack_source(instance.folder()));
  const auto index = TRY(read_index_file(instance.folder()));
  TRY_VOID(finalize_record(instance, index, display_name));
  // Every failure above returns before this call. Below it the instance stays, even if some pack
  // files cannot be fetched and the import answers with an error.
  instance.keep();

  const auto kind = placement.manifest ? mods::ImportKind::velkpack : mods::ImportKind::plain_archive;
  if (index) {
    game::Progress progress(events, instance.id());
    // The result is held back instead of returned at once, so that the progress is cleared and the
    // metadata work started even after a failed download.
    auto fetched = fetch_pack_files(game::BatchKind::pack_file, index_files(*index), instance.folder(), progress);
    progress.clear_if_shown();
    mods::start_metadata_after_import(instance.id(), kind);
    TRY_VOID(std::move(fetched));
  } else {
    mods::start_metadata_after_import(instance.id(), kind);
  }
  return ImportResult{std::string(message_for(placement.manifest, index.has_value())), instance.id()};
}

base::Result<ImportResult> import_instance(base::Events& events, base::Dialogs& dialogs) {
  const auto chosen = dialogs.ask({.kind = base::DialogKind::open_file,
                                   .filters = {{"Сборки", {"zip", "mrpack", "velkpack"}},
                                               {"ZIP Archive", {"zip"}},
                                               {"Modrinth Pack", {"mrpack"}},
                                               {"VelkPack", {"velkpack"}}}});
  if (!chosen) return base::fail(base::Error::custom("Импорт отменен"));
  return import_pack_archive(events, *chosen);
}

base::Result<ImportResult> import_velkpack_from_url(base::Events& events, std::string_view url) {
  const auto address = base::trim(url);
  if (address.empty()) return base::fail(base::Error::custom("Пустой URL"));
  // Must outlive the import, which reads the archive from this path; as a local it lasts until the
  // return value has been made.
  const TemporaryFile archive(TRY(new_temporary_path("qv_dl_", ".velkpack")));
  TRY_VOID(fetch_invitation(address, archive.path()));
  return import_pack_archive(events, archive.path());
}

}  // namespace core::modpack
