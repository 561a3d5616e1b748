// Answers of every shape to the HTTP client: huge, compressed, endless or cut off. Whatever comes, the
// client holds no more than its limit, fails in its own words, and its next request still works.
//
// The input is one flag byte and then the answer as it goes over the wire. The answer's head runs to
// its first blank line; what follows it is sent 2^(flags & 31) times over (up to 2^26), or, when
// flags & 32, again and again until the client leaves. The connection closes after each answer.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/text.hpp"
#include "core/api/client.hpp"
#include "platform/loopback.hpp"

namespace {

using namespace std::chrono_literals;

constexpr std::string_view plain_answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

// Reads one request's head, so that the answer does not arrive before the question has gone.
void read_request(platform::LoopbackConnection& connection) {
  std::string request;
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 64 * 1024) {
    const auto piece = connection.read_some(16 * 1024, 2s);
    if (!piece || piece->empty()) return;
    request += *piece;
  }
}

void answer(platform::LoopbackConnection& connection, std::string_view head, std::string_view unit, int flags) {
  if (!connection.write_all(head)) return;
  if (unit.empty()) return;
  const bool endless = (flags & 32) != 0;
  const std::uint64_t times = std::uint64_t(1) << std::min(flags & 31, 26);
  // Copies joined into one block, so that a short unit is not sent a few bytes at a time.
  std::string block;
  while (block.size() < 64 * 1024) block += unit;
  const std::uint64_t per_block = block.size() / unit.size();
  for (std::uint64_t sent = 0; endless || sent < times; sent += per_block) {
    const auto left = times - sent;
    const std::string_view part =
        endless || left >= per_block ? std::string_view(block) : std::string_view(block).substr(0, left * unit.size());
    if (!connection.write_all(part)) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int flags = data[0];
  const std::string_view wire(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto blank = wire.find("\r\n\r\n");
  const std::string_view head = blank == std::string_view::npos ? wire : wire.substr(0, blank + 4);
  const std::string_view unit = blank == std::string_view::npos ? std::string_view() : wire.substr(blank + 4);

  // A redirect could lead anywhere; the answers here stay on this machine.
  if (base::ascii_lower(head).find("location") != std::string::npos) return 0;

  auto listener = platform::LoopbackListener::open();
  if (!listener) return 0;
  const std::string origin = "http://127.0.0.1:" + std::to_string(listener->port());
  std::atomic<bool> done = false;
  std::thread server([&] {
    for (bool first = true; !done;) {
      auto accepted = listener->accept(10ms);
      if (!accepted) return;
      if (!*accepted) continue;
      auto& connection = **accepted;
      read_request(connection);
      if (std::exchange(first, false))
        answer(connection, head, unit, flags);
      else
        (void)connection.write_all(plain_answer);
    }
  });

  const auto client = core::make_http_client("");
  const auto first = client->send({.url = origin + "/fuzzed", .timeout = 20s});
  if (first && first->body.size() > core::document_limit_bytes) __builtin_trap();
  if (!first) {
    const auto& text = first.error().error.inner();
    if (first.error().error.kind() != base::ErrorKind::Request) __builtin_trap();
    if (text.find("std::") != std::string::npos || text.find("bad_alloc") != std::string::npos) __builtin_trap();
  }
  // Whatever became of the first, the next request is answered as any other.
  const auto second = client->send({.url = origin + "/plain", .timeout = 20s});
  done = true;
  server.join();
  if (!second || second->status != 200 || second->body != "ok") __builtin_trap();
  return 0;
}
