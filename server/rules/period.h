// Daily periods in a configured time zone: every daily counter of the rules starts again at
// the zone's midnight.
//
// The zone data comes from the system's zone files (TZif, /usr/share/zoneinfo) including the
// rule text at their end, so daylight-saving changes far in the future are right too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::rules {

class TimeZone {
 public:
  // UTC: no offset ever.
  static TimeZone Utc();

  // The zone of an IANA name ("Europe/Berlin") from `zone_dir`; "UTC" always works. A name with
  // characters outside letters, digits, '_', '-', '+' and '/' or with ".." parts is refused, so
  // the name cannot reach outside the zone directory.
  static std::optional<TimeZone> Load(std::string_view name, std::string* error = nullptr,
                                      const std::string& zone_dir = "/usr/share/zoneinfo");

  // A zone from the bytes of a TZif file.
  static std::optional<TimeZone> FromTzif(std::string_view name, std::string_view data,
                                          std::string* error = nullptr);

  // A zone from a POSIX TZ rule text such as "CET-1CEST,M3.5.0,M10.5.0/3".
  static std::optional<TimeZone> FromPosixRule(std::string_view rule, std::string* error = nullptr);

  const std::string& name() const { return name_; }

  // Seconds east of UTC at the instant `utc_seconds` (seconds since 1970-01-01 UTC).
  int64_t OffsetAt(int64_t utc_seconds) const;

  // The local calendar day of an instant, counted in days since 1970-01-01; two instants are in
  // the same daily period exactly when their days are equal.
  int64_t DayOf(int64_t utc_seconds) const;

  // A POSIX rule: standard offset, and when daylight saving applies its offset and the two
  // yearly changes.
  struct PosixRule {
    struct Change {
      char kind = 'M';  // 'M' month.week.weekday, 'J' 1-based day without Feb 29, 'D' 0-based day
      int month = 0, week = 0, weekday = 0, day = 0;
      int64_t time = 7200;  // local seconds after midnight
    };
    int64_t std_offset = 0;  // seconds east of UTC
    bool has_dst = false;
    int64_t dst_offset = 0;
    Change start, end;
  };

 private:
  struct Transition {
    int64_t at;  // UTC seconds
    int64_t offset;
  };

  int64_t RuleOffset(int64_t utc_seconds) const;

  std::string name_;
  int64_t initial_offset_ = 0;
  std::vector<Transition> transitions_;
  std::optional<PosixRule> rule_;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);

}  // namespace server::rules
