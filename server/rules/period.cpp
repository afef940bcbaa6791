/*
 * Works out a zone's offset from UTC at an instant and, from that, the local day number. Load
 * hands the bytes of a zone file to FromTzif, which fills a sorted transition table and, from the
 * text behind it, an optional rule; FromPosixRule fills the rule alone. OffsetAt uses the table up
 * to its last entry and the rule from there on. The calendar helpers count days since 1970-01-01,
 * and stored offsets are seconds east of UTC.
 */
#include "server/rules/period.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace server::rules {
namespace {

constexpr int64_t kDay = 86400;

// C++ division truncates toward zero. Stepping down when a remainder is left and the signs differ
// makes -1 / 86400 give -1, so instants before 1970 fall on the day before and not on day 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool IsLeap(int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// Reads a POSIX TZ rule text.
class PosixParser {
 public:
  explicit PosixParser(std::string_view s) : s_(s) {}

  // Accepts a name and an offset, then optionally a second name, its offset and two changes;
  // leftover text fails the parse. `rule` may be partly filled when this returns false, so callers
  // must discard it.
  bool Parse(TimeZone::PosixRule& rule) {
    if (!Name()) return false;
    int64_t off = 0;
    if (!Offset(off)) return false;
    // POSIX counts offsets west of UTC as positive, the reverse of this class: "CET-1" reads as
    // -3600 and is stored as 3600.
    rule.std_offset = -off;
    if (Done()) return true;
    if (!Name()) return false;
    rule.has_dst = true;
    rule.dst_offset = rule.std_offset + 3600;
    if (!Done() && s_[pos_] != ',') {
      if (!Offset(off)) return false;
      rule.dst_offset = -off;
    }
    if (Done()) {
      // The customary default: second Sunday of March to first Sunday of November.
      rule.start = {'M', 3, 2, 0, 0, 7200};
      rule.end = {'M', 11, 1, 0, 0, 7200};
      return true;
    }
    if (s_[pos_] != ',') return false;
    ++pos_;
    if (!Change(rule.start)) return false;
    if (Done() || s_[pos_] != ',') return false;
    ++pos_;
    if (!Change(rule.end)) return false;
    return Done();
  }

 private:
  bool Done() const { return pos_ >= s_.size(); }

