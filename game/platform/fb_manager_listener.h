// The one-answer web listener of the browser sign-in: a listening socket on 127.0.0.1 at a
// port the system picks, to which the browser is redirected with the authorization code.
// Everything is non-blocking: Poll() accepts and reads what has arrived and returns at once,
// so the frame loop calls it once per frame on the main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace game {

class LoopbackListener {
 public:
  LoopbackListener() = default;
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Starts listening; false (with the reason in `error`) when no socket could be opened.
  bool Open(std::string* error = nullptr);
  bool open() const { return fd_ >= 0; }
  int port() const { return port_; }

  // One complete request that arrived since the last call: its target ("/path?query"). The
  // request is answered with `answer` (an HTML page) when its path is `path`, else with 404,
  // and its connection closed. Connections that send nothing stay open until Close().
  std::optional<std::string> Poll(const std::string& path, const std::string& answer);

  // Stops listening and drops every open connection.
  void Close();

 private:
  struct Connection {
    int fd = -1;
    std::string received;
  };
  int fd_ = -1;
  int port_ = 0;
  std::vector<Connection> connections_;
};

}  // namespace game
