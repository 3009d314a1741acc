// The end-of-run statistics report; see vhstats.h.
#include "engine/sort/vhstats.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhtime.h"
#include "engine/sort/vhstatobj.h"

namespace {

// Formats the figures of a finished run as fixed-width text and issues them as numbered
// informational messages. vhstats sums the sources, takes the first target, turns counts and times
// into text with the two formatters and sends the lines through vhstats_message, so its order of
// calls is the order of the report. The variadic issuers differ in the flag they test and share
// issueV, which builds the record and prints it.
constexpr int kBlank = 406;              // BLANK
constexpr int kRecordsInOut = 692;       // RINOUT
constexpr int kBytesInOut = 693;         // DINOUT
constexpr int kLongestInOut = 694;       // MRILMROL
constexpr int kConversionErrors = 721;   // CVERRD
constexpr int kElapsedTime = 690;        // ERTIME
constexpr int kCpuTime = 691;            // CPUTIME
// 2^52 - 1. A double holds whole numbers of this size exactly, so kLargestShown + 1 is a distinct
// value that tests as greater.
constexpr double kLargestShown = 4503599627370495.0;

// Reports the message through the informational channel, printing it whatever its limit.
void issueV(int number, int count, va_list inserts) {
  MessageRecord* record = vhmsg_build_v(number, 1, count, inserts);
  vhrptei(vhmsgctl_info_channel(), record, 1);
}

bool logging() {
  const int disposition = vhmsgctl_info_channel()->disposition;
  return disposition == 1 || disposition == 3;
}

// Insert lengths come from strlen, so both texts must end in a NUL; a null second text makes a
// message with one insert.
void issueText(int number, const char* first, const char* second) {
  if (second == nullptr) {
    vhstats_message(number, 1, kInsertText, first, static_cast<int>(std::strlen(first)));
  } else {
    vhstats_message(number, 2, kInsertText, first, static_cast<int>(std::strlen(first)),
                    kInsertText, second, static_cast<int>(std::strlen(second)));
  }
}

}  // namespace

void vhstats_message(int number, int count, ...) {
  if (vhmsgctl_statistics_wanted() == 0) return;
  va_list inserts;
  va_start(inserts, count);
  issueV(number, count, inserts);
  va_end(inserts);
}

void vhmsg_if_logging(int number, int count, ...) {
  if (!logging()) return;
  va_list inserts;
  va_start(inserts, count);
  issueV(number, count, inserts);
  va_end(inserts);
}

void vhmsg_always(int number, int count, ...) {
  MessageChannel* channel = vhmsgctl_info_channel();
  const int disposition = channel->disposition;
  // Only 0 and 2 are changed, since 1 and 3 already count as printing in logging(). The channel is
  // shared, so the old value is put back after the message.
  if (disposition == 0 || disposition == 2) channel->disposition = 1;
  va_list inserts;
  va_start(inserts, count);
  issueV(number, count, inserts);
  va_end(inserts);
  channel->disposition = disposition;
}

void vhstats_number_text(double value, char text[11]) {
  // The negated test also catches a NaN, which compares false with everything. Negative and NaN
  // values are moved above the limit and so come out as asterisks.
  if (!(value >= 0) || value > kLargestShown) value = kLargestShown + 1;
  char digits[32];
  int n = std::snprintf(digits, sizeof digits, "%.0f", value);
  // 42 becomes eight blanks and "42"; 1234567890 just fills the field; 12345678901 has eleven
  // digits and gives asterisks.
  if (value > kLargestShown || n > 10) {
    std::memset(text, '*', 10);
  } else {
    std::memset(text, ' ', 10);
    std::memcpy(text + 10 - n, digits, static_cast<size_t>(n));
  }
  text[10] = '\0';
}

void vhstats_time_text(int64_t ticks, char text[16]) {
  HoursRecord hms{};
  vh_ticks_to_hms(ticks < 0 ? 0 : ticks, &hms);
  char hours[16];
  int n = std::snprintf(hours, sizeof hours, "%d", hms.hours);
  if (n > 6) {
    std::memset(text, '*', 6);
  } else {
    std::memset(text, ' ', 6);
    std::memcpy(text + 6 - n, hours, static_cast<size_t>(n));
  }
  // The tail is nine characters and a NUL, which exactly fills the 16 bytes after the six for
  // hours: 1 hour, 2 minutes, 3.04 seconds ends in "1:02:03.04".
  std::snprintf(text + 6, 10, ":%02d:%02d.%02d", hms.minutes, hms.seconds, hms.hundredths);
}

void vhstats(const RunStatistics* s, const TimeRecord* times, const StatisticsOptions* options,
             int) {
  // Null options count as wanted; vhstats_message still tests the invocation's own flag for each
  // line.
  if (options != nullptr && options->wanted == 0) return;
  double recordsRead = 0, bytesRead = 0, recordsOut = 0, bytesOut = 0;
  int32_t longestIn = 0, longestOut = 0;
  if (s != nullptr) {
    for (int i = 0; i < s->sourceCount; ++i) {
      recordsRead += static_cast<double>(s->sources[i].records);
      bytesRead += static_cast<double>(s->sources[i].bytes);
      if (static_cast<int32_t>(s->sources[i].longest) > longestIn)
        longestIn = static_cast<int32_t>(s->sources[i].longest);
    }
    // Output figures come from the first target alone: sources of 100 and 50 records with targets
    // of 150 and 20 show 150 in and 150 out.
    if (s->targetCount > 0) {
      recordsOut = static_cast<double>(s->targets[0].records);
      bytesOut = static_cast<double>(s->targets[0].bytes);
      longestOut = static_cast<int32_t>(s->targets[0].longest);
    }
  }
  char a[11], b[11], c[11];
  vhstats_message(kBlank, 0);
  vhstats_number_text(recordsRead, a);
  vhstats_number_text(recordsOut, b);
  issueText(kRecordsInOut, a, b);
  vhstats_number_text(bytesRead, a);
  vhstats_number_text(bytesOut, b);
  issueText(kBytesInOut, a, b);
  // Integer inserts are passed by address with their length, hence the four-byte variables.
  vhstats_message(kLongestInOut, 2, kInsertInteger, &longestIn, 4, kInsertInteger, &longestOut, 4);
  vhstats_number_text(0, c);  // conversion errors are not counted yet
  issueText(kConversionErrors, c, nullptr);
  vhstats_message(kBlank, 0);
  char elapsed[16], cpu[16];
  vhstats_time_text(times != nullptr ? times->elapsed : 0, elapsed);
  vhstats_time_text(times != nullptr ? times->cpu : 0, cpu);
  issueText(kElapsedTime, elapsed, nullptr);
  issueText(kCpuTime, cpu, nullptr);
  vhstats_message(kBlank, 0);
}
