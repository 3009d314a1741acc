// The common log (see qrnclog.h). A date change, or a full segment of a size-limited log, closes
// the file and opens the next; with a size limit the older segments of the days passed are
// removed, so that two remain per day.
#include "bridge/runtime/qrnclog.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "bridge/runtime/ms_common.h"
#include "bridge/runtime/ms_proc.h"
#include "bridge/runtime/qrnmsg.h"
#include "bridge/tesscomm/tesscomm.h"

namespace {
// Message numbers index the catalogue directly, so 0-9999 are the usable ones; loadCatalogue
// refuses anything above.
constexpr int kEntries = 10000;
constexpr int kSegmentLimit = 2;  // segments kept per day
constexpr int kPath = 4096;

struct Day {
  int year = 0, month = 0, day = 0;
  bool operator==(const Day& o) const { return year == o.year && month == o.month && day == o.day; }
};

struct BuiltIn {
  int number;
  const char* text;
};
// Used as printf formats by headerLine when the catalogue has no text for the number. The
// conversions must match, in order and type, the arguments that cmsg_logfile_init passes.
const BuiltIn kHeaders[] = {{1110, "LogFile(%s) opened by Module(%s)"},
                            {1111, "Module Build ID:[arch(%s) ver(%s) build_time(%s) build_date(%s)]"},
                            {1112, "Env:%s(%s)"},
                            {1113, "Process Info:[pid(%ld) user(%s) cmdline(%s)]"},
                            {1114, "This module has been running for %d days, %02d:%02d:%02d"},
                            {1115, "Host Info:[IP(%s) name(%s)]"}};

// The state of the one common log of the process. cmsgStart fills the options and the catalogue,
// cmsg_logfile_init sets the file, segment, size and days at an open, cmsgWriteLine decides from
// them when to open the next file, and cmsg_term clears most of it.
struct State {
  cmsg_entry* catalogue = nullptr;
  FILE* catalogue_file = nullptr;
  FILE* file = nullptr;
  char path[kPath] = "";
  std::string host_override;
  char address[257] = "";
  long pid = 0;
  // Set once the process id and host address were looked up; later opens reuse them, even after
  // cmsg_term.
  bool found_once = false;
  bool limiting = false;
  int limit_kb = 0;
  // 0 without a size limit, which gives a file name with no segment number; numbered segments
  // start at 1.
  int segment = 0;
  long size = 0;  // bytes in the open file, kept as lines are written
  // The day of the open file and the day of the open before it. Year 0 stands for no day yet;
  // after a segment change within a day the two are equal.
  Day current, previous;
  time_t start = 0;
};
State g;

// The override wins over the system's name, and either is cut at the first dot: "node7.lab" gives
// "node7". The name is part of the log file names.
std::string hostName() {
  char name[257] = {0};
  if (!g.host_override.empty()) std::snprintf(name, sizeof name, "%s", g.host_override.c_str());
  else if (::gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return "localhost";
  std::string host(name);
  return host.substr(0, host.find('.'));
}

// Falls back to the working directory when VHPRODIR is unset or empty. An empty result makes
// cmsg_logfile_path build a bare file name.
std::string logDirectory() {
  const char* home = std::getenv("VHPRODIR");
  if (home && *home) return std::string(home) + "/logs";
  char cwd[kPath];
  return ::getcwd(cwd, sizeof cwd) ? cwd : "";
}

// A time that cannot be converted gives year 0, the same value as no day.
Day dayOf(time_t when, bool utc) {
  struct tm* t = utc ? vh_gmtime(&when) : vh_localtime(&when);
  if (t == nullptr) return {};
  return {t->tm_year + 1900, t->tm_mon + 1, t->tm_mday};
}

// Writes size only when the file is found, so callers set it beforehand.
bool exists(const std::string& path, off_t* size = nullptr) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (size) *size = st.st_size;
  return true;
}

std::string segmentPath(const Day& d, int segment) {
  char path[kPath];
  cmsg_logfile_path(path, sizeof path, d.year, d.month, d.day, segment);
  return path;
}

// Noon of a local date, so that steps of a day never land on a date boundary.
time_t noonOf(const Day& d) {
  struct tm t{};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day;
  t.tm_hour = 12;
  // Lets mktime work out whether daylight saving applies on that date.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// A catalogue entry takes precedence over the built-in text, so the header lines can be written
// with no catalogue loaded. The result may point into scratch and is valid only as long as scratch
// is; the literal text placed there must not be freed.
const cmsg_entry* entryFor(int number, cmsg_entry& scratch) {
  if (g.catalogue && number >= 0 && number < kEntries && g.catalogue[number].text) return &g.catalogue[number];
  for (const BuiltIn& b : kHeaders)
    if (b.number == number) {
      scratch = cmsg_entry{number, 'I', "GEN", "xxxxxxx", const_cast<char*>(b.text)};
      return &scratch;
    }
  return nullptr;
}

// The time of a line: seconds and milliseconds (000 under a set clock) and the local time.
struct Stamp {
  time_t seconds = 0;
  int millis = 0;
  struct tm local{};
};

// A set clock gives whole seconds through vh_time; otherwise the system time is taken, its
// microseconds cut to milliseconds.
Stamp stampNow() {
  Stamp s;
  if (tessrt::clockIsSet()) {
    s.seconds = vh_time(nullptr);
  } else {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    s.seconds = tv.tv_sec;
    s.millis = static_cast<int>(tv.tv_usec / 1000);
  }
  ::localtime_r(&s.seconds, &s.local);
  return s;
}

// The prefix of cmsg_format_prefix at the time of stamp; its length.
int formatPrefix(char* out, int size, const Stamp& stamp, const char* module_name, int job, int second, long pid,
                 const char* msg_module_id, const cmsg_entry* entry) {
  // Placeholders keep the columns in place when a value is absent: job 0 stays as x's, while job
  // 42 becomes 0000000042.
  char jobText[16] = "xxxxxxxxxx", secondText[16] = "xxxxxxxx", idText[24] = "QRN0000E", article[8] = "xxxxxxx";
  if (job != 0) std::snprintf(jobText, sizeof jobText, "%010d", job);
  if (second != 0) std::snprintf(secondText, sizeof secondText, "%08d", second);
  if (entry) {
    std::snprintf(idText, sizeof idText, "%3.3s%6.6d%c", msg_module_id && *msg_module_id ? msg_module_id : "QRN",
                  entry->number, entry->msg_class ? entry->msg_class : 'E');
    if (entry->article[0]) std::snprintf(article, sizeof article, "%.7s", entry->article);
  }
  const struct tm& t = stamp.local;
  int n = std::snprintf(out, static_cast<size_t>(size),
                        "%04d/%02d/%02d %02d:%02d:%02d.%03d|%*.*s|%s|%s|%08u|%08d|%s|%7.7s|", t.tm_year + 1900,
                        t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, stamp.millis, 8, 8,
                        module_name && *module_name ? module_name : "xxxxxxxx", jobText, secondText,
                        static_cast<unsigned>(pid), 0, idText, article);
  // snprintf answers the length it wanted, not what it stored. After a cut the stored length is
  // size - 1, and callers append at that offset.
  return n < size ? n : size - 1;
}

// Formats one header line into the open file and counts it in g.size, so headers use up part of
// the segment limit. Needs g.file open; an unknown number writes nothing. The flush is left to
// cmsg_logfile_init.
void headerLine(int number, ...) {
  cmsg_entry scratch;
  const cmsg_entry* e = entryFor(number, scratch);
  if (e == nullptr) return;
  char line[kPath];
  size_t n = static_cast<size_t>(
      formatPrefix(line, sizeof line, stampNow(), tessrt::catalogueModuleName(), 0, 0, g.pid, "GEN", e));
  va_list args;
  va_start(args, number);
  int t = std::vsnprintf(line + n, sizeof line - n - 1, e->text, args);
  va_end(args);
  // vsnprintf also answers the uncut length, so it is capped to leave room for the newline. After
  // a 90-character prefix it gets 4005 bytes and stores at most 4004 characters; the newline then
  // goes to index 4094 of 4096.
  if (t > 0) n += static_cast<size_t>(t) < sizeof line - n - 1 ? static_cast<size_t>(t) : sizeof line - n - 2;
  line[n++] = '\n';
  std::fwrite(line, 1, n, g.file);
  g.size += static_cast<long>(n);
}

// calloc left unused entries with a null text, which free accepts. Clearing the pointer makes a
// second call harmless.
void freeCatalogue() {
  if (g.catalogue)
    for (int i = 0; i < kEntries; ++i) std::free(g.catalogue[i].text);
  std::free(g.catalogue);
  g.catalogue = nullptr;
}

// One bad line discards the whole catalogue, including the entries already read. The file stays
// open until the next cmsgStart or cmsg_term.
int catalogueError(const char* report) {
  std::fputs(report, stderr);
  std::fputs("QRNCMSGI: Invalid error message file format\n", stderr);
  freeCatalogue();
  return 4;
}

// Reads the common catalogue; 0, or 4 after the reports (the common log then runs without it).
int loadCatalogue(const char* message_file) {
  std::string path(message_file ? message_file : "");
  size_t slash = path.rfind('/');
  // The catalogue is looked for beside message_file: "/opt/m/a.txt" leads to "/opt/m/qrncmsg.txt",
  // and a name without a slash, or null, to "./qrncmsg.txt".
  path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/qrncmsg.txt";
  g.catalogue_file = std::fopen(path.c_str(), "r");
  if (g.catalogue_file == nullptr) {
    std::fprintf(stderr, "QRNCMSGI: Error opening message file %s RC=%d\n", path.c_str(), errno);
    return 4;
  }
  g.catalogue = static_cast<cmsg_entry*>(std::calloc(kEntries, sizeof(cmsg_entry)));
  if (g.catalogue == nullptr) {
    std::fprintf(stderr, "QRNCMSGI: Error from (calloc) function RC=%d\n", errno);
    return 4;
  }
  char line[1024];
  char report[2200];
  while (std::fgets(line, sizeof line, g.catalogue_file)) {
    size_t len = std::strlen(line);
    if (len > 0 && line[len - 1] == '\n') line[--len] = 0;
    const char* p = line;
    // Takes the next blank-separated word and leaves p on the blank or terminator after it; false
    // at the end of the line. A line holds number, module, class, article and text, in that order.
    auto token = [&p](std::string& out) {
      while (*p == ' ') ++p;
      const char* s = p;
      while (*p && *p != ' ') ++p;
      out.assign(s, p);
      return !out.empty();
    };
    std::string number, module, cls, article;
    // Blank lines and lines starting with * or # are skipped.
    if (!token(number) || number[0] == '*' || number[0] == '#') continue;
    if (!ismsgnum(number.c_str())) {
      std::snprintf(report, sizeof report, "QRNCMSGI: Invalid message number: %s (%s)\n", number.c_str(), line);
      return catalogueError(report);
    }
    // More than six characters are not converted but replaced by a value the next test refuses, so
    // strtol never meets a number too large for it. "001110" is read as 1110, "1234567" becomes
    // 100000.
    long n = number.size() > 6 ? 100000 : std::strtol(number.c_str(), nullptr, 10);
    if (n > 9999) {
      std::snprintf(report, sizeof report, "QRNCMSGI: Invalid message number: %ld\n", n);
      return catalogueError(report);
    }
    // A non-null text marks a number as taken; cmsgWriteLine and entryFor rely on the same mark.
    if (g.catalogue[n].text) {
      std::snprintf(report, sizeof report, "QRNCMSGI: Duplicate error message: %04ld %s", n, line);
      return catalogueError(report);
    }
    if (!token(module)) {
      std::snprintf(report, sizeof report, "QRNCMSGI: No message moduleID: %04ld\n", n);
      return catalogueError(report);
    }
    if (!token(cls)) {
      std::snprintf(report, sizeof report, "QRNCMSGI: No message class: %04ld\n", n);
      return catalogueError(report);
    }
    if (!ismsgclass(cls.c_str())) {
      std::snprintf(report, sizeof report, "QRNCMSGI: Invalid message class: %s\n", cls.c_str());
      return catalogueError(report);
    }
    if (!token(article)) {
      std::snprintf(report, sizeof report, "QRNCMSGI: No Knowledge Base article ID: %04ld\n", n);
      return catalogueError(report);
    }
    // p stands just after the article. Exactly one blank separates it from the text, so further
    // blanks belong to the text, and a line ending at or right after that blank has none.
    if (*p == 0 || p[1] == 0) {
      std::snprintf(report, sizeof report, "QRNCMSGI: Missing text for error message: %04ld\n", n);
      return catalogueError(report);
    }
    cmsg_entry& e = g.catalogue[n];
    e.number = static_cast<int>(n);
    e.msg_class = cls[0];
    std::snprintf(e.module_id, sizeof e.module_id, "%.3s", module.c_str());
    std::snprintf(e.article, sizeof e.article, "%.7s", article.c_str());
    // The entry owns this copy, which freeCatalogue releases.
    e.text = ::strdup(p + 1);
    if (e.text == nullptr) return catalogueError("QRNCMSGI: Error from (calloc) function RC=12\n");
  }
  return 0;
}

// The previous day's older segments go whenever the date changes, stepping over the days between.
void removeDaysPassed(const Day& from, const Day& to) {
  time_t step = noonOf(from);
  time_t stop = noonOf(to);
  // Going from the 3rd to the 6th cleans the 3rd, 4th and 5th. When from is not before to, nothing
  // is removed.
  for (bool first = true; step < stop; step += 86400, first = false) {
    Day d = first ? from : dayOf(step, true);
    // If the clocks went back in between, noon of the last day lies an hour beyond whole
    // 86400-second steps, so the loop can still reach that day. This test keeps its segments.
    if (d == to) break;
    cmsg_remove_logs(d.year, d.month, d.day, kSegmentLimit);
  }
}

}  // namespace

namespace tessrt {

// Applies to paths built from now on, also those used to find old segments; an open file keeps its
// name.
void cmsgSetHost(const char* host) { g.host_override = host ? host : ""; }

bool cmsgOpen() { return g.file != nullptr; }

void cmsgStart(const char* message_file) {
  cmsg_setopt();
  g.limit_kb = cmsgSizeLimit();
  g.limiting = (cmsgFlags() & 0x02) != 0;
  freeCatalogue();
  if (g.catalogue_file) std::fclose(g.catalogue_file);
  g.catalogue_file = nullptr;
  // The result is not needed: without a catalogue the log still opens, with the built-in header
  // texts.
  loadCatalogue(message_file);
  // Clearing the day makes cmsg_logfile_init treat this as a new day, so a size-limited log begins
  // at segment 1.
  g.current = Day{};
  cmsg_logfile_init(0);
}

// Moves to the next file if needed, then filters by class and writes. text goes out as given, up
// to 4095 characters; no newline is added, so the caller supplies it.
void cmsgWriteLine(int number, bool syserr, const char* module_id, int job, const char* module_name,
                   const char* classes, const char* text) {
  if (g.file == nullptr) return;
  Stamp stamp = stampNow();
  time_t now = stamp.seconds;
  Day today{stamp.local.tm_year + 1900, stamp.local.tm_mon + 1, stamp.local.tm_mday};
  // The size is tested before the write, so the last line may carry a segment past its limit. With
  // a limit of 100, the change comes once 102400 bytes are reached.
  if (!(today == g.current) || (g.limiting && g.size / 1024 >= g.limit_kb)) {
    std::fclose(g.file);
    g.file = nullptr;
    if (today == g.current) {
      g.segment = cmsg_next_segment(today.year, today.month, today.day, g.segment);
      // Older segments of today are emptied, not deleted, because cmsg_remove_logs counts files
      // from 1 and stops at the first gap. On moving to segment 5, segments 1 and 2 are emptied
      // while 3 and 4 keep their lines; up to segment 3 nothing is emptied.
      for (int i = 1; g.segment - kSegmentLimit > 1 && i < g.segment - kSegmentLimit; ++i) {
        std::string old = segmentPath(today, i);
        off_t bytes = 0;
        if (exists(old, &bytes) && bytes > 0) ::truncate(old.c_str(), 0);
      }
    }
    cmsg_logfile_init(static_cast<long>(now - g.start));
    // Must follow cmsg_logfile_init, which has just moved the old day into g.previous. After a
    // mere segment change both days are equal and nothing is removed.
    if (g.limiting && !(g.current == g.previous) && g.previous.year != 0) removeDaysPassed(g.previous, g.current);
    // If the open failed, this line is dropped, and later ones too, until the log is opened again.
    if (g.file == nullptr) return;
  }
  if (g.catalogue == nullptr) {
    std::fprintf(stderr, "QRNMSG: Message system not properly initialized  %s: (%d)\n", module_id ? module_id : "???",
                 number);
    return;
  }
  cmsg_entry scratch;
  const cmsg_entry* e;
  if (syserr) {
    // A system error is not looked up: it takes class S and a placeholder article whatever its
    // number.
    scratch = cmsg_entry{number, 'S', "", "xxxxxxx", nullptr};
    e = &scratch;
  } else {
    if (number < 0 || number >= kEntries || g.catalogue[number].text == nullptr) return;
    e = &g.catalogue[number];
  }
  // classes lists the class letters to be logged; a * admits them all.
  if (std::strchr(classes, '*') == nullptr && std::strchr(classes, e->msg_class) == nullptr) return;
  // Room for the prefix, about 90 characters, plus the 4095 of text. No terminator is needed,
  // since the line is written by length.
  char line[kPath + 128];
  size_t n = static_cast<size_t>(formatPrefix(line, static_cast<int>(sizeof line), stamp, module_name, job, 0, g.pid,
                                              module_id, e));
  size_t t = strnlen(text, 4095);
  std::memcpy(line + n, text, t);
  std::fwrite(line, 1, n + t, g.file);
  std::fflush(g.file);
  g.size += static_cast<long>(n + t);
}

}  // namespace tessrt

int cmsg_flushlog(void) { return g.file ? std::fflush(g.file) : 0; }

int cmsg_logfile_path(char* out, int size, int year, int month, int day, int segment) {
  std::string dir = logDirectory();
  std::string host = hostName();
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
  std::string name = (dir.empty() ? "" : dir + "/") + host + "_" + date;
  char tail[24];
  // Segment 7 ends in _007.log and segment 1200 in _1200.log.
  if (segment == 0) std::snprintf(tail, sizeof tail, ".log");
  else if (segment < 1000) std::snprintf(tail, sizeof tail, "_%03d.log", segment);
  else std::snprintf(tail, sizeof tail, "_%d.log", segment);
  std::snprintf(out, static_cast<size_t>(size), "%s%s", name.c_str(), tail);
  return 0;
}

// Searches upwards from first for a free number, then steps back if the segment before it still
// has room. With a limit of 100 and segments 1-3 present, a third segment of 40 KB gives 3, one of
// 100 KB gives 4. The limit is the one cmsgStart stored.
int cmsg_next_segment(int year, int month, int day, int first) {
  Day d{year, month, day};
  int n = first > 1 ? first : 1;
  while (exists(segmentPath(d, n))) ++n;
  if (n == 1) return 1;
  off_t size = 0;
  // When the search began above 1, the segment before may not exist; the free number is then used.
  if (!exists(segmentPath(d, n - 1), &size)) return n;
  return size / 1024 < g.limit_kb ? n - 1 : n;
}

int cmsg_remove_logs(int year, int month, int day, int keep) {
  Day d{year, month, day};
  // Counts the unbroken run from segment 1. With five segments and keep 2, 1 to 3 are deleted; a
  // repeated call then finds no segment 1 and deletes nothing.
  int count = 0;
  while (exists(segmentPath(d, count + 1))) ++count;
  for (int i = 1; i <= count - keep; ++i) ::unlink(segmentPath(d, i).c_str());
  return 0;
}

// Picks the segment, opens the file for appending and writes the header lines. The days and start
// time change only after a successful open; a failure returns 4 with g.file null.
int cmsg_logfile_init(long seconds) {
  time_t now = vh_time(nullptr);
  Day today = dayOf(now, false);
  if (!g.limiting) g.segment = 0;
  else if (!(today == g.current)) g.segment = 1;
  else g.segment = cmsg_next_segment(today.year, today.month, today.day, g.segment);
  cmsg_logfile_path(g.path, sizeof g.path, today.year, today.month, today.day, g.segment);
  g.file = std::fopen(g.path, "a");
  if (g.file == nullptr) {
    std::fprintf(stderr, "QRNCMSGI: Error opening message log file %s for writing: RC=%d\n", g.path, errno);
    return 4;
  }
  off_t existing = 0;
  // Appending may continue an existing file, so the size starts from what it already holds.
  g.size = exists(g.path, &existing) ? static_cast<long>(existing) : 0;
  if (!g.found_once) {
    long_vr pid = 0;
    ms_getpid(&pid);
    g.pid = pid;
    if (cm_gethostaddr(g.address, sizeof g.address) != 0) g.address[0] = 0;
    g.found_once = true;
  }
  std::string host = hostName();
  headerLine(1110, g.path, osvmod_name);
  headerLine(1111, osvmod_arch, osvmod_build_ver, osvmod_build_time, osvmod_build_date);
  const char* user = ms_getusername();
  char command[1024] = "N/A";
  if (ms_func_getcmdline) ms_func_getcmdline(command, sizeof command);
  headerLine(1113, g.pid, user ? user : "N/A", command);
  if (g.address[0] && !host.empty()) headerLine(1115, g.address, host.c_str());
  char value[256];
  headerLine(1112, "VHPRODIR", cm_getenv("VHPRODIR", value) == 0 ? value : "");
  headerLine(1112, "VHITESSCOMM", cm_getenv("VHITESSCOMM", value) == 0 ? value : "");
  // Zero, as passed by cmsgStart, leaves the line out. 93784 seconds read as 1 days, 02:03:04.
  if (seconds != 0)
    headerLine(1114, static_cast<int>(seconds / 86400), static_cast<int>(seconds / 3600 % 24),
               static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  std::fflush(g.file);
  // The old day must be saved before today replaces it; cmsgWriteLine compares the two to decide
  // on the cleaning.
  g.previous = g.current;
  g.current = today;
  g.start = now;
  return 0;
}

void cmsg_format_prefix(char* out, int size, const char* module_name, int job, int second, long pid,
                        const char* msg_module_id, const cmsg_entry* entry) {
  // formatPrefix converts size to an unsigned type and may answer size - 1, so it needs at least
  // one byte.
  if (out == nullptr || size <= 0) return;
  formatPrefix(out, size, stampNow(), module_name, job, second, pid, msg_module_id, entry);
}

int cmsg_term(void) {
  // Trims the day before the current one, and must come before the days and the limiting flag are
  // reset below. A second call finds everything cleared and does nothing.
  if (g.limiting && g.current.year != 0) {
    Day before = dayOf(noonOf(g.current) - 86400, true);
    cmsg_remove_logs(before.year, before.month, before.day, kSegmentLimit);
  }
  if (g.catalogue_file) std::fclose(g.catalogue_file);
  g.catalogue_file = nullptr;
  if (g.file) std::fclose(g.file);
  g.file = nullptr;
  freeCatalogue();
  g.limiting = false;
  g.current = g.previous = Day{};
  return 0;
}
