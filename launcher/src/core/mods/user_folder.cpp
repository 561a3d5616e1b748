/*
 * Fetches one mod file into a folder the user picks, and asks Modrinth which newer versions exist
 * for given file hashes. A download turns the request into a single address with a suggested name,
 * settles the final name, and only then starts the transfer. Each step returns its failure at
 * once, so a dismissed dialog costs no network request. No state is kept between calls.
 */
#include "core/mods/user_folder.hpp"

#include <algorithm>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "core/api/download_file.hpp"
#include "core/curseforge/client.hpp"
#include "core/modrinth/client.hpp"

namespace core::mods {

namespace {

struct Source {
  std::string url;
  // May be empty; download_to_user_folder then supplies a default.
  std::string name;
};

// Absent and blank fields both become an empty string, so callers need only one test.
std::string trimmed(const std::optional<std::string>& text) { return text ? std::string(base::trim(*text)) : ""; }

// The last piece of the address's path, without its query.
std::string name_in_url(std::string_view url) {
  // For "files/mod.jar?x=1" this gives "mod.jar"; an address ending in a slash gives an empty
  // name.
  const auto slash = url.rfind('/');
  auto name = slash == std::string_view::npos ? url : url.substr(slash + 1);
  return std::string(name.substr(0, name.find('?')));
}

// The first filled-in source wins: address, then Modrinth version, then CurseForge pair. If the
// chosen one fails, that is the result and the later ones are not tried.
base::Result<Source> resolve_source(const UserDownload& download) {
  if (const auto url = trimmed(download.url); !url.empty()) return Source{url, name_in_url(url)};
  if (const auto id = trimmed(download.modrinth_version_id); !id.empty()) {
    const auto version = TRY(modrinth::version_telling_status(id));
    const auto files = version.is_object() ? version.value("files", base::Json()) : base::Json();
    if (!files.is_array() || files.empty()) return base::fail(base::Error::custom("Modrinth: нет файлов у версии"));
    // A missing or non-boolean flag counts as not primary. With no primary file the first is
    // taken, which exists because an empty list was refused above.
    const auto primary = std::ranges::find_if(
        files, [](const auto& file) { return file.is_object() && file.value("primary", base::Json()) == true; });
    const auto& file = primary != files.end() ? *primary : files.front();
    const auto url = base::text_at(file, "url");
    if (url.empty()) return base::fail(base::Error::custom("Modrinth: пустой URL файла"));
    return Source{url, base::text_at(file, "filename")};
  }
  const auto project = trimmed(download.curseforge_project_id);
  const auto file_id = trimmed(download.curseforge_file_id);
  if (project.empty() || file_id.empty())
    return base::fail(base::Error::custom("Укажите ссылку, версию Modrinth или пару CurseForge project/file id"));
  // The ids are parsed and written out again, so the request carries the numbers and not the typed
  // text.
  const auto project_number = curseforge::decimal_id(project);
  if (!project_number) return base::fail(base::Error::custom("Некорректный CurseForge project id"));
  const auto file_number = curseforge::decimal_id(file_id);
  if (!file_number) return base::fail(base::Error::custom("Некорректный CurseForge file id"));
  const auto file = TRY(curseforge::file(std::to_string(*project_number), std::to_string(*file_number)));
  const auto url = curseforge::download_url(file);
  if (!url) return base::fail(base::Error::custom("CurseForge: сервер не вернул ссылку скачивания"));
  return Source{*url, base::text_at(file, "fileName")};
}

}  // namespace

base::Result<std::string> download_to_user_folder(base::Dialogs& dialogs, const UserDownload& download) {
  const auto folder =
      dialogs.ask({.kind = base::DialogKind::open_folder, .title = "Выберите папку для сохранения файла"});
  if (!folder) return base::fail(base::Error::message("Папка не выбрана"));
  const auto source = TRY(resolve_source(download));
  auto name = trimmed(download.filename_hint);
  if (name.empty()) name = source.name.empty() ? "mod.jar" : source.name;
  // Checked after the hint, the source's name and the default have been weighed, so whichever was
  // chosen passes here before it is joined to the folder.
  if (!base::is_plain_name(name)) return base::fail(base::Error::custom("Недопустимое имя: " + name));
  const auto target = *folder / base::to_path(name);
  TRY_VOID(download_to_file_telling_status("Скачивание", source.url, target, std::nullopt));
  return base::to_text(target);
}

base::Result<base::Json> check_updates(const std::vector<std::string>& hashes, std::string_view loader,
                                       std::string_view game_version) {
  auto answer = TRY(modrinth::update_lookup(hashes, loader, game_version));
  if (!answer.is_object()) return base::fail(base::Error::custom("Modrinth: ответ на проверку обновлений не объект"));
  return answer;
}

}  // namespace core::mods
