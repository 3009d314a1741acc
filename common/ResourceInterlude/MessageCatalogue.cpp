// The message catalogue, the product table and the resource strings, and every lookup on them.
//
// The catalogue's entries live in MessageCatalogueTexts.inc as a list sorted by number; at compile
// time they become two parallel tables indexed by message number (mnemonic and text), so a lookup
// is one array access. The build fails when the list is out of order, repeats a number, holds a
// number outside the slots, or has an entry with only one of mnemonic and text.
#include "common/ResourceInterlude/MessageCatalogue.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringUtilityFunctions.h"

namespace {

// Answers requests for message texts and mnemonics, product keys, titles and issuers, and numbered
// resource strings from constant tables. An undefined message number gives null or an empty text,
// an unknown product falls back to row 0, and an undefined resource id is an internal error.
// message_text_expand() joins two of the tables: it takes a raw message text and puts the
// product's title in place of each placeholder. Nothing here changes at run time, so no call
// depends on an earlier one. Results mostly leave through a caller's buffer and a length, whose
// meaning on entry differs between the functions.
struct CatalogueEntry {
  int number;
  const char* mnemonic;
  const char* text;
};

constexpr CatalogueEntry kEntries[] = {
#include "common/ResourceInterlude/MessageCatalogueTexts.inc"
};
constexpr int kEntryCount = static_cast<int>(sizeof kEntries / sizeof kEntries[0]);

// Evaluated by the static_assert below, so a bad entry stops the build instead of showing up in a
// lookup.
constexpr bool entriesAreWellFormed() {
  for (int i = 0; i < kEntryCount; ++i) {
    const CatalogueEntry& e = kEntries[i];
    if (e.number < 0 || e.number >= kMessageSlotCount) return false;
    // Demanding strictly rising numbers covers order and uniqueness in one comparison: both 7, 5
    // and 5, 5 are refused.
    if (i > 0 && kEntries[i - 1].number >= e.number) return false;
    if (e.mnemonic == nullptr || e.text == nullptr) return false;
    if (e.mnemonic[0] == '\0' || e.text[0] == '\0') return false;
  }
  return true;
}
static_assert(entriesAreWellFormed(),
              "message catalogue entries must be sorted, unique, within 0-3172 and complete");

// The two parallel tables of the catalogue, indexed by message number; null marks an undefined
// slot in both.
struct MessageCatalogue {
  std::array<const char*, kMessageSlotCount> mnemonic{};
  std::array<const char*, kMessageSlotCount> text{};
};

// Both arrays start out all null, so a number that is not in the list keeps null in each, which
// the lookups take as undefined.
constexpr MessageCatalogue buildCatalogue() {
  MessageCatalogue c;
  for (const CatalogueEntry& e : kEntries) {
    c.mnemonic[e.number] = e.mnemonic;
    c.text[e.number] = e.text;
  }
  return c;
}
constexpr MessageCatalogue kCatalogue = buildCatalogue();

// One product row: the key, the upper-case name, the title that replaces "@{ProductTitle}" and
// the issuer that starts every message line. Columns are NUL padded to their widths.
template <size_t Width>
struct Column {
  char bytes[Width] = {};
  // Copies up to Width characters; a text of exactly Width characters has no NUL.
  constexpr Column(const char* text) {
    // The remaining bytes stay NUL from the initialiser. "Talvane Enterprise Edition" has exactly
    // 26 characters and fills a title column without a NUL, so code that reads a column must bound
    // itself by the width.
    for (size_t i = 0; i < Width && text[i] != '\0'; ++i) bytes[i] = text[i];
  }
};

struct ProductTable {
  int32_t key;
  Column<40> name;
  Column<26> title;
  Column<26> issuer;
};

// Row 0 must stay first, because productRow() falls back to it. The other rows are found by
// comparing keys and not by position. The empty name of row 0 also matches a name of length 0.
constexpr ProductTable kProducts[17] = {
    {0, "", "Talvane", "Talvane"},
    {1, "TALVANE WORKSTATION", "Talvane Workstation", "Talvane"},
    {2, "TALVANE SERVER", "Talvane Server", "Talvane"},
    {3, "TALVANE ENTERPRISE", "Talvane Enterprise Edition", "Talvane"},
    {4, "TALVANE FILTER", "Talvane Filter", "Talvane Filter"},
    {5, "TALVANE CONNECT", "Talvane Connect", "Talvane Connect"},
    {6, "TALVANE DATA ACCELERATOR", "Talvane Data Accelerator", "Talvane"},
    {7, "TALVANE JOB SCHEDULER", "Talvane Job Scheduler", "Scheduler"},
    {8, "TALVANE REPORTS", "Talvane Reports", "Talvane Reports"},
    {9, "TALVANE TASK EDITOR", "Talvane Task Editor", "Task Editor"},
    {10, "TALVANE COBOL", "Talvane COBOL", "Talvane"},
    {11, "TALVANE CONNECT SERVER", "Talvane Connect Server", "Talvane Connect"},
    {12, "TALVANE CONNECT DESKTOP", "Talvane Connect Desktop", "Talvane Connect"},
    {13, "TALVANE", "Talvane", "Talvane"},
    {14, "TALVANE TRACE", "Talvane Trace", "Talvane Trace"},
    {15, "OSTRAVEL", "Ostravel", "Ostravel"},
    {16, "OSTRAVEL SORTER", "Ostravel Sorter", "Ostravel"},
};
// The row of a key: the last row that has it, row 0 when none does.
const ProductTable& productRow(int productKey) {
  // An unknown key such as 99 leaves this default in place and so gets the title and issuer
  // "Talvane".
  const ProductTable* found = &kProducts[0];
  for (const ProductTable& row : kProducts) {
    if (row.key == productKey) found = &row;
  }
  return *found;
}

// Copies a NUL-padded column up to its NUL and at most *length bytes.
void copyColumn(const char* column, size_t width, char* buffer, int* length) {
  // strnlen is needed because a full column has no NUL. *length is the capacity on entry and the
  // number of bytes copied on return, and no NUL is added. With a capacity of 10, "Talvane
  // Enterprise Edition" gives "Talvane En" and 10; a capacity of zero or less copies nothing.
  size_t n = strnlen(column, width);
  size_t capacity = *length > 0 ? static_cast<size_t>(*length) : 0;
  if (n > capacity) n = capacity;
  memcpy(buffer, column, n);
  *length = static_cast<int>(n);
}

// Resource strings by id - 10000; null for the ids that are not defined.
constexpr const char* kResources[kLastResourceId - kFirstResourceId + 1] = {
    ",",                          // 10000: thousands separator
    "  [A]bort", "3",             // 10001, 10002: operator reply and its identifying length
    "  [C]ontinue", "3",          // 10003, 10004
    "  [S]uspend temporarily", "3",  // 10005, 10006
    "  [T]ake a checkpoint", "3",    // 10007, 10008
    "Choice? ",                   // 10009
    "Do you really want to ABORT ([Y]es)? ",  // 10010
    "    (Y/N) : ",               // 10011
    "Y", "N",                     // 10012, 10013
    "  [R]ecord sort", "3",       // 10014, 10015
    "  [T]ag sort", "3",          // 10016, 10017
    "40", "37",                   // 10018, 10019: widths read as numbers by the text formatter
    // 10020-10059: not defined
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "following sftp error code (%d) has been encountered",  // 10060
    "Previous Task (%s)",         // 10061
    "Following Task (%s)",        // 10062
    "%s, argument %d",            // 10063
    "PreviousTask1",              // 10064
    "FollowingTask1",             // 10065
    "(Undefined)",                // 10066
    // 10067-10074: not defined
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    ", ",                         // 10075
    "Task: %s\n",                 // 10076
    "Piped tasks: %sand %s\n",    // 10077
    "Output to ",                 // 10078
    "Input from distributor ",    // 10079
    "Output to collector ",       // 10080
    "Input from ",                // 10081
    nullptr,                      // 10082: not defined
    "Success",                    // 10083
    "Exceptions",                 // 10084
    "Terminated",                 // 10085
    "You are receiving this email as a designated recipient of Talvane job completion "
    "information. ",              // 10086
    "Attached is the log of the job's execution. \r\n",  // 10087
    "The size of the job log is greater than %d megabytes and therefore it was not attached to "
    "the email. \r\n",            // 10088
    "\nJob name: %s\r\n",         // 10089
    "Status: ",                   // 10090
    "Start time: %s\r\nEnd time: %s\nServer: %s\r\n",  // 10091
    "day",                        // 10092
    "day of week",                // 10093
    "month",                      // 10094
    "year",                       // 10095
    "hour",                       // 10096
    "meridiem",                   // 10097
    "minute",                     // 10098
    "second",                     // 10099
    "embedded text",              // 10100
    "extraneous date/time",       // 10101
    "date/time",                  // 10102
    "Micro Focus Enterprise Server Integration",  // 10103
    "left",                       // 10104
    "right",                      // 10105
    "Unknown",                    // 10106
    "Undefined",                  // 10107
    "Ended in error",             // 10108
    "Running",                    // 10109
    "Starting",                   // 10110
    "Lost contact ",              // 10111
    "Completed with exceptions.", // 10112
    "Completed successfully",     // 10113
    "Success",                    // 10114
    "Terminated",                 // 10115
    "Exceptions",                 // 10116
    "Running",                    // 10117
    "Lost contact",               // 10118
    "Starting",                   // 10119
    "Scheduled",                  // 10120
    "Waiting for event",          // 10121
    "Undefined",                  // 10122
    "Unknown",                    // 10123
    "Invalid schedule",           // 10124
    "Undefined",                  // 10125: authentication kinds 0-3
    "Auto-detect",                // 10126
    "DBMS",                       // 10127
    "Operating System",           // 10128
    "Utility",                    // 10129
    "Maximum sessions",           // 10130
    "Sleep",                      // 10131
    "Tenacity",                   // 10132
    "Error limit",                // 10133
    "Work database",              // 10134
    "Generate utility job script",  // 10135
    "Repeat: Every %d minutes",   // 10136
    "Repeat: Every %d hours",     // 10137
    "Repeat: Every %d days",      // 10138
    "Repeat: Every %d weeks on %s",       // 10139
    "Repeat: Every %d months on day %s",  // 10140
    "Repeat: Every %d months on last day",  // 10141
    "Repeat: Every %d years",     // 10142
    "Start date: %s",             // 10143
    "Start time: %s",             // 10144
    "Event: %s",                  // 10145
    "Trigger file exists",        // 10146
    "File name: %s",              // 10147
    "Skip run on: %s",            // 10148
    "Weekends",                   // 10149
    "Weekdays",                   // 10150
    "Every ",                     // 10151
    "calendar%d",                 // 10152
    "Database",                   // 10153
    "Name",                       // 10154
    "Authentication",             // 10155
    "User",                       // 10156
    "table",                      // 10157
    "user defined SQL statement", // 10158
    "SAP connection",             // 10159
    "System",                     // 10160
    "Client",                     // 10161
    "function module",            // 10162
    "Undefined Database",         // 10163
};

// The array's size is fixed by the ids, so an extra string does not compile, but a missing one, or
// a lost comma that merges two literals, only shifts the later strings down and leaves null at the
// end. The last slot reveals that. The slots checked in between catch a gap in one place that is
// made up for in another: with one nullptr too few before 10060, its text would land on 10059.
constexpr bool resourcesEndAtTheLastId() {
  return kResources[kLastResourceId - kFirstResourceId] != nullptr &&
         kResources[10060 - kFirstResourceId] != nullptr &&
         kResources[10059 - kFirstResourceId] == nullptr &&
         kResources[10075 - kFirstResourceId] != nullptr &&
         kResources[10083 - kFirstResourceId] != nullptr;
}
static_assert(resourcesEndAtTheLastId(), "resource strings are out of step with their ids");

const char* resourceText(int id) {
  // The range is tested before the id becomes an index: 10018 leads to slot 18 and "40". An id
  // inside the range can still be undefined, such as 10082, and is reported in the same way.
  if (id < kFirstResourceId || id > kLastResourceId) reportInternalError(__FILE__, __LINE__);
  const char* text = kResources[id - kFirstResourceId];
  if (text == nullptr) reportInternalError(__FILE__, __LINE__);
  return text;
}

// Null covers both a number outside the table and a slot without an entry, so callers need a
// single test.
const char* entryText(int number) {
  if (number < 0 || number >= kMessageSlotCount) return nullptr;
  return kCatalogue.text[number];
}

// Number of placeholders in a raw text.
int placeholderCount(const char* text) {
  int n = 0;
  // Going on one character after a hit counts no placeholder twice, since "@{ProductTitle}" cannot
  // overlap itself. The result therefore equals the number of replacements.
  for (const char* p = strstr(text, kProductTitlePlaceholder); p != nullptr;
       p = strstr(p + 1, kProductTitlePlaceholder)) {
    ++n;
  }
  return n;
}

}  // namespace

