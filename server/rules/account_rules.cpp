/*
 * Keeps the rules for cash-out, invitations, contact channels and the privacy page: builds
 * defaults, lays TOML over them, writes them out as commented TOML, checks receiving accounts and
 * renders the privacy page. ParseAccountRules starts from the defaults and hands the account table
 * to LoadAccountRules, which calls one reader per section; a key that is absent keeps its earlier
 * value. Readers report errors by throwing AccountRulesError with the full key path, while account
 * checks return false and an optional reason. A new key has to go into its reader, that reader's
 * CheckKeys list and AccountRulesToml together.
 */
#include "server/rules/account_rules.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <sstream>

#include "protocol/aes_encryption.h"

namespace server::rules {
namespace {

const std::string kRoot = "rules.account";

// ---------------------------------------------------------------------------------------------
// Defaults

PayoutAmount Amount(int id, std::int64_t point, std::string price, AccountText description,
                    bool once = false) {
  PayoutAmount a;
  a.id = id;
  a.point = point;
  a.price = std::move(price);
  a.description = std::move(description);
  a.once_per_player = once;
  return a;
}

// These entries do not pass through ReadPlatform, so they have to keep its rules by hand: card ids
// and amount ids unique over the whole list, icons plain file names. Otherwise the TOML written
// from the defaults would be refused on loading. Amount ids here begin with their card id, as 1201
// to 1204 do for card 12.
std::vector<PayoutPlatform> DefaultPlatforms() {
  std::vector<PayoutPlatform> out;
  {
    PayoutPlatform p;
    p.kind = PayoutPlatformKind::PayPal;
    p.card_id = 12;
    p.icon = "payout_paypal.png";
    p.title = {"PayPal", "PayPal"};
    p.describe = {
        "请输入您的 PayPal 账号（电子邮件地址）。提现申请经审核后 1 至 3 个工作日内到账。",
        "Enter your PayPal account (its e-mail address). Approved requests are paid "
        "within 1 to 3 working days."};
    p.detitle = {"PayPal 提现", "Cash out to PayPal"};
    p.currency = "USD";
    p.account_format = AccountFormat::Email;
    p.daily_requests = 1;
    // The price is a text of its own and is not computed from the points, so the two have to be
    // changed together: here 10000 points make one dollar, 5000 giving "$0.5". Only the first
    // amount passes true for once_per_player.
    p.amounts = {Amount(1201, 5000, "$0.5", {"新手专享，限一次", "Newcomers, once only"}, true),
                 Amount(1202, 20000, "$2", {"", ""}), Amount(1203, 50000, "$5", {"", ""}),
                 Amount(1204, 100000, "$10", {"", ""})};
    out.push_back(std::move(p));
  }
  {
    PayoutPlatform p;
    p.kind = PayoutPlatformKind::Wechat;
    p.card_id = 11;
    p.icon = "payout_wechat.png";
    p.title = {"微信", "WeChat"};
    p.describe = {"请输入微信号或绑定的手机号，并上传收款码。",
                  "Enter your WeChat id or the phone number bound to it, and upload your "
                  "payment code."};
    p.detitle = {"微信提现", "Cash out to WeChat"};
    p.currency = "CNY";
    p.account_format = AccountFormat::Wechat;
    p.daily_requests = 1;
    p.amounts = {Amount(1101, 5000, "¥3.5", {"新手专享，限一次", "Newcomers, once only"}, true),
                 Amount(1102, 20000, "¥14", {"", ""}), Amount(1103, 50000, "¥35", {"", ""}),
                 Amount(1104, 100000, "¥70", {"", ""})};
    out.push_back(std::move(p));
  }
  {
    PayoutPlatform p;
    p.kind = PayoutPlatformKind::PostOffice_Taiwan;
    p.card_id = 13;
    p.icon = "payout_postoffice.png";
    p.title = {"中华邮政", "Chunghwa Post"};
    p.describe = {"请输入 14 位数的邮局账号及户名。户名须与账户登记的姓名相同，否则无法入账。",
                  "Enter your 14-digit post office account number and the account holder's "
                  "name. The name must match the account, or the payment cannot be made."};
    p.detitle = {"邮局提现", "Cash out to a post office account"};
    p.currency = "TWD";
    p.account_format = AccountFormat::PostOfficeTaiwan;
    p.daily_requests = 1;
    p.amounts = {Amount(1301, 20000, "NT$60", {"", ""}), Amount(1302, 50000, "NT$150", {"", ""}),
                 Amount(1303, 100000, "NT$300", {"", ""})};
    out.push_back(std::move(p));
  }
  {
    PayoutPlatform p;
    p.kind = PayoutPlatformKind::OctopusCard;
    p.card_id = 14;
    p.icon = "payout_octopus.png";
    p.title = {"八达通", "Octopus"};
    p.describe = {"请输入八达通卡号（卡背的 8 或 9 位数字）。",
                  "Enter your Octopus card number (the 8 or 9 digits on the back of the card)."};
    p.detitle = {"八达通提现", "Cash out to Octopus"};
    p.currency = "HKD";
    p.account_format = AccountFormat::OctopusCard;
    p.daily_requests = 1;
    p.amounts = {Amount(1401, 20000, "HK$15", {"", ""}), Amount(1402, 50000, "HK$39", {"", ""}),
                 Amount(1403, 100000, "HK$78", {"", ""})};
    out.push_back(std::move(p));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Reading TOML

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  // Callers count on this not returning: ParseFormat ends in it without a return value, and the
  // readers use a node right after the type test that calls it.
  throw AccountRulesError(path + ": " + what);
}

// An empty path stands for the document root, so the key "rules" is reported as "rules" and not as
// ".rules".
std::string Join(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Makes a misspelt key an error; the readers alone would take it for an absent one and quietly
// keep the old value. Only names are looked at here, types are left to the readers.
void CheckKeys(const toml::table& table, const std::string& path,
               std::initializer_list<std::string_view> allowed) {
  for (auto&& [key, value] : table) {
    (void)value;
    if (std::find(allowed.begin(), allowed.end(), key.str()) == allowed.end()) {
      Fail(Join(path, key.str()), "unknown member");
    }
  }
}

// Null means the key is absent, and the caller then leaves that section as it is. A value of
// another type throws, so it is not mistaken for an absent one.
const toml::table* SubTable(const toml::table& table, std::string_view key,
                            const std::string& path) {
  const toml::node* node = table.get(key);
  if (!node) return nullptr;
  if (!node->is_table()) Fail(Join(path, key), "must be a table");
  return node->as_table();
}

// Null only for an absent key, as in SubTable; ReadPlatform relies on this when it uses the list
// after Require.
const toml::array* SubArray(const toml::table& table, std::string_view key,
                            const std::string& path) {
  const toml::node* node = table.get(key);
  if (!node) return nullptr;
  if (!node->is_array()) Fail(Join(path, key), "must be a list");
  return node->as_array();
}

// An absent key leaves out alone, so what the caller put there beforehand is the default. An empty
// text counts as given and is stored.
void ReadString(const toml::table& table, std::string_view key, const std::string& path,
                std::string& out) {
  const toml::node* node = table.get(key);
  if (!node) return;
  if (!node->is_string()) Fail(Join(path, key), "must be a text");
  out = node->as_string()->get();
}

void ReadBool(const toml::table& table, std::string_view key, const std::string& path, bool& out) {
  const toml::node* node = table.get(key);
  if (!node) return;
  if (!node->is_boolean()) Fail(Join(path, key), "must be true or false");
  out = node->as_boolean()->get();
}

// The range is tested on the 64-bit value before the cast, so 3000000000 for a card_id is an error
// and does not wrap. The bounds passed in therefore have to fit Int. A value written as 5.0 is a
// float in TOML and is refused.
template <typename Int>
void ReadInt(const toml::table& table, std::string_view key, const std::string& path, Int& out,
             std::int64_t min, std::int64_t max) {
  const toml::node* node = table.get(key);
  if (!node) return;
  if (!node->is_integer()) Fail(Join(path, key), "must be a whole number");
  const std::int64_t v = node->as_integer()->get();
  if (v < min || v > max) {
    Fail(Join(path, key), "must be between " + std::to_string(min) + " and " + std::to_string(max));
  }
  out = static_cast<Int>(v);
}

// A text in both languages: either one text for both or a table { zh = "...", en = "..." }.
void ReadAccountText(const toml::table& table, std::string_view key, const std::string& path,
                     AccountText& out) {
  const toml::node* node = table.get(key);
  if (!node) return;
  const std::string here = Join(path, key);
  if (node->is_string()) {
    out.zh = out.en = node->as_string()->get();
    return;
  }
  if (!node->is_table()) Fail(here, "must be a text or a table { zh = \"...\", en = \"...\" }");
  const toml::table& t = *node->as_table();
  CheckKeys(t, here, {"zh", "en"});
  // A table that gives one language changes that one alone; the other keeps what it held, which is
  // the default for an invite text and an empty text for a new list entry.
  ReadString(t, "zh", here, out.zh);
  ReadString(t, "en", here, out.en);
}

// The Read functions accept an absent key in silence, so required keys are tested beforehand. This
// proves presence only: an empty text still passes.
void Require(const toml::table& table, std::string_view key, const std::string& path) {
  if (!table.get(key)) Fail(Join(path, key), "is required");
}

// Without slashes and without a leading dot the name cannot leave its folder or be "..". The
// length is limited to 100 characters.
bool IsPictureName(std::string_view name) {
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

bool IsWebAddress(std::string_view url) {
  const bool scheme = url.starts_with("https://") || url.starts_with("http://");
  if (!scheme) return false;
  const std::size_t host = url.find("//") + 2;
  if (host >= url.size()) return false;
  // Braces are let through, which the "{code}" in the share address needs. The cast matters where
  // char is signed: a byte of a UTF-8 character would be negative there and count as a control
  // character.
  return std::none_of(url.begin(), url.end(), [](char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' ||
           c == '\\';
  });
}

// A path of the server's own: "/" followed by letters, digits and "-_./", no "..".
bool IsServerPath(std::string_view path) {
  // The length test refuses a bare "/". A leading "//" would make a browser take the next part for
  // a host name, and double slashes are refused anywhere in the path.
  if (path.size() < 2 || path.front() != '/' || path.find("..") != std::string_view::npos ||
      path.find("//") != std::string_view::npos) {
    return false;
  }
  return std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '/';
  });
}

// Compares against AccountFormatName, so reading and writing share one spelling. A new format has
// to join this list and the message below, or it could be written but not read back.
AccountFormat ParseFormat(std::string_view name, const std::string& path) {
  for (AccountFormat f :
       {AccountFormat::Email, AccountFormat::Wechat, AccountFormat::PostOfficeTaiwan,
        AccountFormat::OctopusCard, AccountFormat::Text}) {
    if (AccountFormatName(f) == name) return f;
  }
  Fail(path, "must be one of \"email\", \"wechat\", \"postoffice_tw\", \"octopus\", \"text\"");
}

// Starts from a fresh PayoutAmount, so an omitted optional key gets the struct's default and
// nothing from an earlier amount with the same id.
PayoutAmount ReadAmount(const toml::table& t, const std::string& path) {
  CheckKeys(t, path, {"id", "point", "price", "description", "item_switch", "once_per_player"});
  for (auto key : {"id", "point", "price"}) Require(t, key, path);
  PayoutAmount a;
  ReadInt(t, "id", path, a.id, 1, 2147483647);
  ReadInt(t, "point", path, a.point, 1, 2147483647);
  ReadString(t, "price", path, a.price);
  // Require lets price = "" through, since the key is there; this catches it.
  if (a.price.empty()) Fail(Join(path, "price"), "must not be empty");
  ReadAccountText(t, "description", path, a.description);
  ReadInt(t, "item_switch", path, a.item_switch, -2147483647, 2147483647);
  ReadBool(t, "once_per_player", path, a.once_per_player);
  return a;
}

PayoutPlatform ReadPlatform(const toml::table& t, const std::string& path) {
  CheckKeys(t, path,
            {"kind", "card_id", "icon", "title", "describe", "detitle", "currency",
             "account_format", "daily_requests", "daily_gold", "amounts"});
  // An entry is read from scratch and not merged with a default platform of the same card_id, so
  // these keys have to be given even to change one detail of a default.
  for (auto key : {"kind", "card_id", "title", "account_format", "amounts"}) Require(t, key, path);
  PayoutPlatform p;
  // Read as a plain number first, so that the range is tested before the cast and nothing outside
  // 1 to 6 becomes a PayoutPlatformKind.
  int kind = 0;
  ReadInt(t, "kind", path, kind, 1, 6);
  p.kind = static_cast<PayoutPlatformKind>(kind);
  ReadInt(t, "card_id", path, p.card_id, 1, 2147483647);
  ReadString(t, "icon", path, p.icon);
  // The icon may be left out or empty; only a name that is given has to be a plain one.
  if (!p.icon.empty() && !IsPictureName(p.icon)) {
    Fail(Join(path, "icon"), "must be a plain file name (letters, digits, \"_-.\")");
  }
  ReadAccountText(t, "title", path, p.title);
  ReadAccountText(t, "describe", path, p.describe);
  ReadAccountText(t, "detitle", path, p.detitle);
  ReadString(t, "currency", path, p.currency);
  std::string format;
  ReadString(t, "account_format", path, format);
  // An empty text matches no format name and fails here like an unknown one.
  p.account_format = ParseFormat(format, Join(path, "account_format"));
  // Zero passes for daily_requests and daily_gold and stands for no limit, as the comments written
  // by AccountRulesToml tell the operator.
  ReadInt(t, "daily_requests", path, p.daily_requests, 0, 1000000);
  ReadInt(t, "daily_gold", path, p.daily_gold, 0, INT64_C(1) << 53);
  // Not null here: Require has found the key, and SubArray throws on a value that is not a list.
  const toml::array* amounts = SubArray(t, "amounts", path);
  if (amounts->empty()) Fail(Join(path, "amounts"), "must offer at least one amount");
  for (std::size_t i = 0; i < amounts->size(); ++i) {
    const std::string here = Join(path, "amounts") + "[" + std::to_string(i) + "]";
    // A TOML list may mix types; as_table gives null for an element that is no table, and the
    // index in the message shows which one.
    const toml::table* at = amounts->get(i)->as_table();
    if (!at) Fail(here, "must be a table");
    p.amounts.push_back(ReadAmount(*at, here));
  }
  return p;
}

void ReadPayout(const toml::table& t, PayoutRules& out) {
  const std::string path = "rules.account.payout";
  CheckKeys(t, path, {"enabled", "upload_path", "max_pending", "platforms"});
  ReadBool(t, "enabled", path, out.enabled);
  ReadString(t, "upload_path", path, out.upload_path);
  ReadInt(t, "max_pending", path, out.max_pending, 0, 1000000);
  // A given list replaces the earlier platforms as a whole, and an empty one leaves no platform at
  // all. Without the key the earlier list stays.
  if (const toml::array* list = SubArray(t, "platforms", path)) {
    std::vector<PayoutPlatform> platforms;
    // Both sets live outside the loop, so ids are compared over all platforms and not within one.
    std::set<int> cards;
    std::set<int> items;
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::string here = "rules.account.payout.platforms[" + std::to_string(i) + "]";
      const toml::table* pt = list->get(i)->as_table();
      if (!pt) Fail(here, "must be a table");
      PayoutPlatform p = ReadPlatform(*pt, here);
      if (!cards.insert(p.card_id).second) Fail(here + ".card_id", "is used twice");
      for (std::size_t k = 0; k < p.amounts.size(); ++k) {
        // An amount id may not return under another card either: 1201 in a second platform fails
        // with a path like "rules.account.payout.platforms[1].amounts[0].id".
        if (!items.insert(p.amounts[k].id).second) {
          Fail(here + ".amounts[" + std::to_string(k) + "].id", "is used twice");
        }
      }
      platforms.push_back(std::move(p));
    }
    out.platforms = std::move(platforms);
  }
}

void ReadInvite(const toml::table& t, InviteRules& out) {
  const std::string path = "rules.account.invite";
  CheckKeys(t, path,
            {"inviter_reward", "invitee_reward", "require_login", "share_title", "share_content",
             "share_url", "image"});
  ReadInt(t, "inviter_reward", path, out.inviter_reward, 0, 2147483647);
  ReadInt(t, "invitee_reward", path, out.invitee_reward, 0, 2147483647);
  ReadBool(t, "require_login", path, out.require_login);
  ReadAccountText(t, "share_title", path, out.share_title);
  ReadAccountText(t, "share_content", path, out.share_content);
  ReadString(t, "share_url", path, out.share_url);
  // Tests the value now in force, so a default kept because the key is absent has to pass as well.
  // An empty address is accepted.
  if (!out.share_url.empty() && !IsWebAddress(out.share_url)) {
    Fail("rules.account.invite.share_url", "must be an http or https address");
  }
  ReadString(t, "image", path, out.image);
  if (!out.image.empty() && !IsPictureName(out.image)) {
    Fail("rules.account.invite.image", "must be a plain file name (letters, digits, \"_-.\")");
  }
}

// A contact list in the TOML replaces the earlier channels and is not appended to them. The
// entries are gathered in a local list and handed over at the end.
void ReadContacts(const toml::array& list, std::vector<ContactChannel>& out) {
  std::vector<ContactChannel> contacts;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string here = "rules.account.contact[" + std::to_string(i) + "]";
    const toml::table* t = list.get(i)->as_table();
    if (!t) Fail(here, "must be a table");
    CheckKeys(*t, here, {"name", "url"});
    Require(*t, "name", here);
    Require(*t, "url", here);
    ContactChannel c;
    ReadAccountText(*t, "name", here, c.name);
    ReadString(*t, "url", here, c.url);
    // A contact has to have an address: unlike share_url, an empty one is refused here, because
    // IsWebAddress wants a scheme.
    if (!IsWebAddress(c.url)) Fail(here + ".url", "must be an http or https address");
    contacts.push_back(std::move(c));
  }
  out = std::move(contacts);
}

void ReadPrivacy(const toml::table& t, PrivacyPage& out) {
  const std::string path = "rules.account.privacy";
  CheckKeys(t, path, {"path", "name", "title", "body"});
  ReadString(t, "path", path, out.path);
  // Runs even when the key is absent, so the path already in the rules has to be a valid one too.
  // An empty path is refused.
  if (!IsServerPath(out.path)) {
    Fail("rules.account.privacy.path",
         "must start with \"/\" and hold only letters, digits and \"_-./\"");
  }
  ReadAccountText(t, "name", path, out.name);
  ReadAccountText(t, "title", path, out.title);
  ReadAccountText(t, "body", path, out.body);
}

// ---------------------------------------------------------------------------------------------
// Writing TOML

std::string Quote(std::string_view text) {
  return TomlQuote(text);
}

std::string Local(const AccountText& t) {
  return TomlLocalText(t);
}

// A stream would print a bool as 1 or 0, which ReadBool does not accept.
const char* Bool(bool b) {
  return b ? "true" : "false";
}

// ---------------------------------------------------------------------------------------------
// Account checks

bool IsDigit(char c) {
  // A plain ASCII range, so a byte of a UTF-8 character is simply no digit; std::isdigit must not
  // be given a negative char.
  return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns false so that a check can set its reason and leave in one statement. A null reason is
// allowed when the caller wants only the verdict.
bool Refuse(std::string* reason, std::string_view why) {
  if (reason) *reason = std::string(why);
  return false;
}

// One line of text without control characters, valid UTF-8 by construction of the caller.
bool IsPrintableLine(std::string_view text) {
  // Bytes from 0x80 up pass, so a holder's name in Chinese is fine. Tabs and line breaks are
  // refused, also between words.
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

// Splits the text at its only "@" and checks the two sides on their own, in ASCII. Quoted name
// parts are not accepted, as the quote character is not among the specials.
bool IsEmail(std::string_view s, std::string* reason) {
  if (s.size() > 254) return Refuse(reason, "e-mail address too long");
  const std::size_t at = s.find('@');
  if (at == std::string_view::npos || s.find('@', at + 1) != std::string_view::npos) {
    return Refuse(reason, "an e-mail address needs exactly one \"@\"");
  }
  const std::string_view local = s.substr(0, at);
  const std::string_view domain = s.substr(at + 1);
  // The empty case has to be ruled out before front() and back() are called on the name part
  // below.
  if (local.empty() || local.size() > 64) return Refuse(reason, "bad e-mail name part");
  if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) {
    return Refuse(reason, "bad dots in the e-mail name part");
  }
  static constexpr std::string_view kLocalSpecials = "!#$%&'*+/=?^_`{|}~.-";
  for (char c : local) {
    if (!IsAsciiLetter(c) && !IsDigit(c) && kLocalSpecials.find(c) == std::string_view::npos) {
      return Refuse(reason, "bad character in the e-mail name part");
    }
  }
  // The domain: two or more labels of letters, digits and inner hyphens; a letter top level.
  std::size_t start = 0;
  int labels = 0;
  std::string_view last;
  // Takes one label per turn, the last one included: "mail.example.com" gives three. After a
  // trailing dot, start equals the size of the domain, substr gives an empty label and the domain
  // is refused.
  while (true) {
    const std::size_t dot = domain.find('.', start);
    const std::string_view label =
        domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // The test for empty comes first because front() and back() need at least one character. It
    // also catches an empty domain and two dots in a row.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return Refuse(reason, "bad e-mail domain");
    }
    for (char c : label) {
      if (!IsAsciiLetter(c) && !IsDigit(c) && c != '-') return Refuse(reason, "bad e-mail domain");
    }
    ++labels;
    last = label;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // "localhost" has a single label and is refused; so is a domain whose last label has one
  // character or holds a digit.
  if (labels < 2 || last.size() < 2 ||
      !std::all_of(last.begin(), last.end(), [](char c) { return IsAsciiLetter(c); })) {
    return Refuse(reason, "bad e-mail domain");
  }
  return true;
}

// Accepts either of two forms. The phone number is tried first and its failure gives no reason of
// its own; the text then goes on to the id rules, whose reason is the one the caller sees. "12345"
// is too short for a number and fails as an id as well.
bool IsWechat(std::string_view s, std::string* reason) {
  // A phone number: optional "+", 6 to 15 digits.
  std::string_view digits = s;
  // Only the copy loses the plus sign; s keeps it, so "+12345" is not taken for an id afterwards.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.size() >= 6 && digits.size() <= 15 &&
      std::all_of(digits.begin(), digits.end(), IsDigit)) {
    return true;
  }
  // A WeChat id: 6 to 20 letters, digits, "_" or "-", starting with a letter.
  if (s.size() < 6 || s.size() > 20 || !IsAsciiLetter(s.front())) {
    return Refuse(reason, "a WeChat id has 6 to 20 characters and starts with a letter");
  }
  for (char c : s) {
    if (!IsAsciiLetter(c) && !IsDigit(c) && c != '_' && c != '-') {
      return Refuse(reason, "bad character in the WeChat id");
    }
  }
  return true;
}

// Expects both parts in one text, as in "0001234-5678901#Name": 7 and 7 digits make the 14
// required.
bool IsPostOffice(std::string_view s, std::string* reason) {
  const std::size_t hash = s.find('#');
  // A second "#" is refused, so the split is unambiguous and the name cannot hold one.
  if (hash == std::string_view::npos || s.find('#', hash + 1) != std::string_view::npos) {
    return Refuse(reason, "expected the account number, \"#\" and the holder's name");
  }
  const std::string_view account = TrimAccount(s.substr(0, hash));
  const std::string_view name = TrimAccount(s.substr(hash + 1));
  std::size_t count = 0;
  // Counts digits and skips hyphens and spaces, so the grouping is free. The text is only checked,
  // not rewritten, and the separators stay in what the caller holds.
  for (char c : account) {
    if (IsDigit(c)) {
      ++count;
    } else if (c != '-' && c != ' ') {
      return Refuse(reason, "the post office account holds digits only");
    }
  }
  if (count != 14) return Refuse(reason, "a post office account has 14 digits");
  if (name.empty()) return Refuse(reason, "the holder's name is missing");
  // Counted in bytes: a common Chinese character takes three in UTF-8, so about 33 of them fit.
  if (name.size() > 100) return Refuse(reason, "the holder's name is too long");
  return true;
}

bool IsOctopus(std::string_view s, std::string* reason) {
  std::string_view number = s;
  // Takes off a check digit in brackets: "12345678(9)" has 11 characters, open is 8, and the first
  // 8 digits remain. Asking for three characters first keeps the subtraction from wrapping below
  // zero. Only the form of the bracket is tested.
  if (number.size() >= 3 && number.back() == ')') {
    const std::size_t open = number.size() - 3;
    if (number[open] != '(' || !IsDigit(number[open + 1])) {
      return Refuse(reason, "bad check digit of the Octopus number");
    }
    number = number.substr(0, open);
  }
  if ((number.size() != 8 && number.size() != 9) ||
      !std::all_of(number.begin(), number.end(), IsDigit)) {
    return Refuse(reason, "an Octopus number has 8 or 9 digits");
  }
  return true;
}

// One pass over the input, so the "&" of an entity just written is not escaped again. Going byte
// by byte suits UTF-8, since these five characters do not occur inside a longer one. With both
// quotes covered, the result also fits a quoted attribute.
void Escape(std::ostringstream& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out << "&amp;";
        break;
      case '<':
        out << "&lt;";
        break;
      case '>':
        out << "&gt;";
        break;
      case '"':
        out << "&quot;";
        break;
      case '\'':
        out << "&#39;";
        break;
      default:
        out << c;
    }
  }
}

