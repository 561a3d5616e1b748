/*
 * Decides which Java executable a launch uses and installs a runtime when none is there. A launch
 * tries the default folder from the settings first, then the provider named there; the provider's
 * route returns what the major's folder already holds, and otherwise asks the service, picks a
 * package from its answer and passes it to install_runtime. Builds for the user to choose from
 * come from the listing functions, and a chosen one comes back through download_java_build as
 * plain text fields. Both install routes compare the address with the allowed sources before they
 * start. No state is kept between calls; settings are loaded anew each time.
 */
#include "core/java/runtimes.hpp"

#include <fmt/format.h>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "config/data_root.hpp"
#include "config/settings.hpp"
#include "core/api/client.hpp"
#include "core/api/status.hpp"
#include "core/java/install.hpp"
#include "core/java/runtime_folder.hpp"

namespace core::java {

namespace {

base::Error untrusted_source() { return base::Error::custom("URL скачивания не из доверенного источника"); }

// An error here means that no answer arrived. An answer with a failing HTTP status still counts as
// a response, so callers test is_success themselves.
HttpResult<HttpResponse> get(std::string_view url) { return api_client()->send({.url = std::string(url)}); }

// The JSON of an answer that arrived, or the reader's message.
base::Result<base::Json> json_array(const HttpResponse& response) {
  auto parsed = base::parse_json(response.body);
  if (!parsed) return base::fail(base::Error::custom("error decoding response body: " + parsed.error().inner()));
  // `{}` is valid JSON but fails here with a message naming its type, while `[]` passes as a list
  // with nothing in it.
  if (!parsed->value.is_array())
    return base::fail(base::Error::custom("error decoding response body: invalid type: " +
                                          base::describe_json_value(parsed->value) + ", expected a sequence"));
  return std::move(parsed->value);
}

// The JSON of an answer, or null for one that does not read.
base::Json json_or_null(const HttpResponse& response) {
  // The parse error is dropped because the callers treat null like any other unusable answer and
  // move on to their next candidate.
  auto parsed = base::parse_json(response.body);
  return parsed ? std::move(parsed->value) : base::Json();
}

// The version weighs more than the vendor. For 16 from "microsoft" the order is 16 microsoft, 16
// eclipse, 17 microsoft, 17 eclipse, and the first usable package wins.
std::optional<RuntimePackage> find_adoptium_package(std::uint32_t major, std::string_view vendor,
                                                    const Providers& providers, const RuntimeTarget& target) {
  // 16 was short-lived and some builds never came out for it; 17 runs everything that needs 16.
  std::vector<std::uint32_t> majors{major};
  if (major == 16) majors.push_back(17);
  std::vector<std::string> vendors{std::string(vendor)};
  if (vendor == "microsoft") vendors.emplace_back("eclipse");
  for (const auto candidate_major : majors) {
    for (const auto& candidate_vendor : vendors) {
      const auto response = get(providers.adoptium + adoptium_latest_path(candidate_major, candidate_vendor, target));
      // A request that failed and a status that is no success both just lead to the next
      // candidate, so the caller learns only that nothing was found, not why.
      if (!response || !is_success(response->status)) continue;
      if (auto package = adoptium_latest_package(json_or_null(*response))) return package;
    }
  }
  return std::nullopt;
}

base::Result<std::string> install_latest(base::Events& events, std::uint32_t major, const RuntimePackage& package,
                                         const InstallTexts& texts, UnknownTotal unknown_total,
                                         const Providers& providers) {
  // The link was read from a provider's answer, so it is held against the configured sources
  // before anything is downloaded.
  if (!is_allowed_download_url(package.link, providers.download_sources)) return base::fail(untrusted_source());
  // The folder follows the major that was asked for, not the package's own. A Java 17 package
  // taken for 16 lands in `java-16`, where the next request for 16 finds it.
  return install_runtime(events, package, java_folder(), major_folder(major), texts, unknown_total);
}

// A default is a folder below the java folder, written by set_java_default_for_major or by hand.
std::optional<std::string> default_runtime(std::uint32_t major) {
  const auto settings = config::load_launcher_settings().value_or(config::default_launcher_settings());
  // The map is keyed by decimal text, so major 17 is looked up as "17".
  const auto found = settings.java_major_default_subdir.find(std::to_string(major));
  if (found == settings.java_major_default_subdir.end()) return std::nullopt;
  // A path that contained_join refuses counts as no default at all, as does a folder without an
  // executable; the launch then goes on to the provider instead of failing.
  const auto folder = base::contained_join(java_folder(), base::trim(found->second));
  if (!folder) return std::nullopt;
  return find_java_binary(*folder);
}

// Each failure has its own message, and there is no second source to try. An empty array is no
// failure here, unlike in list_adoptium_builds.
base::Result<std::vector<JavaBuildOption>> list_zulu_builds(std::uint32_t major, const Providers& providers) {
  const auto response = get(providers.zulu + zulu_listing_path(major, RuntimeTarget::of_this_system()));
  if (!response) return base::fail(base::Error::custom("Zulu API: " + response.error().error.inner()));
  if (!is_success(response->status))
    return base::fail(base::Error::custom("Zulu API: HTTP " + status_text(response->status)));
  return zulu_build_options(TRY(json_array(*response)));
}

base::Result<std::vector<JavaBuildOption>> list_adoptium_builds(std::string_view vendor, std::uint32_t major,
                                                                const Providers& providers) {
  const auto target = RuntimeTarget::of_this_system();
  std::vector<std::string> vendors{std::string(vendor)};
  if (vendor == "microsoft") vendors.emplace_back("eclipse");
  for (const auto& candidate : vendors) {
    const auto response = get(providers.adoptium + adoptium_releases_path(major, candidate, target));
    // Without an answer the search ends at once, since the next vendor would be asked at the same
    // origin. A failing status only rules out this vendor.
    if (!response) return base::fail(base::Error::custom("Adoptium API: " + response.error().error.inner()));
    if (!is_success(response->status)) continue;
    const auto releases = json_or_null(*response);
    // An empty list counts as nothing found, so "microsoft" goes on to "eclipse". The array test
    // also catches the null that json_or_null gives for an unreadable body.
    if (!releases.is_array() || releases.empty()) continue;
    // Builds found through the fallback keep the name the user chose, so their ids stay stable.
    return adoptium_build_options(releases, vendor, target);
  }
  return base::fail(
      base::Error::custom("Adoptium API: нет сборок для этой ОС/архитектуры (попробуйте другого поставщика)."));
}

}  // namespace

fs::path java_folder() { return config::data_root_dir() / "java"; }
// Major 17 gives `java/java-17` below the data root. The name carries no provider, so all
// providers share one folder per major.
fs::path major_folder(std::uint32_t major) { return java_folder() / fmt::format("java-{}", major); }

base::Result<std::string> ensure_java_runtime(base::Events& events, std::uint32_t major, const Providers& providers) {
  // The user's default comes before a runtime the launcher has already installed, and needs no
  // network.
  if (auto chosen = default_runtime(major)) return *chosen;
  const auto settings = config::load_launcher_settings().value_or(config::default_launcher_settings());
  switch (provider_named(settings.java_download_provider)) {
    case Provider::zulu:
      return download_zulu_jre(events, major, providers);
    case Provider::microsoft:
      return download_adoptium_jre(events, major, "microsoft", providers);
    // provider_named gives this value for every name it does not know, so an unknown setting ends
    // at the eclipse build below.
    case Provider::adoptium:
      break;
  }
  return download_adoptium_jre(events, major, "eclipse", providers);
}

base::Result<std::string> download_adoptium_jre(base::Events& events, std::uint32_t major, std::string_view vendor,
                                                const Providers& providers) {
  // Whatever runtime lies in the major's folder is used without a request, even one from another
  // provider. Changing the provider in the settings therefore does not replace an installed
  // runtime.
  if (auto existing = find_java_binary(major_folder(major))) return *existing;
  const auto target = RuntimeTarget::of_this_system();
  const auto package = find_adoptium_package(major, vendor, providers, target);
  if (!package)
    return base::fail(
        base::Error::custom(fmt::format("Java {0} не найдена в Adoptium для {1}/{2}. Установите Java {0} вручную.",
                                        major, target.os, target.adoptium_architecture)));
  const InstallTexts texts{fmt::format("Скачивание Java {}...", major), fmt::format("Распаковка Java {}...", major),
                           fmt::format("Java {} готова!", major),       "Не удалось распаковать Java",
                           "Бинарник java не найден после распаковки",  latest_release_failures};
  return install_latest(events, major, *package, texts, UnknownTotal::zero, providers);
}

// Unlike the Adoptium route this makes a single request, with no other version or vendor to fall
// back on, and so it can report exactly which step failed.
base::Result<std::string> download_zulu_jre(base::Events& events, std::uint32_t major, const Providers& providers) {
  if (auto existing = find_java_binary(major_folder(major))) return *existing;
  const auto target = RuntimeTarget::of_this_system();
  const auto response = get(providers.zulu + zulu_latest_path(major, target));
  if (!response) return base::fail(response.error().error);
  if (!is_success(response->status))
    return base::fail(
        base::Error::custom(fmt::format("Zulu API ошибка {} для Java {}", status_text(response->status), major)));
  // An unreadable answer leaves here with the reader's message. An empty array gets past it and
  // ends in the "not found" message below.
  const auto package = zulu_latest_package(TRY(json_array(*response)));
  if (!package)
    return base::fail(base::Error::custom(fmt::format("Java {} не найдена (Zulu) для {}/{}. Установите вручную.", major,
                                                      target.os, target.zulu_architecture)));
  const InstallTexts texts{fmt::format("Скачивание Java {} (Zulu)...", major),
                           fmt::format("Распаковка Java {}...", major),
                           fmt::format("Java {} готова!", major),
                           "Не удалось распаковать Java (Zulu)",
                           "Бинарник java не найден после распаковки",
                           latest_release_failures};
  return install_latest(events, major, *package, texts, UnknownTotal::one, providers);
}

// The provider is the caller's text, not the one in the settings, so a listing can be shown
// without changing what launches use.
base::Result<std::vector<JavaBuildOption>> list_java_build_options(std::string_view provider, std::uint32_t major,
                                                                   const Providers& providers) {
  switch (provider_named(provider)) {
    case Provider::zulu:
      return list_zulu_builds(major, providers);
    case Provider::microsoft:
      return list_adoptium_builds("microsoft", major, providers);
    case Provider::adoptium:
      break;
  }
  return list_adoptium_builds("eclipse", major, providers);
}

// The fields need not match any listing this code returned, so id, address and archive name are
// each checked here, before the folder path is built or the install begins.
base::Result<std::string> download_java_build(base::Events& events, const ChosenBuild& build,
                                              const Providers& providers) {
  // Cleaning alone is not enough because dots survive it: `../a` turns into `.._a`, which the ".."
  // test below then refuses.
  const std::string id = sanitize_build_id(build.id);
  // The id names a folder: one Windows would read as a device or as another name ("a." is "a") is no id.
  if (id.find("..") != std::string::npos || !base::is_plain_name(id))
    return base::fail(base::Error::custom("Некорректный id сборки"));
  if (!is_allowed_download_url(build.download_url, providers.download_sources)) return base::fail(untrusted_source());
  if (!base::is_plain_name(build.archive_name))
    return base::fail(base::Error::custom("Некорректное имя архива: " + build.archive_name));
  // Chosen builds live in `java/runtimes/<id>`, apart from the `java-<major>` folders. A launch
  // reaches one only when the settings name its folder as the default for that major.
  const fs::path folder = java_folder() / "runtimes" / base::to_path(id);
  // The size is 0 and a missing checksum becomes an empty string, the values by which
  // RuntimePackage marks them as unknown.
  const RuntimePackage package{build.download_url, build.archive_name, 0, build.sha256.value_or("")};
  const InstallTexts texts{fmt::format("Скачивание JRE ({})...", id),
                           fmt::format("Распаковка JRE ({})...", id),
                           fmt::format("JRE {} готова", id),
                           "Не удалось распаковать JRE",
                           "После распаковки не найден java",
                           chosen_build_failures,
                           FolderFailures::system_text};
  return install_runtime(events, package, java_folder(), folder, texts, UnknownTotal::one);
}

}  // namespace core::java
