// Reading a child's output, the same on every system once a stream gives bytes.
#include <array>

#include "child_streams.hpp"

namespace platform {

void read_lines(ChildStream stream, const std::function<void(std::string_view line)>& on_line) {
  std::string pending;
  std::array<char, 64 * 1024> block;
  while (const auto count = read_stream(stream, block)) {
    if (*count == 0) break;
    pending.append(block.data(), *count);
    std::size_t start = 0;
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
      auto line = std::string_view(pending).substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      on_line(line);
      start = end + 1;
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) on_line(pending);
  close_stream(stream);
}

}  // namespace platform
