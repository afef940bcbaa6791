// The browser transport: the same HttpClient over emscripten's fetch (-sFETCH). The browser
// runs each exchange on its own event loop; the callbacks only record the outcome, and Poll
// reports finished exchanges from the frame loop, as the libcurl transport does.
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <cstring>

#include "game/net/http_client.h"

namespace game {

// Shared between an exchange and the browser's callbacks, which may outlive the exchange
// (cancelled, or the client gone): then `owner` is null and the callback only cleans up.
struct FetchToken {
  HttpClient::Transfer* owner = nullptr;
};

struct HttpClient::Transfer {
  Id id = 0;
  HttpRequest request;
  HttpResponse response;
  Done done;
  bool finished = false;
  double progress = 0.0;
  FetchToken* token = nullptr;
  std::vector<std::string> headerStore;
  std::vector<const char*> headerList;

  ~Transfer() {
    if (token) token->owner = nullptr;
  }
};

namespace {

void Finish(emscripten_fetch_t* fetch, bool networkFailure) {
  auto* token = static_cast<FetchToken*>(fetch->userData);
  if (token->owner != nullptr) {
    HttpClient::Transfer& t = *token->owner;
    t.token = nullptr;
    t.finished = true;
    t.progress = 1.0;
    if (networkFailure || fetch->status == 0) {
      t.response.error = "cannot reach " + t.request.url;
    } else {
      t.response.completed = true;
      t.response.status = fetch->status;
      t.response.statusLine = "HTTP/1.1 " + std::to_string(fetch->status) + " " +
                              std::string(fetch->statusText, strnlen(fetch->statusText, 64));
      if (fetch->data != nullptr && fetch->numBytes > 0) {
        t.response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
      }
      if (t.response.status >= 400) t.response.error = t.response.statusLine;
    }
  }
  delete token;
  emscripten_fetch_close(fetch);
}

void OnSuccess(emscripten_fetch_t* fetch) {
  Finish(fetch, false);
}
void OnError(emscripten_fetch_t* fetch) {
  Finish(fetch, false);
}
void OnProgress(emscripten_fetch_t* fetch) {
  auto* token = static_cast<FetchToken*>(fetch->userData);
  if (token->owner != nullptr && fetch->totalBytes > 0) {
    token->owner->progress =
        static_cast<double>(fetch->dataOffset + fetch->numBytes) / fetch->totalBytes;
  }
}

}  // namespace

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

HttpClient::Id HttpClient::Start(HttpRequest request, Done done) {
  auto t = std::make_unique<Transfer>();
  t->id = next_id_++;
  t->request = std::move(request);
  t->done = std::move(done);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, t->request.post ? "POST" : "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.onsuccess = &OnSuccess;
  attr.onerror = &OnError;
  attr.onprogress = &OnProgress;
  // The browser chooses the body's framing itself (chunked encoding is its own header).
  for (const auto& [name, value] : t->request.headers) {
    t->headerStore.push_back(name);
    t->headerStore.push_back(value);
  }
  if (t->request.post) {
    t->headerStore.push_back("Content-Type");
    t->headerStore.push_back("application/x-www-form-urlencoded");
    attr.requestData = t->request.body.data();
    attr.requestDataSize = t->request.body.size();
  }
  for (const std::string& h : t->headerStore) t->headerList.push_back(h.c_str());
  t->headerList.push_back(nullptr);
  attr.requestHeaders = t->headerList.data();
  t->token = new FetchToken{t.get()};
  attr.userData = t->token;
  const Id id = t->id;
  Transfer* raw = t.get();
  transfers_.emplace(id, std::move(t));
  emscripten_fetch(&attr, raw->request.url.c_str());
  return id;
}

void HttpClient::Cancel(Id id) {
  transfers_.erase(id);
}

double HttpClient::Progress(Id id) const {
  auto it = transfers_.find(id);
  return it == transfers_.end() ? 1.0 : it->second->progress;
}

void HttpClient::Poll() {
  std::vector<std::unique_ptr<Transfer>> finished;
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    if (it->second->finished) {
      finished.push_back(std::move(it->second));
      it = transfers_.erase(it);
    } else {
      ++it;
    }
  }
  // Callbacks run last: they may start or cancel other exchanges.
  for (auto& t : finished) {
    if (t->done) t->done(std::move(t->response));
  }
}

}  // namespace game

#endif  // __EMSCRIPTEN__
