/*
 * Plays an HTTP server over non-blocking sockets, with all progress made inside Poll. Bytes
 * received on a connection pile up until they parse as one whole request, which is then recorded
 * and paired with a scripted or default reply. That reply is rendered into the connection's output
 * buffer and sent across as many Poll calls as the socket needs. A held reply stops between those
 * two stages until ReleaseHeld renders it, and a later Poll must still send it. A descriptor of -1
 * marks a finished connection, which the end of Poll removes.
 */
#include "scripted_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace testing_support {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded, so the result does not depend on the locale: 'A' (65) becomes
    // 'a' (97).
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Statuses outside the list still give a valid status line; the 400 that Poll sends reads "400
// Status".
const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

void SetNonBlocking(int fd) {
  // The current flags are read first so that setting O_NONBLOCK keeps the others.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

}  // namespace

std::optional<std::string> ScriptedHttpServer::Recorded::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (EqualsIgnoringCase(n, name)) return v;
  }
  return std::nullopt;
}

ScriptedHttpServer::ScriptedHttpServer() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  const int yes = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so servers in parallel tests do not collide;
  // getsockname below reads back the choice.
  addr.sin_port = 0;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 16) != 0) {
    // The destructor does not run for an object whose constructor throws, so the socket is closed
    // here.
    close(listen_fd_);
    throw std::runtime_error("bind/listen failed");
  }
  socklen_t len = sizeof addr;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  SetNonBlocking(listen_fd_);
}

ScriptedHttpServer::~ScriptedHttpServer() {
  for (auto& c : connections_) {
    if (c.fd >= 0) close(c.fd);
  }
  if (listen_fd_ >= 0) close(listen_fd_);
}

std::string ScriptedHttpServer::base() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

// A held connection is no longer read, so it stays counted until ReleaseHeld even if its client
// leaves.
std::size_t ScriptedHttpServer::heldCount() const {
  std::size_t n = 0;
  for (const auto& c : connections_) n += c.held ? 1 : 0;
  return n;
}

// Starts again from the first byte on each call and keeps no state, so Poll can call it after
// every read. Absent with malformed unset means "wait for more".
std::optional<ScriptedHttpServer::Recorded> ScriptedHttpServer::ParseRequest(const std::string& in,
                                                                             bool* malformed) {
  const std::size_t headEnd = in.find("\r\n\r\n");
  if (headEnd == std::string::npos) return std::nullopt;
  Recorded r;
  std::string_view head(in.data(), headEnd);
  std::size_t lineEnd = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, lineEnd);
  const std::size_t sp1 = requestLine.find(' ');
  const std::size_t sp2 = requestLine.find(' ', sp1 + 1);
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) {
    *malformed = true;
    return std::nullopt;
  }
  r.method = std::string(requestLine.substr(0, sp1));
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4,
  // "/a".
  r.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
  while (lineEnd != std::string_view::npos) {
    const std::size_t start = lineEnd + 2;
    // The head excludes the blank line, so the last header has no line end after it; npos then
    // takes the rest and ends the loop.
    lineEnd = head.find("\r\n", start);
    const std::string_view line = head.substr(
        start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    r.headers.emplace_back(std::string(line.substr(0, colon)),
                           std::string(Trim(line.substr(colon + 1))));
  }
  std::size_t pos = headEnd + 4;
  const auto te = r.Header("Transfer-Encoding");
  if (te && EqualsIgnoringCase(*te, "chunked")) {
    r.chunked = true;
    while (true) {
      const std::size_t sizeEnd = in.find("\r\n", pos);
      if (sizeEnd == std::string::npos) return std::nullopt;
      const std::size_t size = std::stoul(in.substr(pos, sizeEnd - pos), nullptr, 16);
      // Waits for the chunk's data and its closing line break. For size 0 this asks for the final
      // blank line, so the request is not complete before it arrives.
      if (in.size() < sizeEnd + 2 + size + 2) return std::nullopt;
      if (size == 0) break;
      r.body.append(in, sizeEnd + 2, size);
      pos = sizeEnd + 2 + size + 2;
    }
    return r;
  }
  std::size_t length = 0;
  // Without a Content-Length the body is taken as empty, as for a plain GET.
  if (const auto cl = r.Header("Content-Length")) length = std::stoul(*cl);
  if (in.size() < pos + length) return std::nullopt;
  r.body = in.substr(pos, length);
  return r;
}

