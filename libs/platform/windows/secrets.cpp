#include "platform/secrets.hpp"

#include <windows.h>
// windows.h first: the other system headers need its types.

#include <dpapi.h>

#include "wide.hpp"

namespace platform {

namespace {

DATA_BLOB blob_of(std::string_view bytes) {
  return {static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// The system allocates the output with LocalAlloc; it is copied out and freed at once.
std::string take_blob(DATA_BLOB& blob) {
  std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
  ::SecureZeroMemory(blob.pbData, blob.cbData);
  ::LocalFree(blob.pbData);
  return bytes;
}

base::Error protection_error(std::string_view what) {
  return base::Error::io(std::string(what) + ": " + windows::error_text(::GetLastError()));
}

}  // namespace

// Protected for the current user alone; CRYPTPROTECT_UI_FORBIDDEN keeps a background save from ever showing a prompt.
base::Result<std::string> protect(std::string_view plain) {
  DATA_BLOB input = blob_of(plain);
  DATA_BLOB output{};
  if (!::CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
    return base::fail(protection_error("protecting data failed"));
  return take_blob(output);
}

base::Result<std::string> unprotect(std::string_view sealed) {
  DATA_BLOB input = blob_of(sealed);
  DATA_BLOB output{};
  if (!::CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
    return base::fail(protection_error("protected data belongs to another user or is damaged"));
  return take_blob(output);
}

}  // namespace platform
