// The request codec: a save request of about 4 KB encrypted and written as hexadecimal, and
// the server's side of it (form decoding, decryption and parsing of "param").
#include <benchmark/benchmark.h>

#include <string>

#include "protocol/aes_encryption.h"
#include "protocol/form.h"
#include "protocol/records.h"
#include "protocol/requests.h"

namespace {

using namespace protocol;

// A full board and shop: the save request's text comes to about 4 KB.
SaveGameInfoRequest SaveRequest() {
  SaveGameInfoRequest r;
  r.uid = 1234567;
  std::string board = R"({"listCars":[)";
  for (int i = 0; i < 12; ++i) {
    // A comma goes before each entry except the first, so the array stays valid JSON without a
    // trailing comma.
    if (i) board += ',';
    board +=
        R"({"index":)" + std::to_string(40 + i) + R"(,"parkingIndex":)" + std::to_string(i) + "}";
  }
  board += R"(],"listBoxes":[]})";
  r.gameInfo = board;
  std::string shop = "[";
  for (int i = 0; i < 50; ++i) {
    if (i) shop += ',';
    shop += R"({"id":)" + std::to_string(i + 1) + R"(,"index":)" + std::to_string(i) +
            R"(,"name":null,"level":)" + std::to_string(i % 9) + R"(,"VideoTimes":0})";
  }
  shop += "]";
  r.goodsInfo = shop;
  r.useCarId = 3;
  // Sent as text because its 29 digits do not fit a 64-bit integer, which holds 20 at most.
  r.coin = "98765432109876543210987654321";
  r.earningsSpeed = "123456789012345678";
  r.speedCountDown = 240;
  r.boxNum = 2;
  return r;
}

void BM_EncryptSaveRequest(benchmark::State& state) {
  const SaveGameInfoRequest request = SaveRequest();
  const std::string key(AESEncryption::DEFAULT_KEY);
  std::size_t bytes = 0;
  // Each pass repeats the whole client path, from record to encoded body. The body is kept alive
  // so that the work cannot be optimised away.
  for (auto _ : state) {
    FormFields form = RequestForm(key, request);
    std::string body = EncodeForm(form);
    bytes = body.size();
    benchmark::DoNotOptimize(body);
  }
  // The plain size is taken before encryption. The body is larger, as hexadecimal spends two
  // characters on each encrypted byte.
  state.counters["plain_bytes"] = static_cast<double>(RequestText(request).size());
  state.counters["body_bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncryptSaveRequest);

void BM_DecryptAndParseSaveRequest(benchmark::State& state) {
  const std::string key(AESEncryption::DEFAULT_KEY);
  // Built once, outside the timing, with the same key the loop reads it with. The loop
  // dereferences both decoding results on that basis.
  const std::string body = EncodeForm(RequestForm(key, SaveRequest()));
  for (auto _ : state) {
    auto form = DecodeForm(body);
    auto param = ReadRequestParam(key, *form);
    // A new record each pass, so no field can carry over from the pass before.
    SaveGameInfoRequest read;
    const bool ok = ReadRecord(*param, read);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecryptAndParseSaveRequest);

}  // namespace

BENCHMARK_MAIN();
