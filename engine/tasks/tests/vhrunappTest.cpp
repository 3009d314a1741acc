// A run driven like a command: its messages in order around the statistics report, a quiet
// task's, and the report's number and time texts.
#include "engine/tasks/vhstats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "common/MessageFormatting/tests/XmlCheck.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhtime.h"
#include "engine/tasks/vhstatobj.h"
#include "engine/conversions/vhedate.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "talvane/varn.h"

namespace {

// Runs whole tasks, or reports hand-filled statistics, into a log file under /tmp and checks what
// the log then holds. Many tests go through runAsCommand, which defines, runs and ends a task and
// returns the numbers of its run messages; tests that need the text open the same log afterwards.
// The join tests instead call vhstats inside callMapped, with the log opened and closed around it.
// The XML form is chosen by an environment variable that must be set before the log is opened. The
// tests of number, time and date texts use no log.
class CommandRun : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
  }

  // Runs the task; classic asks for the classic report (an invocation with conversion settings).
  std::vector<int> runAsCommand(const std::string& text, bool classic = true) {
    // The path depends only on the process, so an earlier test in this process may have used it;
    // its messages must not be counted with this run's.
    std::remove(log_.c_str());
    int handle = 0;
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), log_.data(),
                                      static_cast<int>(log_.size()), &handle),
              0);
    // Static because the context keeps the address after this block is left, and the run reads it
    // later.
    static int settings = 0;
    if (classic) {
      // The attach call gets a copy of the handle, so the original stays good for the run and the
      // end. It has to come before the assignment, since vhctx() reaches the attached invocation.
      int attached = handle;
      vhinvocation_attach(&attached);
      vhctx()->conversionSettings = &settings;
    }
    EXPECT_EQ(varn_run_as_command(handle), 0);
    // The task is ended before the log is read, so the list covers everything the task wrote.
    varn_end(&handle);
    std::vector<int> numbers = messageNumbersInLog(log_);
    // The banner and the definition's own warnings come first; the run's messages are asked for.
    std::vector<int> run;
    // A number outside this list is dropped without notice, so a further run message must be added
    // here before a test can expect it.
    for (int n : numbers)
      if (n == 1960 || n == 63 || n == 174 || n == 59 || n == 406 || (n >= 690 && n <= 694) ||
          n == 721 || n == 1918 || n == 1919)
        run.push_back(n);
    return run;
  }

  // The process id keeps test programs running side by side apart; tests within one process share
  // the name.
  std::string log_ = "/tmp/tlv_runapp_" + std::to_string(getpid()) + ".log";
};

// The classic report's messages in the order they are issued, with 406 three times. The vectors
// are compared element by element, so a swapped or missing line fails the tests that use it.
const std::vector<int> kReport{406, 692, 693, 694, 721, 406, 690, 691, 406};

TEST_F(CommandRun, MessagesSurroundTheStatisticsReportInOrder) {
  std::vector<int> expected{1960, 63};
  expected.insert(expected.end(), kReport.begin(), kReport.end());
  expected.push_back(59);
  EXPECT_EQ(runAsCommand("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2"), expected);
}

