/*
 * Turns a TOML text into a checked Config, and writes the default configuration as text.
 * LoadConfigFile passes the file's bytes to LoadConfig, which parses them, refuses unknown
 * top-level names, fills ServerSettings table by table, validates the result and then has the
 * rules read from the same parsed root. Filling starts from default-constructed settings, so a
 * missing key or table leaves its fields as they were. A ConfigError ends the load, and no partly
 * filled Config is returned. DefaultConfigToml prints a default-constructed ServerSettings, so a
 * new setting has to be entered in the reader and in the writer.
 */
#include "server/core/settings.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "protocol/aes_encryption.h"
#include "server/rules/local_text.h"

namespace server::core {
namespace {

std::string Where(const toml::node& node) {
  const auto& src = node.source();
  if (!src.begin) return "";
  return " (line " + std::to_string(src.begin.line) + ")";
}

// Reads the keys of one table into settings fields; any other key is an error.
class TableReader {
 public:
  // Keeps a reference, so the table must outlive the reader; LoadConfig holds the parsed root
  // until loading is over.
  TableReader(const toml::table& table, std::string name) : table_(table), name_(std::move(name)) {}

  // Writes to out only after the type check has passed. When the key is absent the lambda is not
  // run and out keeps its default.
  void Text(std::string_view key, std::string& out) {
    Use(key, [&](const toml::node& n) {
      auto v = n.value<std::string>();
      // Fail does not return, so the dereference below is reached only when v holds a value.
      if (!n.is_string() || !v) Fail(key, n, "expected a text");
      out = *v;
    });
  }
  // Both limits are inclusive: with 0 to 65535, 65535 is accepted and 65536 fails with "out of
  // range (0 to 65535)".
  void Int(std::string_view key, int& out, std::int64_t min, std::int64_t max) {
    Use(key, [&](const toml::node& n) {
      auto v = n.value<std::int64_t>();
      // The type is tested as well because value() in toml++ can convert between number types; a
      // float such as 30.0 is refused rather than taken as 30.
      if (!n.is_integer() || !v) Fail(key, n, "expected an integer");
      // Compared while still 64 bits wide. After a cast to a 32-bit int, 4294967297 would have
      // become 1 and slipped into the range.
      if (*v < min || *v > max) {
        Fail(key, n, "out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
      }
      // The cast keeps the number as long as the caller's limits fit an int. The largest limit
      // ReadServer passes is 365 * 86400 = 31536000.
      out = static_cast<int>(*v);
    });
  }
  void Size(std::string_view key, std::size_t& out, std::int64_t min, std::int64_t max) {
    // The temporary starts with the current value, so an absent key leaves out unchanged. That
    // value and the limits must fit an int.
    int v = static_cast<int>(out);
    Int(key, v, min, max);
    out = static_cast<std::size_t>(v);
  }
  void TextList(std::string_view key, std::vector<std::string>& out) {
    Use(key, [&](const toml::node& n) {
      const toml::array* a = n.as_array();
      if (a == nullptr) Fail(key, n, "expected a list of texts");
      // A list in the file replaces the earlier contents instead of adding to them, so [] gives an
      // empty list. A bad item further on throws with out already changed; LoadConfig then drops
      // the whole Config.
      out.clear();
      for (const toml::node& item : *a) {
        auto v = item.value<std::string>();
        // Reports the item rather than the list, so the message points to the line of the wrong
        // entry when a list spans several lines.
        if (!item.is_string() || !v) Fail(key, item, "expected a list of texts");
        out.push_back(*v);
      }
    });
  }
  void Bool(std::string_view key, bool& out) {
    Use(key, [&](const toml::node& n) {
      auto v = n.value<bool>();
      // Numbers are refused by the type test, so full_sync = 1 is an error and not another way to
      // write true.
      if (!n.is_boolean() || !v) Fail(key, n, "expected true or false");
      out = *v;
    });
  }
  // Call it last, once the table's keys have all been asked for: a key that is read later would be
  // reported as unknown. It turns a misspelling such as "listen_prot" into an error, where the
  // default would otherwise stay in force unnoticed.
  void Finish() {
    for (const auto& [key, node] : table_) {
      if (!seen_.count(std::string(key.str()))) {
        throw ConfigError(name_ + "." + std::string(key.str()) + ": unknown key" + Where(node));
      }
    }
  }

 private:
  void Use(std::string_view key, const std::function<void(const toml::node&)>& read) {
    // Noted before the lookup, whether the file has the key or not. The names Finish accepts are
    // therefore the ones the reader was asked for, with no second list to maintain.
    seen_[std::string(key)] = true;
    // The callback runs within this call, so the references the lambdas capture to key and out are
    // still valid.
    if (const toml::node* n = table_.get(key)) read(*n);
  }
  [[noreturn]] void Fail(std::string_view key, const toml::node& n, const std::string& what) {
    throw ConfigError(name_ + "." + std::string(key) + ": " + what + Where(n));
  }

  const toml::table& table_;
  std::string name_;
  std::map<std::string, bool> seen_;
};

// Keeps two cases apart: a missing name gives null and the caller skips the block, while a name
// that holds something else, such as store = 5, is an error.
const toml::table* Table(const toml::table& root, std::string_view name) {
  const toml::node* n = root.get(name);
  if (!n) return nullptr;
  const toml::table* t = n->as_table();
  if (!t) throw ConfigError(std::string(name) + ": expected a table" + Where(*n));
  return t;
}

// Each block handles one table: a reader is made, the keys are read in turn, and Finish closes it.
// A key added to ServerSettings but not read here would be refused by Finish as soon as a file
// uses it.
void ReadServer(const toml::table& root, ServerSettings& s) {
  if (const auto* t = Table(root, "server")) {
    TableReader r(*t, "server");
    r.Text("listen_host", s.listen_host);
    r.Int("listen_port", s.listen_port, 0, 65535);
    r.Text("public_base_url", s.public_base_url);
    r.Int("io_threads", s.io_threads, 0, 256);
    r.Int("worker_threads", s.worker_threads, 0, 1024);
    // The upper limit is 16777216 bytes, which fits the int that Size passes through.
    r.Size("body_limit", s.body_limit, 1024, 16 * 1024 * 1024);
    r.Int("read_timeout_seconds", s.read_timeout_seconds, 1, 3600);
    r.Int("idle_timeout_seconds", s.idle_timeout_seconds, 1, 3600);
    r.Int("write_timeout_seconds", s.write_timeout_seconds, 1, 3600);
    r.Int("shutdown_grace_seconds", s.shutdown_grace_seconds, 0, 3600);
    r.Int("shutdown_drain_seconds", s.shutdown_drain_seconds, 0, 3600);
    r.Int("health_timeout_ms", s.health_timeout_ms, 10, 600000);
    r.Int("max_connections", s.max_connections, 0, 1000000);
    r.Int("max_connections_per_address", s.max_connections_per_address, 1, 1000000);
    r.Int("connection_reserve", s.connection_reserve, 0, 1000000);
    r.Int("hash_threads", s.hash_threads, 1, 64);
    r.Int("hash_queue_limit", s.hash_queue_limit, 1, 100000);
    r.Text("trusted_proxies", s.trusted_proxies);
    r.Text("tls_certificate_file", s.tls_certificate_file);
    r.Text("tls_private_key_file", s.tls_private_key_file);
    r.Text("log_level", s.log_level);
    r.Text("pictures_path", s.pictures_path);
    r.TextList("allowed_origins", s.allowed_origins);
    r.Finish();
  }
  if (const auto* t = Table(root, "store")) {
    TableReader r(*t, "store");
    r.Text("url", s.store_url);
    r.Bool("full_sync", s.store_full_sync);
    r.Int("pool_size", s.store_pool_size, 0, 1000);
    r.Int("prune_guests_after_days", s.prune_guests_after_days, 0, 100000);
    r.Int("replay_answers_kept_hours", s.replay_answers_kept_hours, 0, 1000000);
    r.Finish();
  }
  if (const auto* t = Table(root, "security")) {
    TableReader r(*t, "security");
    r.Text("aes_key", s.aes_key);
    r.Int("rate_limit_per_minute", s.rate_limit_per_minute, 1, 1000000);
    r.Int("rate_limit_burst", s.rate_limit_burst, 1, 1000000);
    r.Int("address_rate_limit_per_minute", s.address_rate_limit_per_minute, 1, 10000000);
    r.Int("address_rate_limit_burst", s.address_rate_limit_burst, 1, 10000000);
    // From one hour to 365 days; the default of 7 * 86400 = 604800 seconds lies between them.
    r.Int("token_lifetime_seconds", s.token_lifetime_seconds, 3600, 365 * 86400);
    r.Finish();
  }
  if (const auto* t = Table(root, "identity")) {
    TableReader r(*t, "identity");
    r.Text("secret", s.idp_secret);
    // From one minute to 30 days, which is 2592000 seconds.
    r.Int("token_ttl_seconds", s.idp_token_ttl_seconds, 60, 30 * 86400);
    r.Int("min_password_length", s.idp_min_password_length, 1, 128);
    r.Int("pbkdf2_iterations", s.idp_pbkdf2_iterations, 1000, 10000000);
    r.Int("account_failures", s.idp_account_failures, 1, 1000);
    r.Int("address_failures", s.idp_address_failures, 1, 100000);
    r.Int("failure_window_seconds", s.idp_failure_window_seconds, 1, 86400);
    r.Int("registrations_per_hour", s.idp_registrations_per_hour, 1, 1000000);
    r.Text("default_head_picture", s.default_head_picture);
    r.Finish();
  }
}

// Holds the checks that a range for a single number cannot express. It runs on the final values,
// defaults included, so a changed default must pass here too. The first problem found is thrown
// and later ones are not reported.
void Validate(const ServerSettings& s) {
  // size() counts bytes, not characters: sixteen characters of which one takes two bytes in UTF-8
  // make 17 bytes and are refused.
  if (s.aes_key.size() != protocol::AESEncryption::kKeySize) {
    throw ConfigError("security.aes_key: must be exactly 16 bytes");
  }
  // Empty is a valid choice and skips the length rule; a secret of 1 to 15 bytes is refused.
  if (!s.idp_secret.empty() && s.idp_secret.size() < 16) {
    throw ConfigError(
        "identity.secret: use at least 16 characters, or leave it empty for a random one kept with "
        "the store");
  }
  // The value earlier versions shipped as the default is public: proofs signed with it are
  // forgeable by anyone, so a configuration that still carries it is refused.
  if (s.idp_secret == "change-me-velotrix-idp-secret") {
    throw ConfigError(
        "identity.secret: this is the former built-in value, which anyone can read; remove the "
        "key (a random secret is kept with the store) or set your own");
  }
  if (!(s.public_base_url.starts_with("http://") || s.public_base_url.starts_with("https://"))) {
    throw ConfigError("server.public_base_url: must start with http:// or https://");
  }
  // Looks at single characters: digits and dots for IPv4, hexadecimal letters and colons for IPv6,
  // commas and spaces between addresses. A host name such as "proxy1" fails at its first letter.
  // An empty text passes, since the loop has nothing to look at.
  for (char c : s.trusted_proxies) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                    c == '.' || c == ':' || c == ',' || c == ' ';
    if (!ok) throw ConfigError("server.trusted_proxies: IP addresses separated by commas");
  }
  // The two empty() results differ exactly when one file is set without the other.
  if (s.tls_certificate_file.empty() != s.tls_private_key_file.empty()) {
    throw ConfigError(
        "server.tls_certificate_file and server.tls_private_key_file: set both or neither");
  }
  // empty() has to come first, because front() on an empty string is undefined. The two dots are
  // refused wherever they stand, so "/pictures/../x" fails and "/a..b" does too.
  if (s.pictures_path.empty() || s.pictures_path.front() != '/' ||
      s.pictures_path.find("..") != std::string::npos) {
    throw ConfigError("server.pictures_path: must be an absolute URL path such as /pictures");
  }
  for (const std::string& origin : s.allowed_origins) {
    // An entry with a trailing slash fails here at startup of the load, with the entry quoted in
    // the message, instead of staying in the list as a text that no browser sends.
    if (!IsWebOrigin(origin)) {
      throw ConfigError("server.allowed_origins: \"" + origin +
                        "\" is not an origin as a browser sends it (scheme, lowercase host, "
                        "optional port; no path or trailing /), e.g. https://play.example.com");
    }
  }
  static const char* kLevels[] = {"trace", "debug", "info", "warn", "error", "off"};
  bool known = false;
  // The comparison is exact, so "Info" and "warning" are both refused.
  for (const char* l : kLevels) known = known || s.log_level == l;
  if (!known) throw ConfigError("server.log_level: one of trace, debug, info, warn, error, off");
}

// Every text value is written as a TOML string, control characters escaped.
std::string Quote(const std::string& text) {
  return rules::TomlQuote(text);
}

}  // namespace

// Takes the text apart from the left: scheme, bracketed or plain host, then port. Nothing left
// over is ignored: a path, a "*" or a user name with "@" ends in one of the character checks and
// gives false.
bool IsWebOrigin(std::string_view origin) {
  std::string_view rest = origin;
  std::string_view default_port;
  if (rest.starts_with("https://")) {
    rest.remove_prefix(8);
    // Remembered for the port check, where spelling out the scheme's own port is refused.
    default_port = "443";
  } else if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
    default_port = "80";
  } else {
    return false;
  }
  std::string_view port;
  if (rest.starts_with("[")) {
    const auto close = rest.find(']');
    // The opening bracket is at index 0, so a closing one at index 1 means there is nothing
    // between them.
    if (close == std::string_view::npos || close == 1) return false;
    for (char c : rest.substr(1, close - 1)) {
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.')) {
        return false;
      }
    }
    rest.remove_prefix(close + 1);
    // After the bracket only a port may follow: "[::1]" and "[::1]:8080" go on, "[::1]x" stops
    // here and "[::1]:" two lines below.
    if (!rest.empty() && !rest.starts_with(":")) return false;
    if (!rest.empty()) port = rest.substr(1);
    if (!rest.empty() && port.empty()) return false;
  } else {
    const auto colon = rest.find(':');
    // Without a colon, find gives npos and substr then takes the whole rest as the host. With
    // several, the first one splits, so "a:80:90" leaves "80:90" to fail the digit check.
    const std::string_view host = rest.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = rest.substr(colon + 1);
      if (port.empty()) return false;
    }
    // The empty test guards front() and back(), which need at least one character.
    if (host.empty() || host.front() == '.' || host.front() == '-' || host.back() == '.') {
      return false;
    }
    for (char c : host) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) {
        return false;
      }
    }
  }
  if (!port.empty()) {
    if (port.size() > 5 || port.front() == '0' || port == default_port) return false;
    int n = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n > 65535) return false;
  }
  return true;
}

