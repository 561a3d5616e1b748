// The window programs carry the browser view's loader inside them, so that each stays one file, and
// what they carry is the SDK's own loader, byte for byte.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

}  // namespace