TEST_F(CommandRun, WithoutConversionSettingsTheReportIsTheStatisticsBlock) {
  // The block's lines carry none of the numbers that runAsCommand keeps, so only the start,
  // options and end messages are left and the block itself is looked for in the text.
  EXPECT_EQ(runAsCommand("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2", false),
            (std::vector<int>{1960, 63, 59}));
  std::ifstream in(log_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string title = std::string(32, ' ') + "Talvane statistics";
  auto at = std::find(lines.begin(), lines.end(), title);
  ASSERT_NE(at, lines.end());
  // A line before the title must exist before at - 1 may be read.
  ASSERT_NE(at, lines.begin());
  EXPECT_EQ(*(at - 1), "    ");
  ASSERT_LT(at + 2, lines.end());
  EXPECT_EQ(*(at + 1), "    ");
  // The first column is 40 characters wide: 13 for the label, 26 spaces and the digit. Two more
  // spaces follow, so the second column's label starts at offset 42.
  const std::string read = "Records read:" + std::string(26, ' ') + "0";
  EXPECT_EQ((at + 2)->substr(0, 42), read + "  ") << *(at + 2);
  EXPECT_EQ((at + 2)->substr(42, 18), "Data read (bytes):");
  EXPECT_NE(std::find(at, lines.end(), "Records sorted:" + std::string(24, ' ') + "0  Data sorted (bytes):" + std::string(16, ' ') + "0"), lines.end());
}

TEST_F(CommandRun, AnXmlJobLogHoldsWellFormedFragments) {
  setenv("TLVJobLogFormat", "1", 1);
  runAsCommand("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2", false);
  // Cleared straight after the run, before any check can leave the test, so that later tests get a
  // text log again.
  unsetenv("TLVJobLogFormat");
  std::ifstream in(log_);
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  ASSERT_TRUE(xmlWellFormed(xml)) << xml;
  EXPECT_NE(xml.find("<CompletionStatus>\n<Text>Talvane has completed</Text>\n"
                     "<StatusCode>0</StatusCode>\n</CompletionStatus>\n"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xmlValue(xml, "/TalvaneJobLog/Statistics/Type"), "1");
  EXPECT_EQ(xmlValue(xml, "count(//Statistics/Task/RecordsDeleted)"), "0");
  // Counting the children pins the element's whole content: an additional figure would fail here
  // even if the others stayed right.
  EXPECT_EQ(xmlValue(xml, "count(//Statistics/Task/*)"), "5");
  EXPECT_NE(xmlValue(xml, "/TalvaneJobLog/Message/Mnemonic"), "");
}

TEST_F(CommandRun, AQuietTaskStillReportsItsStatistics) {
  // /SILENT takes away 1960, 63 and 59, but not the classic report, which runAsCommand asks for by
  // default.
  EXPECT_EQ(runAsCommand("/SILENT /INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2"), kReport);
}

TEST_F(CommandRun, ACheckOnlyTaskGetsOnlyTheEndMessage) {
  // The classic report is asked for here too, so its absence comes from /NOEXECUTE and not from
  // the settings.
  EXPECT_EQ(runAsCommand("/NOEXECUTE /INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2"),
            std::vector<int>{59});
}

// A task read from a file that identifies itself names the file instead of the start message;
// with its version it also tells when the file was last modified.
TEST_F(CommandRun, AnIdentifiedTaskNamesItsFileInsteadOfTheStartMessage) {
  const std::string file = "/tmp/tlv_runapp_task_" + std::to_string(getpid()) + ".task";
  struct Case {
    const char* options;
    int message;
    const char* text;
  } cases[] = {
      {"/LOGOPTIONS TASKID", 1918, "Processing "},
      {"/LOGOPTIONS TASKID VERSION", 1919, ", last modified on 2001/02/03 04:05:06"},
  };
  for (const Case& c : cases) {
    {
      // The inner block closes the stream before the time is set below; a flush after utimes would
      // give the file a new modification time.
      std::ofstream out(file);
      out << c.options << " /INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2\n";
    }
    std::tm when{};
    // Years count from 1900 and months from 0, so 101 and 1 mean February 2001, the 2001/02/03
    // expected in the message.
    when.tm_year = 101;
    when.tm_mon = 1;
    when.tm_mday = 3;
    when.tm_hour = 4;
    when.tm_min = 5;
    when.tm_sec = 6;
    // Lets mktime find out whether summer time applies, so the local time shown comes back as
    // 04:05:06 in any time zone.
    when.tm_isdst = -1;
    const std::time_t moment = std::mktime(&when);
    // The first entry is the access time and the second the modification time that the message
    // reports.
    const struct timeval times[2] = {{moment, 0}, {moment, 0}};
    ASSERT_EQ(utimes(file.c_str(), times), 0);
    std::remove(log_.c_str());
    int handle = 0;
    // The task has to be loaded from the file and not defined from text, because the message names
    // that file. This is why runAsCommand cannot be used.
    ASSERT_EQ(varn_load_application(file.data(), static_cast<int>(file.size()), log_.data(),
                                    static_cast<int>(log_.size()), &handle),
              0);
    EXPECT_EQ(varn_run_as_command(handle), 0);
    varn_end(&handle);
    std::vector<int> run;
    for (int n : messageNumbersInLog(log_))
      if (n == 1960 || n == 1918 || n == 1919 || n == 63 || n == 59) run.push_back(n);
    // The start message 1960 is in the filter only to prove its absence: 1918 or 1919 stands in
    // its place.
    EXPECT_EQ(run, (std::vector<int>{c.message, 63, 59})) << c.options;
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Processing " + file), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(c.text), std::string::npos) << text.str();
  }
  std::remove(file.c_str());
}

// The statistics block lists the sources and the target by name when asked, and shows the task's
// memory guideline in MiB rounded up beside the memory the run used.
TEST_F(CommandRun, TheBlockListsSourcesTargetsAndTheMemoryGuideline) {
  const std::string base = "/tmp/tlv_runapp_files_" + std::to_string(getpid());
  const std::string in = base + ".in", out = base + ".out";
  {
    std::ofstream data(in);
    data << "b\na\n";
  }
  std::tm when{};
  when.tm_year = 101;
  when.tm_mon = 1;
  when.tm_mday = 3;
  when.tm_hour = 4;
  when.tm_min = 5;
  when.tm_sec = 6;
  when.tm_isdst = -1;
  const std::time_t moment = std::mktime(&when);
  const struct timeval times[2] = {{moment, 0}, {moment, 0}};
  // Set after the data stream is closed and before the run, so that the source line has a known
  // time to show.
  ASSERT_EQ(utimes(in.c_str(), times), 0);
  const std::string task =
      "/LOGOPTIONS STATISTICS SOURCEANDTARGET VERSION /MEMORY 3 MEGABYTES /INFILE " + in +
      " STREAM LF /OUTFILE " + out + " STREAM LF /KEYS 1 CHARACTER 1";
  runAsCommand(task, false);
  std::ifstream log(log_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  // Searching backwards from position 0 only matches at the start of the line; the part may stand
  // anywhere in that same line.
  auto has = [&](const std::string& start, const std::string& part) {
    for (const std::string& line : lines)
      if (line.rfind(start, 0) == 0 && line.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("Source:", in));
  EXPECT_TRUE(has("Target:", out));
  // Each file is followed by when it was last modified: the source as it was set, the target
  // after the run wrote it.
  auto after = [&](const std::string& start) -> std::string {
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i].rfind(start, 0) == 0) return lines[i + 1];
    return "";
  };
  EXPECT_NE(after("Source:").find("last modified on"), std::string::npos) << after("Source:");
  EXPECT_NE(after("Source:").find("2001/02/03 04:05:06"), std::string::npos) << after("Source:");
  EXPECT_NE(after("Target:").find("last modified on"), std::string::npos) << after("Target:");
  EXPECT_TRUE(has("Task memory guideline (MB):", " 3"));
  // The amounts differ from run to run, so only the two labels are checked, and that they share
  // one line.
  EXPECT_TRUE(has("Virtual memory used (MB):", "Physical memory used (MB):"));
  std::remove(in.c_str());
  std::remove(out.c_str());
}

// A join's block: both sides' counts, the paired and unpaired lines of the side that is not
// suppressed (unpaired = processed less paired), each side's deletions and record lengths.
TEST_F(CommandRun, AJoinsBlockReportsBothSidesAndHidesTheSuppressedSidesPairing) {
  // Index 0 is the left side and index 1 the right. The two sides have different figures, so
  // values reported for the wrong side are noticed.
  InputSideStatistics sides[2]{};
  sides[0].recordsRead = 10;
  sides[0].recordsProcessed = 10;
  sides[0].recordsPaired = 4;
  sides[0].longestRead = 30;
  sides[1].recordsRead = 7;
  sides[1].recordsProcessed = 7;
  sides[1].recordsPaired = 5;
  sides[1].recordsDeleted = 1;
  sides[1].longestRead = 12;
  TargetStatistics target{};
  target.recordsWritten = 9;
  RunStatistics block{};
  block.sideCount = 2;
  block.inputs = sides;
  block.targetCount = 1;
  block.targets = &target;
  // Counted from 1, unlike the array: 1 hides the pairing of sides[0], the left side, and 0 hides
  // neither.
  block.unpairedSuppressedSide = 1;
  std::remove(log_.c_str());
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
        // Statistics are switched on by hand because no task text is read here that could ask for
        // them.
        vhmsgctl_set_statistics_wanted(1);
        StatisticsOptions options{1, 0, 0, 0};
        TimeRecord times{};
        vhstats(&block, &times, &options, 4);
        vhmsglog_close();
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
  std::ifstream in(log_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Takes the word after the first occurrence of the label in any line, so it works for both
  // columns. In a line with "Records read:", 26 spaces and "0  Data read (bytes):" it skips the
  // spaces and stops at the next one, giving "0".
  auto value = [&](const std::string& label) -> std::string {
    for (const std::string& line : lines) {
      const size_t at = line.find(label);
      if (at == std::string::npos) continue;
      size_t from = at + label.size();
      while (from < line.size() && line[from] == ' ') ++from;
      size_t to = from;
      while (to < line.size() && line[to] != ' ') ++to;
      return line.substr(from, to - from);
    }
    return "absent";
  };
  EXPECT_EQ(value("Left records read:"), "10");
  EXPECT_EQ(value("Right records read:"), "7");
  EXPECT_EQ(value("Right records paired:"), "5");
  // Nothing in the input holds this figure: it is the 7 records processed less the 5 paired.
  EXPECT_EQ(value("Right records unpaired:"), "2");
  EXPECT_EQ(value("Left records paired:"), "absent") << "the left side's pairing is suppressed";
  EXPECT_EQ(value("Left records unpaired:"), "absent");
  EXPECT_EQ(value("Right input records deleted:"), "1");
  EXPECT_EQ(value("Left input record length:"), "30");
  EXPECT_EQ(value("Right input record length:"), "12");
  EXPECT_EQ(value("Records output:"), "9");
}

// The job log's join element holds each side's records and bytes side by side, left first:
// read, paired, unpaired and deleted; the suppressed side's pairing is left out.
TEST_F(CommandRun, AJoinsXmlStatisticsPairEachSidesRecordsWithItsBytes) {
  InputSideStatistics sides[2]{};
  sides[0].recordsRead = 10;
  sides[0].bytesRead = 300;
  // One record fewer than read, because one was deleted. This tells the two possible sums apart:
  // unpaired is 9 - 4 = 5 and not 10 - 4 = 6, and in bytes 270 - 120 = 150.
  sides[0].recordsProcessed = 9;
  sides[0].bytesProcessed = 270;
  sides[0].recordsPaired = 4;
  sides[0].bytesPaired = 120;
  sides[0].recordsDeleted = 1;
  sides[0].bytesDeleted = 30;
  sides[0].longestRead = 30;
  sides[1].recordsRead = 7;
  sides[1].bytesRead = 84;
  sides[1].recordsProcessed = 5;
  sides[1].bytesProcessed = 60;
  sides[1].recordsPaired = 3;
  sides[1].bytesPaired = 36;
  sides[1].recordsDeleted = 2;
  sides[1].bytesDeleted = 24;
  sides[1].longestRead = 12;
  TargetStatistics target{};
  target.recordsWritten = 9;
  RunStatistics block{};
  block.sideCount = 2;
  block.inputs = sides;
  block.targetCount = 1;
  block.targets = &target;
  // An empty expected text stands for an element that is left out. The second case lists only the
  // pairing figures, the ones that the suppressed side changes.
  struct Case {
    int suppressed;
    std::vector<std::pair<const char*, const char*>> figures;
  } cases[] = {
      {0,
       {{"RecordsReadLeft", "10"}, {"DataReadLeft", "300"}, {"RecordsReadRight", "7"},
        {"DataReadRight", "84"}, {"RecordsPairedLeft", "4"}, {"DataPairedLeft", "120"},
        {"RecordsPairedRight", "3"}, {"DataPairedRight", "36"}, {"RecordsUnpairedLeft", "5"},
        {"DataUnpairedLeft", "150"}, {"RecordsUnpairedRight", "2"},
        {"DataUnpairedRight", "24"}, {"RecordsDeletedLeft", "1"}, {"DataDeletedLeft", "30"},
        {"RecordsDeletedRight", "2"}, {"DataDeletedRight", "24"}, {"RecordLengthLeft", "30"},
        {"RecordLengthRight", "12"}}},
      {1,
       {{"RecordsPairedLeft", ""}, {"DataPairedLeft", ""}, {"RecordsUnpairedLeft", ""},
        {"DataUnpairedLeft", ""}, {"RecordsPairedRight", "3"}, {"DataPairedRight", "36"},
        {"RecordsUnpairedRight", "2"}, {"DataUnpairedRight", "24"}}},
  };
  setenv("TLVJobLogFormat", "1", 1);
  // Both rounds report the same block and differ only in the suppressed side; the log is removed
  // each time so that it holds a single document.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suppressed);
    block.unpairedSuppressedSide = c.suppressed;
    std::remove(log_.c_str());
    int handle = 0;
    callMapped(
        [&](StateRecord*) {
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          vhmsgctl_set_statistics_wanted(1);
          StatisticsOptions options{1, 0, 0, 0};
          TimeRecord times{};
          vhstats(&block, &times, &options, 4);
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle);
    endAllInvocations();
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    ASSERT_TRUE(xmlWellFormed(xml)) << xml;
    // A join is type 2, where the task with one input side earlier has type 1, and its figures
    // stand under JoinTask instead of Task.
    EXPECT_EQ(xmlValue(xml, "/TalvaneJobLog/Statistics/Type"), "2") << xml;
    for (const auto& [element, expected] : c.figures) {
      EXPECT_EQ(xmlValue(xml, std::string("//Statistics/JoinTask/") + element), expected)
          << element << "\n" << xml;
    }
  }
  unsetenv("TLVJobLogFormat");
}

TEST(StatisticsTexts, NumbersAndTimesKeepTheirWidths) {
  struct NumberCase {
    double value;
    const char* text;
  } numbers[] = {
      {0, "         0"},
      {30, "        30"},
      {9999999999.0, "9999999999"},
      {10000000000.0, "**********"},
      {4503599627370496.0, "**********"},
  };
  for (const auto& c : numbers) {
    // Ten characters and the terminator. 9999999999 is the largest number that fits; one more
    // needs eleven digits, and the field is filled with asterisks instead of being cut.
    char text[11];
    vhstats_number_text(c.value, text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
  // The length of a tick depends on the system, so the cases are built from the ticks per second
  // and not from fixed counts.
  const int64_t tck = vh_clock_ticks();
  struct TimeCase {
    int64_t ticks;
    const char* text;
  } times[] = {
      {0, "     0:00:00.00"},
      {tck * 3723 + tck / 2, "     1:02:03.50"},
      {tck * 3600 * 999999, "999999:00:00.00"},
      {tck * 3600 * 1000000, "******:00:00.00"},
  };
  for (const auto& c : times) {
    char text[16];
    vhstats_time_text(c.ticks, text);
    EXPECT_STREQ(text, c.text) << c.ticks;
  }
}

}  // namespace

// The default masks of the three date kinds: type 15, and a longest length that a late date and
// time with two-digit parts fills exactly.
TEST(StatisticsTexts, DefaultDateMasksKnowTheirLongestText) {
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        for (int kind : {15, 240, 255}) {
          int32_t type = 0, length = 0;
          DateMaskElement* mask = nullptr;
          vh_default_date_mask(kind, &type, &mask, &length);
          ASSERT_NE(mask, nullptr) << kind;
          EXPECT_EQ(type, 15) << kind;
          BrokenDownDate date{};
          // Day, month, hour, minute and second all have two digits, so a mask that drops leading
          // zeros cannot make the text shorter than the longest length it announces.
          date.day = 28;
          date.month = 11;
          date.year = 2026;
          date.hour = 23;
          date.minute = 59;
          date.second = 58;
          char text[128];
          // Cleared so that the buffer can be printed as a string in the failure message, whether
          // or not vhedate ends its text with a zero.
          std::memset(text, 0, sizeof text);
          const int32_t written = vhedate(&date, mask, text, static_cast<int32_t>(sizeof text), 0);
          EXPECT_EQ(written, length) << kind << " " << text;
        }
      },
      StatePair{0, 7}, &handle);
  // This test has no fixture, so it must end the invocation that callMapped left open itself.
  endAllInvocations();
}

namespace {

// The text before " - Talvane : (" of each run message line of a log (start, task, options and
// end messages), "" for a line without one; in message order.
std::vector<std::pair<int, std::string>> stampsOfRunMessages(const std::string& path) {
  std::vector<std::pair<int, std::string>> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    int number = 0;
    // Lines without a message number, such as those of the statistics block, are passed over.
    if (!messageNumberOfLine(line, &number)) continue;
    if (number != 1960 && number != 1918 && number != 63 && number != 59) continue;
    const auto at = line.find(" - Talvane : (");
    out.emplace_back(number, at == std::string::npos ? "" : line.substr(0, at));
  }
  return out;
}

// Seconds since the epoch of a local "YYYY-MM-DD HH:MI:SS" text, -1 when it is not one.
std::time_t secondsOf(const std::string& text) {
  std::tm when{};
  // strptime accepts text left over after the last field, so the length is checked as well:
  // "2001-02-03 04:05:06" has exactly 19 characters.
  if (text.size() != 19 || strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &when) == nullptr) return -1;
  when.tm_isdst = -1;
  return std::mktime(&when);
}

}  // namespace