// The source is used for messages only; LoadConfigFile passes the path there. Problems from the
// parser, the settings and the rules reach the caller as ConfigError with that source in front.
Config LoadConfig(std::string_view toml_text, std::string_view source) {
  toml::table root;
  try {
    root = toml::parse(toml_text, source);
  } catch (const toml::parse_error& e) {
    const auto& b = e.source().begin;
    throw ConfigError(std::string(source) + ":" + std::to_string(b.line) + ":" +
                      std::to_string(b.column) + ": " + std::string(e.description()));
  }
  // Checks the top level, which TableReader does not see: a misspelt table such as [sever] would
  // otherwise be skipped and its settings lost without a word. "rules" is let through here for
  // RulesConfigFromToml below.
  for (const auto& [key, node] : root) {
    const std::string name(key.str());
    if (name != "server" && name != "store" && name != "security" && name != "identity" &&
        name != "rules") {
      throw ConfigError(std::string(source) + ": unknown table or key \"" + name + "\"" +
                        Where(node));
    }
  }
  Config config;
  try {
    ReadServer(root, config.server);
    // Follows ReadServer because it judges combinations of finished values, such as the two TLS
    // files.
    Validate(config.server);
    config.rules = rules::RulesConfigFromToml(root);
  } catch (const rules::RulesConfigError& e) {
    throw ConfigError(std::string(source) + ": " + e.what());
  } catch (const ConfigError& e) {
    throw ConfigError(std::string(source) + ": " + e.what());
  }
  return config;
}

