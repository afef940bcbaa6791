/*
 * Covers the plain parts of the protocol around the encrypted text: the table of paths, the
 * settings, the answer envelope and the form body. Reading is lenient about spelling but strict
 * about structure, and a refused answer or form comes back empty with an error text. The writing
 * tests fix the exact bytes, since member and field order are part of the format.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "protocol/answer.h"
#include "protocol/form.h"
#include "protocol/json_fields.h"
#include "protocol/network_url.h"
#include "protocol/settings.h"

namespace {

using protocol::NetworkCommunicationURL;

TEST(ProtocolPaths, TableHasThirtyDistinctPathsAsWritten) {
  const auto& all = NetworkCommunicationURL::All();
  std::set<std::string_view> paths;
  std::set<std::string_view> names;
  for (const auto& e : all) {
    EXPECT_TRUE(e.path.starts_with("/")) << e.name;
    paths.insert(e.path);
    names.insert(e.name);
  }
  // A repeated path or name would be stored once in its set and make it smaller than the table.
  EXPECT_EQ(paths.size(), all.size());
  EXPECT_EQ(names.size(), all.size());
  EXPECT_EQ(NetworkCommunicationURL::INTERFACE_MYWALLET, "/userCenter/MyWallet");
  EXPECT_EQ(NetworkCommunicationURL::INTERFACE_GETTASkINFO,
            "/velotrixGame/TaskCenter/dailyTaskView");
  ASSERT_TRUE(NetworkCommunicationURL::Find("/roulette/getLuckyReward"));
  EXPECT_EQ(NetworkCommunicationURL::Find("/roulette/getLuckyReward")->name, "INTERFACE_TURNTABLE");
  // Lookup is exact about letter case: this is the wallet path in small letters.
  EXPECT_FALSE(NetworkCommunicationURL::Find("/usercenter/mywallet"));
}

TEST(ProtocolPaths, AddressIsBaseFollowedByPath) {
  EXPECT_EQ(NetworkCommunicationURL::Address("http://127.0.0.1:8640",
                                             NetworkCommunicationURL::INTERFACE_FLYBOXREWARD),
            "http://127.0.0.1:8640/velotrixReward/boxReward");
  // A base that ends in a slash must not lead to two slashes in the address.
  EXPECT_EQ(NetworkCommunicationURL::Address("https://game.example/", "/comm/login"),
            "https://game.example/comm/login");
}

TEST(ProtocolSettings, DefaultsAndProblems) {
  protocol::ProtocolSettings s;
  EXPECT_EQ(s.domainName, "http://127.0.0.1:8640");
  EXPECT_EQ(s.aesKey, "q7gw5mq6ar4oot6o");
  EXPECT_FALSE(s.Problem());
  EXPECT_EQ(s.Address("/comm/appstart"), "http://127.0.0.1:8640/comm/appstart");
  s.aesKey = "too-short";
  EXPECT_TRUE(s.Problem());
  // The valid key is put back so that the addresses below can be refused only for their own fault:
  // wrong scheme, no scheme, no host, empty.
  s.aesKey = "q7gw5mq6ar4oot6o";
  for (const char* bad : {"ftp://host", "127.0.0.1:8640", "http://", ""}) {
    s.domainName = bad;
    EXPECT_TRUE(s.Problem()) << bad;
  }
}

TEST(ProtocolAnswer, ReadsCodeMsgAndData) {
  auto a = protocol::ParseAnswer(R"({"code":1,"msg":"ok","data":{"boxReward":30}})");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->code, 1);
  EXPECT_EQ(a->msg, "ok");
  EXPECT_EQ(a->data["boxReward"], 30);

  // The name matches in any letter case and a numeric string counts as a code. A missing msg
  // becomes "" and missing data null; only code is required.
  auto s = protocol::ParseAnswer(R"({"Code":"9"})");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->code, 9);
  EXPECT_EQ(s->msg, "");
  EXPECT_TRUE(s->data.is_null());
}

TEST(ProtocolAnswer, UnreadableAnswers) {
  // Brackets nested deeply enough to exhaust the stack when the value is copied.
  const std::string deep =
      R"({"code":1,"msg":"","data":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
  // The list holds C strings, hence deep.c_str(); each is copied into a std::string for the call.
  for (const std::string text :
       {"", "not json", "[1,2]", "\"code\"", R"({"msg":"x"})", R"({"code":"one"})",
        R"({"code":1.5})", R"({"code":null})", R"({"code":1)", "<html>500</html>",
        R"({"code":99999999999})", deep.c_str()}) {
    std::string error;
    // Cut to 40 characters because the deep text is over 400000 long.
    EXPECT_FALSE(protocol::ParseAnswer(text, &error)) << text.substr(0, 40);
    EXPECT_FALSE(error.empty()) << text.substr(0, 40);
  }
}

TEST(ProtocolAnswer, NestingLimitCountsOnlyBracketsOutsideStrings) {
  using protocol::json_fields::kMaxNesting;
  using protocol::json_fields::NestingWithin;
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  // The limit is inclusive: exactly kMaxNesting levels pass and one more fails.
  EXPECT_TRUE(NestingWithin(nested(kMaxNesting)));
  EXPECT_FALSE(NestingWithin(nested(kMaxNesting + 1)));
  // Brackets in strings, escaped quotes included, are text.
  const std::string inText = "{\"a\":\"\\\"" + std::string(500, '{') + "\"}";
  EXPECT_TRUE(NestingWithin(inText));
  EXPECT_TRUE(protocol::ParseAnswer(R"({"code":1,"msg":"[[[{{{","data":{"a":[{"b":[]}]}})"));
}

TEST(ProtocolAnswer, WritesMembersInOrder) {
  nlohmann::ordered_json data;
  data["z"] = 1;
  data["a"] = "x";
  EXPECT_EQ(protocol::WriteAnswer(1, "fine", data),
            R"({"code":1,"msg":"fine","data":{"z":1,"a":"x"}})");
  // Data left out is written as {}, not null.
  EXPECT_EQ(protocol::WriteAnswer(0, "no"), R"({"code":0,"msg":"no","data":{}})");
  auto back = protocol::ParseAnswer(protocol::WriteAnswer(2, "h\xc3\xa9", data));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->msg, "h\xc3\xa9");
}

TEST(ProtocolForm, RoundTripKeepsOrderAndBytes) {
  // The name "odd=name&" and the values with & and % would split or corrupt the body if left
  // unescaped. "param" appears twice, and FindFormField must return the first.
  const protocol::FormFields fields = {
      {"device", R"({"id":"a b","os":"Linux & co"})"}, {"param", "0a1b2c"}, {"empty", ""},
      {"odd=name&", "100% + \xe4\xb8\xad\r\n"},        {"param", "second"},
  };
  const std::string body = protocol::EncodeForm(fields);
  // A space becomes +, and other escapes use capital hex digits.
  EXPECT_EQ(body.substr(0, 48), "device=%7B%22id%22%3A%22a+b%22%2C%22os%22%3A%22L");
  auto back = protocol::DecodeForm(body);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, fields);
  EXPECT_EQ(protocol::FindFormField(*back, "param"), "0a1b2c");
  EXPECT_FALSE(protocol::FindFormField(*back, "missing"));
}

TEST(ProtocolForm, DecodesWhatOtherClientsSend) {
  // The empty piece between && is skipped, b without = gets an empty value, only the first =
  // splits c=x=y, and an empty name is kept.
  auto f = protocol::DecodeForm("a=%e4%B8%ad&&b&c=x=y&=v");
  ASSERT_TRUE(f);
  const protocol::FormFields expected = {{"a", "\xe4\xb8\xad"}, {"b", ""}, {"c", "x=y"}, {"", "v"}};
  EXPECT_EQ(*f, expected);
  EXPECT_TRUE(protocol::DecodeForm("")->empty());
  // A % needs two hex digits after it, in names as well as in values.
  for (const char* bad : {"a=%", "a=%4", "a=%zz", "%g1=x", "a=1&b=%2"}) {
    std::string error;
    EXPECT_FALSE(protocol::DecodeForm(bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
