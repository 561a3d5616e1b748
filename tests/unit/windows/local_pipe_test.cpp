// The named pipe that presence speaks through: a peer that takes the connection and says nothing is
// given up after the time limit, and one that answers is read and written in full.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/local_socket.hpp"

namespace {

TEST(LocalPipe, ASilentPeerIsGivenUpAndAnAnsweringOneIsHeard) {
  const auto name = "pellisar-test-" + std::to_string(::GetCurrentProcessId());
  const HANDLE server = ::CreateNamedPipeA(("\\\\.\\pipe\\" + name).c_str(), PIPE_ACCESS_DUPLEX,
                                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  auto connection = platform::connect_local(name, std::chrono::milliseconds(200));
  ASSERT_TRUE(connection.has_value());

  EXPECT_FALSE(connection->read_exactly(4).has_value());

  DWORD moved = 0;
  ASSERT_TRUE(::WriteFile(server, "ping", 4, &moved, nullptr));
  EXPECT_EQ(connection->read_exactly(4), std::optional<std::string>("ping"));
  EXPECT_TRUE(connection->write_all("pong"));
  char answer[4] = {};
  ASSERT_TRUE(::ReadFile(server, answer, 4, &moved, nullptr));
  EXPECT_EQ(std::string(answer, moved), "pong");

  EXPECT_FALSE(platform::connect_local(name + "-nobody", std::chrono::milliseconds(200)).has_value());
  ::CloseHandle(server);
}

}  // namespace