std::string ScriptedHttpServer::Render(const Reply& reply) {
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                    "\r\nContent-Type: application/json\r\nConnection: close\r\n";
  if (reply.chunked) {
    out += "Transfer-Encoding: chunked\r\n\r\n";
    // Small pieces make the client join several chunks: a 12-byte body goes out as 5, 5 and 2
    // bytes.
    constexpr std::size_t kPiece = 5;
    for (std::size_t i = 0; i < reply.body.size(); i += kPiece) {
      const std::string piece = reply.body.substr(i, kPiece);
      char size[16];
      std::snprintf(size, sizeof size, "%zx", piece.size());
      out += size;
      out += "\r\n" + piece + "\r\n";
    }
    out += "0\r\n\r\n";
  } else {
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
  }
  return out;
}

void ScriptedHttpServer::Answer(Connection& c, const Reply& reply) {
  c.held = false;
  c.answered = true;
  if (reply.hangUp) {
    close(c.fd);
    // Marks the connection as finished, so the send step skips it and Poll erases it.
    c.fd = -1;
    return;
  }
  c.out = Render(reply);
  c.outSent = 0;
}

void ScriptedHttpServer::Poll() {
  // Takes every waiting connection; accept fails at once when none is left because the listening
  // socket is non-blocking.
  while (true) {
    const int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) break;
    SetNonBlocking(fd);
    Connection c;
    c.fd = fd;
    connections_.push_back(std::move(c));
  }
  for (auto& c : connections_) {
    if (c.fd < 0) continue;
    if (!c.answered) {
      char buffer[4096];
      while (true) {
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
          c.in.append(buffer, static_cast<std::size_t>(n));
          continue;
        }
        if (n == 0) {  // the client gave up
          close(c.fd);
          c.fd = -1;
        }
        break;
      }
      if (c.fd < 0) continue;
      bool malformed = false;
      std::optional<Recorded> r = ParseRequest(c.in, &malformed);
      if (malformed) {
        // A malformed request is neither recorded nor allowed to use up a scripted reply.
        Answer(c, Reply{400, "bad request"});
      } else if (r) {
        requests_.push_back(std::move(*r));
        // The reply is copied into the connection so that ReleaseHeld can still find it after
        // later requests have advanced the script.
        c.reply = next_script_ < script_.size() ? script_[next_script_++] : default_;
        if (c.reply.hold) {
          c.held = true;
          c.answered = true;  // nothing more to read; the answer waits
        } else {
          Answer(c, c.reply);
        }
      }
    }
    // Sends what the socket takes now; outSent remembers the rest for the next Poll. MSG_NOSIGNAL
    // keeps a client that has gone from killing the test process with SIGPIPE.
    if (c.fd >= 0 && !c.held && c.answered && c.outSent < c.out.size()) {
      const ssize_t n =
          send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
      if (n > 0) c.outSent += static_cast<std::size_t>(n);
    }
    if (c.fd >= 0 && !c.held && c.answered && c.outSent >= c.out.size()) {
      shutdown(c.fd, SHUT_WR);
      close(c.fd);
      c.fd = -1;
    }
  }
  // Erasing waits until the loop is over, since removing entries inside it would invalidate its
  // iterators.
  std::erase_if(connections_, [](const Connection& c) { return c.fd < 0; });
}

void ScriptedHttpServer::ReleaseHeld(std::optional<Reply> reply) {
  for (auto& c : connections_) {
    if (!c.held || c.fd < 0) continue;
    // Without an argument each connection gets the reply it was held with, not one shared reply.
    Reply r = reply ? *reply : c.reply;
    r.hold = false;
    Answer(c, r);
  }
}

}  // namespace testing_support
