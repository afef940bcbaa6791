#include "server/core/service.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "protocol/aes_encryption.h"
#include "protocol/answer.h"
#include "protocol/form.h"
#include "server/api/account_pages.h"
#include "server/api/handlers.h"
#include "server/api/idp_authorize.h"
#include "server/api/payment_code.h"
#include "server/core/identity.h"
#include "server/core/log_sink.h"
#include "server/core/metrics.h"
#include "server/core/pictures.h"
#include "server/core/rate_limits.h"

namespace server::core {

using store::Value;

namespace {

Value I(std::int64_t v) {
  return v;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A refusal of the request itself, answered with an HTTP status and a one-line reason.
Reply Plain(int status, std::string_view reason) {
  Reply r;
  r.status = status;
  r.content_type = "text/plain; charset=utf-8";
  r.body = std::string(reason);
  // One line of text: a reason never carries line breaks or other control bytes from the input.
  for (char& c : r.body) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = ' ';
  }
  r.body += "\n";
  return r;
}

Reply Json(int status, const nlohmann::ordered_json& body) {
  Reply r;
  r.status = status;
  r.body = body.dump();
  return r;
}

Reply AnswerReply(const std::string& text) {
  Reply r;
  r.body = text;
  return r;
}

// A response to an answer code, for the log and the metrics.
int CodeOf(const std::string& answer_text) {
  auto j = nlohmann::json::parse(answer_text, nullptr, false);
  if (j.is_object() && j.contains("code") && j["code"].is_number_integer()) {
    return j["code"].get<int>();
  }
  return -1;
}

std::optional<std::string> QueryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const auto eq = piece.find('=');
    if (piece.substr(0, eq) != name) continue;
    if (eq == std::string_view::npos) return std::string();
    return protocol::FormUnescape(piece.substr(eq + 1));
  }
  return std::nullopt;
}

// True when a text anywhere in `value` (a member name included) holds a NUL byte.
bool HoldsNul(const nlohmann::json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().find('\0') != std::string::npos;
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (key.find('\0') != std::string::npos || HoldsNul(member)) return true;
    }
  } else if (value.is_array()) {
    for (const auto& element : value) {
      if (HoldsNul(element)) return true;
    }
  }
  return false;
}

// Thrown inside a transaction to undo it after the answer has been captured.
struct Undo {};

struct RefusalTexts {
  rules::LocalText session{"登录已失效，请重新启动游戏。",
                           "Your session is no longer valid. Please restart the game."};
  rules::LocalText banned{"该账号已被封禁。", "This account has been banned."};
};

}  // namespace

std::optional<std::string> IncomingRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (EqualsIgnoringCase(k, name)) return v;
  }
  return std::nullopt;
}

// The probe behind /healthz: one thread asks the store, so that a store that hangs makes
// /healthz fail after the time-out instead of holding its callers (and the balancer's checks)
// with it. Callers that arrive while a probe runs share its answer.
struct Service::Health {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread thread;
  bool stop = false;
  bool running = false;
  std::uint64_t wanted = 0;  // probes asked for
  std::uint64_t done = 0;    // the last probe answered
  bool ok = false;
  std::string why;
};

Service::Service(Config config, std::unique_ptr<store::Store> store,
                 std::shared_ptr<const Clock> clock, std::uint64_t seed)
    : config_(std::move(config)),
      store_(std::move(store)),
      clock_(std::move(clock)),
      seeds_(seed),
      metrics_(std::make_unique<Metrics>()),
      health_(std::make_unique<Health>()) {
  if (!clock_) clock_ = std::make_shared<SystemClock>();
  read_charges_ =
      std::make_unique<ReadCharges>(*store_, [clock = clock_] { return clock->NowMillis(); });
  identity_ = std::make_unique<IdentityProvider>(config_.server, *clock_);
  pictures_ = std::make_unique<Pictures>(config_);
  log_ = std::make_shared<spdlog::logger>("velotrix-server",
                                          std::make_shared<BufferedLogSink>(STDERR_FILENO));
  log_->set_level(spdlog::level::from_str(config_.server.log_level));
  log_->set_pattern("%Y-%m-%dT%H:%M:%S.%e %l %v");
  store_->Migrate(api::AllMigrations());
  if (config_.server.idp_secret.empty()) {
    // Never logged: it signs every sign-in proof.
    config_.server.idp_secret = StoredSecret(*store_, "identity", clock_->NowSeconds());
  }
  api::RegisterAllHandlers(router_);
  api::RegisterAccountPages(router_, config_.rules);
}

