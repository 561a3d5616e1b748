#pragma once
// Exporting an instance: as a .mrpack, as the launcher's own .velkpack (a .mrpack with a manifest
// beside the index) and as a plain ZIP of chosen folders. Content a platform hosts travels as index
// entries; everything else that was chosen travels inside the archive. Every archive is written
// beside its target and renamed into place when whole.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.hpp"
#include "base/json.hpp"
#include "base/result.hpp"
#include "core/game/install/batch.hpp"

namespace core::modpack {

namespace fs = std::filesystem;

// One file packed under "overrides/": from the instance, or bytes made for the export.
struct OverrideFile {
  std::string relative;  // "/" between components
  fs::path source;
  std::optional<std::string> bytes;
};

struct ExportIndex {
  base::Json index;
  std::vector<OverrideFile> overrides;
};

enum class CurseforgeLookup { on, off };

base::Result<ExportIndex> build_export_index(game::Progress& progress, const fs::path& folder,
                                             const std::vector<std::string>& selected, std::string_view id,
                                             CurseforgeLookup curseforge);

// The instance record as it leaves the machine: no program path, no icon path, no unknown members.
base::Result<std::string> exported_instance_json(std::string_view text);

// The commands' bodies. The dialogs offer a file name; a cancelled dialog is "Экспорт отменен".
base::Result<std::string> export_mrpack(base::Events& events, base::Dialogs& dialogs, std::string_view id,
                                        const std::vector<std::string>& selected);
base::Result<std::string> export_velkpack(base::Events& events, base::Dialogs& dialogs, std::string_view id,
                                          const std::vector<std::string>& selected);
// Into the data root's tmp folder, for a chat invitation; answers the file's path.
base::Result<std::string> export_velkpack_to_temp(base::Events& events, std::string_view id,
                                                  const std::vector<std::string>& selected);
base::Result<std::string> export_instance_zip(base::Dialogs& dialogs, std::string_view id,
                                              const std::vector<std::string>& selected);

// The archives themselves, to a path already chosen.
base::Result<std::string> write_velkpack(base::Events& events, std::string_view id,
                                         const std::vector<std::string>& selected, const fs::path& target);
base::Result<std::string> write_instance_zip(std::string_view id, const std::vector<std::string>& selected,
                                             const fs::path& target);

}  // namespace core::modpack