  bool Name() {
    if (Done()) return false;
    // A bracketed name needs three characters inside, the same minimum as a plain one: for "<+03>"
    // close - pos_ is 4.
    if (s_[pos_] == '<') {
      std::size_t close = s_.find('>', pos_);
      if (close == std::string_view::npos || close - pos_ < 4) return false;
      pos_ = close + 1;
      return true;
    }
    std::size_t start = pos_;
    while (!Done() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    return pos_ - start >= 3;
  }

  // Stops after max_digits, which keeps n small; further digits stay unread and fail whatever
  // check the caller makes next.
  bool Number(int64_t& n, int max_digits) {
    std::size_t start = pos_;
    n = 0;
    while (!Done() && std::isdigit(static_cast<unsigned char>(s_[pos_])) &&
           pos_ - start < static_cast<std::size_t>(max_digits)) {
      n = n * 10 + (s_[pos_] - '0');
      ++pos_;
    }
    return pos_ > start;
  }

  // [+-]hh[:mm[:ss]] in seconds.
  bool Time(int64_t& out, int hour_digits) {
    int64_t sign = 1;
    if (!Done() && (s_[pos_] == '+' || s_[pos_] == '-')) {
      if (s_[pos_] == '-') sign = -1;
      ++pos_;
    }
    int64_t h = 0, m = 0, sec = 0;
    if (!Number(h, hour_digits)) return false;
    if (!Done() && s_[pos_] == ':') {
      ++pos_;
      if (!Number(m, 2) || m > 59) return false;
      if (!Done() && s_[pos_] == ':') {
        ++pos_;
        if (!Number(sec, 2) || sec > 59) return false;
      }
    }
    out = sign * (h * 3600 + m * 60 + sec);
    return true;
  }

  // Two hour digits would let 99 hours through, so the range is checked here.
  bool Offset(int64_t& out) { return Time(out, 2) && out >= -25 * 3600 && out <= 25 * 3600; }

  bool Change(TimeZone::PosixRule::Change& c) {
    if (Done()) return false;
    int64_t n = 0;
    if (s_[pos_] == 'M') {
      ++pos_;
      int64_t m = 0, w = 0, d = 0;
      if (!Number(m, 2) || Done() || s_[pos_] != '.') return false;
      ++pos_;
      if (!Number(w, 1) || Done() || s_[pos_] != '.') return false;
      ++pos_;
      if (!Number(d, 1)) return false;
      if (m < 1 || m > 12 || w < 1 || w > 5 || d > 6) return false;
      c = {'M', static_cast<int>(m), static_cast<int>(w), static_cast<int>(d), 0, 7200};
    } else if (s_[pos_] == 'J') {
      ++pos_;
      if (!Number(n, 3) || n < 1 || n > 365) return false;
      c = {'J', 0, 0, 0, static_cast<int>(n), 7200};
    } else {
      if (!Number(n, 3) || n > 365) return false;
      c = {'D', 0, 0, 0, static_cast<int>(n), 7200};
    }
    if (!Done() && s_[pos_] == '/') {
      ++pos_;
      // The time may be negative or pass 24 hours, which moves the change to another day: "/-1"
      // means 23:00 on the day before.
      if (!Time(c.time, 3) || c.time < -167 * 3600 || c.time > 167 * 3600) return false;
    }
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// The day (days since the epoch) on which a rule's change falls in `year`.
int64_t ChangeDay(const TimeZone::PosixRule::Change& c, int64_t year) {
  int64_t jan1 = DaysFromCivil(year, 1, 1);
  switch (c.kind) {
    case 'J': {
      int64_t d = c.day - 1;  // February 29 is never counted
      // J60 is March 1 in every year: d is 59, which is right in a common year, and a leap year
      // moves it to 60.
      if (IsLeap(year) && d >= 59) ++d;
      return jan1 + d;
    }
    case 'D':
      return jan1 + c.day;
    default: {
      int64_t first = DaysFromCivil(year, static_cast<unsigned>(c.month), 1);
      // 1970-01-01 was a Thursday, hence the 4. The second modulo keeps days before 1970 within 0
      // to 6.
      int64_t weekday_first = ((first + 4) % 7 + 7) % 7;  // 0 = Sunday
      // Week 5 stands for the last such weekday of the month. For M10.5.0 in 2024, October 1 is a
      // Tuesday (2), so the first Sunday is October 6; four weeks on is November 3, past the
      // month, and the loop steps back to October 27.
      int64_t day = first + ((c.weekday - weekday_first) % 7 + 7) % 7 + int64_t{c.week - 1} * 7;
      int64_t last = first + DaysInMonth(year, static_cast<unsigned>(c.month)) - 1;
      while (day > last) day -= 7;
      return day;
    }
  }
}

// Does no bounds check; the caller must have made sure that pos + bytes lies within data.
uint64_t BigEndian(std::string_view data, std::size_t pos, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(data[pos + i]);
  return v;
}

}  // namespace

// Years are counted from March 1, so the leap day comes last, and are split into 400-year eras of
// 146097 days. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097
// + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& year, unsigned& month, unsigned& day) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. On the last day of an era, doe 146096, this
  // gives 145999 / 365 = 399, where a plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
  // next calendar year; the line below adds that year.
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

TimeZone TimeZone::Utc() {
  TimeZone z;
  z.name_ = "UTC";
  return z;
}

std::optional<TimeZone> TimeZone::Load(std::string_view name, std::string* error,
                                       const std::string& zone_dir) {
  if (name == "UTC") return Utc();
  bool safe = !name.empty() && name.size() <= 64 && name.front() != '/' &&
              std::all_of(name.begin(), name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ||
                       c == '+' || c == '/';
              });
  // Checks the parts between slashes. The <= lets the loop see the empty part after a trailing
  // slash, so "Europe/" is refused like "Europe//Berlin".
  for (std::size_t start = 0; safe && start <= name.size();) {
    std::size_t slash = name.find('/', start);
    std::string_view part = name.substr(start, slash == name.npos ? name.npos : slash - start);
    if (part.empty() || part.front() == '-' || part == "..") safe = false;
    if (slash == name.npos) break;
    start = slash + 1;
  }
  if (!safe) {
    SetError(error, "\"" + std::string(name) + "\" is not a time zone name such as Asia/Shanghai");
    return std::nullopt;
  }
  std::ifstream in(zone_dir + "/" + std::string(name), std::ios::binary);
  if (!in) {
    SetError(error, "unknown time zone \"" + std::string(name) + "\"");
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string inner;
  auto zone = FromTzif(name, bytes.str(), &inner);
  if (!zone) SetError(error, "time zone \"" + std::string(name) + "\": " + inner);
  return zone;
}

std::optional<TimeZone> TimeZone::FromPosixRule(std::string_view rule, std::string* error) {
  PosixRule parsed;
  if (!PosixParser(rule).Parse(parsed)) {
    SetError(error, "malformed zone rule \"" + std::string(rule) + "\"");
    return std::nullopt;
  }
  TimeZone z;
  // The rule text doubles as the zone's name. With no transitions, OffsetAt asks the rule for
  // every instant.
  z.name_ = std::string(rule);
  z.initial_offset_ = parsed.std_offset;
  z.rule_ = parsed;
  return z;
}

std::optional<TimeZone> TimeZone::FromTzif(std::string_view name, std::string_view data,
                                           std::string* error) {
  auto bad = [&](const char* what) -> std::optional<TimeZone> {
    SetError(error, what);
    return std::nullopt;
  };
  struct Counts {
    uint64_t isut, isstd, leap, time, type, chars;
  };
  auto header = [&](std::size_t pos, Counts& c) {
    if (data.size() < pos + 44 || data.substr(pos, 4) != "TZif") return false;
    c = {BigEndian(data, pos + 20, 4), BigEndian(data, pos + 24, 4), BigEndian(data, pos + 28, 4),
         BigEndian(data, pos + 32, 4), BigEndian(data, pos + 36, 4), BigEndian(data, pos + 40, 4)};
    // The limits keep the size sums below far from overflow, and at least one type is required
    // because offsets[0] is read unconditionally.
    return c.type >= 1 && c.type <= 256 && c.time <= 100000 && c.leap <= 100000 &&
           c.chars <= 100000 && c.isut <= 256 && c.isstd <= 256;
  };
  Counts c{};
  if (!header(0, c)) return bad("not a zone file");
  char version = data[4];
  std::size_t pos = 44;
  int time_size = 4;
  if (version >= '2') {
    // Skip the 32-bit block; the 64-bit one that follows covers every year.
    pos += c.time * 5 + c.type * 6 + c.chars + c.leap * 8 + c.isstd + c.isut;
    // This overwrites c with the counts of the second block, so the skip above must be computed
    // first.
    if (!header(pos, c)) return bad("truncated zone file");
    pos += 44;
    time_size = 8;
  }
  std::size_t need =
      c.time * (time_size + 1) + c.type * 6 + c.chars + c.leap * (time_size + 4) + c.isstd + c.isut;
  // This one length check covers all the fixed-size reads that follow in the block.
  if (data.size() < pos + need) return bad("truncated zone file");
  std::vector<int64_t> times(c.time);
  for (uint64_t i = 0; i < c.time; ++i) {
    uint64_t raw = BigEndian(data, pos + i * time_size, time_size);
    // A 4-byte time goes through int32_t first, so that one before 1970 keeps its sign and does
    // not become a large positive number.
    times[i] = time_size == 8 ? static_cast<int64_t>(raw)
                              : static_cast<int64_t>(static_cast<int32_t>(raw));
  }
  std::size_t idx_pos = pos + c.time * time_size;
  std::size_t type_pos = idx_pos + c.time;
  std::vector<int64_t> offsets(c.type);
  for (uint64_t i = 0; i < c.type; ++i) {
    // Each type record takes 6 bytes, of which only the leading 4-byte offset is used.
    offsets[i] = static_cast<int32_t>(BigEndian(data, type_pos + i * 6, 4));
    if (offsets[i] < -25 * 3600 || offsets[i] > 26 * 3600) return bad("bad offset in zone file");
  }
  TimeZone z;
  z.name_ = std::string(name);
  z.initial_offset_ = offsets[0];
  for (uint64_t i = 0; i < c.time; ++i) {
    auto type = static_cast<unsigned char>(data[idx_pos + i]);
    if (type >= c.type) return bad("bad type index in zone file");
    // OffsetAt finds its entry by binary search, which needs strictly rising times.
    if (i > 0 && times[i] <= times[i - 1]) return bad("transitions out of order in zone file");
    z.transitions_.push_back({times[i], offsets[type]});
  }
  if (version >= '2') {
    std::size_t footer = pos + need;
    // The rule stands between two newlines. When it is empty, rule_ stays unset and the last
    // transition's offset holds for good.
    if (footer < data.size() && data[footer] == '\n') {
      std::size_t end = data.find('\n', footer + 1);
      if (end == std::string_view::npos) return bad("unterminated rule in zone file");
      std::string_view rule = data.substr(footer + 1, end - footer - 1);
      if (!rule.empty()) {
        PosixRule parsed;
        if (!PosixParser(rule).Parse(parsed)) return bad("malformed rule in zone file");
        z.rule_ = parsed;
      }
    }
  }
  return z;
}

int64_t TimeZone::RuleOffset(int64_t t) const {
  const PosixRule& r = *rule_;
  if (!r.has_dst) return r.std_offset;
  int64_t year;
  unsigned month, day;
  CivilFromDays(FloorDiv(t + r.std_offset, kDay), year, month, day);
  // Check the neighbouring years too, so an instant close to New Year finds its period.
  for (int64_t y = year - 1; y <= year + 1; ++y) {
    // Each change is given in the local time in force just before it, so the start subtracts the
    // standard offset and the end the saving one. With "CET-1CEST,M3.5.0,M10.5.0/3" both come to
    // 01:00 UTC: 02:00 less one hour and 03:00 less two.
    int64_t start = ChangeDay(r.start, y) * kDay + r.start.time - r.std_offset;
    int64_t end = ChangeDay(r.end, y) * kDay + r.end.time - r.dst_offset;
    if (start < end) {
      if (t >= start && t < end) return r.dst_offset;
    } else {
      // Southern hemisphere: saving runs over New Year, from start of y to end of y + 1.
      int64_t next_end = ChangeDay(r.end, y + 1) * kDay + r.end.time - r.dst_offset;
      if (t >= start && t < next_end) return r.dst_offset;
    }
  }
  return r.std_offset;
}

int64_t TimeZone::OffsetAt(int64_t t) const {
  if (transitions_.empty() || t < transitions_.front().at) {
    if (transitions_.empty() && rule_) return RuleOffset(t);
    return initial_offset_;
  }
  if (t >= transitions_.back().at && rule_) return RuleOffset(t);
  // Finds the first transition after t. As t is not before the front entry, the result is never
  // begin() and std::prev is valid; an instant equal to a transition already has its new offset.
  auto it = std::upper_bound(transitions_.begin(), transitions_.end(), t,
                             [](int64_t v, const Transition& tr) { return v < tr.at; });
  return std::prev(it)->offset;
}

// At eight hours east, 16:00 UTC on day 0 gives 57600 + 28800 = 86400, the first second of day 1.
int64_t TimeZone::DayOf(int64_t t) const {
  return FloorDiv(t + OffsetAt(t), kDay);
}

}  // namespace server::rules
