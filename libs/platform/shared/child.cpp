// Reading a child's output, the same on every system once a stream gives bytes.
#include <array>
#include <vector>

#include "child_streams.hpp"

namespace platform {

// A line that never ends is handed over in pieces of this length, so that reading it holds no more.
constexpr std::size_t longest_line = 64 * 1024;

void read_line_blocks(ChildStream stream,
                      const std::function<Reading(std::span<const std::string_view> lines)>& on_lines) {
  std::string pending;
  std::vector<std::string_view> lines;
  std::array<char, longest_line> block;
  while (const auto count = read_stream(stream, block)) {
    if (*count == 0) break;
    pending.append(block.data(), *count);
    lines.clear();
    std::size_t start = 0;
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
      auto line = std::string_view(pending).substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(line);
      start = end + 1;
    }
    for (; pending.size() - start >= longest_line; start += longest_line)
      lines.push_back(std::string_view(pending).substr(start, longest_line));
    if (!lines.empty() && on_lines(lines) == Reading::stop) {
      close_stream(stream);
      return;
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) {
    const std::string_view last = pending;
    on_lines(std::span(&last, 1));
  }
  close_stream(stream);
}

}  // namespace platform
