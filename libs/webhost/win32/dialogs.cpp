// The system's file dialogs, through the shell's IFileOpenDialog and IFileSaveDialog.

#include <shobjidl.h>

#include "com.hpp"
#include "host.hpp"
#include "wide.hpp"

namespace webhost::win32 {

namespace {

using platform::windows::to_wide;

// The filters' texts must outlive SetFileTypes, so they are kept beside the specs that point into them.
struct Filters {
  std::vector<std::wstring> names;
  std::vector<std::wstring> patterns;
  std::vector<COMDLG_FILTERSPEC> specs;

  explicit Filters(const std::vector<base::FileFilter>& filters) {
    for (const auto& filter : filters) {
      std::string pattern;
      // The extensions come without a dot: "png" and "jpg" make "*.png;*.jpg".
      for (const auto& extension : filter.extensions) pattern += (pattern.empty() ? "*." : ";*.") + extension;
      names.push_back(to_wide(filter.name));
      patterns.push_back(to_wide(pattern));
    }
    // Only once both lists are complete: a growing vector moves its strings, and the pointer into
    // a short one would then be stale.
    for (std::size_t i = 0; i < names.size(); ++i) specs.push_back({names[i].c_str(), patterns[i].c_str()});
  }
};

}  // namespace

// No value means cancelled or failed. A message or question that was accepted gives an empty path,
// so callers must test for a value and not for a path. The file dialogs need COM initialised on
// the calling thread.
std::optional<std::filesystem::path> show_file_dialog(HWND parent, const base::DialogRequest& request) {
  if (request.kind == base::DialogKind::message || request.kind == base::DialogKind::question) {
    const bool question = request.kind == base::DialogKind::question;
    const auto chosen = MessageBoxW(parent, to_wide(request.text).c_str(), to_wide(request.title).c_str(),
                                    question ? MB_OKCANCEL | MB_ICONQUESTION : MB_OK | MB_ICONINFORMATION);
    return chosen == IDOK ? std::optional(std::filesystem::path()) : std::nullopt;
  }
  const bool saving = request.kind == base::DialogKind::save_file;
  Held<IFileDialog> dialog;
  const auto made =
      CoCreateInstance(saving ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                       saving ? IID_IFileSaveDialog : IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.put()));
  if (FAILED(made)) return std::nullopt;

  FILEOPENDIALOGOPTIONS flags = 0;
  // The dialog's own default options are read first and added to, since SetOptions replaces the
  // whole set.
  dialog->GetOptions(&flags);
  // Limiting the choice to the file system is what lets the item give a real path below. The other
  // flag keeps the dialog from changing the process's current folder.
  flags |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  if (request.kind == base::DialogKind::open_folder) flags |= FOS_PICKFOLDERS;
  if (request.kind == base::DialogKind::open_file) flags |= FOS_FILEMUSTEXIST;
  if (saving) flags |= FOS_OVERWRITEPROMPT;
  dialog->SetOptions(flags);
  if (!request.title.empty()) dialog->SetTitle(to_wide(request.title).c_str());
  // Lives until the function returns, and so through Show, which uses the texts.
  const Filters filters(request.filters);
  if (!filters.specs.empty()) dialog->SetFileTypes(static_cast<UINT>(filters.specs.size()), filters.specs.data());
  if (saving && !request.default_name.empty()) dialog->SetFileName(to_wide(request.default_name).c_str());

  if (FAILED(dialog->Show(parent))) return std::nullopt;  // cancelled, too
  Held<IShellItem> item;
  if (FAILED(dialog->GetResult(item.put()))) return std::nullopt;
  PWSTR name = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) return std::nullopt;
  std::filesystem::path chosen(name);
  // The shell allocated the name and leaves it to the caller to free; the path has its own copy by
  // now.
  CoTaskMemFree(name);
  return chosen;
}

}  // namespace webhost::win32
