/*
 * Checks how the account rules are read from TOML, printed back and applied, without a server or
 * any state shared between tests. Reading lays a text over DefaultAccountRules, so most tests
 * compare the result with those defaults: printing and reading must return equal rules, a partial
 * text must change only what it names, and a bad text must throw an error that names the member.
 * LoadAccountRules works on rules the caller already holds, which must stay unchanged when it
 * throws. The remaining tests cover the functions that check a receiving account and render the
 * privacy page.
 */
#include "server/rules/account_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace server::rules {
namespace {

TEST(AccountRules, PrintedDefaultsReadBackUnchanged) {
  const AccountRules defaults = DefaultAccountRules();
  EXPECT_EQ(ParseAccountRules(AccountRulesToml(defaults)), defaults);

  // Texts that need escaping survive the trip too.
  AccountRules odd = defaults;
  // The defaults alone can't prove the round trip: a member missing from the printed text would be
  // filled in from the defaults and still compare equal. Changed values have to travel through the
  // text, here with quotes, backslashes, line breaks and tabs.
  odd.contacts[0].name = {"引号 \" 与 \\ 反斜线", "line\nbreak\tand tab"};
  odd.privacy.body.en = "one\n\ntwo \"quoted\"";
  EXPECT_EQ(ParseAccountRules(AccountRulesToml(odd)), odd);
}

TEST(AccountRules, DefaultsAreUsable) {
  const AccountRules r = DefaultAccountRules();
  // Stops the test on a missing platform, since the next line dereferences the result.
  ASSERT_NE(r.payout.FindPlatform(12), nullptr);
  const PayoutPlatform& paypal = *r.payout.FindPlatform(12);
  EXPECT_EQ(paypal.kind, PayoutPlatformKind::PayPal);
  EXPECT_EQ(paypal.account_format, AccountFormat::Email);
  // Amounts are looked up within one platform. 1202 belongs to platform 12 and is found, while
  // 1101 is not found there, so an amount can't be combined with a foreign card.
  ASSERT_NE(FindAmount(paypal, 1202), nullptr);
  EXPECT_EQ(FindAmount(paypal, 1101), nullptr);  // an amount of another platform
  EXPECT_EQ(r.payout.FindPlatform(99), nullptr);
  EXPECT_GT(r.invite.inviter_reward, 0);
  EXPECT_GT(r.invite.invitee_reward, 0);
  EXPECT_FALSE(r.contacts.empty());
  EXPECT_EQ(r.privacy.path, "/privacy");
}

// Members are merged one by one within a section, but a list in the text replaces the default list
// as a whole. The text sets one of the two invitation rewards and leaves the privacy section out,
// to show that what isn't named keeps its default.
TEST(AccountRules, SectionsOverrideAndListsReplace) {
  const AccountRules r = ParseAccountRules(R"(
[rules.account.payout]
enabled = false
max_pending = 0
[[rules.account.payout.platforms]]
kind = 4
card_id = 40
title = "Octopus"
account_format = "octopus"
daily_gold = 30000
amounts = [ { id = 7, point = 100, price = "HK$1" } ]

[rules.account.invite]
inviter_reward = 7
share_title = { zh = "来玩", en = "Come play" }

[[rules.account.contact]]
name = "Mail"
url = "https://example.com/mail"
)");
  EXPECT_FALSE(r.payout.enabled);
  // Zero is an accepted value here; the next test shows that -1 is not.
  EXPECT_EQ(r.payout.max_pending, 0);
  ASSERT_EQ(r.payout.platforms.size(), 1u);
  const PayoutPlatform& p = r.payout.platforms[0];
  EXPECT_EQ(p.kind, PayoutPlatformKind::OctopusCard);
  EXPECT_EQ(p.daily_gold, 30000);
  // A member left out of a platform gets the plain value of a new entry, 0 here and false for
  // once_per_player below. It isn't taken over from a default platform.
  EXPECT_EQ(p.daily_requests, 0);
  ASSERT_EQ(p.amounts.size(), 1u);
  EXPECT_EQ(p.amounts[0].point, 100);
  EXPECT_FALSE(p.amounts[0].once_per_player);
  EXPECT_EQ(r.invite.inviter_reward, 7);
  EXPECT_EQ(r.invite.invitee_reward, DefaultAccountRules().invite.invitee_reward);
  EXPECT_EQ(r.invite.share_title.In(0), "来玩");
  EXPECT_EQ(r.invite.share_title.In(1), "Come play");
  ASSERT_EQ(r.contacts.size(), 1u);
  EXPECT_EQ(r.contacts[0].name.In(0), "Mail");
  EXPECT_EQ(r.privacy, DefaultAccountRules().privacy);
}

TEST(AccountRules, BadValuesNameTheMemberAndChangeNothing) {
  // A platform that is complete except for its amounts, so that each case adding them brings in a
  // single fault and the message can be about nothing else.
  const std::string platform =
      "[[rules.account.payout.platforms]]\nkind = 2\ncard_id = 1\ntitle = \"P\"\n"
      "account_format = \"email\"\n";
  struct Case {
    std::string toml;
    std::string error;
  };
  // Each error text is a part of the expected message, usually the full path of the member and the
  // start of the reason. The two "used twice" cases keep their faults apart: the first repeats
  // card_id 1 with amount ids 1 and 2, the second uses card ids 1 and 2 but repeats amount id 1,
  // which must be unique across platforms. The last case isn't valid TOML, so it names the line in
  // place of a member.
  const Case cases[] = {
      {"[rules.account.payout]\nenabeld = true\n", "rules.account.payout.enabeld: unknown member"},
      {"[rules.account]\nextra = 1\n", "rules.account.extra: unknown member"},
      {"[rules.account.payout]\nmax_pending = \"3\"\n",
       "rules.account.payout.max_pending: must be a whole"},
      {"[rules.account.payout]\nmax_pending = -1\n",
       "rules.account.payout.max_pending: must be between"},
      {platform + "amounts = []\n", "amounts: must offer at least one amount"},
      {platform + "amounts = [ { id = 1, point = 0, price = \"$1\" } ]\n",
       "amounts[0].point: must be between 1"},
      {platform + "amounts = [ { id = 1, point = 5, price = \"\" } ]\n",
       "price: must not be empty"},
      {platform + "amounts = [ { id = 1, point = 5 } ]\n", "amounts[0].price: is required"},
      {platform + "amounts = [ { id = 1, point = 5, price = \"$1\" } ]\n" + platform +
           "amounts = [ { id = 2, point = 5, price = \"$1\" } ]\n",
       "rules.account.payout.platforms[1].card_id: is used twice"},
      {platform + "amounts = [ { id = 1, point = 5, price = \"$1\" } ]\n" +
           "[[rules.account.payout.platforms]]\nkind = 1\ncard_id = 2\ntitle = \"W\"\n"
           "account_format = \"wechat\"\namounts = [ { id = 1, point = 5, price = \"$1\" } ]\n",
       "rules.account.payout.platforms[1].amounts[0].id: is used twice"},
      {"[[rules.account.payout.platforms]]\nkind = 7\ncard_id = 1\ntitle = \"P\"\n"
       "account_format = \"email\"\namounts = [ { id = 1, point = 5, price = \"$1\" } ]\n",
       "kind: must be between 1 and 6"},
      {"[[rules.account.payout.platforms]]\nkind = 2\ncard_id = 1\ntitle = \"P\"\n"
       "account_format = \"iban\"\namounts = [ { id = 1, point = 5, price = \"$1\" } ]\n",
       "account_format: must be one of"},
      {platform + "icon = \"../secret.png\"\namounts = [ { id = 1, point = 5, price = \"$1\" } ]\n",
       "icon: must be a plain file name"},
      {"[[rules.account.contact]]\nname = \"x\"\nurl = \"javascript:alert(1)\"\n",
       "rules.account.contact[0].url: must be an http or https address"},
      {"[[rules.account.contact]]\nurl = \"https://example.com\"\n",
       "rules.account.contact[0].name: is required"},
      {"[rules.account.privacy]\npath = \"/../etc/passwd\"\n",
       "rules.account.privacy.path: must start"},
      {"[rules.account.privacy]\npath = \"privacy\"\n", "rules.account.privacy.path: must start"},
      {"[rules.account.invite]\nshare_title = 5\n",
       "rules.account.invite.share_title: must be a text"},
      {"[rules.account.invite]\nshare_title = { zh = \"a\", fr = \"b\" }\n",
       "rules.account.invite.share_title.fr: unknown member"},
      {"[rules.account.invite]\ninvitee_reward = \n", "line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toml);
    try {
      ParseAccountRules(c.toml);
      // Reached only when nothing was thrown. An exception of another type isn't caught here and
      // fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const AccountRulesError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }

  // A failing load leaves the rules it was given as they were, also the sections read before
  // the bad one.
  AccountRules rules = DefaultAccountRules();
  // The table is what stands under [rules.account], so its sections carry no prefix. The payout
  // section is valid in itself and the image name is refused for its slash; a loader that wrote
  // directly into the rules could leave enabled at false.
  const toml::table account =
      toml::parse("[payout]\nenabled = false\n[invite]\nimage = \"a/b.png\"\n");
  EXPECT_THROW(LoadAccountRules(account, rules), AccountRulesError);
  EXPECT_EQ(rules, DefaultAccountRules());
}

TEST(AccountRules, ReceivingAccountFormats) {
  struct Case {
    AccountFormat format;
    std::string text;
    bool ok;
  };
  // The cases sit close to the limits. For Wechat, 5 characters are too few and 21 too many, and a
  // leading digit is refused unless the text is a phone number. PostOfficeTaiwan takes 14 digits,
  // with an optional hyphen after the seventh, then one "#" and a name that isn't empty; 13 digits
  // fail. OctopusCard takes 8 or 9 digits, the ninth also in brackets. Text refuses 201
  // characters, control characters and bytes that aren't UTF-8.
  const Case cases[] = {
      {AccountFormat::Email, "player@example.com", true},
      {AccountFormat::Email, "first.last+tag@mail.example.co.uk", true},
      {AccountFormat::Email, "player@example", false},
      {AccountFormat::Email, "player.example.com", false},
      {AccountFormat::Email, "a@b@example.com", false},
      {AccountFormat::Email, ".player@example.com", false},
      {AccountFormat::Email, "pla..yer@example.com", false},
      {AccountFormat::Email, "player@-example.com", false},
      {AccountFormat::Email, "player@example.c0m", false},
      {AccountFormat::Email, "play er@example.com", false},
      {AccountFormat::Email, "player@example.com\n", false},
      {AccountFormat::Email, "\"x\"'; DROP TABLE players;--@example.com", false},
      {AccountFormat::Wechat, "wxid_abc123", true},
      {AccountFormat::Wechat, "+8613812345678", true},
      {AccountFormat::Wechat, "abc12", false},
      {AccountFormat::Wechat, "1abcdefg_", false},
      {AccountFormat::Wechat, "abcdefghijklmnopqrstu", false},
      {AccountFormat::Wechat, "abc def12", false},
      {AccountFormat::PostOfficeTaiwan, "00012345678901#王小明", true},
      {AccountFormat::PostOfficeTaiwan, "0001234-5678901#Wang", true},
      {AccountFormat::PostOfficeTaiwan, "0001234567890#Wang", false},
      {AccountFormat::PostOfficeTaiwan, "00012345678901#", false},
      {AccountFormat::PostOfficeTaiwan, "00012345678901", false},
      {AccountFormat::PostOfficeTaiwan, "0001234567890a#Wang", false},
      {AccountFormat::PostOfficeTaiwan, "00012345678901#Wang#Li", false},
      {AccountFormat::OctopusCard, "12345678", true},
      {AccountFormat::OctopusCard, "123456789", true},
      {AccountFormat::OctopusCard, "12345678(9)", true},
      {AccountFormat::OctopusCard, "1234567", false},
      {AccountFormat::OctopusCard, "12345678(x)", false},
      {AccountFormat::OctopusCard, "1234567a", false},
      {AccountFormat::Text, "anything at all", true},
      {AccountFormat::Text, "", false},
      {AccountFormat::Text, std::string(201, 'a'), false},
      {AccountFormat::Text, "bad \xff byte", false},
      {AccountFormat::Text, "tab\there", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(AccountFormatName(c.format)) + " " + c.text);
    std::string reason;
    EXPECT_EQ(IsWellFormedAccount(c.format, c.text, &reason), c.ok);
    // A reason must be given exactly when the account is refused, so a caller always has something
    // to show the player.
    EXPECT_EQ(reason.empty(), c.ok);
  }
  // Only the ends are trimmed; the space between the letters stays. The format check doesn't trim
  // by itself, as the refused e-mail address with a line break at its end shows.
  EXPECT_EQ(TrimAccount("  \t a b \r\n"), "a b");
  EXPECT_EQ(TrimAccount(" \n "), "");
}

TEST(AccountRules, PrivacyPageEscapesAndSplitsParagraphs) {
  PrivacyPage page = DefaultAccountRules().privacy;
  page.title = {"私隐", "Privacy <b>"};
  // The four line breaks in the English text check that a longer gap still separates just two
  // paragraphs and leaves no empty one between them.
  page.body = {"第一段\n\n第二段", "First & <script>alert(1)</script>\n\n\n\nSecond"};
  const std::string html = RenderPrivacyPage(page);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<h1>Privacy &lt;b&gt;</h1>"), std::string::npos);
  EXPECT_NE(html.find("<p>First &amp; &lt;script&gt;alert(1)&lt;/script&gt;</p>"),
            std::string::npos);
  EXPECT_NE(html.find("<p>Second</p>"), std::string::npos);
  EXPECT_NE(html.find("<p>第一段</p>\n<p>第二段</p>"), std::string::npos);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("<p></p>"), std::string::npos);
  // Both languages are on the page, and without a language argument English stands first. Passing
  // 0 below turns the order round and also changes the language of the html element.
  EXPECT_LT(html.find("lang=\"en\""), html.find("lang=\"zh-Hans\""));

  // The player's language comes first.
  const std::string zh = RenderPrivacyPage(page, 0);
  EXPECT_LT(zh.find("<h1>私隐</h1>"), zh.find("<h1>Privacy &lt;b&gt;</h1>"));
  EXPECT_NE(zh.find("<html lang=\"zh-Hans\">"), std::string::npos);
}

}  // namespace
}  // namespace server::rules
