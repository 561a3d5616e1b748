/*
 * Reads /proc to list a process with its descendants and to measure the memory and processor time
 * of one process. Both take their figures from the same split of the stat line, so field positions
 * count from just after the command name. The tree comes from a single pass over the process list,
 * which is then walked from the root downwards.
 */
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/child.hpp"

namespace platform {

namespace {

// A file that cannot be opened gives an empty string, as happens when a process ends between being
// listed and being read.
std::string read_small_file(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The fields of /proc/<pid>/stat after the command name, which may itself hold blanks and brackets.
std::vector<std::string> stat_fields(unsigned long pid) {
  const auto text = read_small_file("/proc/" + std::to_string(pid) + "/stat");
  // The last bracket ends the name, whatever the name holds: "7 (a) b) S 1" leaves "S" and "1",
  // the state and the parent.
  const auto close = text.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream rest(text.substr(close + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// Text that does not start with a digit, or a number too large for the type, gives 0.
unsigned long long number(const std::string& text) {
  unsigned long long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::vector<unsigned long> process_tree(unsigned long root) {
  std::multimap<unsigned long, unsigned long> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto fields = stat_fields(number(name));
    // Keyed by parent. A process that has gone meanwhile has no fields and is left out.
    if (fields.size() > 1) children.emplace(number(fields[1]), number(name));
  }
  std::vector<unsigned long> tree;
  if (!std::filesystem::exists("/proc/" + std::to_string(root), error)) return tree;
  tree.push_back(root);
  // The list grows while it is walked, so it is indexed: push_back may move the elements and
  // invalidate an iterator. With 11 and 12 under root 10, and 13 under 11, the result is 10, 11,
  // 12, 13, parents before their children.
  for (std::size_t next = 0; next < tree.size(); ++next) {
    const auto [first, last] = children.equal_range(tree[next]);
    for (auto child = first; child != last; ++child) tree.push_back(child->second);
  }
  return tree;
}

std::optional<ProcessUsage> process_usage(unsigned long pid) {
  // After the name: state is the first field, utime the 12th, stime the 13th, rss the 22nd.
  const auto fields = stat_fields(pid);
  if (fields.size() < 22) return std::nullopt;
  static const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
  static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // Memory is counted in pages and time in clock ticks: at 100 ticks a second, 150 of utime and 50
  // of stime make 2 seconds.
  return ProcessUsage{number(fields[21]) * page, static_cast<double>(number(fields[11]) + number(fields[12])) / ticks};
}

}  // namespace platform
