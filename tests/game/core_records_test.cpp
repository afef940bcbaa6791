/*
 * Pins down how saved boards, goods lists and user records are turned into JSON text and read
 * back. Each reader returns an optional value together with an error text, and the two are
 * independent: a damaged input can still give a value while the error tells what was dropped. The
 * writers are held to exact text, whereas the readers accept numbers in quotes, unknown members
 * and missing ones. The last test covers the mapping from a login number to an account state.
 */
#include "game/core/records.h"

#include <gtest/gtest.h>

namespace game {
namespace {

// Compares whole strings, so member names, their spelling and their order are all part of the
// saved format.
TEST(CoreGameInfoText, WritesBoardExactly) {
  SaveObject board;
  board.listCars = {{0, 0}, {2, 3}};
  board.listBoxes = {{2, 5}};
  EXPECT_EQ(WriteGameInfo(board),
            R"({"listCars":[{"index":0,"parkingIndex":0},{"index":2,"parkingIndex":3}],)"
            R"("listBoxes":[{"BoxIndex":2,"parkingIndex":5}]})");
  // An empty board still writes both lists instead of leaving them out.
  EXPECT_EQ(WriteGameInfo(SaveObject{}), R"({"listCars":[],"listBoxes":[]})");
}

TEST(CoreGameInfoText, ReadsBackWhatWasWritten) {
  SaveObject board;
  board.listCars = {{7, 0}, {87, 11}};
  board.listBoxes = {{3, 4}};
  auto read = ReadGameInfo(WriteGameInfo(board));
  ASSERT_TRUE(read.value.has_value());
  EXPECT_EQ(*read.value, board);
  EXPECT_TRUE(read.error.empty());
}

TEST(CoreGameInfoText, EmptyNullAndUnusableTextsGiveNoBoard) {
  struct Case {
    const char* text;
    bool reportsError;
  };
  // Blank text and null count as "nothing saved" and report no error. Broken JSON, or valid JSON
  // that is not an object, gives no board either but does report one.
  for (const Case& c : {Case{"", false}, Case{"   ", false}, Case{"null", false},
                        Case{"{not json", true}, Case{"[1,2]", true}, Case{"\"x\"", true}}) {
    auto read = ReadGameInfo(c.text);
    EXPECT_FALSE(read.value.has_value()) << c.text;
    EXPECT_EQ(!read.error.empty(), c.reportsError) << c.text;
  }
  // A board nested a hundred thousand levels deep is refused before it is parsed, instead of
  // exhausting the stack when the value is copied.
  const std::string deep =
      "{\"listCars\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  // The brackets are balanced, so the depth alone is the reason for the refusal.
  auto read = ReadGameInfo(deep);
  EXPECT_FALSE(read.value.has_value());
  EXPECT_NE(read.error.find("nested too deeply"), std::string::npos) << read.error;
}

TEST(CoreGameInfoText, MissingListsAreEmptyAndMembersMatchByName) {
  // The quoted "6" is read as the number 6, the unknown member is ignored, and the order of
  // members does not matter.
  auto read = ReadGameInfo(R"({"listCars":[{"parkingIndex":4,"index":"6","extra":1}]})");
  ASSERT_TRUE(read.value.has_value());
  ASSERT_EQ(read.value->listCars.size(), 1u);
  EXPECT_EQ(read.value->listCars[0], (CarObject{6, 4}));
  EXPECT_TRUE(read.value->listBoxes.empty());

  // Names match regardless of case: "boxindex" fills BoxIndex and "ParkingIndex" fills
  // parkingIndex.
  auto noCars = ReadGameInfo(R"({"listboxes":[{"boxindex":1,"ParkingIndex":2}]})");
  ASSERT_TRUE(noCars.value.has_value());
  EXPECT_TRUE(noCars.value->listCars.empty());
  EXPECT_EQ(noCars.value->listBoxes, (std::vector<BoxObject>{{1, 2}}));
}

TEST(CoreGameInfoText, MalformedEntriesAreSkippedAndReported) {
  auto read = ReadGameInfo(
      R"({"listCars":[{"index":1,"parkingIndex":0},{"index":"abc","parkingIndex":1},7,)"
      R"({"index":2.5,"parkingIndex":2},{"index":3,"parkingIndex":3}],"listBoxes":5})");
  ASSERT_TRUE(read.value.has_value());
  // Entries 1 to 3 are dropped for a non-numeric text, a bare number and a fraction, and the good
  // ones on either side close up.
  EXPECT_EQ(read.value->listCars, (std::vector<CarObject>{{1, 0}, {3, 3}}));
  EXPECT_TRUE(read.value->listBoxes.empty());
  // Errors count positions from zero, so "car 1" is the second entry, the one holding "abc", and
  // not the car whose index is 1.
  EXPECT_NE(read.error.find("car 1"), std::string::npos) << read.error;
  EXPECT_NE(read.error.find("listBoxes"), std::string::npos) << read.error;
}

// The board may arrive as a JSON string that itself holds JSON, or as the object directly, and
// both must give the same result. A null value gives no board.
TEST(CoreGameInfoText, ServerValueMayBeTextOrObject) {
  auto fromText = ReadGameInfoValue(nlohmann::json(R"({"listCars":[{"index":1}]})"));
  auto fromObject = ReadGameInfoValue(nlohmann::json::parse(R"({"listCars":[{"index":1}]})"));
  ASSERT_TRUE(fromText.value && fromObject.value);
  EXPECT_EQ(*fromText.value, *fromObject.value);
  EXPECT_FALSE(ReadGameInfoValue(nlohmann::json()).value.has_value());
}

TEST(CoreGoodsInfoText, WritesEntriesExactlyWithNullName) {
  std::vector<StoreCar> list = {{11, 0, std::string("car1"), 3, 1}, {12, 1, std::nullopt, 1, 0}};
  EXPECT_EQ(WriteGoodsInfo(list), R"([{"id":11,"index":0,"name":"car1","level":3,"VideoTimes":1},)"
                                  R"({"id":12,"index":1,"name":null,"level":1,"VideoTimes":0}])");
  // An empty list and no list stay distinct: the first writes "[]", the second gives no text at
  // all.
  EXPECT_EQ(WriteGoodsInfo(std::vector<StoreCar>{}), "[]");
  EXPECT_FALSE(WriteGoodsInfo(std::nullopt).has_value());
}

TEST(CoreGoodsInfoText, ReadsEntriesKeepingPositions) {
  auto read = ReadGoodsInfo(R"([{"id":1,"index":0,"name":null,"level":"2","VideoTimes":1},"bad",)"
                            R"({"index":2,"name":"三","level":5,"unknown":true}])");
  ASSERT_TRUE(read.value.has_value());
  ASSERT_EQ(read.value->size(), 3u);
  EXPECT_EQ((*read.value)[0], (StoreCar{1, 0, std::nullopt, 2, 1}));
  // Unlike a bad car on the board, a bad goods entry keeps its place as a default record whose
  // index is its position, so later entries do not shift.
  EXPECT_EQ((*read.value)[1].index, 1);
  EXPECT_EQ((*read.value)[2], (StoreCar{0, 2, std::string("三"), 5, 0}));
  EXPECT_FALSE(read.error.empty());
  // Writing back normalizes the data: the level "2" becomes a number, the unknown member is gone
  // and the bad entry is stored as a default record.
  EXPECT_EQ(WriteGoodsInfo(read.value),
            R"([{"id":1,"index":0,"name":null,"level":2,"VideoTimes":1},)"
            R"({"id":0,"index":1,"name":null,"level":0,"VideoTimes":0},)"
            R"({"id":0,"index":2,"name":"三","level":5,"VideoTimes":0}])");
}

TEST(CoreGoodsInfoText, EmptyNullAndNonArrayGiveNoList) {
  // "{}" is valid JSON but not an array, and "[1" is cut off; neither may pass for an empty list.
  for (const char* text : {"", "null", "{}", "[1"}) {
    EXPECT_FALSE(ReadGoodsInfo(text).value.has_value()) << text;
  }
}

TEST(CoreUserInfoRecord, ReadsMembersByNameLeniently) {
  // Mixes quoted and plain numbers, differing case in names and an unknown member, all of which
  // must be accepted within one record.
  auto json = nlohmann::json::parse(R"({
    "uid": "42", "TPNAME": "Ann", "loginState": 1, "userLevel": 9, "bullion": 150,
    "coins": 123456789012345678901234567890, "lastSaveTime": 1700000000123,
    "nowTime": "1700000000999", "token": "t", "useCarId": -1, "SpeedCountDown": 30,
    "earningsSpeeds": "57", "luckyBox": 2, "somethingElse": [1]})");
  auto read = ReadUserInfo(json);
  ASSERT_TRUE(read.value.has_value());
  const UserInfo& info = *read.value;
  EXPECT_EQ(info.uid, 42);
  EXPECT_EQ(info.tpName, "Ann");
  EXPECT_EQ(info.userLevel, 9);
  EXPECT_EQ(info.bullion, 150);
  EXPECT_EQ(info.lastSaveTime, 1700000000123);
  EXPECT_EQ(info.nowTime, 1700000000999);
  EXPECT_EQ(info.useCarId, -1);
  EXPECT_EQ(info.luckyBox, 2);
  // A text member missing from the input is left empty.
  EXPECT_EQ(info.tpIcon, "");
  // A coin balance too large for any integer type still arrives as a number; nlohmann keeps
  // it as a double, which is not an integer text, so it is reported rather than guessed.
  EXPECT_NE(read.error.find("coins"), std::string::npos);
}

// One bad member does not reject the record: it keeps its default and is named in the error. The
// bullion value 3000000000 is above 2147483647, the 32-bit signed limit, and is left at 0 instead
// of wrapping. Coins are kept as text, so "5" is fine.
TEST(CoreUserInfoRecord, WrongKindsAreReportedAndLeaveDefaults) {
  auto read =
      ReadUserInfo(nlohmann::json::parse(R"({"uid":"x","bullion":3000000000,"coins":"5"})"));
  ASSERT_TRUE(read.value.has_value());
  EXPECT_EQ(read.value->uid, 0);
  EXPECT_EQ(read.value->bullion, 0);
  EXPECT_EQ(read.value->coins, "5");
  EXPECT_NE(read.error.find("uid"), std::string::npos);
  EXPECT_NE(read.error.find("bullion"), std::string::npos);
  // Null and a bare number are not objects, so there is no record at all.
  EXPECT_FALSE(ReadUserInfo(nlohmann::json()).value.has_value());
  EXPECT_FALSE(ReadUserInfo(nlohmann::json(5)).value.has_value());
}

TEST(CoreUserInfoRecord, RoundTripsThroughJson) {
  UserInfo info;
  info.uid = 7;
  info.coins = "999";
  // 2 to the power 40 does not fit in 32 bits, so a narrowed time would fail the comparison.
  info.nowTime = 1LL << 40;
  info.inviteCode = "AB12";
  // Going through dump and parse tests the real text form and not just the JSON value in memory.
  auto read = ReadUserInfo(nlohmann::json::parse(UserInfoToJson(info).dump()));
  ASSERT_TRUE(read.value.has_value());
  EXPECT_EQ(*read.value, info);
}

TEST(CoreAccountState, FromLoginState) {
  EXPECT_EQ(AccountStateFromLoginState(0), AccountState::NotLogin);
  EXPECT_EQ(AccountStateFromLoginState(1), AccountState::LoginSuccess);
  // Every tested number other than 0 and 1, including a negative one, maps to Banned.
  for (int other : {2, 3, -1, 99})
    EXPECT_EQ(AccountStateFromLoginState(other), AccountState::Banned);
}

}  // namespace
}  // namespace game
