/*
 * Turns time points into local date and time fields or text, and finds a date-time at the end of a
 * line, using the locale named by LC_ALL, LC_TIME or LANG. The format comes from nl_langinfo of a
 * locale object that is made per name and cached. It falls back to kPlainDateTimeFormat for C or
 * POSIX names, or when the locale cannot be made. DateTimeFormat settles the format once per
 * process, while FormatLocalDateTime looks the locale name up on each call.
 */
#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstdlib>
#include <mutex>

#include "platform/local_time.h"

namespace ririzuv {
namespace {

bool IsPlainLocale(std::string_view name) {
  // Names such as "C.UTF-8" count as plain too, like C and POSIX.
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

std::string EffectiveTimeLocaleName() {
  // Checked in POSIX precedence, LC_ALL before LC_TIME before LANG; an empty value counts as
  // unset.
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// The locale the format came from, for strftime_l/strptime of month and day names.
locale_t TimeLocale(std::string_view name) {
  static std::mutex mutex;
  static std::string cached_name;
  static locale_t cached = nullptr;
  std::lock_guard lock(mutex);
  // Only one locale is cached: asking for another name frees the old one, so a handle from an
  // earlier call must not be kept across a call with a different name.
  if (cached != nullptr && cached_name == name) return cached;
  locale_t made = newlocale(LC_TIME_MASK, std::string(name).c_str(), nullptr);
  // When newlocale fails, the cached locale stays as it was.
  if (made == nullptr) return nullptr;
  if (cached != nullptr) freelocale(cached);
  cached = made;
  cached_name = std::string(name);
  return cached;
}

std::chrono::system_clock::time_point::rep Seconds(std::chrono::system_clock::time_point t) {
  // duration_cast truncates, so fractions of a second are dropped.
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

LocalDateTime ToLocalDateTime(std::chrono::system_clock::time_point t) {
  const time_t seconds = static_cast<time_t>(Seconds(t));
  tm local{};
  localtime_r(&seconds, &local);
  // tm counts years from 1900 and months from 0, so tm_mon 0 becomes month 1.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string DateTimeFormatFor(std::string_view locale_name) {
  if (IsPlainLocale(locale_name)) return kPlainDateTimeFormat;
  locale_t locale = TimeLocale(locale_name);
  if (locale == nullptr) return kPlainDateTimeFormat;
  const std::string date = nl_langinfo_l(D_FMT, locale);
  const std::string time = nl_langinfo_l(T_FMT, locale);
  // A locale that defines no date or time format falls back to the plain one.
  if (date.empty() || time.empty()) return kPlainDateTimeFormat;
  return date + " " + time;
}

std::string DateTimeFormat() {
  // Computed on first use only; later changes to the environment are not seen.
  static const std::string format = DateTimeFormatFor(EffectiveTimeLocaleName());
  return format;
}

std::string FormatLocalDateTime(std::chrono::system_clock::time_point t,
                                const std::string& format) {
  const time_t seconds = static_cast<time_t>(Seconds(t));
  tm local{};
  localtime_r(&seconds, &local);
  char text[128];
  const std::string name = EffectiveTimeLocaleName();
  locale_t locale = IsPlainLocale(name) ? nullptr : TimeLocale(name);
  // strftime returns 0 when the result does not fit in 128 bytes, which gives an empty string.
  const size_t n = locale != nullptr ? strftime_l(text, sizeof text, format.c_str(), &local, locale)
                                     : strftime(text, sizeof text, format.c_str(), &local);
  return std::string(text, n);
}

std::string GeneralDateTimeText(std::chrono::system_clock::time_point t) {
  return FormatLocalDateTime(t, DateTimeFormat());
}

std::optional<TrailingDateTime> ParseTrailingDateTime(std::string_view text,
                                                      const std::string& format) {
  // Time stamps are short; look only at the last few dozen characters.
  constexpr size_t kLongestStamp = 48;
  // For a 100-character text, first is 52 and tail holds characters 52..99.
  const size_t first = text.size() > kLongestStamp ? text.size() - kLongestStamp : 0;
  const std::string tail(text.substr(first));
  // Starts are tried from the left, so the first match found begins earliest and is the longest
  // stamp that ends the text.
  for (size_t at = 0; at < tail.size(); ++at) {
    // strptime skips blanks before a number; the stamp starts at its first character.
    if (tail[at] == ' ') continue;
    tm parsed{};
    // A format without a day still yields a valid day 1.
    parsed.tm_mday = 1;
    const char* end = strptime(tail.c_str() + at, format.c_str(), &parsed);
    // The parse must use up the rest of the tail, so only a stamp at the very end of the text is
    // accepted.
    if (end == nullptr || *end != '\0') continue;
    // A year written with two digits (%y) already comes back as 1969..2068 from strptime.
    TrailingDateTime found;
    found.value = {parsed.tm_year + 1900, parsed.tm_mon + 1, parsed.tm_mday,
                   parsed.tm_hour,        parsed.tm_min,     parsed.tm_sec};
    // The start is returned as an index into the whole text, not into the tail.
    found.start = first + at;
    return found;
  }
  return std::nullopt;
}

}  // namespace ririzuv
