/*
 * Downloads all that a version needs to start and answers either a success text or the error that
 * stops the game. The version's chain is read once, then libraries, asset objects, the client jar
 * and Forge's files are fetched in that order. Failed library, asset and Forge jobs gather in one
 * list, which is judged only after Forge's step has had its chance to supply them. The steps that
 * use the files, such as unpacking natives and swapping the Forge record, come after that
 * judgement.
 */
#include "core/game/install/game_files.hpp"

#include <cstdio>
#include <set>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "core/game/install/assets.hpp"
#include "core/game/install/batch.hpp"
#include "core/game/install/forge.hpp"
#include "core/game/install/libraries.hpp"
#include "core/game/install/version_record.hpp"

namespace core::game {

namespace {

constexpr std::string_view client_task = "Скачивание ядра Minecraft...";

// Diagnostics go to standard error: standard output carries the headless host's messages.
void debug(std::string_view line) { std::fprintf(stderr, "[DEBUG] %.*s\n", int(line.size()), line.data()); }

struct ChainLists {
  std::vector<Library> libraries;    // libraries, then mavenFiles, of each version in chain order
  std::vector<Library> maven_files;  // mavenFiles of each version in chain order
};

// Maven files go into both lists, so the library step tries them before Forge's own step does. A
// child with library A and Maven file M over a parent with library B gives libraries A, M, B and
// maven_files M.
ChainLists chain_lists(const std::vector<ChainLink>& chain) {
  ChainLists lists;
  for (const auto& link : chain) {
    lists.libraries.insert(lists.libraries.end(), link.record.libraries.begin(), link.record.libraries.end());
    lists.libraries.insert(lists.libraries.end(), link.record.mavenFiles.begin(), link.record.mavenFiles.end());
    lists.maven_files.insert(lists.maven_files.end(), link.record.mavenFiles.begin(), link.record.mavenFiles.end());
  }
  return lists;
}

// A missing value and one that is not text look the same to the caller. The contains test must
// come first, because a const document cannot be indexed at a place it lacks.
std::optional<std::string> text_at(const base::Json& document, const char* pointer) {
  const base::Json::json_pointer at(pointer);
  if (!document.contains(at) || !document[at].is_string()) return std::nullopt;
  return document[at].get<std::string>();
}

struct ClientSource {
  std::string url;
  std::optional<std::string> sha1;
  std::optional<std::uint64_t> size;
};

// The client's address, digest and size: downloads.client, else the loader profile's mainJar.
std::optional<ClientSource> client_source(const base::Json& document) {
  // A record that is present but has no url does not end the search; the next place is still
  // tried.
  for (const auto* const record : {"/downloads/client", "/mainJar/downloads/artifact"}) {
    const base::Json::json_pointer at(record);
    if (!document.contains(at)) continue;
    const auto& entry = document[at];
    if (auto url = base::find_text(entry, "url"))
      return ClientSource{*url, base::find_text(entry, "sha1"), size_of(entry)};
  }
  return std::nullopt;
}

std::string debug_optional(const std::optional<ClientSource>& source) {
  return source ? fmt::format("Some(\"{}\")", source->url) : "None";
}

// Tells two failures apart: a record that cannot be loaded keeps its own error, one that does not
// exist gets the caller's text.
base::Result<base::Json> required_version_json(std::string_view id, std::string_view missing_text) {
  auto document = TRY(load_version_json(id));
  if (!document) return base::fail(base::Error::custom(std::string(missing_text)));
  return std::move(*document);
}

// Looks in the record itself and then one parent up, no further. For C inheriting B inheriting A
// the jar id is B, so B and then A are asked.
base::Result<ClientSource> find_client_source(std::string_view jar_id) {
  const auto document = TRY(required_version_json(jar_id, fmt::format("Файл описания версии {} не найден", jar_id)));
  debug("JSON загружен, ищем URL...");
  auto source = client_source(document);
  debug(fmt::format("client_url = {}", debug_optional(source)));
  if (source) return std::move(*source);
  const auto parent = text_at(document, "/inheritsFrom");
  if (!parent)
    return base::fail(base::Error::custom(
        fmt::format("В версии {} не найден URL для client.jar (ни в downloads.client, ни в mainJar)", jar_id)));
  const auto parent_document = TRY(required_version_json(
      *parent, fmt::format("Родительская версия {} не найдена, а в {} нет URL ядра", *parent, jar_id)));
  source = client_source(parent_document);
  if (!source)
    return base::fail(
        base::Error::custom(fmt::format("Не удалось найти URL для client.jar в версиях {} и {}", jar_id, *parent)));
  return std::move(*source);
}

base::Result<std::filesystem::path> download_client_jar(std::string_view jar_id, Progress& progress) {
  const auto folder = version_folder(jar_id);
  if (!folder) return base::fail(base::Error::custom(fmt::format("Файл описания версии {} не найден", jar_id)));
  // Named by the jar id, so all versions with the same parent share one client jar.
  const auto jar = *folder / base::to_path(fmt::format("{}.jar", jar_id));
  debug(fmt::format("jar_id = {}, jar_path = {}", jar_id, base::to_text(jar)));
  // Tested before the url is looked up: a jar already in place needs no download entry in any
  // record. Its digest is not compared.
  if (base::path_exists(jar)) {
    debug("Ядро уже существует, пропускаем скачивание.");
    return jar;
  }
  const auto source = TRY(find_client_source(jar_id));
  TRY_VOID(base::create_folders(*folder));
  debug(fmt::format("Папка создана: {}", base::to_text(*folder)));
  progress.send(std::string(client_task), 0, 1);
  debug(fmt::format("Начинаем скачивание с URL: {}", source.url));
  if (auto fetched = download_job({source.url, jar, source.sha1, Need::required, source.size}); !fetched) {
    std::fprintf(stderr, "[ERROR] Ошибка скачивания ядра: %s\n", fetched.error().display().c_str());
    return base::fail(base::Error::custom(fmt::format("Ошибка скачивания ядра: {}", fetched.error().display())));
  }
  // The size is for the message alone; the overload with an error code keeps a failed query from
  // throwing.
  std::error_code error;
  debug(fmt::format("Скачано {} байт", std::filesystem::file_size(jar, error)));
  debug(fmt::format("Файл сохранён: {}", base::to_text(jar)));
  progress.send(std::string(client_task), 1, 1);
  return jar;
}

base::Result<std::string> download_files(std::string_view version_id, Progress& progress) {
  const auto chain = TRY(read_version_chain(version_id));
  if (chain.empty()) return base::fail(base::Error::custom("Version not found"));
  const auto lists = chain_lists(chain);
  // Refers into the chain, which must outlive it; the front link is the version asked for.
  const auto& requested = chain.front().record;
  // A version with a parent runs on the parent's jar; one without uses its own id.
  const std::string jar_id = requested.inheritsFrom.value_or(std::string(version_id));

  auto failures = run_download_batch(BatchKind::library, plan_library_jobs(lists.libraries), progress);
  // A failed index ends everything here, while objects that could not be had only join the list.
  const auto asset_failures = TRY(download_assets(chain, progress));
  failures.insert(failures.end(), asset_failures.begin(), asset_failures.end());
  const auto jar = TRY(download_client_jar(jar_id, progress));
  // The Forge step fetches a Maven file again when the library step could not: what it brought is
  // no failure, so only files still missing at the end are joined to its own.
  std::set<std::filesystem::path> missing;
  // Must be taken before Forge's step. A failed job whose file was there all along is left out, so
  // that its mere presence afterwards does not pass for a repair.
  for (const auto& failure : failures)
    if (!base::path_exists(failure.job.path)) missing.insert(failure.job.path.lexically_normal());
  const auto forge_failures = download_forge_files(lists.maven_files, version_id, progress);
  // Forgiven only when absent before and present now: a jar the library step failed to get and
  // Forge's step brought leaves the list.
  std::erase_if(failures, [&](const FailedJob& failure) {
    return missing.contains(failure.job.path.lexically_normal()) && base::path_exists(failure.job.path);
  });
  failures.insert(failures.end(), forge_failures.begin(), forge_failures.end());
  // A file that Forge's installer makes on the first start cannot be fetched beforehand; any other
  // library that could not be had stops the game.
  const auto made_later = processor_outputs(version_id);
  std::erase_if(failures,
                [&](const FailedJob& failure) { return made_later.contains(failure.job.path.lexically_normal()); });
  TRY_VOID(require_all(failures));

  TRY_VOID(copy_client_jar_for_forge(version_id, jar_id, jar));
  TRY_VOID(extract_version_natives(lists.libraries, version_id));
  // Last, because it may replace the version's record, while everything above worked from the
  // chain as first read.
  TRY_VOID(apply_forge_installer_profile(version_id));
  return std::string("Файлы скачаны");
}

}  // namespace

base::Result<std::string> download_version_files(base::Events& events, std::string_view version_id,
                                                 std::optional<std::string> instance_id) {
  // Batch workers hold a reference to this local object, which works because a batch returns only
  // after its workers have ended.
  Progress progress(events, std::move(instance_id));
  auto outcome = download_files(version_id, progress);
  if (!outcome) progress.clear_if_shown();
  return outcome;
}

}  // namespace core::game