Config LoadConfigFile(const std::string& path) {
  // Binary mode hands the bytes to the parser without line-end conversion.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigError("cannot read the configuration file " + path);
  std::ostringstream text;
  // An empty file inserts nothing and text.str() stays empty, which parses to an empty root and
  // keeps the server defaults.
  text << in.rdbuf();
  return LoadConfig(text.str(), path);
}

std::string DefaultConfigToml() {
  // The numbers and most texts come from this object, so changing an initializer in the header
  // changes the generated file with it. Settings printed as a literal "" or [] do not follow and
  // need a change here.
  const ServerSettings s;
  std::ostringstream o;
  // In TOML a key belongs to the last table header above it, so a new line must stand within its
  // own section. Texts with a value go through Quote; numbers are written bare.
  o << "# Velotrix server configuration. Every key shows its default; remove or change any.\n\n"
    << "[server]\n"
    << "# Address and port to listen on (--listen overrides them).\n"
    << "listen_host = " << Quote(s.listen_host) << "\n"
    << "listen_port = " << s.listen_port << "\n"
    << "# The address players reach this server at; picture addresses in answers start with "
       "it.\n"
    << "public_base_url = " << Quote(s.public_base_url) << "\n"
    << "# I/O threads; 0 means one per processor core.\n"
    << "io_threads = " << s.io_threads << "\n"
    << "# Handler threads; most wait for a commit they share. 0 means four per core, at least\n"
    << "# 16.\n"
    << "worker_threads = " << s.worker_threads << "\n"
    << "# Largest request body in bytes; larger requests get HTTP 413.\n"
    << "body_limit = " << s.body_limit << "\n"
    << "# Seconds a request may take to arrive, and an idle kept-alive connection may stay.\n"
    << "read_timeout_seconds = " << s.read_timeout_seconds << "\n"
    << "idle_timeout_seconds = " << s.idle_timeout_seconds << "\n"
    << "# Seconds a client may take to receive an answer; a client that stops reading is\n"
    << "# disconnected after this time.\n"
    << "write_timeout_seconds = " << s.write_timeout_seconds << "\n"
    << "# On SIGINT or SIGTERM, seconds that requests in flight may take to finish.\n"
    << "shutdown_grace_seconds = " << s.shutdown_grace_seconds << "\n"
    << "# On SIGINT or SIGTERM, seconds that /healthz already answers 503 \"stopping\" while\n"
    << "# requests are still served, so that a balancer stops sending new ones first (set it\n"
    << "# above the balancer's check interval times its failures before \"down\").\n"
    << "shutdown_drain_seconds = " << s.shutdown_drain_seconds << "\n"
    << "# /healthz answers 503 when the store has not answered within this many milliseconds.\n"
    << "health_timeout_ms = " << s.health_timeout_ms << "\n"
    << "# Open connections in total (0: as many as the descriptor limit allows, less 64), per\n"
    << "# remote address, and how many of the total are kept for addresses that have none\n"
    << "# open yet (so that a player starting the game always gets in).\n"
    << "max_connections = " << s.max_connections << "\n"
    << "max_connections_per_address = " << s.max_connections_per_address << "\n"
    << "connection_reserve = " << s.connection_reserve << "\n"
    << "# Threads that hash passwords (sign-in, payment-code upload), apart from the game's\n"
    << "# requests, and how many such requests may wait or run; more get HTTP 503.\n"
    << "hash_threads = " << s.hash_threads << "\n"
    << "hash_queue_limit = " << s.hash_queue_limit << "\n"
    << "# Balancers in front of the server (comma-separated addresses): for their connections\n"
    << "# the client is the last address of \"X-Forwarded-For\". Empty: trust no header.\n"
    << "trusted_proxies = \"\"\n"
    << "# PEM certificate chain and private key: with both set the server speaks HTTPS only.\n"
    << "# Behind a TLS-terminating balancer leave them empty (see the README).\n"
    << "tls_certificate_file = \"\"\n"
    << "tls_private_key_file = \"\"\n"
    << "# trace, debug, info, warn, error or off.\n"
    << "log_level = " << Quote(s.log_level) << "\n"
    << "# URL path under which the generated pictures are served.\n"
    << "pictures_path = " << Quote(s.pictures_path) << "\n"
    << "# Origins of pages served elsewhere that may call the game's paths (the browser game\n"
    << "# served by this server itself needs none), as a browser sends them, e.g.\n"
    << "# [\"https://play.example.com\"]. Every other origin gets no cross-origin answers.\n"
    << "allowed_origins = []\n\n"
    << "[store]\n"
    << "# sqlite:PATH or postgresql://USER@HOST:PORT/DB (--store overrides it); empty means\n"
    << "# " << DefaultStoreUrl() << "\n"
    << "url = \"\"\n"
    << "# true: every acknowledged change survives a power cut (slower); false: it survives a\n"
    << "# killed process.\n"
    << "full_sync = " << (s.store_full_sync ? "true" : "false") << "\n"
    << "# PostgreSQL: the connections this instance keeps at most (0: twice the cores, 8 to\n"
    << "# 64); mind the database's max_connections across all instances.\n"
    << "pool_size = " << s.store_pool_size << "\n"
    << "# Guests that never played (no account, no gold or ledger row, no level-up, no\n"
    << "# invitation or cash-out, not banned) are removed once none of their devices has been\n"
    << "# seen for this many days; 0 keeps them forever.\n"
    << "prune_guests_after_days = " << s.prune_guests_after_days << "\n"
    << "# A request with a \"uuid\" that is sent again gets its first answer again while that\n"
    << "# answer is kept: hours it is kept (a retry comes within minutes); 0 keeps them forever.\n"
    << "replay_answers_kept_hours = " << s.replay_answers_kept_hours << "\n\n"
    << "[security]\n"
    << "# The 16-character AES key of the \"param\" field; must match the game's setting.\n"
    << "aes_key = " << Quote(s.aes_key) << "\n"
    << "# Requests per player per minute, and how many may come at once.\n"
    << "rate_limit_per_minute = " << s.rate_limit_per_minute << "\n"
    << "rate_limit_burst = " << s.rate_limit_burst << "\n"
    << "# The same for requests without a player (start-up, sign-in), per remote address.\n"
    << "address_rate_limit_per_minute = " << s.address_rate_limit_per_minute << "\n"
    << "address_rate_limit_burst = " << s.address_rate_limit_burst << "\n"
    << "# Seconds an access token stays valid; every start-up issues a new one. A game left\n"
    << "# open longer than this meets \"session no longer valid\" once and starts again.\n"
    << "token_lifetime_seconds = " << s.token_lifetime_seconds << "\n\n"
    << "[identity]\n"
    << "# The key that signs the sign-in proofs of /idp/signin (at least 16 characters).\n"
    << "# Empty: the server creates a random secret on first start and keeps it with the store,\n"
    << "# shared by every instance on that store. A configured secret wins.\n"
    << "secret = \"\"\n"
    << "# Seconds a sign-in proof stays valid.\n"
    << "token_ttl_seconds = " << s.idp_token_ttl_seconds << "\n"
    << "min_password_length = " << s.idp_min_password_length << "\n"
    << "# PBKDF2-HMAC-SHA256 rounds of stored passwords.\n"
    << "pbkdf2_iterations = " << s.idp_pbkdf2_iterations << "\n"
    << "# Failed sign-ins allowed per name and per remote address within the window; beyond\n"
    << "# them sign-ins are refused (HTTP 429) until the window has passed. A device that signed\n"
    << "# in to the account before is counted on its own, so a stranger cannot lock the owner\n"
    << "# out of it.\n"
    << "account_failures = " << s.idp_account_failures << "\n"
    << "address_failures = " << s.idp_address_failures << "\n"
    << "failure_window_seconds = " << s.idp_failure_window_seconds << "\n"
    << "# New accounts per remote address per hour.\n"
    << "registrations_per_hour = " << s.idp_registrations_per_hour << "\n"
    << "# Picture of accounts that have none (a file of the generated pictures).\n"
    << "default_head_picture = " << Quote(s.default_head_picture) << "\n\n"
    << rules::RulesToml(rules::RulesConfig{});
  return o.str();
}

// Tries XDG_DATA_HOME, then HOME, then the working directory. With HOME=/home/user and no
// XDG_DATA_HOME the result is sqlite:/home/user/.local/share/velotrix/server.sqlite.
std::string DefaultStoreUrl() {
  std::string base;
  // A variable that is set but empty counts as unset; using it would give a path at the root of
  // the file system.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = ".";
  }
  return "sqlite:" + base + "/velotrix/server.sqlite";
}

}  // namespace server::core
