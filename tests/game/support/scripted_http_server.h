// A tiny single-threaded HTTP server on loopback for tests of the game's transport.
//
// It never blocks: the test calls Poll() between frames of the engine. Each request is read
// completely (Content-Length or chunked body), recorded, and answered with the next scripted
// reply (or the default reply when the script is empty), then the connection is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

class ScriptedHttpServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    // Send the body in chunks of a few bytes with chunked transfer encoding.
    bool chunked = false;
    // Keep the request unanswered until ReleaseHeld().
    bool hold = false;
    // Close the connection without an answer.
    bool hangUp = false;
  };

  struct Recorded {
    std::string method;
    std::string target;
    // Header lines in the order received, names as sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // de-chunked
    bool chunked = false;

    // The first header of that name (any letter case), or absent.
    std::optional<std::string> Header(std::string_view name) const;
  };

  ScriptedHttpServer();
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string base() const;

  void Enqueue(Reply reply) { script_.push_back(std::move(reply)); }
  void SetDefault(Reply reply) { default_ = std::move(reply); }

  // Accepts, reads and answers whatever is ready; never waits.
  void Poll();
  // Answers the held requests with `reply` (their own scripted reply when absent).
  void ReleaseHeld(std::optional<Reply> reply = std::nullopt);

  const std::vector<Recorded>& requests() const { return requests_; }
  std::size_t heldCount() const;

 private:
  struct Connection {
    int fd = -1;
    std::string in;
    std::string out;
    std::size_t outSent = 0;
    bool answered = false;
    bool held = false;
    Reply reply;
  };
  // A complete request at the start of `in`, or absent when more bytes are needed.
  static std::optional<Recorded> ParseRequest(const std::string& in, bool* malformed);
  static std::string Render(const Reply& reply);
  void Answer(Connection& c, const Reply& reply);

  int listen_fd_ = -1;
  int port_ = 0;
  std::vector<Reply> script_;
  std::size_t next_script_ = 0;
  Reply default_{200, R"({"code":1,"msg":"","data":{}})"};
  std::vector<Connection> connections_;
  std::vector<Recorded> requests_;
};

}  // namespace testing_support
