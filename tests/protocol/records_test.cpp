/*
 * Checks how JSON objects are read into records, how records and requests are written back, and
 * how a request travels as an encrypted form. ReadRecord works on top of an existing record: good
 * members are stored even when others are refused, and its result says whether the whole read was
 * clean. The writing tests compare dumped text, so member order and the absence of extra members
 * count as much as the values.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/aes_encryption.h"
#include "protocol/records.h"
#include "protocol/requests.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using namespace protocol;

// The reading rules, one member at a time, on a record of every member kind.
TEST(ProtocolRecordRead, MemberRulesTable) {
  struct Case {
    const char* what;
    const char* object;
    ConversionRecordData expected;  // starting from `start`
    bool clean;
  };
  // Each case starts from these values, so a member that must be kept shows up as 7, "old", 5 or 1
  // instead of being mistaken for one that was reset.
  ConversionRecordData start;
  start.cardId = 7;
  start.cardName = "old";
  start.gameType = 5;
  start.exchangeStatus = 1;

  // Copies `start` and applies one change, so a row states only what differs from it. The
  // parameter is `auto` because each lambda in the table has its own type.
  auto with = [&](auto change) {
    ConversionRecordData r = start;
    change(r);
    return r;
  };
  // A few rows hang on their numbers. 9007199254740993 is 2^53 + 1, which a double cannot hold, so
  // a numeric string must not pass through floating point. 4294967296 is 2^32 and would wrap to 0
  // in 32 bits instead of being refused. In the row with both spellings, json keeps its members
  // sorted and "cardId" comes before "cardid", so a reader that let the last match win would end
  // with 1.
  const Case cases[] = {
      {"exact name", R"({"cardId":2})", with([](auto& r) { r.cardId = 2; }), true},
      {"other letter case", R"({"CARDID":3,"receiveaccountstype":4})", with([](auto& r) {
         r.cardId = 3;
         r.ReceiveAccountsType = 4;
       }),
       true},
      {"exact name wins over case variant", R"({"cardid":1,"cardId":2})",
       with([](auto& r) { r.cardId = 2; }), true},
      {"int as numeric string", R"({"cardId":"12","exchangeStatus":" -2 "})", with([](auto& r) {
         r.cardId = 12;
         r.exchangeStatus = -2;
       }),
       true},
      {"int as integral float", R"({"cardId":4.0})", with([](auto& r) { r.cardId = 4; }), true},
      {"64-bit int", R"({"gameType":"9007199254740993"})",
       with([](auto& r) { r.gameType = 9007199254740993; }), true},
      {"text from a number", R"({"cardPoint":1500})", with([](auto& r) { r.cardPoint = "1500"; }),
       true},
      {"unknown members ignored", R"({"nope":1,"cardName":"new","extra":{"a":[1]}})",
       with([](auto& r) { r.cardName = "new"; }), true},
      {"missing members keep values", R"({})", start, true},
      {"null keeps value", R"({"cardId":null,"cardName":null})", start, true},
      {"wrong kinds keep values", R"({"cardId":"twelve","cardName":[1],"gameType":true})", start,
       false},
      {"int out of range", R"({"cardId":4294967296,"exchangeStatus":"99999999999"})", start, false},
      {"fraction is not an int", R"({"cardId":1.5})", start, false},
      {"bad member does not stop the others", R"({"cardId":{},"cardName":"x"})",
       with([](auto& r) { r.cardName = "x"; }), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConversionRecordData r = start;
    std::string error;
    // A false result does not mean that nothing was read: in the last row cardId is refused, yet
    // cardName still becomes "x".
    EXPECT_EQ(ReadRecord(json::parse(c.object), r, &error), c.clean) << error;
    EXPECT_EQ(r, c.expected);
    // The error text is filled exactly when the read is not clean; nulls, missing members and
    // unknown members leave it empty.
    EXPECT_EQ(error.empty(), c.clean);
  }
}

// The same `w` and `info` are read into repeatedly, so later checks depend on what earlier reads
// left behind.
TEST(ProtocolRecordRead, NonObjectsAndListEntries) {
  MyWalletInfo w;
  w.userBullion = 3;
  for (const char* text : {"null", "[]", "1", "\"x\""}) {
    std::string error;
    EXPECT_FALSE(ReadRecord(json::parse(text), w, &error)) << text;
    EXPECT_EQ(w.userBullion, 3);
  }
  // The number 1 is not taken for a truth value, although numeric strings do pass for integers.
  // The error argument may be left out.
  EXPECT_FALSE(ReadRecord(json::parse(R"({"isExchange":1})"), w));
  EXPECT_FALSE(w.isExchange);
  EXPECT_TRUE(ReadRecord(json::parse(R"({"ISEXCHANGE":true,"userBullion":"40"})"), w));
  EXPECT_TRUE(w.isExchange);
  EXPECT_EQ(w.userBullion, 40);

  // List entries that are not objects are skipped; an entry's missing members are initial.
  LuckRoundInfo info;
  std::string error;
  // The entry 7 is dropped, so three entries in the text become two in the list, and {"ID":2}
  // moves up to index 1. The call reports false but still reads luckyCount, which comes after the
  // bad entry.
  EXPECT_FALSE(ReadRecord(json::parse(R"({"truntable":[{"id":1,"rewardNum":"50"},7,{"ID":2}],
                                           "luckyCount":3})"),
                          info, &error));
  ASSERT_EQ(info.truntable.size(), 2u);
  EXPECT_EQ(info.truntable[0].rewardNum, 50);
  EXPECT_EQ(info.truntable[1].id, 2);
  EXPECT_EQ(info.truntable[1].rewardNum, 0);
  EXPECT_EQ(info.luckyCount, 3);
  // The message counts positions in the JSON text, where 7 is entry 1; in the list that index
  // holds the entry with id 2.
  EXPECT_NE(error.find("truntable[1]"), std::string::npos) << error;

  // A list member that is not an array keeps the list.
  EXPECT_FALSE(ReadRecord(json::parse(R"({"truntable":{"id":9}})"), info));
  // Still the two entries from the read above.
  EXPECT_EQ(info.truntable.size(), 2u);
}

// The reading rules hold at every depth: the "1000" inside a card item becomes the integer 1000,
// while price stays text.
TEST(ProtocolRecordRead, NestedAnswerData) {
  ExchangeViewData d;
  ASSERT_TRUE(ReadRecord(json::parse(R"({"uploadwechat":"/upload","allCards":[
      {"id":2,"cardId":11,"title":"PayPal","cardItems":[{"id":5,"point":"1000","price":"$1"}]}]})"),
                         d));
  ASSERT_EQ(d.allCards.size(), 1u);
  EXPECT_EQ(d.allCards[0].id, static_cast<int>(ConversionCardType::PayPal));
  ASSERT_EQ(d.allCards[0].cardItems.size(), 1u);
  EXPECT_EQ(d.allCards[0].cardItems[0].point, 1000);

  GrabCarViewData g;
  ASSERT_TRUE(ReadRecord(json::parse(R"({"GrabCarInfo":{"coin":30,"allVideoCount":5}})"), g));
  EXPECT_EQ(g.GrabCarInfo.coin, 30);
  EXPECT_EQ(g.GrabCarInfo.allVideoCount, 5);

  // Raw members keep any JSON value; the board may come as a string or as an object.
  UserGameInfoData u;
  ASSERT_TRUE(ReadRecord(json::parse(R"({"nextReward":"100#2","boxReward":"60",
      "gameInfo":"{\"listCars\":[]}","goodsInfo":[{"id":1}]})"),
                         u));
  // gameInfo arrives as a string that itself holds JSON; it is kept as that text and not parsed,
  // while goodsInfo stays an array.
  EXPECT_EQ(u.nextReward, "100#2");
  EXPECT_EQ(u.boxReward, 60);
  EXPECT_EQ(u.gameInfo, "{\"listCars\":[]}");
  EXPECT_TRUE(u.goodsInfo.is_array());
}

TEST(ProtocolRecordWrite, MembersInOrderAndReadBack) {
  ConversionCardTypeData card;
  card.id = 1;
  card.cardId = 9;
  card.title = "WeChat";
  // Filled by position as id, point, price, description and itemSwitch; the expected text below
  // shows which value landed where.
  card.cardItems.push_back({3, 500, "5", "", 1});
  // ordered_json keeps members in the order they were added, whereas plain json would sort them by
  // name and the comparison would fail. Empty texts are written as "" and not left out.
  const ordered_json j = ToJson(card);
  EXPECT_EQ(j.dump(), R"({"id":1,"cardId":9,"icon":"","detitle":"","describe":"","title":"WeChat",)"
                      R"("lang":"","detitleEn":"","describeEn":"","currencys":"","cardItems":)"
                      R"([{"id":3,"point":500,"price":"5","description":"","itemSwitch":1}]})");
  ConversionCardTypeData back;
  // Reading back what was written must be clean and give an equal record, so writer and reader
  // have to agree on each member name.
  ASSERT_TRUE(ReadRecord(j, back));
  EXPECT_EQ(back, card);

  TurnTableRewardData spin;
  spin.item = {4, 200, 3, "Coins", "http://img/4.png"};
  spin.luckyCount = 2;
  spin.luckyRoundDiskCount = 40;
  EXPECT_EQ(ToJson(spin).dump(),
            R"({"item":{"id":4,"rewardNum":200,"rewardType":3,"rewardName":"Coins",)"
            R"("image":"http://img/4.png"},"luckyCount":2,"luckyRoundDiskCount":40})");

  ContactUsData contacts;
  contacts.contactUs = {{"https://x.example", "Mail"}};
  EXPECT_EQ(ToJson(contacts).dump(), R"({"contactUs":[{"url":"https://x.example","name":"Mail"}],)"
                                     R"("privacyPolicyUrl":"","privacyPolicyName":""})");
}

// Request objects: members in the listed order, nothing else.
TEST(ProtocolRequests, MemberOrderTable) {
  // The requests are filled by position, so moving a member in one of these structs shifts the
  // values here. The std::nullopt stands for goodsInfo, which must appear as null and not vanish
  // from the text.
  SaveGameInfoRequest save{7, "{\"listCars\":[]}", std::nullopt, -1, "1200", "35", 0, 2};
  UpdateLevelRequest level{7, 12, "u-1", true};
  SignInRequest sign{7, 3, "u-2", 0};
  ExchangeRequest exchange{7, "u-3", "acc", 11, 5, 1};
  struct Case {
    ordered_json written;
    const char* expected;
  };
  const Case cases[] = {
      {ToJson(EmptyRequest{}), "{}"},
      {ToJson(ContactUsRequest{0}), R"({"languageCode":0})"},
      {ToJson(TaskInfoRequest{7}), R"({"uid":7})"},
      {ToJson(TurnTableInfoRequest{7, 1}), R"({"uid":7,"languageCode":1})"},
      {ToJson(FlyBoxRewardRequest{7, "u"}), R"({"uid":7,"uuid":"u"})"},
      {ToJson(UseSpeedRequest{7, "u", 2}), R"({"uid":7,"uuid":"u","type":2})"},
      {ToJson(TurnTableRequest{7, "u", 1}), R"({"uid":7,"uuid":"u","languageCode":1})"},
      {ToJson(save), R"({"uid":7,"gameInfo":"{\"listCars\":[]}","goodsInfo":null,"useCarId":-1,)"
                     R"("coin":"1200","earningsSpeed":"35","speedCountDown":0,"boxNum":2})"},
      {ToJson(level), R"({"uid":7,"carLevel":12,"uuid":"u-1","isDouble":true})"},
      {ToJson(AppsFlyerRequest{7, "media=x"}), R"({"uid":7,"inviteCode":"media=x"})"},
      {ToJson(sign), R"({"uid":7,"signDay":3,"uuid":"u-2","languageCode":0})"},
      {ToJson(TaskRewardRequest{7, "u", 4, 2}), R"({"uid":7,"uuid":"u","taskId":4,"taskType":2})"},
      {ToJson(VideoRewardRequest{7, 1, 3, "u"}), R"({"uid":7,"rewardType":1,"type":3,"uuid":"u"})"},
      {ToJson(exchange),
       R"({"uid":7,"uuid":"u-3","receiveAccounts":"acc","cardId":11,"itemId":5,"languageCode":1})"},
      {ToJson(InviteRequest{7, "AB12", "u", 1}),
       R"({"uid":7,"inviteCode":"AB12","uuid":"u","languageCode":1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written.dump(), c.expected);
}

// The account travels as JSON text inside a string member, not as a nested object. It has to be
// parsed a second time, and the quotes in the name must survive that.
TEST(ProtocolRequests, LoginCarriesAccountAsText) {
  const LoginRequest r = LoginRequest::For({7, "fb-1", "Ann \"A\"", "http://p/1.png", "1"}, 1);
  const ordered_json j = ToJson(r);
  ASSERT_EQ(j.size(), 2u);
  ASSERT_TRUE(j["userInfo"].is_string());
  EXPECT_EQ(j.begin().key(), "userInfo");
  const std::string inner = j["userInfo"].get<std::string>();
  EXPECT_EQ(inner.front(), '{');
  LoginUserInfo back;
  ASSERT_TRUE(ReadRecord(json::parse(inner), back));
  EXPECT_EQ(back.tpname, "Ann \"A\"");
  EXPECT_EQ(back.tptype, "1");
  // Parsed as ordered_json because plain json would sort the members and hide the order in which
  // they were written.
  EXPECT_EQ(ordered_json::parse(inner).begin().key(), "uid");
}

TEST(ProtocolRequests, FormRoundTripThroughTheServerSide) {
  const std::string key(AESEncryption::DEFAULT_KEY);
  // The extra fields come first and the encrypted request follows as "param".
  const FormFields form =
      RequestForm(key, AppStartRequest{0}, {{"device", R"({"deviceId":"d-1"})"}});
  ASSERT_EQ(form.size(), 2u);
  EXPECT_EQ(form[0], (std::pair<std::string, std::string>{"device", R"({"deviceId":"d-1"})"}));
  EXPECT_EQ(form[1].first, "param");
  // The encrypted text is the indented layout.
  EXPECT_EQ(AESEncryption::Decrypt(key, form[1].second), "{\n  \"languageCode\": 0\n}");

  const auto decoded = DecodeForm(EncodeForm(form));
  ASSERT_TRUE(decoded);
  const auto param = ReadRequestParam(key, *decoded);
  ASSERT_TRUE(param);
  // dump() without arguments writes compact text, so the indentation that was encrypted is gone
  // after parsing.
  EXPECT_EQ(param->dump(), R"({"languageCode":0})");

  struct Bad {
    const char* what;
    FormFields form;
  };
  // The rows fail at different stages: finding the field, reading hex, parsing, checking for an
  // object, limiting the depth, decrypting. The 30000 brackets are balanced and sit inside an
  // object, so that row can be refused only for its nesting.
  const Bad bad[] = {
      {"no param", {{"device", "x"}}},
      {"not hex", {{"param", "zz"}}},
      {"not JSON", {{"param", AESEncryption::Encrypt(key, "hello")}}},
      {"not an object", {{"param", AESEncryption::Encrypt(key, "[1]")}}},
      {"nested too deeply",
       {{"param", AESEncryption::Encrypt(key, R"({"uid":)" + std::string(30000, '[') +
                                                  std::string(30000, ']') + "}")}}},
      {"other key", RequestForm("abcdefghijklmnop", UidRequest{1})},
  };
  for (const auto& b : bad) {
    std::string error;
    EXPECT_FALSE(ReadRequestParam(key, b.form, &error)) << b.what;
    EXPECT_FALSE(error.empty()) << b.what;
  }
}

}  // namespace
