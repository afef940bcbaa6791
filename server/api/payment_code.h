// The page where a player uploads the picture of a payment code (the WeChat cash-out needs
// one), and the uploaded pictures themselves. The game opens the page in the system browser,
// where it has no access token: the player proves the account with the name and password of
// the identity provider, and the picture goes to the player that account is bound to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/identity.h"
#include "server/core/service.h"
#include "server/store/store.h"

namespace server::api {

// Folder of the uploaded pictures below the pictures path.
inline constexpr std::string_view kPaymentCodeFolder = "payment/";

// GET shows the upload form; POST (multipart/form-data with "name", "password" and the file
// "picture", a PNG or JPEG) stores the picture and sets the player's "WechatQrcode" to its
// address. Refusals are pages with a status: 400 bad form or picture, 401 wrong name or
// password, 403 an account without a player or a banned player, 429 too many failures.
core::Reply PaymentCodePage(const core::IncomingRequest& request, std::string_view query,
                            store::Store& store, core::IdentityProvider& identity,
                            const core::Config& config, std::int64_t now);

// An uploaded picture by its file name below kPaymentCodeFolder: content type and bytes.
struct StoredPicture {
  std::string content_type;
  std::string bytes;
};
std::optional<StoredPicture> FindPaymentCode(store::Store& store, std::string_view name);

}  // namespace server::api
