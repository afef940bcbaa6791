// The server's whole request handling in process: a fuzzed request (its path, its headers and
// its JSON text, encrypted into "param" as the game sends it, or a raw body) goes through the
// service to its answer, on a private in-memory store with one player already started. The
// server must answer every input with a clear status and never fail inside (HTTP 500).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/aes_encryption.h"
#include "protocol/answer.h"
#include "protocol/form.h"
#include "server/core/clock.h"
#include "server/core/service.h"
#include "server/store/store.h"

namespace {

using server::core::IncomingRequest;

struct Fixture {
  std::shared_ptr<server::core::ManualClock> clock = std::make_shared<server::core::ManualClock>();
  std::unique_ptr<server::core::Service> service;
  std::vector<std::string> paths;
  std::int64_t uid = 0;
  std::string token;
  std::string key;

  Fixture() {
    server::core::Config config;
    config.server.log_level = "off";
    config.server.idp_pbkdf2_iterations = 1000;
    config.server.rate_limit_burst = 1000000;
    config.server.rate_limit_per_minute = 1000000;
    config.server.address_rate_limit_burst = 1000000;
    config.server.address_rate_limit_per_minute = 1000000;
    key = config.server.aes_key;
    service = std::make_unique<server::core::Service>(
        config, server::store::OpenSqliteStore(":memory:"), clock, 1);
    for (const auto& [path, route] : service->router().routes()) paths.push_back(path);
    for (const char* p : {"/idp/signin", "/idp/me", "/healthz", "/metrics", "/pictures/head.png"}) {
      paths.emplace_back(p);
    }
    paths.push_back(service->config().rules.account.payout.upload_path);

    const std::string device =
        R"({"deviceId":"00000000-0000-4000-8000-000000000001","os":"Linux"})";
    auto reply = service->Handle(Post("/comm/appstart", R"({"languageCode":1})", device));
    const auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    uid = answer["data"]["userInfo"]["uid"].get<std::int64_t>();
    token = answer["data"]["userInfo"]["token"].get<std::string>();
  }

  IncomingRequest Post(const std::string& path, const std::string& text,
                       const std::string& device = "") const {
    IncomingRequest r;
    r.method = "POST";
    r.target = path;
    r.peer = "127.0.0.1";
    protocol::FormFields form;
    if (!device.empty()) form.emplace_back("device", device);
    form.emplace_back("param", protocol::AESEncryption::Encrypt(key, text));
    r.body = protocol::EncodeForm(form);
    r.headers = {{"APP", "8"}, {"languageCode", "1"}, {"appVersion", "1.0.0"}};
    return r;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  if (size < 2) return 0;
  const std::string& path = fixture.paths[data[0] % fixture.paths.size()];
  const std::uint8_t mode = data[1];
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  // Bit 2: the request names the started player (as the game's requests do).
  if (mode & 4) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_object() && !j.contains("uid")) {
      j["uid"] = fixture.uid;
      text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
  }
  IncomingRequest request;
  if ((mode & 1) || !protocol::IsValidUtf8(text)) {
    // Bit 0: the body as it came, for the form parser and the pages.
    request.method = (mode & 8) ? "GET" : "POST";
    request.target = path;
    request.peer = "127.0.0.1";
    request.body = text;
    request.headers = {
        {"Content-Type", (mode & 16) ? "application/json" : "multipart/form-data; boundary=x"}};
  } else {
    request = fixture.Post(path, text, (mode & 16) ? text : "");
  }
  // Bit 1: the started player's token.
  if (mode & 2) request.headers.emplace_back("Token", fixture.token);
  if (mode & 32) request.headers.emplace_back("Authorization", "Bearer " + text.substr(0, 300));

  const server::core::Reply reply = fixture.service->Handle(request);
  if (reply.status == 500) __builtin_trap();  // a failure inside the server
  if (reply.status == 200 && fixture.service->router().Find(path) && request.method == "POST") {
    if (!protocol::ParseAnswer(reply.body)) __builtin_trap();
  }
  // Time moves on, so that daily periods, lifetimes and waits change too.
  fixture.clock->AdvanceSeconds(mode >> 6);
  return 0;
}
