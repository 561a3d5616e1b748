// The window programs carry the browser view's loader inside them, so that each stays one file, and
// what they carry is the SDK's own loader, byte for byte. Written out, a loader goes under a name of its
// own, so that one still loaded by a running older program never stands in a newer one's way.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../support.hpp"
#include "context_menu.hpp"
#include "loader.hpp"
#include "platform/digest.hpp"
#include "wide.hpp"

namespace {

// The loader resource of a built program, as its bytes; nullopt when the program has none.
std::optional<std::string> carried_loader(const char* program) {
  const auto module = LoadLibraryExW(platform::windows::to_wide(program).c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) {
    ADD_FAILURE() << "cannot open " << program;
    return std::nullopt;
  }
  std::optional<std::string> bytes;
  const auto found = FindResourceW(module, webhost::win32::view_loader_resource, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (const auto loaded = found ? LoadResource(module, found) : nullptr)
    bytes.emplace(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
  FreeLibrary(module);
  return bytes;
}

TEST(ViewLoader, EachWindowProgramCarriesTheSdksX64Loader) {
  for (const char* program : {PELLISAR_LAUNCHER_PROGRAM, PELLISAR_INSTALLER_PROGRAM}) {
    SCOPED_TRACE(program);
    const auto loader = carried_loader(program);
#ifdef PELLISAR_VIEW_LOADER_SHA256
    ASSERT_TRUE(loader) << "the program carries no PELLISAR_VIEW_LOADER resource";
    EXPECT_EQ(loader->size(), static_cast<std::size_t>(PELLISAR_VIEW_LOADER_SIZE));
    EXPECT_EQ(platform::digest_hex(platform::DigestKind::sha256, *loader), PELLISAR_VIEW_LOADER_SHA256);
#else
    // A build without the SDK has no loader to carry.
    EXPECT_FALSE(loader);
#endif
  }
}

class ViewLoaderFile : public testing_support::TempHome {};

// Open as a loaded library is: neither written nor replaced nor deleted while it is.
HANDLE hold(const std::filesystem::path& file) {
  return CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST_F(ViewLoaderFile, ANewLoaderGoesBesideOneThatIsStillLoaded) {
  const auto folder = home() / "EBWebView";
  const auto old_loader = webhost::win32::write_view_loader(folder, "old loader");
  ASSERT_TRUE(old_loader) << old_loader.error().inner();
  const HANDLE held = hold(*old_loader);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  const auto same = webhost::win32::write_view_loader(folder, "old loader");
  ASSERT_TRUE(same) << same.error().inner();
  EXPECT_EQ(*same, *old_loader);
  const auto new_loader = webhost::win32::write_view_loader(folder, "new loader, of another size");
  ASSERT_TRUE(new_loader) << new_loader.error().inner();
  EXPECT_NE(*new_loader, *old_loader);
  EXPECT_EQ(read(*new_loader), "new loader, of another size");
  EXPECT_EQ(read(*old_loader), "old loader");
  CloseHandle(held);

  // Once no program holds it, the old one goes when the next is written.
  const auto newer = webhost::win32::write_view_loader(folder, "newer loader");
  ASSERT_TRUE(newer) << newer.error().inner();
  EXPECT_FALSE(std::filesystem::exists(*old_loader));
  EXPECT_FALSE(std::filesystem::exists(*new_loader));
  EXPECT_EQ(read(*newer), "newer loader");
}

// Two programs' first starts at once both write the loader: the one that renames second finds the first's
// file loaded, which cannot be replaced, and takes it, as it holds the same bytes.
TEST_F(ViewLoaderFile, TheSecondOfTwoFirstStartsTakesTheLoaderTheFirstWrote) {
  const auto folder = home() / "EBWebView";
  const auto first = webhost::win32::write_view_loader(folder, "the loader");
  ASSERT_TRUE(first) << first.error().inner();
  const HANDLE held = hold(*first);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto second = webhost::win32::place_view_loader(*first, "the loader");
  EXPECT_TRUE(second) << second.error().inner();
  // A file of other bytes under that name is no loader of ours.
  const auto other = webhost::win32::place_view_loader(*first, "another loader");
  EXPECT_FALSE(other);
  CloseHandle(held);
  EXPECT_EQ(read(*first), "the loader");
}

// The view's context menu keeps what a text field needs and nothing of a browser's.
TEST(ViewContextMenu, KeepsTheEditItemsAndTheSeparatorsBetweenThem) {
  using webhost::win32::MenuItem;
  const MenuItem separator{"", true};
  const struct {
    std::vector<MenuItem> items;
    std::vector<bool> kept;
  } cases[] = {
      {{{"back"}, {"forward"}, {"reload"}, separator, {"saveAs"}, {"print"}, separator, {"inspectElement"}},
       {false, false, false, false, false, false, false, false}},
      {{{"emoji"},
        separator,
        {"undo"},
        {"redo"},
        separator,
        {"cut"},
        {"copy"},
        {"paste"},
        {"pasteAndMatchStyle"},
        separator,
        {"selectAll"},
        separator,
        {"inspectElement"}},
       {false, false, true, true, true, true, true, true, true, true, true, false, false}},
      {{{"copy"}, separator, {"print"}, separator, {"selectAll"}}, {true, true, false, false, true}},
  };
  for (const auto& [items, kept] : cases) EXPECT_EQ(webhost::win32::kept_menu_items(items), kept);
}

}  // namespace
