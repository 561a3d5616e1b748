// A stand-in for a runtime's java executable in tests, on every system: asked for -version, it prints
// the banner kept in "banner.txt" beside it (a default one when there is none) to standard error, or
// to standard output when the banner's first line is "stdout". Anything else exits with 2.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Beside the program itself, wherever it was started from: on Windows through the wide API, as the
// narrow arguments lose the characters of a Cyrillic folder.
std::ifstream open_banner(const char* started_as) {
#ifdef _WIN32
  (void)started_as;
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  path = path.substr(0, path.find_last_of(L"/\\") + 1) + L"banner.txt";
  return std::ifstream(path.c_str(), std::ios::binary);
#else
  std::string folder = started_as;
  const auto slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
  return std::ifstream(folder + "/banner.txt", std::ios::binary);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "-version") != 0) return 2;
  std::ifstream file = open_banner(argv[0]);
  std::string banner = "openjdk version \"17.0.2\" 2022-01-18\nOpenJDK Runtime Environment (build 17.0.2+8)\n";
  if (file) {
    std::ostringstream text;
    text << file.rdbuf();
    banner = text.str();
  }
  constexpr std::string_view to_output = "stdout\n";
  if (banner.starts_with(to_output)) {
    std::fwrite(banner.data() + to_output.size(), 1, banner.size() - to_output.size(), stdout);
  } else {
    std::fwrite(banner.data(), 1, banner.size(), stderr);
  }
  return 0;
}