Service::~Service() {
  {
    std::lock_guard lock(health_->mutex);
    health_->stop = true;
  }
  health_->changed.notify_all();
  if (health_->thread.joinable()) health_->thread.join();
}

void Service::FlushReadCharges() {
  read_charges_->Flush();
}

void Service::SetDraining(bool draining) {
  draining_ = draining;
}

Reply Service::CheckHealth() {
  if (draining_) return Plain(503, "stopping: this instance takes no new requests");
  Health& h = *health_;
  std::unique_lock lock(h.mutex);
  if (!h.thread.joinable()) {
    h.thread = std::thread([this, &h] {
      std::unique_lock probe_lock(h.mutex);
      for (;;) {
        h.changed.wait(probe_lock, [&h] { return h.stop || h.wanted > h.done; });
        if (h.stop) return;
        const std::uint64_t probe = h.wanted;
        h.running = true;
        probe_lock.unlock();
        std::string why;
        const bool ok = store_->Healthy(&why);
        probe_lock.lock();
        h.running = false;
        h.ok = ok;
        h.why = std::move(why);
        h.done = probe;
        h.changed.notify_all();
      }
    });
  }
  if (!h.running) {
    ++h.wanted;
    h.changed.notify_all();
  }
  const std::uint64_t mine = h.wanted;
  const auto limit = std::chrono::milliseconds(config_.server.health_timeout_ms);
  if (!h.changed.wait_for(lock, limit, [&h, mine] { return h.done >= mine; })) {
    return Plain(503, "store unavailable: no answer within " +
                          std::to_string(config_.server.health_timeout_ms) + " ms");
  }
  if (!h.ok) return Plain(503, "store unavailable: " + h.why);
  return Plain(200, "ok");
}

bool Service::Allow(const std::string& key, std::int64_t now_ms, int per_minute, int burst) {
  bool allowed = false;
  store_->TransactLoose(
      [&](store::Tx& tx) { allowed = TakeRequest(tx, key, now_ms, per_minute, burst); });
  return allowed;
}

