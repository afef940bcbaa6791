// The desktop transport (libcurl); the browser build uses http_client_fetch.cpp instead.
#ifndef __EMSCRIPTEN__
#include "game/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

namespace game {

// Runs HTTP exchanges through one libcurl multi handle. Start fills a Transfer, attaches its easy
// handle and files it in transfers_ by id; Poll drives the handles, during which the callbacks
// below write into the Transfer through a raw pointer. That pointer stays valid because the map
// owns each Transfer through a unique_ptr, so moving the owner does not move the object. An
// attached handle must be removed from the multi handle before its Transfer is destroyed, as
// Cancel, Poll and the destructor do.
struct HttpClient::Transfer {
  Id id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  HttpRequest request;
  // Offset into request.body of the next byte ReadBody will hand out.
  std::size_t sent = 0;
  HttpResponse response;
  Done done;
  bool attached = false;  // added to the multi handle
  double progress = 0.0;
  std::string startError;  // set when the exchange could not be started
  // libcurl writes here during the exchange, so the buffer has to live as long as the easy handle.
  // A zero first byte means no text was written.
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // The easy handle goes first because libcurl uses the header list without copying it.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

namespace {

// The class keeps the handle as void*, which keeps curl types out of the header.
CURLM* Multi(void* m) {
  return static_cast<CURLM*>(m);
}

// Called once per piece of the body, so it appends. Returning less than was offered would make
// libcurl abort the transfer.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  t->response.body.append(data, size * count);
  return size * count;
}

// Copies what fits and advances sent: a 10-byte body with a 4-byte buffer goes out as 4, 4 and 2.
// With nothing left it returns 0, which ends a chunked body.
std::size_t ReadBody(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  const std::size_t left = t->request.body.size() - t->sent;
  const std::size_t n = std::min(left, size * count);
  std::memcpy(buffer, t->request.body.data() + t->sent, n);
  t->sent += n;
  return n;
}

// Keeps the last status line (after redirects or "100 Continue" the final one wins).
std::size_t ReadHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  std::string_view line(data, size * count);
  // libcurl passes one header line per call, line ending included; "HTTP/1.1 200 OK\r\n" is stored
  // without its last two characters.
  if (line.starts_with("HTTP/")) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    t->response.statusLine = std::string(line);
  }
  return size * count;
}

int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
               curl_off_t) {
  auto* t = static_cast<HttpClient::Transfer*>(user);
  // The total is 0 while the size is unknown; skipping it avoids a division by zero. 50 of 200
  // bytes gives 0.25.
  if (downloadTotal > 0) {
    t->progress = static_cast<double>(downloaded) / static_cast<double>(downloadTotal);
  }
  // Any other value would typically abort the transfer.
  return 0;
}

}  // namespace

HttpClient::HttpClient() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
}

// Exchanges still in flight are dropped without their callbacks. Handles are detached and freed
// before the multi handle, and the global cleanup comes last.
HttpClient::~HttpClient() {
  for (auto& [id, t] : transfers_) {
    if (t->attached) curl_multi_remove_handle(Multi(multi_), t->easy);
  }
  transfers_.clear();
  if (multi_) curl_multi_cleanup(Multi(multi_));
  curl_global_cleanup();
}

// A failure to start is kept in startError and reported by the next Poll, so done never runs
// inside this call.
HttpClient::Id HttpClient::Start(HttpRequest request, Done done) {
  auto t = std::make_unique<Transfer>();
  t->id = next_id_++;
  t->request = std::move(request);
  t->done = std::move(done);
  t->easy = curl_easy_init();
  if (!t->easy || !multi_) {
    t->startError = "cannot create an HTTP exchange";
  } else {
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, t->request.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Read at this point, so SetCaFile affects exchanges started after it, not those already
    // running.
    if (!ca_file_.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, ca_file_.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &ReadHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // Lets Poll get from a finished easy handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    // Progress reporting is off by default in libcurl; without this OnProgress would not be
    // called.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    for (const auto& [name, value] : t->request.headers) {
      // "Name;" sends a header with an empty value ("Name:" would remove it).
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      t->headers = curl_slist_append(t->headers, line.c_str());
    }
    if (t->request.post) {
      // With no post fields set, libcurl pulls the body through ReadBody.
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_READFUNCTION, &ReadBody);
      curl_easy_setopt(e, CURLOPT_READDATA, t.get());
      t->headers = curl_slist_append(t->headers, "Content-Type: application/x-www-form-urlencoded");
      if (t->request.chunked) {
        t->headers = curl_slist_append(t->headers, "Transfer-Encoding: chunked");
      } else {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(t->request.body.size()));
      }
      // No "Expect: 100-continue" round trip before the body.
      t->headers = curl_slist_append(t->headers, "Expect:");
    }
    // Set once the list is complete; it stays null, which libcurl accepts, when there are no
    // headers.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (curl_multi_add_handle(Multi(multi_), e) == CURLM_OK) {
      t->attached = true;
    } else {
      t->startError = "cannot start the HTTP exchange";
    }
  }
  // Copied first, since t is empty after the move.
  const Id id = t->id;
  transfers_.emplace(id, std::move(t));
  return id;
}

void HttpClient::Cancel(Id id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  if (it->second->attached) curl_multi_remove_handle(Multi(multi_), it->second->easy);
  transfers_.erase(it);
}

double HttpClient::Progress(Id id) const {
  auto it = transfers_.find(id);
  return it == transfers_.end() ? 1.0 : it->second->progress;
}

void HttpClient::Poll() {
  std::vector<std::unique_ptr<Transfer>> finished;
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    // An exchange that was never attached yields no libcurl message, so it is collected here.
    if (!it->second->attached) {
      it->second->response.error = it->second->startError;
      finished.push_back(std::move(it->second));
      it = transfers_.erase(it);
    } else {
      ++it;
    }
  }
  if (multi_) {
    int running = 0;
    curl_multi_perform(Multi(multi_), &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* raw = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
      // Copied now because removing the handle invalidates msg.
      const CURLcode result = msg->data.result;
      auto it = raw ? transfers_.find(raw->id) : transfers_.end();
      if (it == transfers_.end()) continue;
      Transfer& t = *it->second;
      curl_multi_remove_handle(Multi(multi_), t.easy);
      t.attached = false;
      // CURLE_OK means an HTTP answer arrived, whatever its status: a 404 gives completed true,
      // status 404 and the status line as error.
      if (result == CURLE_OK) {
        t.response.completed = true;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.response.status);
        if (t.response.status >= 400) {
          t.response.error = t.response.statusLine.empty()
                                 ? "HTTP error " + std::to_string(t.response.status)
                                 : t.response.statusLine;
        }
      } else {
        t.response.error =
            t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(result));
      }
      finished.push_back(std::move(it->second));
      transfers_.erase(it);
    }
  }
  // Callbacks run last: they may start or cancel other exchanges.
  for (auto& t : finished) {
    // The response is moved out, and an empty done is skipped.
    if (t->done) t->done(std::move(t->response));
  }
}

}  // namespace game

#endif  // __EMSCRIPTEN__