// With STATUS ON TIMESTAMP every run message carries the time it was issued, by the task's mask
// or the default one, before the message line; without TIMESTAMP none does.
TEST_F(CommandRun, TimeStampedRunMessagesCarryTheirTimeBeforeTheLine) {
  struct Case {
    const char* options;
    const char* format;  // strftime form of the stamps, "" none
  } cases[] = {
      {"", ""},
      {"/LOGOPTIONS STATUS ON", ""},
      {"/LOGOPTIONS STATUS ON TIMESTAMP", "%Y/%m/%d %H:%M:%S"},
      {"/LOGOPTIONS STATUS ON TIMESTAMP (YEAR-MM0-DD0 HH0:MI0:SE0)", "%Y-%m-%d %H:%M:%S"},
      {"/LOGOPTIONS STATUS ON TIMESTAMP (DD0.MM0.YEAR)", "%d.%m.%Y"},
  };
  // The clock is read before and after each run, and a stamp must match one of the seconds
  // between. A run from second 100 to second 102 allows three texts, so crossing a second does not
  // fail the test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::time_t start = std::time(nullptr);
    runAsCommand(std::string(c.options) + " /INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2",
                 false);
    const std::time_t end = std::time(nullptr);
    // Every text the stamp may hold: the form of each second the run took.
    std::vector<std::string> possible;
    for (std::time_t t = start; t <= end; ++t) {
      std::tm local{};
      char text[64];
      std::strftime(text, sizeof text, c.format, localtime_r(&t, &local));
      possible.emplace_back(text);
    }
    const auto stamps = stampsOfRunMessages(log_);
    std::vector<int> numbers;
    for (const auto& s : stamps) numbers.push_back(s.first);
    EXPECT_EQ(numbers, (std::vector<int>{1960, 63, 59}));
    for (const auto& s : stamps) {
      if (*c.format == '\0') {
        EXPECT_EQ(s.second, "") << s.first;
      } else {
        EXPECT_NE(std::find(possible.begin(), possible.end(), s.second), possible.end())
            << s.first << ": " << s.second;
      }
    }
  }
}

