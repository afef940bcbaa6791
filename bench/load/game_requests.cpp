/*
 * Builds the text of HTTP requests and the game records that go into them, without opening a
 * connection. A caller makes a record, such as a board wrapped into a save, encodes it with Form
 * and passes the result to PostBytes, which puts the headers around it. The builders keep no
 * state; randomness comes from the caller's generator. Paths, tokens and hosts are inserted as
 * given, so they must already be valid header text.
 */
#include "bench/load/game_requests.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace load {

std::string PostBytes(std::string_view path, std::string_view token, std::string_view body,
                      std::string_view host) {
  std::string r;
  // The extra 256 bytes leave room for the headers, so that the appends seldom have to reallocate.
  r.reserve(body.size() + 256);
  r.append("POST ").append(path).append(" HTTP/1.1\r\nHost: ").append(host);
  r.append("\r\nAccept: */*\r\nAPP: 8\r\nToken: ").append(token);
  r.append("\r\nlanguageCode: 1\r\nappVersion: 1.0.0\r\n");
  r.append("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: ");
  r.append(std::to_string(body.size())).append("\r\n\r\n").append(body);
  return r;
}

std::string JsonPostBytes(std::string_view path, std::string_view json_body,
                          std::string_view host) {
  std::string r;
  r.append("POST ").append(path).append(" HTTP/1.1\r\nHost: ").append(host);
  r.append("\r\nAccept: application/json\r\nContent-Type: application/json\r\nContent-Length: ");
  r.append(std::to_string(json_body.size())).append("\r\n\r\n").append(json_body);
  return r;
}

std::string GetBytes(std::string_view target, std::string_view bearer, std::string_view host) {
  std::string r;
  r.append("GET ").append(target).append(" HTTP/1.1\r\nHost: ").append(host);
  r.append("\r\nAccept: application/json\r\n");
  // An empty bearer leaves the header out altogether instead of sending one without a token.
  if (!bearer.empty()) r.append("Authorization: Bearer ").append(bearer).append("\r\n");
  r.append("\r\n");
  return r;
}

std::string DeviceText(std::string_view device_id) {
  return nlohmann::json{{"deviceId", device_id}, {"os", "Linux"}, {"screen", "1080x1920"}}.dump();
}

std::string AppStartForm(std::string_view key, std::string_view device_id, int language_code) {
  return Form(key, protocol::LanguageRequest{language_code}, {{"device", DeviceText(device_id)}});
}

std::string Guid(std::uint64_t n) {
  char text[40];
  // The mask keeps the last group at 12 digits, so numbers repeat after 2^48. Process 4660 with n
  // = 1 gives 00001234-0000-4000-8000-000000000001.
  std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012llx", static_cast<unsigned>(getpid()),
                static_cast<unsigned long long>(n & 0xffffffffffffull));
  return text;
}

protocol::SaveObject GrowingBoard(int best, int cars, std::mt19937_64& random) {
  protocol::SaveObject board;
  // At least one car, and at least one parking space left empty.
  cars = std::clamp(cars, 1, protocol::kParkingSpaces - 1);
  board.listCars.push_back({std::clamp(best, 0, protocol::kMaxCarIndex), 0});
  for (int s = 1; s < cars; ++s) {
    // With best 5 the other cars get 0 to 4. With best 0 the divisor becomes 1 instead of 0, and
    // they get 0 like the best one.
    const int below = static_cast<int>(random() % static_cast<std::uint64_t>(std::max(1, best)));
    board.listCars.push_back({below, s});
  }
  return board;
}

protocol::SaveGameInfoRequest SaveOf(int uid, const protocol::SaveObject& board,
                                     const std::vector<protocol::StoreCar>& shop, std::string coins,
                                     std::string earnings_per_second) {
  protocol::SaveGameInfoRequest save;
  save.uid = uid;
  save.gameInfo = protocol::WriteGameInfo(board);
  save.goodsInfo = protocol::WriteGoodsInfo(shop);
  save.useCarId = 0;
  save.coin = std::move(coins);
  save.earningsSpeed = std::move(earnings_per_second);
  save.speedCountDown = 0;
  save.boxNum = 0;
  return save;
}

}  // namespace load
