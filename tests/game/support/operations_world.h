// The world of the operation tests: a CenterWorld with a known player (uid 42), and the table
// of every framed operation with its request, a complete successful answer and what that
// answer stores.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "net_world.h"
#include "protocol/aes_encryption.h"
#include "protocol/answer.h"
#include "protocol/form.h"
#include "protocol/requests.h"

namespace game::testing {

class OpsWorld : public CenterWorld {
 public:
  OpsWorld() {
    game::UserInfo player;
    player.uid = 42;
    player.token = "tok-0";
    UserData::Of(engine()).SetUserInfo(player);
    NetConfig::Of(engine()).Token = "tok-0";
    NetConfig::Of(engine()).AndroidDeviceInfo = R"({"deviceId":"dev 1&2"})";
  }

  UserData& store() { return UserData::Of(engine()); }

  // Answers the next request with `code`, `msg` and `data`.
  void Answer(int code, const std::string& msg = "", const nlohmann::json& data = {}) {
    server.Enqueue({200, protocol::WriteAnswer(code, msg, nlohmann::ordered_json(data))});
  }

  protocol::FormFields Form(std::size_t i) const {
    return protocol::DecodeForm(server.requests().at(i).body).value();
  }
  // The decrypted "param" of the i-th request, compact.
  std::string Param(std::size_t i) const {
    const auto param = protocol::ReadRequestParam(protocol::AESEncryption::DEFAULT_KEY, Form(i));
    return param ? param->dump() : "<unreadable>";
  }
};

struct OperationCase {
  std::string name;
  std::function<void(CommunicationCenter&)> call;
  CommunicateState CommunicationCenter::*state;
  std::string path;
  // The decrypted "param" with the language set to Chinese (code 0).
  std::string param;
  // A complete successful answer (code 1).
  std::string msg;
  nlohmann::json data;
  // Members of "data" whose absence ends the answer without storing anything.
  std::vector<std::string> required;
  // Checks what the successful answer stored.
  std::function<void(OpsWorld&)> stored;
};

// Every operation that runs in the frame.
std::vector<OperationCase> FramedOperations();

}  // namespace game::testing
