// Local date and time as the user's settings write them: the general date-time text (short date,
// a space, long time, from LC_TIME) used for log time stamps, its reverse for reading log lines
// back, and the local calendar date used for daily file names.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ririzuv {

struct LocalDateTime {
  int year = 0;   // e.g. 2026
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// The broken-down local time (the TZ rules of the process).
LocalDateTime ToLocalDateTime(std::chrono::system_clock::time_point t);

// The fallback when the time locale is C or POSIX (whose short date has a two-digit year and
// no sensible order) or cannot be loaded.
inline constexpr char kPlainDateTimeFormat[] = "%Y/%m/%d %H:%M:%S";

// The strftime format of the general date-time text for the locale named `locale_name` (as
// LC_TIME would name it; empty means C).
std::string DateTimeFormatFor(std::string_view locale_name);
// The same for this process: LC_ALL, else LC_TIME, else LANG.
std::string DateTimeFormat();

// `t` in local time written with `format` (strftime rules, in the locale it came from).
std::string FormatLocalDateTime(std::chrono::system_clock::time_point t, const std::string& format);
// `t` written in this process's general date-time format.
std::string GeneralDateTimeText(std::chrono::system_clock::time_point t);

struct TrailingDateTime {
  LocalDateTime value;
  size_t start = 0;  // where the time stamp begins in the text
};
// A time stamp in `format` that ends `text` exactly, the longest one that parses.
std::optional<TrailingDateTime> ParseTrailingDateTime(std::string_view text,
                                                      const std::string& format);

}  // namespace ririzuv
