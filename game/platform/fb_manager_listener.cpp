/*
 * Accepts HTTP connections on a loopback port and hands a matching GET back to its caller as a raw
 * target. Open binds and listens; after that Poll has to be called repeatedly, since bytes gather
 * per connection across calls until a blank line ends the headers. The descriptors are plain ints
 * owned by the listener, so Poll closes those of finished connections and Close the rest. Under
 * Emscripten Open fails and Poll returns nothing.
 */
#include "game/platform/fb_manager_listener.h"

#if !defined(__EMSCRIPTEN__)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace game {

namespace {

// Checked after a read is appended, so a buffer can pass this by up to one 2048-byte read before
// its connection is dropped.
constexpr std::size_t kMaxRequest = 8192;
// Further clients wait in the socket's backlog until one of these slots is free.
constexpr std::size_t kMaxConnections = 8;

#if !defined(__EMSCRIPTEN__)
// FD_CLOEXEC keeps a program started by this process from inheriting the socket and holding the
// port.
bool NonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
         fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// MSG_NOSIGNAL makes a send to a browser that has gone return an error instead of raising SIGPIPE,
// which by default would end the process.
void Answer(int fd, const std::string& status, const std::string& body) {
  const std::string reply = "HTTP/1.1 " + status +
                            "\r\nContent-Type: text/html; charset=utf-8\r\n"
                            "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body;
  // The page is small enough for the socket's buffer; what does not fit is dropped.
  (void)send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
}
#endif

}  // namespace

LoopbackListener::~LoopbackListener() {
  Close();
}

bool LoopbackListener::Open(std::string* error) {
  Close();
#if defined(__EMSCRIPTEN__)
  if (error) *error = "no listening sockets on this platform";
  return false;
#else
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0 || !NonBlocking(fd)) {
    // The reason is read before close() can change errno.
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname below writes the chosen port back into the address.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (error) *error = std::string("listen: ") + std::strerror(errno);
    close(fd);
    return false;
  }
  fd_ = fd;
  port_ = ntohs(address.sin_port);
  return true;
#endif
}

std::optional<std::string> LoopbackListener::Poll(const std::string& path,
                                                  const std::string& answer) {
#if defined(__EMSCRIPTEN__)
  (void)path;
  (void)answer;
  return std::nullopt;
#else
  if (fd_ < 0) return std::nullopt;
  while (connections_.size() < kMaxConnections) {
    const int c = accept(fd_, nullptr, nullptr);
    if (c < 0) break;
    if (!NonBlocking(c)) {
      close(c);
      continue;
    }
    connections_.push_back({c, {}});
  }
  std::optional<std::string> target;
  for (auto it = connections_.begin(); it != connections_.end();) {
    char buffer[2048];
    bool finished = false;
    while (true) {
      const ssize_t n = recv(it->fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        it->received.append(buffer, static_cast<std::size_t>(n));
        if (it->received.size() > kMaxRequest) {
          finished = true;
          break;
        }
        continue;
      }
      // 0: the peer closed; an error other than "nothing yet" ends the connection too.
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) finished = true;
      break;
    }
    const auto end = it->received.find("\r\n\r\n");
    if (end != std::string::npos && !target) {
      // "GET /path?query HTTP/1.1"
      const std::string& r = it->received;
      // For "GET /velotrix-signin?code=a HTTP/1.1" the spaces are at 3 and 27, so the target is
      // the 23 characters from position 4.
      const auto space = r.find(' ');
      const auto space2 = space == std::string::npos ? space : r.find(' ', space + 1);
      std::string requested;
      if (r.starts_with("GET ") && space2 != std::string::npos) {
        requested = r.substr(space + 1, space2 - space - 1);
      }
      const std::string requestedPath = requested.substr(0, requested.find('?'));
      if (!requested.empty() && requestedPath == path) {
        Answer(it->fd, "200 OK", answer);
        target = requested;
      } else {
        // Other requests a browser may make, such as /favicon.ico, end here and leave the listener
        // waiting.
        Answer(it->fd, "404 Not Found", "");
      }
      finished = true;
    }
    // A second complete request in the same call waits for the next Poll.
    if (finished) {
      close(it->fd);
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
  return target;
#endif
}

void LoopbackListener::Close() {
#if !defined(__EMSCRIPTEN__)
  for (auto& c : connections_) close(c.fd);
  if (fd_ >= 0) close(fd_);
#endif
  connections_.clear();
  fd_ = -1;
  port_ = 0;
}

}  // namespace game
