/*
 * Answers requests for the built page out of a folder and decides the cross-origin headers. Serve
 * turns the request target into a checked relative path, reads the whole file into the reply and
 * names its type by extension; a nullopt from Serve or Preflight leaves the request to the caller.
 * AddCorsHeaders extends a Vary header that Serve may have set, so it has to run once the reply
 * has its own headers. The folder and the origins are set in the constructor and only read
 * afterwards.
 */
#include "server/http/web_front.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace server::http {

namespace fs = std::filesystem;

namespace {

// The comparison is case-sensitive, so ".PNG" gets the octet-stream default.
std::string ContentType(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".wasm") return "application/wasm";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".json") return "application/json";
  return "application/octet-stream";
}

// A plain relative path of the page folder: letters, digits and "._-/", no empty, "." or ".."
// part, no percent escapes (the page's files need none). Nullopt for anything else.
std::optional<fs::path> PagePath(std::string_view target) {
  // The query goes first, so "/app.js?v=3" names app.js. Without one, find_first_of gives npos and
  // substr keeps the whole target.
  const auto query = target.find_first_of("?#");
  std::string_view path = target.substr(0, query);
  if (path.empty() || path.front() != '/') return std::nullopt;
  path.remove_prefix(1);
  if (path.empty()) return fs::path("index.html");
  for (char c : path) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-' || c == '/';
    // Backslash, colon and percent sign stop here, so no drive letter or escaped separator gets
    // into the path.
    if (!ok) return std::nullopt;
  }
  fs::path out;
  std::string_view rest = path;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    // "/a//b" fails on its empty part. "/img/" ends the loop after "img", which ReadFile turns
    // down when it is a folder.
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    out /= std::string(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return out;
}

// On false, out is untouched, so Serve can try a second file into the same body. The error_code
// overload makes a missing file a plain false instead of an exception.
bool ReadFile(const fs::path& file, std::string& out) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  // An empty file sets the failbit of s only; the result is still true with an empty body.
  s << in.rdbuf();
  out = std::move(s).str();
  return true;
}

bool AcceptsGzip(const core::IncomingRequest& request) {
  const auto accept = request.Header("Accept-Encoding");
  return accept && accept->find("gzip") != std::string::npos;
}

}  // namespace

WebFront::WebFront(WebFrontOptions options)
    : folder_(std::move(options.folder)), origins_(std::move(options.allowed_origins)) {}

std::optional<core::Reply> WebFront::Serve(const core::IncomingRequest& request) const {
  if (folder_.empty() || (request.method != "GET" && request.method != "HEAD")) return std::nullopt;
  const auto relative = PagePath(request.target);
  if (!relative) return std::nullopt;
  const fs::path file = folder_ / *relative;
  core::Reply reply;
  if (AcceptsGzip(request) && ReadFile(file.string() + ".gz", reply.body)) {
    reply.headers.emplace_back("Content-Encoding", "gzip");
  } else if (!ReadFile(file, reply.body)) {
    return std::nullopt;
  }
  // Taken from the name without ".gz": app.js.gz is sent as JavaScript with a gzip encoding.
  reply.content_type = ContentType(file);
  // Set on the uncompressed answer too, so a cache keeps the two forms apart.
  reply.headers.emplace_back("Vary", "Accept-Encoding");
  // A new build must reach the browser at once: it asks again every time.
  reply.headers.emplace_back("Cache-Control", "no-cache");
  return reply;
}

// The match is exact: another port or a trailing slash makes a different origin. A request without
// an Origin header is not allowed.
bool WebFront::Allowed(const std::optional<std::string>& origin) const {
  return origin && std::find(origins_.begin(), origins_.end(), *origin) != origins_.end();
}

std::optional<core::Reply> WebFront::Preflight(const core::IncomingRequest& request) const {
  if (request.method != "OPTIONS") return std::nullopt;
  const auto origin = request.Header("Origin");
  if (!origin) return std::nullopt;
  core::Reply reply;
  reply.content_type = "text/plain; charset=utf-8";
  if (!Allowed(origin)) {
    reply.status = 403;
    reply.body = "this origin may not call the game server\n";
    return reply;
  }
  reply.status = 204;
  reply.headers.emplace_back("Access-Control-Allow-Origin", *origin);
  reply.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST");
  // The game's own request headers, and the form's content type.
  reply.headers.emplace_back("Access-Control-Allow-Headers",
                             "APP, Token, languageCode, appVersion, Content-Type");
  // In seconds: the browser may reuse this permission for ten minutes before it asks again.
  reply.headers.emplace_back("Access-Control-Max-Age", "600");
  reply.headers.emplace_back("Vary", "Origin");
  return reply;
}

void WebFront::AddCorsHeaders(const core::IncomingRequest& request, core::Reply& reply) const {
  const auto origin = request.Header("Origin");
  if (!Allowed(origin)) return;
  reply.headers.emplace_back("Access-Control-Allow-Origin", *origin);
  // After Serve the value becomes "Accept-Encoding, Origin" in one header; a reply without Vary
  // gets its own below.
  for (auto& [name, value] : reply.headers) {
    if (name == "Vary") {
      value += ", Origin";
      return;
    }
  }
  reply.headers.emplace_back("Vary", "Origin");
}

}  // namespace server::http
