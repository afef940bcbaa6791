// The game's HTTP client: libcurl easy handles in one multi handle, driven by Poll() from the
// main thread once per frame. Poll never blocks; finished exchanges are reported through
// their completion callbacks from inside Poll, on the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace game {

struct HttpRequest {
  std::string url;
  // POST with `body`, else a plain GET.
  bool post = false;
  std::string body;
  // Extra header lines, sent in this order before the client's own.
  std::vector<std::pair<std::string, std::string>> headers;
  // POST only: send the body with chunked transfer encoding (else with a length).
  bool chunked = true;
};

struct HttpResponse {
  // False when the exchange failed at the network level (no HTTP answer).
  bool completed = false;
  long status = 0;
  // The answer's status line, e.g. "HTTP/1.1 500 Internal Server Error".
  std::string statusLine;
  std::string body;
  // The client's description of a failure: the network error, or the status line for a
  // status of 400 or more. Empty for a successful exchange.
  std::string error;

  bool ok() const { return completed && status < 400; }
};

class HttpClient {
 public:
  using Done = std::function<void(HttpResponse)>;
  using Id = std::uint64_t;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts one exchange and returns its id; `done` is called exactly once from a later Poll
  // (a request that cannot even be started completes with an error there too), unless the
  // exchange is cancelled first.
  Id Start(HttpRequest request, Done done);
  // Drops an exchange without calling its callback; unknown ids are ignored.
  void Cancel(Id id);
  // Advances every exchange as far as possible without waiting, then reports the finished ones.
  void Poll();
  // How much of the answer body has arrived, 0 to 1 (0 while its size is unknown); 1 for an
  // exchange that is no longer in flight.
  double Progress(Id id) const;
  // Exchanges started and not yet reported or cancelled.
  std::size_t active() const { return transfers_.size(); }
  // https addresses are checked against the system's certificate authorities; with a PEM file
  // set here, against the authorities in that file instead (a server with its own authority).
  void SetCaFile(std::string path) { ca_file_ = std::move(path); }

  // One exchange in flight (defined in the implementation).
  struct Transfer;

 private:
  void* multi_ = nullptr;
  std::string ca_file_;
  Id next_id_ = 1;
  std::map<Id, std::unique_ptr<Transfer>> transfers_;
};

}  // namespace game
