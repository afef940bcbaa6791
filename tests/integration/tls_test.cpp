// The game over HTTPS: its network stack takes an https server address, libcurl checks the
// server's certificate, and the start-up goes through to the server speaking TLS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/core/user_data.h"
#include "game/net/communication_center.h"
#include "game/net/http_client.h"
#include "game/net/net_config.h"
#include "game/net/network_communication.h"
#include "game/net/reminder.h"
#include "game/platform/app_settings.h"
#include "tests/integration/support/game_client.h"
#include "tests/server/support/harness.h"

namespace {

using game::CommunicateState;

// Runs the sign-in request over HTTPS three times against one server with a self-signed
// certificate, changing how the client learns of the certificate authority. The first game gets
// the address and authority file directly, the second through the program's settings, the third
// gets the address alone and must fail. Each block builds its own `Game`, whose constructor sets a
// plain http address, so the https one has to replace it before the first request.
TEST(Tls, TheGameStartsUpOverHttpsAndRefusesAnUntrustedServer) {
  const std::string dir = server::testing::NewTempDir();
  const auto cert = server::testing::MakeSelfSignedCertificate(dir);
  {
    server::testing::TestServer server({.configure = [&](server::core::Config& c) {
      c.server.tls_certificate_file = cert.certificate_file;
      c.server.tls_private_key_file = cert.private_key_file;
    }});
    const std::string address = "https://127.0.0.1:" + std::to_string(server.port());
    {
      game::testing::Game game(server, "6f1c2a4e-8b3d-4e5f-9a7b-1c2d3e4f5a70");
      auto& config = game::NetConfig::Of(*game.eng);
      config.protocol.domainName = address;
      EXPECT_FALSE(config.protocol.Problem().has_value());
      // A self-signed certificate is its own authority, so the server's certificate file doubles
      // as the CA file.
      game::NetworkCommunication::Client(*game.eng).SetCaFile(cert.certificate_file);
      game::CommunicationCenter& c = *game.center;
      ASSERT_EQ(game.Run([&] { c.SendAppStartEventToServer(); }, c.SendAppStartEventToServerState),
                CommunicateState::Passed)
          << game.Why();
      ASSERT_TRUE(game.store().UserInfo());
      EXPECT_GT(game.store().UserInfo()->uid, 0);
    }
    {
      // The program's settings give the same: the https address and the authority file.
      game::testing::Game game(server, "6f1c2a4e-8b3d-4e5f-9a7b-1c2d3e4f5a72");
      game::AppSettings settings;
      std::string error;
      ASSERT_TRUE(settings.Set("server.url", address, error)) << error;
      ASSERT_TRUE(settings.Set("server.aes_key", server.config().server.aes_key, error)) << error;
      ASSERT_TRUE(settings.Set("server.ca_file", cert.certificate_file, error)) << error;
      // Copies the settings into this engine's network setup; the request below passes only if the
      // authority file came along with the address.
      game::ConfigureNetwork(settings, *game.eng);
      game::CommunicationCenter& c = *game.center;
      EXPECT_EQ(game.Run([&] { c.SendAppStartEventToServer(); }, c.SendAppStartEventToServerState),
                CommunicateState::Passed)
          << game.Why();
      // A file that can't be read is refused when it is set, with the reason in `error`, not later
      // at the first request.
      EXPECT_FALSE(settings.Set("server.ca_file", dir + "/no-such-file.pem", error));
      EXPECT_NE(error.find("cannot read the certificate authority file"), std::string::npos)
          << error;
    }
    {
      // Without the server's authority the certificate is not trusted: no exchange happens.
      game::testing::Game game(server, "6f1c2a4e-8b3d-4e5f-9a7b-1c2d3e4f5a71");
      game::NetConfig::Of(*game.eng).protocol.domainName = address;
      game::CommunicationCenter& c = *game.center;
      // Compared with `Passed` and not with one failure state, since `Run` also returns as soon as
      // a message shows, whatever the state is then.
      EXPECT_NE(game.Run([&] { c.SendAppStartEventToServer(); }, c.SendAppStartEventToServerState),
                CommunicateState::Passed);
      EXPECT_FALSE(game.store().UserInfo());
    }
  }
  // Removed after the server's block has ended, as the server was configured with the certificate
  // and key files in this directory.
  std::filesystem::remove_all(dir);
}

}  // namespace
