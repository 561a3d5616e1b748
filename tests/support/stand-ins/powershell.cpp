// Stands in for powershell.exe in the self-update tests: it writes the arguments it was started with,
// as a JSON array of texts, to the file named by PELLISAR_STAND_IN_RECORD, and does nothing else.
// The arguments of an update are ASCII (the script itself is base64), so the narrow ones suffice.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string json_text(const char* text) {
  std::string quoted = "\"";
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"' || *c == '\\') quoted.push_back('\\');
    quoted.push_back(*c);
  }
  return quoted + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  const char* record = std::getenv("PELLISAR_STAND_IN_RECORD");
  if (record == nullptr) return 2;
  std::string arguments = "[";
  for (int i = 1; i < argc; ++i) arguments += (i > 1 ? "," : "") + json_text(argv[i]);
  arguments += "]\n";
  // Written beside and renamed, so that a test never reads half a record.
  const std::filesystem::path target(record);
  std::filesystem::path partial = target;
  partial += ".part";
  {
    std::ofstream out(partial, std::ios::binary);
    out << arguments;
    if (!out) return 1;
  }
  std::error_code error;
  std::filesystem::rename(partial, target, error);
  return error ? 1 : 0;
}