// The pointer leads into the constant table: it stays valid for the whole run and must not be
// freed. Null means an undefined number.
const char* message_mnemonic_get(int number) {
  if (number < 0 || number >= kMessageSlotCount) return nullptr;
  return kCatalogue.mnemonic[number];
}

// *length is output only; its value on entry is not read. The buffer must therefore have room for
// the whole text and its NUL. An undefined number gives an empty text of length 0, and
// placeholders are left as they are.
void message_text_get(int number, char* buffer, int* length) {
  const char* text = entryText(number);
  if (text == nullptr) text = "";
  size_t n = strlen(text);
  memcpy(buffer, text, n + 1);
  *length = static_cast<int>(n);
}

// For callers that rely on the NUL and need no length; the buffer needs the same room as for
// message_text_get().
void message_text_copy_raw(int number, char* buffer) {
  int length = 0;
  message_text_get(number, buffer, &length);
}

// *textLength is the size of the text buffer on entry, NUL included, and the length without the
// NUL on return. *mnemonicLength is output only, so the mnemonic buffer must have room for any
// mnemonic and its NUL. An undefined number gives two empty strings.
void message_text_expand(int productKey, int number, char* text, int* textLength, char* mnemonic,
                         int* mnemonicLength) {
  int capacity = *textLength < kMessageTextCapacity ? *textLength : kMessageTextCapacity;
  const char* raw = entryText(number);
  if (raw == nullptr) {
    // With no capacity there is not even room for the NUL, so the text buffer is left alone.
    if (capacity > 0) text[0] = '\0';
    mnemonic[0] = '\0';
    *textLength = 0;
    *mnemonicLength = 0;
    return;
  }
  // No range test is needed: a raw text that is not null proves the number valid, and the build
  // accepts only entries that have both mnemonic and text.
  const char* mn = kCatalogue.mnemonic[number];
  size_t mnLength = strlen(mn);
  memcpy(mnemonic, mn, mnLength + 1);
  *mnemonicLength = static_cast<int>(mnLength);

  // Expand in a full-size work buffer (every catalogue text fits it with any title), then hand
  // out as much as the caller's buffer holds.
  char work[kMessageTextCapacity];
  int length = static_cast<int>(strlen(raw));
  if (length > kMessageTextCapacity - 1) reportInternalError(__FILE__, __LINE__);
  memcpy(work, raw, length + 1);
  // As wide as the title column, so the longest title fits. It gets no NUL, which is why
  // titleLength goes with it from here on.
  char title[26];
  int titleLength = sizeof title;
  product_title_get(productKey, title, &titleLength);
  // The subtraction drops the literal's NUL. It works only while the placeholder is declared as an
  // array; for a pointer, sizeof would give the pointer's size.
  constexpr int kPlaceholderLength = static_cast<int>(sizeof kProductTitlePlaceholder - 1);
  // The final length is worked out beforehand because the replacement is done in place and is not
  // told the size of work. The placeholder has 15 characters, so the 26 of "Talvane Enterprise
  // Edition" add 11 each time and the 7 of "Talvane" take away 8: a text of 100 with two
  // placeholders ends at 122 or 84.
  if (length + placeholderCount(raw) * (titleLength - kPlaceholderLength) > kMessageTextCapacity - 1) {
    reportInternalError(__FILE__, __LINE__);
  }
  replace_all_in_buffer(work, &length, kProductTitlePlaceholder, kPlaceholderLength, title,
                        titleLength);
  work[length] = '\0';
  // The mnemonic has been delivered by now; only the text is withheld.
  if (capacity <= 0) {
    *textLength = 0;
    return;
  }
  // One byte is kept for the NUL, so a capacity of 10 yields at most 9 characters. The text is cut
  // without notice to the caller.
  if (length > capacity - 1) length = capacity - 1;
  memcpy(text, work, length);
  text[length] = '\0';
  *textLength = length;
}

