// The operator's rules for the account side of the game: the payout platforms with their
// amounts and limits, the invitation rewards and share texts, the contact channels and the
// privacy page. Defaults are what a designer would start with; every value can be replaced
// from the TOML configuration.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "protocol/records.h"
#include "server/rules/local_text.h"

namespace server::rules {

// A configuration value that cannot be used; the text names the member and the reason.
class AccountRulesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text the player sees, in Chinese (language code 0) and English (any other code).
using AccountText = LocalText;

// The payout platforms the game knows, by the number it sends and shows.
using PayoutPlatformKind = protocol::ConversionCardType;

// How a receiving account text must look.
enum class AccountFormat {
  Email,             // name@domain.tld
  Wechat,            // a WeChat id (6-20, starting with a letter) or a phone number
  PostOfficeTaiwan,  // "<14-digit account>#<holder's name>"
  OctopusCard,       // 8 or 9 digits, optionally a check digit in brackets
  Text,              // any single line of printable text
};

// The configuration name of a format ("email", "wechat", "postoffice_tw", "octopus", "text").
std::string_view AccountFormatName(AccountFormat format);

// One amount a platform offers.
struct PayoutAmount {
  int id = 0;                    // the key the game sends back as "itemId"; unique overall
  std::int64_t point = 0;        // gold cost, > 0
  std::string price;             // the payout text shown, e.g. "$5"
  AccountText description;       // a short line about the amount
  int item_switch = 1;           // sent as is
  bool once_per_player = false;  // an amount each player may cash out only once

  bool operator==(const PayoutAmount&) const = default;
};

struct PayoutPlatform {
  PayoutPlatformKind kind = PayoutPlatformKind::PayPal;
  int card_id = 0;       // the key the game sends back as "cardId"; unique overall
  std::string icon;      // file name of the platform's picture
  AccountText title;     // platform name
  AccountText describe;  // explanation shown on the account page
  AccountText detitle;   // subtitle
  std::string currency;  // e.g. "USD"
  AccountFormat account_format = AccountFormat::Text;
  int daily_requests = 0;       // requests per player per day on this platform; 0: no limit
  std::int64_t daily_gold = 0;  // gold per player per day on this platform; 0: no limit
  std::vector<PayoutAmount> amounts;

  bool operator==(const PayoutPlatform&) const = default;
};

struct PayoutRules {
  bool enabled = true;      // the wallet shows the conversion button and requests are taken
  std::string upload_path;  // page where a WeChat payment code picture is uploaded
  int max_pending = 0;      // requests under review per player at once; 0: no limit
  std::vector<PayoutPlatform> platforms;

  // The platform of `card_id`, or nullptr.
  const PayoutPlatform* FindPlatform(int card_id) const;

  bool operator==(const PayoutRules&) const = default;
};

// Looks up the amount `itemId` of `platform`, or nullptr.
const PayoutAmount* FindAmount(const PayoutPlatform& platform, int itemId);

struct InviteRules {
  std::int64_t inviter_reward = 0;  // gold for the player whose code was entered
  std::int64_t invitee_reward = 0;  // gold for the player who entered it
  bool require_login = true;        // entering a code needs a logged-in account
  AccountText share_title;
  AccountText share_content;  // "{code}" is replaced by the player's code
  std::string share_url;      // "{code}" is replaced by the player's code
  std::string image;          // file name of the promotional picture; empty: none

  bool operator==(const InviteRules&) const = default;
};

struct ContactChannel {
  AccountText name;  // button label
  std::string url;   // http or https address

  bool operator==(const ContactChannel&) const = default;
};

struct PrivacyPage {
  std::string path;   // where the server serves it, e.g. "/privacy"
  AccountText name;   // label of the button that opens it
  AccountText title;  // page heading
  AccountText body;   // paragraphs, separated by blank lines

  bool operator==(const PrivacyPage&) const = default;
};

struct AccountRules {
  PayoutRules payout;
  InviteRules invite;
  std::vector<ContactChannel> contacts;
  PrivacyPage privacy;

  bool operator==(const AccountRules&) const = default;
};

// The designer's defaults.
AccountRules DefaultAccountRules();

// Replaces the values of `rules` that `account` (the [rules.account] table of a configuration)
// names in its sections "payout", "invite", "contact" and "privacy"; a section left out keeps
// its values. A list ("payout.platforms", "contact") replaces the whole list. Throws
// AccountRulesError naming the first bad member (unknown members included, so that typing
// errors do not pass unnoticed) and then leaves `rules` as it was.
void LoadAccountRules(const toml::table& account, AccountRules& rules);

// The defaults overridden by the [rules.account] table of a whole configuration text; syntax
// errors are reported as AccountRulesError too.
AccountRules ParseAccountRules(std::string_view tomlText);

// The [rules.account] sections as commented TOML text that LoadAccountRules reads back to `rules`.
std::string AccountRulesToml(const AccountRules& rules);

// Checks a receiving account text (already trimmed) against `format`. On a refusal returns
// false and, when given, sets `reason` to a short English description.
bool IsWellFormedAccount(AccountFormat format, std::string_view text,
                         std::string* reason = nullptr);

// `text` without the blanks, tabs and line breaks around it.
std::string_view TrimAccount(std::string_view text);

// The privacy page as a complete HTML document with both languages, the one of
// `language_code` first (0 Chinese, other values English); every text escaped.
std::string RenderPrivacyPage(const PrivacyPage& page, int language_code = 1);

// `text` with the characters that HTML gives a meaning escaped (&, <, >, quotes).
std::string EscapeHtml(std::string_view text);

}  // namespace server::rules
