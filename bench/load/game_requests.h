// The bytes of the requests the game sends, for the programs that load a server with them
// (velotrix-load, server-bench): the form POST with the game's headers (libcurl's header set),
// the encrypted "param" field, the start-up's device text, a board and the full shop in a save.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/form.h"
#include "protocol/game_records.h"
#include "protocol/requests.h"

namespace load {

// The AES key the game and the server use unless configured otherwise.
inline constexpr std::string_view kDefaultAesKey = "q7wz2mx9rb4tne8p";

// The raw bytes of one form POST as the game sends it.
std::string PostBytes(std::string_view path, std::string_view token, std::string_view body,
                      std::string_view host = "127.0.0.1");

// The raw bytes of a JSON POST or a GET of the identity provider's paths (the sign-in page's
// script and the game's sign-in speak JSON to them). `bearer` adds an Authorization header.
std::string JsonPostBytes(std::string_view path, std::string_view json_body,
                          std::string_view host = "127.0.0.1");
std::string GetBytes(std::string_view target, std::string_view bearer = "",
                     std::string_view host = "127.0.0.1");

// The form body of an operation: `before` fields in plain text first, then "param".
template <typename T>
std::string Form(std::string_view key, const T& request, const protocol::FormFields& before = {}) {
  return protocol::EncodeForm(protocol::RequestForm(key, request, before));
}

// The device text of the game's desktop bridge for a device id.
std::string DeviceText(std::string_view device_id);

// The start-up request's form body for a device.
std::string AppStartForm(std::string_view key, std::string_view device_id, int language_code = 1);

// A GUID text unique to this process and `n`.
std::string Guid(std::uint64_t n);

// A board of `cars` cars on the first spaces, the best at level `best`, the others below it.
protocol::SaveObject GrowingBoard(int best, int cars, std::mt19937_64& random);

// A save of `board` with the shop list `shop` (every entry kept; its levels as given).
protocol::SaveGameInfoRequest SaveOf(int uid, const protocol::SaveObject& board,
                                     const std::vector<protocol::StoreCar>& shop, std::string coins,
                                     std::string earnings_per_second);

}  // namespace load