// Searches all slots, as the tables are indexed by number only; if several entries share a
// mnemonic, the lowest number wins. The text needs no NUL, since length bounds it. Null, an empty
// text or no match gives -1.
int message_number_by_mnemonic(const char* text, int length) {
  if (text == nullptr || length <= 0) return -1;
  for (int number = 0; number < kMessageSlotCount; ++number) {
    const char* mn = kCatalogue.mnemonic[number];
    if (mn == nullptr) continue;
    // Equal lengths keep the loop below inside mn and stop a mere beginning from matching, such as
    // "ABC" against "ABCD".
    if (strlen(mn) != static_cast<size_t>(length)) continue;
    int i = 0;
    for (; i < length; ++i) {
      char c = text[i];
      // Only the caller's text is raised to upper case, so a mnemonic with lower-case letters in
      // the table could not be found.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != mn[i]) break;
    }
    if (i == length) return number;
  }
  return -1;
}

// The buffer must hold kMessageTextCapacity bytes. The result is snprintf's count of characters,
// without the NUL.
int message_not_found_text(int number, char* buffer) {
  return snprintf(buffer, kMessageTextCapacity, "error %d detected; message not found", number);
}

int product_key_by_name(int length, const char* name) {
  // 40 is both the width of the name column and the size of upper, so a longer name could not
  // match and must not reach the copy loop. The answer 0 also stands for an unknown name.
  if (length < 0 || length > 40) return 0;
  char upper[40];
  for (int i = 0; i < length; ++i) {
    char c = name[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  int key = 0;
  for (const ProductTable& row : kProducts) {
    // Comparing lengths first makes the match exact: "TALVANE" finds row 13 and not the longer
    // names that begin with it.
    if (strnlen(row.name.bytes, sizeof row.name.bytes) == static_cast<size_t>(length) &&
        memcmp(row.name.bytes, upper, length) == 0) {
      key = row.key;
    }
  }
  // The server and desktop variants count as the plain product: "TALVANE CONNECT SERVER" is found
  // as 11 and returned as 5. Their own rows still serve title and issuer lookups by key 11 or 12.
  if (key == 11 || key == 12) key = 5;
  return key;
}

// *length must hold the buffer's size on entry. The title comes without a NUL and is cut to that
// size, so the caller has to use the returned length.
void product_title_get(int productKey, char* buffer, int* length) {
  const ProductTable& row = productRow(productKey);
  copyColumn(row.title.bytes, sizeof row.title.bytes, buffer, length);
}

// Follows the same buffer rules as product_title_get(). The issuer can differ from the title: key
// 7 gives "Scheduler".
void product_issuer_get(int productKey, char* buffer, int* length) {
  const ProductTable& row = productRow(productKey);
  copyColumn(row.issuer.bytes, sizeof row.issuer.bytes, buffer, length);
}

// *length is output only here, so the buffer must have room for the whole string and its NUL. An
// undefined id is handled by resourceText().
void resource_text_get(int id, char* buffer, int* length) {
  const char* text = resourceText(id);
  size_t n = strlen(text);
  memcpy(buffer, text, n + 1);
  *length = static_cast<int>(n);
}

int resource_text_get_number(int id) {
  // resource_text_get() does not check the buffer's size, so this must stay larger than the
  // longest resource string.
  char buffer[512];
  int length = 0;
  resource_text_get(id, buffer, &length);
  // Reads the leading number, so id 10018 gives 40; a string that does not begin with a number
  // gives 0.
  return static_cast<int>(strtol(buffer, nullptr, 10));
}