Reply Service::Handle(const IncomingRequest& request) {
  const auto started = std::chrono::steady_clock::now();
  std::string_view target = request.target;
  const auto q = target.find('?');
  const std::string_view path = target.substr(0, q);
  const std::string_view query = q == std::string_view::npos ? "" : target.substr(q + 1);

  std::string label = "other";
  std::int64_t uid = 0;
  int code = -1;
  Reply reply;
  try {
    reply = Dispatch(request, path, query, label, uid, code);
  } catch (const std::exception& e) {
    log_->error(
        "{{\"path\":\"{}\",\"error\":{}}}", label,
        nlohmann::json(e.what()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    reply = Plain(500, "internal error");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  LogRequest(label, request.method, uid, reply.status, code, seconds);
  return reply;
}

bool Service::HashesPasswords(const IncomingRequest& request) const {
  if (request.method != "POST") return false;
  const std::string_view path =
      std::string_view(request.target).substr(0, request.target.find('?'));
  // Every POST outside the game's protocol paths: the sign-in, the payment-code upload and the
  // account pages all check a password, and no game request is among them.
  return router_.Find(path) == nullptr;
}

bool Service::Quick(const IncomingRequest& request) const {
  if (request.method != "POST") return false;
  const Route* route =
      router_.Find(std::string_view(request.target).substr(0, request.target.find('?')));
  return route != nullptr && route->options.read_only;
}

void Service::RecordRefused(std::string_view method, std::string_view target, int status) {
  const std::string_view path = target.substr(0, target.find('?'));
  // Only known paths become labels: a label per arbitrary target would grow without bound.
  std::string label = "other";
  if (const Route* route = router_.Find(path)) label = route->path;
  LogRequest(label, method, 0, status, -1, 0.0);
}

void Service::LogRequest(std::string_view label, std::string_view method, std::int64_t uid,
                         int status, int code, double seconds) {
  metrics_->Record(std::string(label), status, code, seconds);
  if (!log_->should_log(spdlog::level::info)) return;
  // Written directly, in the order and form of a JSON object. The method comes from outside:
  // it is written as an escaped JSON text, never as it was sent (the label too, for safety).
  fmt::memory_buffer line;
  const auto text = [&line](std::string_view value) {
    line.push_back('"');
    for (char c : value) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        line.push_back('\\');
        line.push_back(c);
      } else if (u < 0x20 || u >= 0x7f) {
        fmt::format_to(std::back_inserter(line), "\\u{:04x}", static_cast<unsigned>(u));
      } else {
        line.push_back(c);
      }
    }
    line.push_back('"');
  };
  line.append(std::string_view("{\"path\":"));
  text(label);
  fmt::format_to(std::back_inserter(line), ",\"uid\":{},\"status\":{},\"code\":{},\"ms\":{:.2f},",
                 uid, status, code, seconds * 1000);
  line.append(std::string_view("\"method\":"));
  text(method);
  line.push_back('}');
  log_->log(spdlog::level::info, spdlog::string_view_t(line.data(), line.size()));
}

Reply Service::Dispatch(const IncomingRequest& request, std::string_view path,
                        std::string_view query, std::string& label, std::int64_t& uid, int& code) {
  const bool get = request.method == "GET" || request.method == "HEAD";
  if (path == "/healthz") {
    label = "/healthz";
    return CheckHealth();
  }
  if (path == "/metrics") {
    label = "/metrics";
    Reply r;
    r.content_type = "text/plain; version=0.0.4; charset=utf-8";
    r.body = metrics_->Text();
    return r;
  }
  const std::string& pictures = config_.server.pictures_path;
  if (path.size() > pictures.size() + 1 && path.starts_with(pictures) &&
      path[pictures.size()] == '/') {
    label = pictures;
    if (!get) return Plain(405, "pictures are read with GET");
    const std::string_view name = path.substr(pictures.size() + 1);
    Reply r;
    if (const std::string* png = pictures_->Find(name)) {
      r.content_type = "image/png";
      r.body = *png;
      r.headers.emplace_back("Cache-Control", "public, max-age=86400");
      return r;
    }
    if (name.starts_with(api::kPaymentCodeFolder)) {
      if (auto uploaded =
              api::FindPaymentCode(*store_, name.substr(api::kPaymentCodeFolder.size()))) {
        r.content_type = uploaded->content_type;
        r.body = std::move(uploaded->bytes);
        r.headers.emplace_back("Cache-Control", "private, max-age=300");
        return r;
      }
    }
    return Plain(404, "no such picture");
  }
  if (path == config_.rules.account.payout.upload_path) {
    label = std::string(path);
    if (request.method == "POST" && !Allow("s" + request.peer, clock_->NowMillis(),
                                           config_.server.address_rate_limit_per_minute,
                                           config_.server.address_rate_limit_burst)) {
      return Plain(429, "too many requests; slow down");
    }
    return api::PaymentCodePage(request, query, *store_, *identity_, config_, clock_->NowSeconds());
  }
  if (path == "/idp/signin") {
    label = "/idp/signin";
    if (request.method != "POST") return Plain(405, "sign in with POST");
    return HandleSignIn(request);
  }
  if (path == api::kAuthorizePath || path == api::kTokenPath) {
    // The browser sign-in shares the sign-in's limit per address.
    label = std::string(path);
    const bool token = path == api::kTokenPath;
    if (request.method != "POST" && (token || !get)) return Plain(405, "method not allowed");
    if (request.method == "POST" && !Allow("s" + request.peer, clock_->NowMillis(),
                                           config_.server.address_rate_limit_per_minute,
                                           config_.server.address_rate_limit_burst)) {
      return Plain(429, "too many requests; slow down");
    }
    if (token) {
      return api::TokenExchange(request, *store_, *identity_, config_.server.idp_token_ttl_seconds,
                                clock_->NowSeconds());
    }
    return api::AuthorizePage(request, query, *store_, *identity_, clock_->NowSeconds());
  }
  if (path == "/idp/me") {
    label = "/idp/me";
    if (!get) return Plain(405, "read the profile with GET");
    return HandleMe(request, query);
  }
  if (const PageHandler* page = router_.FindPage(path)) {
    label = std::string(path);
    if (!get) return Plain(405, "pages are read with GET");
    int language = 1;
    auto lang = QueryValue(query, "languageCode");
    if (!lang) lang = QueryValue(query, "lang");
    if (lang && (*lang == "0" || *lang == "zh")) language = 0;
    PageRequest pr{path, query, language, config_.rules, config_.server};
    Page p = (*page)(pr);
    Reply r;
    r.status = p.status;
    r.content_type = p.content_type;
    r.body = std::move(p.body);
    return r;
  }
  if (const Route* route = router_.Find(path)) {
    label = route->path;
    if (request.method != "POST") return Plain(405, "the protocol's paths take a form POST");
    return HandleProtocol(*route, request, uid, code);
  }
  return Plain(400, "unknown path");
}

Reply Service::HandleProtocol(const Route& route, const IncomingRequest& http, std::int64_t& uid,
                              int& code) {
  std::string error;
  auto form = protocol::DecodeForm(http.body, &error);
  if (!form) return Plain(400, "the form is malformed: " + error);
  auto param = protocol::FindFormField(*form, "param");
  if (!param) return Plain(400, "the form has no \"param\" field");
  auto text = protocol::AESEncryption::TryDecrypt(config_.server.aes_key, *param, &error);
  if (!text) return Plain(400, "\"param\" cannot be decrypted: " + error);
  // The JSON reader stops at a NUL byte as at the end of the text: what follows one would be
  // ignored, so such a text is not exactly one JSON value.
  if (text->find('\0') != std::string::npos) {
    return Plain(400, "\"param\" is not exactly one JSON value (it holds a NUL byte)");
  }
  if (JsonDepth(*text) > kMaxJsonDepth) return Plain(400, "\"param\" nests too deeply");
  const nlohmann::json request = nlohmann::json::parse(*text, nullptr, false);
  if (request.is_discarded() || !request.is_object()) {
    return Plain(400, "\"param\" is not a JSON object");
  }
  // Members that carry JSON texts of their own (the board, the shop, "userInfo") are read the
  // same way: a NUL byte in any text of the request is refused.
  if (HoldsNul(request)) return Plain(400, "a text of the request holds a NUL byte");

  const std::int64_t now_ms = clock_->NowMillis();
  const std::string token = http.Header("Token").value_or("");
  // Each run of the request's transaction draws from the same seed: a run that the store
  // repeats after a conflict decides as the first one would have on the same rows.
  const std::uint64_t seed = seeds_.Next();
  Random random(seed);
  // A context for reading the request's members before the transaction; the handler gets
  // its own with the open transaction.
  struct NoTx final : store::Tx {
    std::int64_t Exec(std::string_view, const store::Params&) override {
      throw store::StoreError("no transaction");
    }
    std::vector<store::Row> Query(std::string_view, const store::Params&) override {
      throw store::StoreError("no transaction");
    }
  } no_tx;
  Context reader{route.path, 0,     request,       *form,          1,     "", "", now_ms / 1000,
                 now_ms,     no_tx, config_.rules, config_.server, random};

  int language = 1;
  std::string uuid;
  try {
    if (auto l = reader.OptInt("languageCode")) {
      language = *l == 0 ? 0 : 1;
    } else if (auto h = http.Header("languageCode")) {
      language = *h == "0" ? 0 : 1;
    }
    if (route.options.needs_player) {
      uid = reader.Int("uid", 1, INT64_MAX);
    } else {
      // A path that needs no player still checks the token of a uid the request names.
      uid = reader.OptInt("uid", 0, INT64_MAX).value_or(0);
    }
    if (route.options.idempotent) {
      uuid = reader.String("uuid");
      if (!IsGuid(uuid)) throw BadInput("\"uuid\" is not a GUID");
    } else if (auto u = reader.OptString("uuid")) {
      // Paths that do not replay answers still refuse a malformed request id.
      if (!IsGuid(*u)) throw BadInput("\"uuid\" is not a GUID");
      uuid = *u;
    }
  } catch (const BadInput& e) {
    return Plain(400, e.what());
  }
  std::transform(uuid.begin(), uuid.end(), uuid.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });

  // A player's bucket is keyed by its token too, so that requests naming someone else's uid
  // without that player's token cannot use up that player's allowance. The buckets live in the
  // store: every instance on it draws from the same allowance.
  const auto& limits = config_.server;
  const std::string bucket =
      uid ? "u" + std::to_string(uid) + ":" + Sha256Hex(token).substr(0, 16) : "a" + http.peer;
  const int per_minute = uid ? limits.rate_limit_per_minute : limits.address_rate_limit_per_minute;
  const int burst = uid ? limits.rate_limit_burst : limits.address_rate_limit_burst;
  auto too_many = [] {
    Reply r = Plain(429, "too many requests; slow down");
    r.headers.emplace_back("Retry-After", "1");
    return r;
  };

  const std::string fingerprint =
      route.options.idempotent ? Sha256Hex(route.path + "\n" + request.dump()) : "";
  static const RefusalTexts kTexts;
  std::string answer_text;
  std::optional<int> answer_code;  // known unless the answer is a replay of a stored text
  enum class Outcome { kAnswer, kConflict, kLimited } outcome = Outcome::kAnswer;
  // Whether the request's share of its bucket has been committed (taken in its transaction, or
  // counted among the read charges for a read-only request).
  bool charged = route.options.read_only;
  bool read_counted = false;
  // On a store whose writers run at once, a writing request pays before its transaction, in
  // a loose one of its own: the allowance rows then never take part in the serialisable
  // transactions' conflicts (a request's work that has to run again is not charged again).
  // On a store that writes one transaction at a time, paying inside it costs nothing more.
  const bool pays_apart = !charged && store_->ConcurrentWrites();
  if (pays_apart) {
    charged = true;
    if (!Allow(bucket, now_ms, per_minute, burst)) return too_many();
  }
  // The request's own checks run here, outside the serialised transaction; a refusal is kept
  // and answered inside it, after the token and ban checks, as the handler would have.
  Handler prepared;
  std::exception_ptr prepare_error;
  if (route.prepare) {
    try {
      if (route.options.reads_first) {
        store_->Read([&](store::Tx& tx) {
          Context before{route.path,    0,      request, *form,         language,       "",    uuid,
                         now_ms / 1000, now_ms, tx,      config_.rules, config_.server, random};
          prepared = route.prepare(before);
        });
      } else {
        prepared = route.prepare(reader);
      }
    } catch (...) {
      prepare_error = std::current_exception();
    }
  }
  // Takes the request's share after its transaction rolled back, so that requests that are
  // refused and undone still count against the allowance.
  auto charge_after_rollback = [&] {
    if (charged) return;
    charged = true;
    try {
      Allow(bucket, now_ms, per_minute, burst);
    } catch (const std::exception&) {
      // The store failed; the request's own failure is what gets reported.
    }
  };
  try {
    const std::function<void(store::Tx&)> work = [&](store::Tx& tx) {
      // The work may run again (a store that retries a transaction): only its last run counts.
      answer_text.clear();
      answer_code.reset();
      outcome = Outcome::kAnswer;
      random = Random(seed);
      // A read transaction cannot write the bucket: a read-only request is counted by the
      // charges this process writes in batches, once (the work may run again).
      if (route.options.read_only) {
        if (!read_counted) {
          if (!read_charges_->Take(tx, bucket, now_ms, per_minute, burst)) {
            outcome = Outcome::kLimited;
            return;
          }
          read_counted = true;
        }
      } else if (!pays_apart && !TakeRequest(tx, bucket, now_ms, per_minute, burst)) {
        outcome = Outcome::kLimited;
        return;
      }
      std::optional<Player> player;
      if (uid != 0) {
        const auto check =
            CheckAccessToken(tx, token, uid, now_ms / 1000, config_.server.token_lifetime_seconds);
        if (check.valid()) player = Players(tx).Find(uid);
        if (!player) {
          answer_code = protocol::kQuitCode;
          answer_text =
              protocol::WriteAnswer(protocol::kQuitCode, check.RefusalText().In(language));
          return;
        }
        if (player->banned) {
          answer_code = protocol::kQuitCode;
          answer_text = protocol::WriteAnswer(protocol::kQuitCode, kTexts.banned.In(language),
                                              {{"loginState", 2}});
          return;
        }
      }
      if (route.options.idempotent) {
        auto row = tx.QueryOne(
            "SELECT fingerprint, answer FROM request_replays WHERE uid = ? AND uuid = ?",
            {I(uid), uuid});
        if (row) {
          if (row->Text(0) == fingerprint) {
            answer_text = row->Text(1);
          } else {
            outcome = Outcome::kConflict;
          }
          return;
        }
      }
      Context ctx{route.path, uid,           request,
                  *form,      language,      http.Header("appVersion").value_or(""),
                  uuid,       now_ms / 1000, now_ms,
                  tx,         config_.rules, config_.server,
                  random,     token};
      // The handler starts from the player as found here (one read of the row less).
      if (player) ctx.player_found = &*player;
      if (prepare_error) std::rethrow_exception(prepare_error);
      Answer answer = prepared ? prepared(ctx) : route.handler(ctx);
      answer_text = protocol::WriteAnswer(answer.code, answer.msg, answer.data);
      answer_code = answer.code;
      if (answer.rollback) throw Undo{};
      if (route.options.idempotent) {
        tx.Exec(
            "INSERT INTO request_replays (uid, uuid, path, fingerprint, answer, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {I(uid), uuid, route.path, fingerprint, answer_text, I(now_ms / 1000)});
      }
    };
    if (route.options.read_only) {
      store_->Read(work);
    } else {
      store_->Transact(work);
      charged = true;
    }
  } catch (const Undo&) {
    charge_after_rollback();
  } catch (const BadInput& e) {
    charge_after_rollback();
    return Plain(400, e.what());
  } catch (...) {
    charge_after_rollback();
    throw;
  }
  if (outcome == Outcome::kLimited) return too_many();
  if (outcome == Outcome::kConflict) {
    return Plain(409, "this \"uuid\" was already used for a different request");
  }
  code = answer_code ? *answer_code : CodeOf(answer_text);
  return AnswerReply(answer_text);
}

Reply Service::HandleSignIn(const IncomingRequest& request) {
  const auto body =
      JsonDepth(request.body) > kMaxJsonDepth || request.body.find('\0') != std::string::npos
          ? nlohmann::json(nullptr)
          : nlohmann::json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains("name") ||
      !body["name"].is_string() || !body.contains("password") || !body["password"].is_string()) {
    return Plain(400, "expected a JSON object {\"name\", \"password\"} of two texts");
  }
  const std::int64_t now_ms = clock_->NowMillis();
  if (!Allow("s" + request.peer, now_ms, config_.server.address_rate_limit_per_minute,
             config_.server.address_rate_limit_burst)) {
    return Plain(429, "too many requests; slow down");
  }
  IdentityProvider::SignInFrom from{request.peer, ""};
  if (body.contains("device_token") && body["device_token"].is_string()) {
    from.device_token = body["device_token"].get<std::string>();
  }
  auto result = identity_->SignIn(*store_, body["name"].get<std::string>(),
                                  body["password"].get<std::string>(), true, from);
  using O = IdentityProvider::Outcome;
  switch (result.outcome) {
    case O::kSignedIn:
    case O::kRegistered:
      return Json(200, {{"access_token", result.access_token},
                        {"expires_in", result.expires_in},
                        {"device_token", result.device_token}});
    case O::kBadInput:
      return Json(400, {{"error", result.error}});
    case O::kThrottled: {
      Reply r = Json(429, {{"error", result.error}});
      r.headers.emplace_back("Retry-After", std::to_string(result.retry_after));
      return r;
    }
    case O::kWrongPassword:
      break;
  }
  Reply r = Json(401, {{"error", result.error}});
  r.headers.emplace_back("WWW-Authenticate", "Bearer");
  return r;
}

