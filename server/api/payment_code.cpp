/*
 * Serves a browser upload form and saves the submitted picture for the player bound to the account
 * whose name and password came with it. A POST runs through the multipart parser and the picture
 * check before the identity provider sees the password, so a malformed form or wrong file uses up
 * no sign-in attempt. The verified token then gives the account id, and one store transaction
 * finds the player and writes both the picture and its address. FindPaymentCode later reads a
 * picture back by file name.
 */
#include "server/api/payment_code.h"

#include <cctype>
#include <map>
#include <sstream>

#include "protocol/form.h"
#include "server/api/page_language.h"
#include "server/core/account_records.h"
#include "server/core/players.h"
#include "server/rules/account_rules.h"

namespace server::api {
namespace {

using rules::LocalText;

// In each pair the Chinese text comes first and the English second, the order of the language
// numbers 0 and 1.
struct Texts {
  LocalText title{"上传微信收款码", "Upload your WeChat payment code"};
  LocalText intro{"请输入在游戏中登录使用的账号和密码，并选择收款码图片（PNG 或 JPEG）。",
                  "Enter the name and password you sign in with in the game, and choose the "
                  "picture of your payment code (PNG or JPEG)."};
  LocalText name{"账号", "Name"};
  LocalText password{"密码", "Password"};
  LocalText picture{"收款码图片", "Payment code picture"};
  LocalText upload{"上传", "Upload"};
  LocalText done{"收款码已上传，请回到游戏继续提现。",
                 "Your payment code has been uploaded. Return to the game to continue."};
  LocalText bad_form{"表单不完整，请重新提交。", "The form is incomplete. Please try again."};
  LocalText bad_picture{"请选择 PNG 或 JPEG 格式的图片。", "Please choose a PNG or JPEG picture."};
  LocalText wrong{"账号或密码错误。", "Wrong name or password."};
  LocalText throttled{"尝试次数过多，请稍后再试。", "Too many attempts. Please try again later."};
  LocalText unbound{"该账号尚未在游戏中登录，请先在游戏中登录。",
                    "This account has not been used in the game yet. Sign in in the game first."};
  LocalText banned{"该账号已被封禁。", "This account has been banned."};
};

// Built on first use and kept until the program ends, so PaymentCodePage can hold pointers to its
// members.
const Texts& T() {
  static const Texts texts;
  return texts;
}

// Every text goes through the escaping helper on its way into the markup, so callers pass plain
// text. An empty message leaves out the status paragraph.
core::Reply Page(int status, int lang, std::string_view message, bool with_form) {
  const Texts& t = T();
  auto e = [](std::string_view s) { return rules::EscapeHtml(s); };
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"" << (lang == 0 ? "zh-Hans" : "en")
      << "\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
      << e(t.title.In(lang)) << "</title>\n</head>\n<body>\n<h1>" << e(t.title.In(lang))
      << "</h1>\n";
  if (!message.empty()) out << "<p role=\"status\">" << e(message) << "</p>\n";
  if (with_form) {
    // The form has no action, so the browser posts to the address it was opened with, query
    // included, and a "lang" given there still applies to the answer. File inputs send their bytes
    // only with the multipart encoding.
    out << "<p>" << e(t.intro.In(lang)) << "</p>\n"
        << "<form method=\"post\" enctype=\"multipart/form-data\">\n"
        << "<p><label>" << e(t.name.In(lang))
        << " <input name=\"name\" autocomplete=\"username\" required></label></p>\n"
        << "<p><label>" << e(t.password.In(lang))
        << " <input name=\"password\" type=\"password\" autocomplete=\"current-password\" "
           "required></label></p>\n"
        << "<p><label>" << e(t.picture.In(lang))
        << " <input name=\"picture\" type=\"file\" accept=\"image/png,image/jpeg\" "
           "required></label></p>\n"
        << "<p><button type=\"submit\">" << e(t.upload.In(lang)) << "</button></p>\n</form>\n";
  }
  out << "</body>\n</html>\n";
  core::Reply reply;
  reply.status = status;
  reply.content_type = "text/html; charset=utf-8";
  reply.body = out.str();
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

// The value of `key` in a header's parameters ("form-data; name=\"x\"; filename=\"y\"").
std::optional<std::string> Parameter(std::string_view header, std::string_view key) {
  std::size_t at = 0;
  // The search begins behind the first semicolon, so the leading value, such as "form-data", is
  // never taken for a parameter.
  while ((at = header.find(';', at)) != std::string_view::npos) {
    ++at;
    while (at < header.size() && header[at] == ' ') ++at;
    // The order of the two tests matters: substr throws when its start lies past the end, and only
    // a matching key proves that the header reaches that far. Requiring "=" right after it keeps
    // "name" from matching "names=x".
    if (header.substr(at, key.size()) != key || header.substr(at + key.size(), 1) != "=") continue;
    std::string_view value = header.substr(at + key.size() + 1);
    if (value.starts_with('"')) {
      const auto end = value.find('"', 1);
      if (end == std::string_view::npos) return std::nullopt;
      return std::string(value.substr(1, end - 1));
    }
    return std::string(value.substr(0, value.find(';')));
  }
  return std::nullopt;
}

// The parts of a multipart/form-data body by field name; absent when it is malformed.
std::optional<std::map<std::string, std::string>> ParseMultipart(std::string_view content_type,
                                                                 std::string_view body) {
  if (!content_type.starts_with("multipart/form-data")) return std::nullopt;
  const auto boundary = Parameter(content_type, "boundary");
  // An empty boundary would leave a bare "--" as the delimiter, which ordinary content can
  // contain.
  if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
  const std::string delimiter = "--" + *boundary;
  if (!body.starts_with(delimiter)) return std::nullopt;
  std::map<std::string, std::string> parts;
  // At the top of each round `at` stands just behind a delimiter: "--" there ends the body, a line
  // break opens another part.
  std::size_t at = delimiter.size();
  while (true) {
    if (body.substr(at, 2) == "--") return parts;  // the closing delimiter
    if (body.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    const auto head_end = body.find("\r\n\r\n", at);
    if (head_end == std::string_view::npos) return std::nullopt;
    std::optional<std::string> name;
    for (std::string_view head = body.substr(at, head_end - at); !head.empty();) {
      const auto eol = head.find("\r\n");
      const std::string_view line = head.substr(0, eol);
      // The last header line has no line break behind it, so find gives npos and the loop ends
      // with an empty view.
      head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
      constexpr std::string_view kDisposition = "content-disposition:";
      if (line.size() >= kDisposition.size()) {
        // Header names are compared in lower case because their case carries no meaning.
        std::string lower(line.substr(0, kDisposition.size()));
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == kDisposition) name = Parameter(line, "name");
      }
    }
    const std::size_t content = head_end + 4;
    // The line break before a delimiter belongs to the delimiter, not the content. With content
    // "ab" at 100 and boundary "X", end is 102 and the next round starts at 102 + 2 + 3 = 107. An
    // empty field is found too, as an empty string.
    const auto end = body.find("\r\n" + delimiter, content);
    if (end == std::string_view::npos || !name) return std::nullopt;
    // When a field name is repeated, the last part replaces the earlier ones.
    parts[*name] = std::string(body.substr(content, end - content));
    at = end + 2 + delimiter.size();
  }
}

// "image/png" or "image/jpeg" from the file's first bytes; absent for anything else.
std::optional<std::string> PictureType(std::string_view bytes) {
  // The type is judged by content, not by the part's file name or declared type. An empty file
  // matches neither signature.
  if (bytes.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "image/png";
  if (bytes.starts_with("\xff\xd8\xff")) return "image/jpeg";
  return std::nullopt;
}

}  // namespace

core::Reply PaymentCodePage(const core::IncomingRequest& request, std::string_view query,
                            store::Store& store, core::IdentityProvider& identity,
                            const core::Config& config, std::int64_t now) {
  // A query that can't be decoded counts as having no fields, which leaves the choice to
  // Accept-Language.
  const int lang =
      PageLanguage(request, protocol::DecodeForm(query).value_or(protocol::FormFields{}));
  const Texts& t = T();
  if (request.method == "GET" || request.method == "HEAD") return Page(200, lang, "", true);
  if (request.method != "POST") return Page(405, lang, t.bad_form.In(lang), true);

  const auto parts = ParseMultipart(request.Header("Content-Type").value_or(""), request.body);
  if (!parts || !parts->contains("name") || !parts->contains("password") ||
      !parts->contains("picture")) {
    return Page(400, lang, t.bad_form.In(lang), true);
  }
  const std::string& bytes = parts->at("picture");
  const auto type = PictureType(bytes);
  if (!type) return Page(400, lang, t.bad_picture.In(lang), true);

  // The account must exist already: this page never registers one.
  using O = core::IdentityProvider::Outcome;
  const auto signed_in = identity.SignIn(store, parts->at("name"), parts->at("password"),
                                         /*register_unknown=*/false, {request.peer, ""});
  if (signed_in.outcome == O::kThrottled) {
    core::Reply r = Page(429, lang, t.throttled.In(lang), true);
    r.headers.emplace_back("Retry-After", std::to_string(signed_in.retry_after));
    return r;
  }
  // The remaining failures share one text, so the answer doesn't tell an unknown name from a wrong
  // password.
  if (signed_in.outcome != O::kSignedIn) return Page(401, lang, t.wrong.In(lang), true);
  const auto claims = identity.Verify(signed_in.access_token);
  if (!claims) return Page(401, lang, t.wrong.In(lang), true);

  // The address is joined without a separator after the base, so trailing slashes are dropped here
  // and pictures_path has to bring its own leading one.
  std::string base = config.server.public_base_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // A new unguessable name for every upload: the address is shown to the player only.
  const std::string file = core::RandomHex(16) + (*type == "image/png" ? ".png" : ".jpg");
  const std::string address =
      base + config.server.pictures_path + "/" + std::string(kPaymentCodeFolder) + file;
  const LocalText* refused = nullptr;
  // File name and address are made outside the work, so a repeated run writes the same ones.
  // Picture and address are saved in one transaction, so the player's record doesn't point to a
  // picture that failed to save.
  store.Transact([&](store::Tx& tx) {
    refused = nullptr;  // the work may run again: only its last run counts
    core::Players players(tx);
    const auto uid = players.FindByAccount(claims->id);
    const auto player = uid ? players.Find(*uid) : std::nullopt;
    if (!player) {
      refused = &t.unbound;
      return;
    }
    if (player->banned) {
      refused = &t.banned;
      return;
    }
    // The bytes are stored as Base64 text, which FindPaymentCode has to decode again with the
    // matching function.
    core::SavePaymentCode(tx, *uid, file, *type, core::Base64UrlEncode(bytes), now);
    players.SetWechatQrcode(*uid, address);
  });
  // No form is shown here, since sending it again for the same account would meet the same
  // refusal.
  if (refused) return Page(403, lang, refused->In(lang), false);
  return Page(200, lang, t.done.In(lang), false);
}

std::optional<StoredPicture> FindPaymentCode(store::Store& store, std::string_view name) {
  if (name.empty() || name.size() > 64) return std::nullopt;
  std::optional<StoredPicture> out;
  store.Transact([&](store::Tx& tx) {
    // Clears what an earlier run of the work may have left, so a picture missing in the last run
    // isn't returned.
    out.reset();
    const auto stored = core::FindPaymentCode(tx, std::string(name));
    if (!stored) return;
    // Data that doesn't decode is reported like an unknown name.
    auto bytes = core::Base64UrlDecode(stored->data);
    if (bytes) out = StoredPicture{stored->content_type, std::move(*bytes)};
  });
  return out;
}

}  // namespace server::api