// A task that identifies itself gets the stamp on its task message; the job log writes each
// stamp as the message's time stamp.
TEST_F(CommandRun, TheTaskMessageAndTheJobLogCarryTheStamps) {
  const std::string file = "/tmp/tlv_runapp_stamp_" + std::to_string(getpid()) + ".task";
  {
    std::ofstream out(file);
    out << "/LOGOPTIONS TASKID STATUS ON TIMESTAMP (YEAR-MM0-DD0 HH0:MI0:SE0)"
           " /INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2\n";
  }
  const std::time_t start = std::time(nullptr);
  // The same file is run twice, first for a text log, whose stamps stand before the lines, and
  // then for XML, whose stamps are elements. Both are brought into one form and checked together
  // at the end.
  for (const bool xml : {false, true}) {
    SCOPED_TRACE(xml ? "job log" : "text log");
    if (xml) setenv("TLVJobLogFormat", "1", 1);
    std::remove(log_.c_str());
    int handle = 0;
    ASSERT_EQ(varn_load_application(file.data(), static_cast<int>(file.size()), log_.data(),
                                    static_cast<int>(log_.size()), &handle),
              0);
    EXPECT_EQ(varn_run_as_command(handle), 0);
    varn_end(&handle);
    // Also reached in the text round, where the variable was never set; unsetting it then does
    // nothing.
    unsetenv("TLVJobLogFormat");
    const std::time_t end = std::time(nullptr);
    std::vector<std::string> texts;
    if (!xml) {
      std::vector<int> numbers;
      for (const auto& s : stampsOfRunMessages(log_)) {
        numbers.push_back(s.first);
        texts.push_back(s.second);
      }
      EXPECT_EQ(numbers, (std::vector<int>{1918, 63, 59}));
    } else {
      std::ifstream in(log_);
      std::stringstream whole;
      whole << in.rdbuf();
      const std::string log = whole.str();
      ASSERT_TRUE(xmlWellFormed(log)) << log;
      // The tag is 11 characters long, so the value starts at at + 11, and 19 characters cover the
      // date and time to the second.
      for (size_t at = log.find("<TimeStamp>"); at != std::string::npos;
           at = log.find("<TimeStamp>", at + 1)) {
        std::string value = log.substr(at + 11, 19);
        ASSERT_EQ(value[10], 'T') << value;
        // The job log puts a T between date and time, as in 2001-02-03T04:05:06; secondsOf expects
        // a space there.
        value[10] = ' ';
        texts.push_back(value);
      }
      EXPECT_EQ(texts.size(), 3u) << log;
    }
    for (const std::string& t : texts) {
      const std::time_t moment = secondsOf(t);
      // A missing or malformed stamp becomes -1 in secondsOf and so fails this lower bound without
      // a check of its own.
      EXPECT_GE(moment, start) << t;
      EXPECT_LE(moment, end) << t;
    }
  }
  std::remove(file.c_str());
}