Reply Service::HandleMe(const IncomingRequest& request, std::string_view query) {
  const std::string auth = request.Header("Authorization").value_or("");
  std::string proof;
  if (auth.size() > 7 && EqualsIgnoringCase(std::string_view(auth).substr(0, 7), "Bearer ")) {
    proof = auth.substr(7);
  } else if (auto t = QueryValue(query, "access_token")) {
    proof = *t;
  }
  std::string why = "no bearer token";
  auto claims = proof.empty() ? std::nullopt : identity_->Verify(proof, &why);
  if (!claims) {
    Reply r = Json(401, {{"error", why}});
    r.headers.emplace_back("WWW-Authenticate", "Bearer");
    return r;
  }
  std::string fields = QueryValue(query, "fields").value_or("id,name,picture");
  auto wants = [&](std::string_view f) {
    std::string_view rest = fields;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      if (rest.substr(0, comma) == f) return true;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    return false;
  };
  nlohmann::ordered_json me = nlohmann::ordered_json::object();
  if (wants("id")) me["id"] = claims->id;
  if (wants("name")) me["name"] = claims->name;
  if (wants("picture")) {
    std::string base = config_.server.public_base_url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    me["picture"] = {{"data",
                      {{"url", base + config_.server.pictures_path + "/" +
                                   config_.server.default_head_picture}}}};
  }
  return Json(200, me);
}

}  // namespace server::core
