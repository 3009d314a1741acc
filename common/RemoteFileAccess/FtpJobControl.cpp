// Job texts and outputs of VSAM access; see FtpJobControl.h.
#include "common/RemoteFileAccess/FtpJobControl.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "common/Generic/Utilities/StringHelper.h"

namespace {

// Builds the job texts that list a VSAM data set and copy it to a temporary one, and reads the
// spooled output of such jobs. The user name gives the job name and the temporary name, and the
// finished job card goes in front of either job. The size found in a LISTCAT output, converted to
// tracks, fits the space parameter of the copy job. Messages for the caller are filtered out of
// the output separately. Apart from the counter for temporary names, the functions keep no state.
constexpr int kTemporaryNames = 1000;
constexpr int64_t kKilobytesPerTrack = 224;
constexpr int64_t kLeastTracks = 10;
// Searched for anywhere in a line; a line containing one of them is left out of the extracted
// messages.
constexpr const char* kRoutineMessages[] = {
    "HASP373", "HASP395", "HASP910", "ICH70001I", "IEF142I", "IEF272I",
    "IEF236I", "IEF237I", "IEF285I", "IEF373I", "IEF374I", "IEF375I",
    "IEF376I", "IEF403I", "IGD101I", "IGD103I", "IGD104I"};

// Keeps empty pieces, so n separators give n + 1 pieces and callers can rely on fixed positions:
// "a\n\nb" at line ends gives "a", "" and "b". The separator must not be empty, or the search
// would not advance.
std::vector<std::string> splitAt(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  size_t at = 0;
  for (;;) {
    const size_t found = text.find(separator, at);
    if (found == std::string::npos) {
      pieces.push_back(text.substr(at));
      return pieces;
    }
    pieces.push_back(text.substr(at, found - at));
    at = found + separator.size();
  }
}

std::vector<std::string> lines(const std::string& text) { return splitAt(text, "\n"); }

std::string trimmed(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

bool routine(const std::string& line) {
  for (const char* id : kRoutineMessages) {
    if (line.find(id) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::string ftpjob_user_qualifier(const std::string& user) {
  return StringHelper::toUpperCase(user).substr(0, 8);
}

std::string ftpjob_job_name(const std::string& user) {
  // Job names have at most eight characters, so the digit is added only where there is room:
  // "tester" gives TESTER1, while an eight-character name stays as it is.
  const std::string qualifier = ftpjob_user_qualifier(user);
  return qualifier.size() <= 7 ? qualifier + "1" : qualifier;
}

std::string ftpjob_temporary_data_set(const std::string& user) {
  // Set once per process from its ID and the time, so that processes tend to start at different
  // numbers; the atomic counter gives threads different ones. Numbers run from 0 to 999 and then
  // repeat. For user "tester" and number 42 the name is TESTER.TETLV42.
  static std::atomic<int> next{static_cast<int>(
      (static_cast<unsigned>(getpid()) * 7919u + static_cast<unsigned>(std::time(nullptr))) %
      kTemporaryNames)};
  const int number = next.fetch_add(1) % kTemporaryNames;
  const std::string qualifier = ftpjob_user_qualifier(user);
  return qualifier + "." + qualifier.substr(0, 2) + "TLV" + std::to_string(number);
}

std::string buildJobCard(const std::string& jobName, const std::string& jobCard) {
  std::string s = "//" + jobName + " JOB ";
  // The column, counted from 1, that the next character will take: "//TESTER1 JOB " has 14
  // characters, so it starts at 15.
  int column = static_cast<int>(s.size()) + 1;
  std::string card;
  for (size_t i = 0; i < jobCard.size(); ++i) {
    // Line ends are removed first, because the card is broken anew below; a carriage return goes
    // only together with its line feed.
    if (jobCard[i] == '\r' && i + 1 < jobCard.size() && jobCard[i + 1] == '\n') continue;
    if (jobCard[i] == '\n') continue;
    card += jobCard[i];
  }
  size_t i = card.find_first_not_of(' ');
  enum { kPlain, kQuotes, kComment } state = kPlain;
  size_t lastComma = std::string::npos;
  for (; i != std::string::npos && i < card.size(); ++i) {
    const char c = card[i];
    if (state == kQuotes) {
      // A quoted text is filled through column 71 and continues in column 16 of the next line,
      // where JCL expects it.
      if (column == 72) {
        s += "\n//             ";
        column = 16;
        // The remembered comma is now on a finished line; a later break there would split the text
        // at the wrong place.
        lastComma = std::string::npos;
      }
      s += c;
      ++column;
      // A doubled apostrophe inside a text closes it here and reopens it with the next character.
      if (c == '\'') state = kPlain;
      continue;
    }
    if (state == kComment) {
      if (column == 80) {
        s += "\n// ";
        column = 4;
        lastComma = std::string::npos;
      }
      s += c;
      ++column;
      continue;
    }
    // Operands are broken after the last comma outside quotes, and what followed it moves down.
    // With the comma in column 60, the 11 characters of columns 61 to 71 move and the next column
    // is 4 + 11 = 15.
    if (column == 72 && lastComma != std::string::npos) {
      const std::string moved = s.substr(lastComma + 1);
      s = s.substr(0, lastComma + 1) + "\n// " + moved;
      column = 4 + static_cast<int>(moved.size());
      lastComma = std::string::npos;
    }
    s += c;
    ++column;
    // The first blank outside quotes ends the operands; all that follows is treated as comment
    // until the end of the card.
    if (c == '\'') state = kQuotes;
    else if (c == ' ') state = kComment;
    else if (c == ',') lastComma = s.size() - 1;
  }
  return s + "\n";
}

// The job card must end with a line feed, as buildJobCard leaves it, because the next statement
// has to start in the first column.
std::string ftpjob_listcat_job(const std::string& jobCard, const std::string& dataSetName) {
  return jobCard + "//VSAMQR   EXEC PGM=IDCAMS\n" +
         "//SYSPRINT DD SYSOUT=*\n" + "//SYSIN    DD *\n" + "  LISTCAT ENTRIES(" + dataSetName +
         ") ALLOCATION\n" + "/*\n";
}

std::string ftpjob_repro_job(const std::string& jobCard, const std::string& dataSetName,
                             const std::string& temporaryDataSet, int64_t tracks, double skip,
                             double count) {
  const std::string space = std::to_string(tracks);
  std::string job = jobCard + "//VSAMCR   EXEC PGM=IDCAMS\n" + "//SYSPRINT DD SYSOUT=*\n" +
                    "//SOURCE   DD DSN=" + dataSetName + ",DISP=(SHR)\n" +
                    "//TARGET   DD DSN=" + temporaryDataSet + ",\n" +
                    "//            SPACE=(TRK,(" + space + "," + space +
                    "),RLSE),DISP=(NEW,CATLG,DELETE),\n" +
                    "//            DCB=(RECFM=VB,LRECL=32756,DSORG=PS),UNIT=SYSDA\n" +
                    "//SYSIN    DD *\n" + "  REPRO INFILE(SOURCE) -\n" + "        OUTFILE(TARGET)";
  // The hyphen continues the REPRO command, so it is added only when another parameter follows.
  // The cast drops the decimals that to_string would print for a double.
  if (skip > 0) {
    job += " -\n        SKIP(" + std::to_string(static_cast<int64_t>(skip)) + ")";
  }
  if (count > 0) {
    job += " -\n        COUNT(" + std::to_string(static_cast<int64_t>(count)) + ")";
  }
  return job + "\n/*\n";
}

int64_t ftpjob_tracks(int64_t kilobytes) {
  // Rounds down: 10000 kilobytes give 44 tracks. 1000 would give 4 and are raised to the least of
  // 10.
  const int64_t tracks = kilobytes / kKilobytesPerTrack;
  return tracks < kLeastTracks ? kLeastTracks : tracks;
}

bool parseListcatValue(const std::string& line, const std::string& name,
                                int64_t* value) {
  // The blank in front keeps a name from matching the end of a longer one. The hyphens after it
  // are filler, so " TRACKS-----12" gives 12.
  const size_t found = line.find(" " + name + "-");
  if (found == std::string::npos) return false;
  size_t at = found + name.size() + 1;
  while (at < line.size() && line[at] == '-') ++at;
  size_t end = at;
  while (end < line.size() && line[end] != ' ' && line[end] != '\n') ++end;
  const std::string digits = line.substr(at, end - at);
  if (digits.empty()) return false;
  char* stop = nullptr;
  const long long parsed = std::strtoll(digits.c_str(), &stop, 10);
  // Any character after the digits refuses the value, and *value keeps what it had.
  if (*stop != '\0') return false;
  *value = parsed;
  return true;
}

bool estimateVsamSize(const std::string& output, int64_t* kilobytes) {
  const std::vector<std::string> pieces = splitAt(output, kJesSpoolSeparator);
  // Four separators are required; the listing is then the fourth piece.
  if (pieces.size() != 5) return false;
  double total = 0;
  bool valid = true;
  bool inData = false;
  bool inVolume = false;
  bool inExtents = false;
  int64_t recordSize = 0;
  int64_t recordsPerTrack = 0;
  for (std::string line : lines(pieces[3])) {
    if (line.empty()) continue;
    // The first character of a line is blanked so that it cannot count as text; the indentation
    // found next tells the level: 4 a component, 6 a group within it, 8 its values.
    line[0] = ' ';
    const size_t p = line.find_first_not_of(' ');
    if (p == std::string::npos) continue;
    const size_t wordEnd = line.find_first_of(" \n", p);
    const std::string word = line.substr(p, wordEnd == std::string::npos ? std::string::npos
                                                                         : wordEnd - p);
    if (p == 4) {
      inData = word == "DATA";
      inVolume = false;
      inExtents = false;
    } else if (p == 6) {
      inVolume = word == "VOLUME";
      inExtents = false;
      // Sizes belong to one volume, so they must not carry over into the next group.
      recordSize = 0;
      recordsPerTrack = 0;
    } else if (p == 8) {
      inExtents = inExtents || word == "EXTENTS:";
      if (!inData || !inVolume) continue;
      if (inExtents) {
        int64_t tracks = 0;
        if (!parseListcatValue(line, "TRACKS", &tracks)) tracks = 0;
        if (tracks != 0) {
          // Extents without known record sizes make the whole estimate fail, rather than yield a
          // total that is too small.
          if (recordSize * recordsPerTrack == 0) {
            valid = false;
          } else {
            // 15 tracks with 12 records of 4096 bytes each add 15 * 12 * 4096 / 1024 = 720
            // kilobytes.
            total += static_cast<double>(tracks) * static_cast<double>(recordsPerTrack) *
                     static_cast<double>(recordSize) / 1024.0;
          }
        }
      } else {
        // The results can be ignored, as a line without the name leaves the value found earlier
        // unchanged.
        parseListcatValue(line, "PHYREC-SIZE", &recordSize);
        parseListcatValue(line, "PHYRECS/TRK", &recordsPerTrack);
      }
    }
  }
  if (!valid || total <= 0) return false;
  *kilobytes = static_cast<int64_t>(total);
  return true;
}

std::string extractJobMessages(const std::string& output, const std::string& jobId) {
  std::string messages = "\n";
  const std::vector<std::string> pieces = splitAt(output, kJesSpoolSeparator);
  // With four or more pieces the third one is read whole, except for lines starting with an
  // asterisk and routine ones. With two or three, the first piece is used and a line must name the
  // job. With a single piece the result is just the line feed.
  if (pieces.size() >= 4) {
    for (const std::string& raw : lines(pieces[2])) {
      const std::string line = trimmed(raw);
      if (line.empty() || line[0] == '*' || routine(line)) continue;
      messages += line + "\n";
    }
  } else if (pieces.size() >= 2) {
    for (const std::string& raw : lines(pieces[0])) {
      const std::string line = trimmed(raw);
      if (line.empty() || line.find(jobId) == std::string::npos || routine(line)) continue;
      messages += line + "\n";
    }
  }
  return messages;
}
