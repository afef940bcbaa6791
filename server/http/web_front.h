// The page's side of the HTTP front: the built browser game served from a folder (--web DIR,
// same origin as the game's paths, so the page needs no cross-origin rules), and the
// cross-origin answers for a page served elsewhere, given to the configured origins only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "server/core/service.h"

namespace server::http {

struct WebFrontOptions {
  // The folder of the built page; empty = no files are served.
  std::filesystem::path folder;
  // Origins ("https://play.example.com", scheme, host and port as a browser sends them) that
  // may call the game's paths from a page of theirs.
  std::vector<std::string> allowed_origins;
};

class WebFront {
 public:
  explicit WebFront(WebFrontOptions options);

  // GET or HEAD of a file in the page folder ("/" is its index.html): its reply (a stored
  // ".gz" beside the file when the browser accepts gzip). Nullopt for anything else, which
  // then goes to the game's paths.
  std::optional<core::Reply> Serve(const core::IncomingRequest& request) const;

  // OPTIONS with an Origin header (a browser's preflight): 204 with the permissions for an
  // allowed origin, 403 without them for any other. Nullopt for other requests.
  std::optional<core::Reply> Preflight(const core::IncomingRequest& request) const;

  // Lets an allowed origin read the answer; other origins get no cross-origin header.
  void AddCorsHeaders(const core::IncomingRequest& request, core::Reply& reply) const;

  bool serving() const { return !folder_.empty(); }

 private:
  bool Allowed(const std::optional<std::string>& origin) const;

  std::filesystem::path folder_;
  std::vector<std::string> origins_;
};

}  // namespace server::http