void Paragraphs(std::ostringstream& out, std::string_view body) {
  std::size_t start = 0;
  // For "a\n\nb" the turns start at 0 and 3, and the next start, 6, is past the size of 4 and ends
  // the loop. An empty body gets one turn and writes nothing.
  while (start <= body.size()) {
    std::size_t end = body.find("\n\n", start);
    if (end == std::string_view::npos) end = body.size();
    // Trimming removes the extra line break left when three stand in a row, and a part with only
    // blanks gives no empty paragraph. A single line break inside a paragraph stays.
    const std::string_view para = TrimAccount(body.substr(start, end - start));
    if (!para.empty()) {
      out << "<p>";
      Escape(out, para);
      out << "</p>\n";
    }
    start = end + 2;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string_view AccountFormatName(AccountFormat format) {
  // These are the words used in the TOML, so changing one makes existing configuration files
  // unreadable. The views point to literals and stay valid.
  switch (format) {
    case AccountFormat::Email:
      return "email";
    case AccountFormat::Wechat:
      return "wechat";
    case AccountFormat::PostOfficeTaiwan:
      return "postoffice_tw";
    case AccountFormat::OctopusCard:
      return "octopus";
    case AccountFormat::Text:
      return "text";
  }
  // Reached only by a value outside the enumerators.
  return "text";
}

// The pointer leads into platforms and is void once that list is changed or replaced. An unknown
// card gives null, which the caller has to test.
const PayoutPlatform* PayoutRules::FindPlatform(int card_id) const {
  for (const PayoutPlatform& p : platforms) {
    if (p.card_id == card_id) return &p;
  }
  return nullptr;
}

// Searches the given platform only: with the defaults, id 1101 under the PayPal platform gives
// null, although WeChat has it. The pointer is valid as long as the platform's list is unchanged.
const PayoutAmount* FindAmount(const PayoutPlatform& platform, int itemId) {
  for (const PayoutAmount& a : platform.amounts) {
    if (a.id == itemId) return &a;
  }
  return nullptr;
}

// The base that ParseAccountRules lays the configuration over. The invite address, the picture
// name and the privacy path have to pass the readers' checks, since those run on kept values as
// well.
AccountRules DefaultAccountRules() {
  AccountRules r;
  r.payout.enabled = true;
  r.payout.upload_path = "/userCenter/uploadWechat";
  r.payout.max_pending = 3;
  r.payout.platforms = DefaultPlatforms();

  r.invite.inviter_reward = 1000;
  r.invite.invitee_reward = 500;
  r.invite.require_login = true;
  r.invite.share_title = {"一起来玩 Velotrix！", "Play Velotrix with me!"};
  r.invite.share_content = {"合并汽车、赚取金条！输入我的邀请码 {code}，我们都能获得奖励。",
                            "Merge cars and earn gold bars! Enter my invitation code {code} and "
                            "we both get a reward."};
  r.invite.share_url = "https://velotrix.example.com/invite?code={code}";
  r.invite.image = "invite.png";

  r.contacts = {
      {{"客服邮箱", "Support"}, "https://velotrix.example.com/support"},
      {{"Facebook 主页", "Facebook page"}, "https://www.facebook.com/velotrix"},
  };

  r.privacy.path = "/privacy";
  r.privacy.name = {"隐私政策", "Privacy Policy"};
  r.privacy.title = {"Velotrix 隐私政策", "Velotrix Privacy Policy"};
  // The "\n\n" marks are what Paragraphs splits at, so each language shows three paragraphs.
  r.privacy.body = {
      "我们只保存游戏运行所需的数据：设备识别码、游戏进度、金条记录，以及您登录或提现时提供的账号。"
      "\n\n提现申请中的收款账号只用于付款，不会分享给付款平台以外的任何人。"
      "\n\n如需删除您的数据，请通过“联系我们”与我们联系。",
      "We keep only what the game needs to run: a device identifier, your game progress, your "
      "gold bar records and the accounts you give us when you log in or cash out."
      "\n\nThe receiving account of a cash-out request is used only for the payment and is "
      "shared with nobody but the payment platform."
      "\n\nTo have your data deleted, write to us through \"Contact us\"."};
  return r;
}

void LoadAccountRules(const toml::table& account, AccountRules& rules) {
  CheckKeys(account, kRoot, {"payout", "invite", "contact", "privacy"});
  // The readers write into this copy. A mistake in privacy, which is read last, throws before the
  // final move, so the caller does not end up with a new payout section beside old ones.
  AccountRules next = rules;
  if (const toml::table* t = SubTable(account, "payout", kRoot)) ReadPayout(*t, next.payout);
  if (const toml::table* t = SubTable(account, "invite", kRoot)) ReadInvite(*t, next.invite);
  if (const toml::array* a = SubArray(account, "contact", kRoot)) ReadContacts(*a, next.contacts);
  if (const toml::table* t = SubTable(account, "privacy", kRoot)) ReadPrivacy(*t, next.privacy);
  rules = std::move(next);
}

// Only the rules.account table is looked at; other tables of the document are passed over, and a
// text without it gives the defaults.
AccountRules ParseAccountRules(std::string_view tomlText) {
  AccountRules rules = DefaultAccountRules();
  toml::table root;
  try {
    root = toml::parse(tomlText);
  } catch (const toml::parse_error& e) {
    std::ostringstream msg;
    // The parser's own exception is turned into AccountRulesError, so callers have one type to
    // catch for syntax and content. The line number helps to find the spot, as there is no key
    // path yet.
    msg << "line " << e.source().begin.line << ": " << e.description();
    throw AccountRulesError(msg.str());
  }
  // The empty path is the document root, for the message when "rules" is not a table.
  if (const toml::table* r = SubTable(root, "rules", "")) {
    if (const toml::table* account = SubTable(*r, "account", "rules")) {
      LoadAccountRules(*account, rules);
    }
  }
  return rules;
}

// Writes the sections in a fixed order with explanations for the operator. Key names have to match
// those the readers accept, because CheckKeys refuses others.
std::string AccountRulesToml(const AccountRules& r) {
  std::ostringstream o;
  o << "# Cash-out. Requests debit the gold at once and wait for an operator's review\n"
       "# (velotrix-server admin); a refusal refunds the gold.\n"
       "[rules.account.payout]\n"
       "# Whether the wallet offers cash-out and new requests are taken.\n"
       "enabled = "
    << Bool(r.payout.enabled)
    << "\n"
       "# Page where a player uploads a WeChat payment code picture.\n"
       "upload_path = "
    << Quote(r.payout.upload_path)
    << "\n"
       "# Requests under review one player may have at once (0: no limit).\n"
       "max_pending = "
    << r.payout.max_pending << "\n";
  // The single payout keys have to come before this point: in TOML a key belongs to the last
  // header above it, and after the first platforms header it would become a member of that
  // platform.
  o << "\n# One entry per platform offered, in the order shown. kind: 1 WeChat, 2 PayPal,\n"
       "# 3 Taiwan post office, 4 Octopus card, 5 HKZJ, 6 Banana. card_id and the amounts' id\n"
       "# are the keys the game sends back; each is unique. account_format: \"email\",\n"
       "# \"wechat\", \"postoffice_tw\" (account#name), \"octopus\" or \"text\". daily_requests\n"
       "# and daily_gold limit one player per day (0: no limit). An amount with\n"
       "# once_per_player = true can be cashed out once by each player.\n";
  // Each double-bracket header appends an entry to the list, so the order here is the order
  // ReadPayout gets back.
  for (const PayoutPlatform& p : r.payout.platforms) {
    o << "[[rules.account.payout.platforms]]\n"
      << "kind = " << static_cast<int>(p.kind) << "\n"
      << "card_id = " << p.card_id << "\n"
      << "icon = " << Quote(p.icon) << "\n"
      << "title = " << Local(p.title) << "\n"
      << "describe = " << Local(p.describe) << "\n"
      << "detitle = " << Local(p.detitle) << "\n"
      << "currency = " << Quote(p.currency) << "\n"
      << "account_format = " << Quote(AccountFormatName(p.account_format)) << "\n"
      << "daily_requests = " << p.daily_requests << "\n"
      << "daily_gold = " << p.daily_gold << "\n"
      << "amounts = [\n";
    // Each amount stays on one line, as TOML 1.0 allows no line break inside an inline table. The
    // list around them may span lines and end with a comma.
    for (const PayoutAmount& a : p.amounts) {
      o << "  { id = " << a.id << ", point = " << a.point << ", price = " << Quote(a.price)
        << ", description = " << Local(a.description) << ", item_switch = " << a.item_switch
        << ", once_per_player = " << Bool(a.once_per_player) << " },\n";
    }
    o << "]\n\n";
  }
  // This header also ends the last platform, so the keys below belong to the invitation.
  o << "# Invitations: each player has one code; a player may enter one code, once, never\n"
       "# their own, and both players are credited.\n"
       "[rules.account.invite]\n"
       "inviter_reward = "
    << r.invite.inviter_reward << "\ninvitee_reward = " << r.invite.invitee_reward
    << "\n# Entering a code needs a logged-in account.\nrequire_login = "
    << Bool(r.invite.require_login)
    << "\n# In the share texts and address, {code} stands for the player's code.\n"
       "share_title = "
    << Local(r.invite.share_title) << "\nshare_content = " << Local(r.invite.share_content)
    << "\nshare_url = " << Quote(r.invite.share_url)
    << "\n# Promotional picture file (empty: none).\nimage = " << Quote(r.invite.image) << "\n\n";
  o << "# Contact channels, one button each (http or https addresses).\n";
  for (const ContactChannel& c : r.contacts) {
    o << "[[rules.account.contact]]\nname = " << Local(c.name) << "\nurl = " << Quote(c.url)
      << "\n\n";
  }
  o << "# The privacy page, served as HTML at its path; paragraphs of the body are separated\n"
       "# by blank lines.\n"
       "[rules.account.privacy]\n"
       "path = "
    << Quote(r.privacy.path) << "\nname = " << Local(r.privacy.name)
    << "\ntitle = " << Local(r.privacy.title) << "\nbody = " << Local(r.privacy.body) << "\n";
  return o.str();
}

// Gives a view into the caller's text and copies nothing, so that text has to outlive the result.
// A text of blanks only gives an empty view.
std::string_view TrimAccount(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  // For "  ab " first is 2 and last is 3, which gives a length of 2.
  return text.substr(first, last - first + 1);
}

// The checks shared by all formats come first, so the format checks can count on a text that is
// not empty, at most 200 bytes long and on one line. Nothing is trimmed here: a blank at the end
// makes an e-mail address fail.
bool IsWellFormedAccount(AccountFormat format, std::string_view text, std::string* reason) {
  if (text.empty()) return Refuse(reason, "the receiving account is empty");
  if (text.size() > 200) return Refuse(reason, "the receiving account is too long");
  // UTF-8 is tested before IsPrintableLine, which leaves that check to its caller.
  if (!protocol::IsValidUtf8(text) || !IsPrintableLine(text)) {
    return Refuse(reason, "the receiving account holds characters that cannot be used");
  }
  switch (format) {
    case AccountFormat::Email:
      return IsEmail(text, reason);
    case AccountFormat::Wechat:
      return IsWechat(text, reason);
    case AccountFormat::PostOfficeTaiwan:
      return IsPostOffice(text, reason);
    case AccountFormat::OctopusCard:
      return IsOctopus(text, reason);
    // Free text has no form of its own, so the shared checks above are all it has to pass.
    case AccountFormat::Text:
      return true;
  }
  return true;
}

std::string EscapeHtml(std::string_view text) {
  std::ostringstream out;
  Escape(out, text);
  return out.str();
}

// The page holds both languages, and language_code decides only which comes first: 0 puts Chinese
// on top, any other value English.
std::string RenderPrivacyPage(const PrivacyPage& page, int language_code) {
  struct Section {
    // The members below are references into page, so the long bodies are not copied; a Section may
    // not outlive the call.
    const char* lang;
    const std::string& title;
    const std::string& body;
  };
  const Section en{"en", page.title.en, page.body.en};
  const Section zh{"zh-Hans", page.title.zh, page.body.zh};
  const Section& first = language_code == 0 ? zh : en;
  const Section& second = language_code == 0 ? en : zh;
  std::ostringstream out;
  // The document takes the language of its first section, and each section names its own, so a
  // browser or screen reader can switch between them.
  out << "<!DOCTYPE html>\n<html lang=\"" << first.lang
      << "\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  // Escaped like the rest of the configured text; a "<" or "&" in a title would otherwise be read
  // as markup.
  Escape(out, first.title);
  out << "</title>\n</head>\n<body>\n";
  // Goes over pointers because an initializer list cannot hold references, and listing the
  // sections themselves would copy them.
  for (const Section* s : {&first, &second}) {
    out << "<section lang=\"" << s->lang << "\">\n<h1>";
    Escape(out, s->title);
    out << "</h1>\n";
    Paragraphs(out, s->body);
    out << "</section>\n";
  }
  out << "</body>\n</html>\n";
  return out.str();
}

}  // namespace server::rules
