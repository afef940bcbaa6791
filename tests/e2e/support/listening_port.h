// The port a game server started with "--listen 127.0.0.1:0" bound, read from its output.
//
// Letting the server pick its own port avoids the race of choosing a free port first and
// binding it later, when another process may have taken it in between.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace e2e {

// Waits until the server's output file holds its "listening on HOST:PORT" line and returns
// the port; nothing when the line does not appear within `limit`.
inline std::optional<int> ListeningPort(const std::filesystem::path& output,
                                        std::chrono::seconds limit = std::chrono::seconds(30)) {
  const std::string marker = "listening on 127.0.0.1:";
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const auto at = s.find(marker);
    if (at != std::string::npos) {
      const char* digits = s.c_str() + at + marker.size();
      char* end = nullptr;
      const long port = std::strtol(digits, &end, 10);
      if (end != digits && port > 0 && port <= 65535) return static_cast<int>(port);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return std::nullopt;
}

}  // namespace e2e
