// Field checks of request records (see ms_fieldchk.h).
#include "bridge/runtime/ms_fieldchk.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/ms_opt.h"
#include "bridge/runtime/ms_types_db.h"
#include "bridge/runtime/qrnmsg.h"

namespace {
// Decides whether the text fields of a request are acceptable and turns a refusal into a printed
// message and an error number. The core is check, which tests in turn the closing zero, the length
// range, the characters refused at a level, and the form (blanks or digits). The msg_check
// functions hand its 0 or -1 straight back, while most ms_chk functions wrap it with a fixed
// limit, message and error. Option texts go to the option parser instead, and the short "is"
// functions answer 1 for yes.
constexpr const char* kModule = "GEN";
constexpr const char* kAbsent = "<NULL>";
constexpr size_t kExcerpt = 128;

enum Form { kRegular, kNoBlank, kDigits };

bool inSetA(unsigned char c) { return c == '\n' || c == '*' || c == ';' || c == '?'; }
bool inSetB(unsigned char c) { return c == '"' || c == 0xD0 || c == 0xFD; }

// Whether level refuses c at position at.
bool refused(unsigned char c, size_t at, unsigned level) {
  // Level 2 is the one level that admits set A. Level 0 does not get here, since
  // is_msg_good_string answers before looking at characters.
  if (inSetA(c) && level != 2) return true;
  if (inSetB(c)) return true;
  // Only the first position counts: at levels 3 to 11 "#a" is refused for its hash and "a#" is
  // not.
  bool leadingHash = c == '#' && at == 0;
  switch (level) {
    case 1: case 2: return false;
    case 3: return leadingHash || c == '/' || c == '\\' || c == '@';
    case 4: return leadingHash || c == '<' || c == '>';
    case 5: return leadingHash || std::strchr(":/\\()<>", c) != nullptr;
    case 6: case 7: case 10: case 11: return leadingHash;
    case 8: case 9: return leadingHash || c == '@';
    default: return false;  // 12 and above: sets A and B only
  }
}

short check(const char* text, unsigned short length, unsigned short min, unsigned short max, unsigned short level,
            Form form) {
  // The order matters: the first test proves that the closing zero stands at length - 1, and the
  // strlen of the second and the loop below rely on it.
  if (!is_msg_valid_string(text, length) || !is_msg_good_string(text, length, min, max, level)) return -1;
  // With min 0 a length of 0 is accepted, and text may then be null because nothing has read it.
  if (length == 0 || form == kRegular) return 0;
  for (const char* p = text; *p; ++p) {
    // kNoBlank refuses the blank character only; a tab passes.
    if (form == kNoBlank ? *p == ' ' : (*p < '0' || *p > '9')) return -1;
  }
  return 0;
}

const char* insert(const char* text, short length) { return text == nullptr || length <= 0 ? kAbsent : text; }

// A named check: accepted, or the message with the value and the error.
short named(bool accepted, int message, int error, const char* text, short length) {
  if (accepted) return 0;
  msg_print(message, kModule, 0, insert(text, length));
  return static_cast<short>(error);
}

short namedNoBlank(const char* text, short length, unsigned short max, int message, int error) {
  // max leaves out the closing zero but length includes it, so max 64 accepts lengths 2 to 65. The
  // minimum of 1 refuses an empty name.
  return named(check(text, static_cast<unsigned short>(length), 1, max, 1, kNoBlank) == 0, message, error, text,
               length);
}

// The excerpt of an option text the parser refused: the failing span, or the whole text.
std::string optionExcerpt(const char* text, const ms_opt_error& e) {
  bool span = e.start && e.end > e.start;
  const char* from = span ? e.start : text;
  size_t n = span ? static_cast<size_t>(e.end - e.start) : std::strlen(text);
  // Masking is done on the full span, before the cut, and only the masked form reaches the
  // message.
  std::string part = tessrt::maskedOptionText(from, n);
  size_t whole = span ? kExcerpt - 1 : kExcerpt;
  // A whole text of 130 masked characters becomes its first 128 and three dots. Leading blanks are
  // dropped after the cut, so they use up part of the 128.
  if (part.size() > whole) part = part.substr(0, kExcerpt) + "...";
  size_t first = part.find_first_not_of(' ');
  if (first != std::string::npos) part.erase(0, first);
  return part;
}
}  // namespace

int is_msg_valid_string(const char* text, unsigned short length) {
  if (length == 0) return 1;
  // length counts the closing zero: "ABC" needs 4. Testing the last byte first keeps strlen inside
  // the field, and an earlier zero makes the lengths differ and refuses the text.
  return text[length - 1] == 0 && std::strlen(text) == static_cast<size_t>(length - 1);
}

int is_msg_good_string(const char* text, unsigned short length, unsigned short min, unsigned short max,
                       unsigned short level) {
  auto count = static_cast<unsigned short>(length != 0 ? std::strlen(text) : 0);
  if (count < min || count > max) return 0;
  // Level 0 limits the length only and lets every character through.
  if (level == 0) return 1;
  for (size_t i = 0; i < count; ++i) {
    if (refused(static_cast<unsigned char>(text[i]), i, level)) return 0;
  }
  return 1;
}

// The closing zero may be counted or not, as one zero at the end is dropped. A length of 0 answers
// 1 without reading text; a zero further inside is not white space and answers 0.
int is_msg_empty(const char* text, short length) {
  int n = length;
  if (n > 0 && text[n - 1] == 0) --n;
  for (int i = 0; i < n; ++i) {
    if (!std::isspace(static_cast<unsigned char>(text[i]))) return 0;
  }
  return 1;
}

int istpoolname(char* text, short length) {
  if (length < 0) return 0;
  // Here length leaves out the closing zero, which is written now, so the buffer needs length + 1
  // bytes even when the name is then refused. The strlen comparison below refuses a zero inside
  // the name.
  text[length] = 0;
  if (length < 1 || length > 14 || std::strlen(text) != static_cast<size_t>(length)) return 0;
  for (int i = 0; i < length; ++i) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) return 0;
  }
  return 1;
}

// This and the similar checks below look at length alone, not at the text, so a length of 0 also
// answers 1.
int isnodename(const char*, short length) { return length <= 64; }
int isjobdefname(const char*, short length) { return length <= 64; }
int isjobname(const char*, short length) { return length <= 64; }
int isrequestor(const char*, short length) { return length <= 48; }
int isdeviceid(const char*, short length) { return length <= 48; }
int isdpoolname(const char*, short length) { return length <= 14; }
int isdevicename(const char*, short length) { return length <= 14; }
int isseldirname(const char*, short length) { return length <= 68; }
int is_media_status_flags(unsigned short) { return 1; }

int ms_is_tape_library(const char* text) {
  if (text == nullptr) return 0;
  for (const char* name : {"ACSLS", "ADIC_AML", "IBMATL"}) {
    if (std::strcmp(text, name) == 0) return 1;
  }
  return 0;
}

// The plain variants use level 1, those ending in ncrc level 0, and those ending in level the
// caller's choice. All answer 0 for accepted and -1 for refused.
short msg_check_regular_string(const char* t, unsigned short n, unsigned short min, unsigned short max) {
  return check(t, n, min, max, 1, kRegular);
}
short msg_check_regular_string_ncrc(const char* t, unsigned short n, unsigned short min, unsigned short max) {
  return check(t, n, min, max, 0, kRegular);
}
short msg_check_regular_string_level(const char* t, unsigned short n, unsigned short min, unsigned short max,
                                     unsigned short level) {
  return check(t, n, min, max, level, kRegular);
}
short msg_check_nospace_string(const char* t, unsigned short n, unsigned short min, unsigned short max) {
  return check(t, n, min, max, 1, kNoBlank);
}
short msg_check_nospace_string_ncrc(const char* t, unsigned short n, unsigned short min, unsigned short max) {
  return check(t, n, min, max, 0, kNoBlank);
}
short msg_check_nospace_string_level(const char* t, unsigned short n, unsigned short min, unsigned short max,
                                     unsigned short level) {
  return check(t, n, min, max, level, kNoBlank);
}
short msg_check_digit_string(const char* t, unsigned short n, unsigned short min, unsigned short max) {
  return check(t, n, min, max, 1, kDigits);
}
short msg_check_digit_string_ncrc(const char* t, unsigned short n, unsigned short min, unsigned short max) {
  return check(t, n, min, max, 0, kDigits);
}
short msg_check_digit_string_level(const char* t, unsigned short n, unsigned short min, unsigned short max,
                                   unsigned short level) {
  return check(t, n, min, max, level, kDigits);
}

// Unlike the named checks below, the message carries no copy of the refused value.
short ms_chk_requestor(const char* text, short length) {
  if (check(text, static_cast<unsigned short>(length), 1, 48, 1, kNoBlank) == 0) return 0;
  msg_print(2018, kModule, 0);
  return 3001;
}
short ms_chk_node_name(const char* t, short n) { return namedNoBlank(t, n, 64, 2122, 3160); }
short ms_chk_node_addr(const char* t, short n) { return namedNoBlank(t, n, 256, 2123, 3162); }
short ms_chk_job_name(const char* t, short n) { return namedNoBlank(t, n, 64, 2078, 3309); }
short ms_chk_jobdef_name(const char* t, short n) { return namedNoBlank(t, n, 64, 2092, 3279); }
short ms_chk_seldir_name(const char* t, short n) { return namedNoBlank(t, n, 68, 2096, 3379); }
short ms_chk_preference_name(const char* t, short n) { return namedNoBlank(t, n, 48, 2142, 3349); }
short ms_chk_device_id(const char* t, short n) { return namedNoBlank(t, n, 48, 2115, 3131); }
short ms_chk_device_name(const char* t, short n) { return namedNoBlank(t, n, 14, 2113, 3129); }
short ms_chk_device_cluster_name(const char* t, short n) { return namedNoBlank(t, n, 14, 2106, 3101); }
short ms_chk_media_pool_name(const char* t, short n) { return namedNoBlank(t, n, 14, 2040, 3441); }
short ms_chk_volume_name(const char* t, short n) { return namedNoBlank(t, n, 6, 2058, 3069); }

short ms_chk_keyring_name(const char* text, int length) {
  // The range is tested before the cast to 16 bits; otherwise a length of 65541 would become 5 and
  // pass as a short name. Level 11 adds the refusal of a leading hash.
  bool ok = length >= 0 && length <= 0xFFFF &&
            check(text, static_cast<unsigned short>(length), 1, 48, 11, kNoBlank) == 0;
  if (ok) return 0;
  msg_print(1775, kModule, 0, text == nullptr || length <= 0 ? kAbsent : text);
  return 3895;
}

short ms_chk_job_id(const char* text, short length) {
  bool ok = check(text, static_cast<unsigned short>(length), 1, 10, 1, kNoBlank) == 0 &&
            check(text, static_cast<unsigned short>(length), 1, 10, 1, kDigits) == 0;
  return named(ok, 1983, 2993, text, length);
}

short ms_chk_partition(const char* text, short length) {
  // The tests run left to right, so strtol sees one to five digits, at most 99999, and cannot
  // overflow. 65535 is accepted and 65536 refused.
  bool ok = check(text, static_cast<unsigned short>(length), 1, 5, 1, kNoBlank) == 0 &&
            check(text, static_cast<unsigned short>(length), 1, 5, 1, kDigits) == 0 &&
            std::strtol(text, nullptr, 10) <= 65535;
  return named(ok, 1982, 2994, text, length);
}

short ms_chk_seldir_list(const char* text, short length) {
  // Level 0 and a minimum of 0 leave the length as the only limit, so an empty list is accepted.
  return named(check(text, static_cast<unsigned short>(length), 0, 30720, 0, kRegular) == 0, 1981, 2992, text,
               length);
}

// Only presence is checked, not the characters or the form of the path.
short ms_chk_file_path(const char* text, short length) {
  if (text != nullptr && length > 0) return 0;
  msg_print(1985, kModule, 0, kAbsent);
  return 2996;
}

short ms_chk_options(const char* text) {
  ms_options scratch{};
  // Zeroed so that the copy, start and end tests read as unset when the parser does not fill them
  // in. The parsed options in scratch are dropped; only the verdict counts.
  ms_opt_error e{};
  if (msg_parse_options(text, &scratch, &e) == 0) {
    if (e.copy) MEM_free(e.copy);
    return 0;
  }
  std::string excerpt = optionExcerpt(text, e);
  msg_print(1984, kModule, 0, excerpt.c_str());
  return 2995;
}

// The first failure decides: a null text, then an unknown job type, then the options. The null
// test comes first so that the parser is not given a null text from here; it shares error 2995
// with options that do not parse.
short ms_chk_job_options(const char* text, unsigned char jobtype) {
  if (text == nullptr) {
    msg_print(1984, kModule, 0, kAbsent);
    return 2995;
  }
  if (jobtype_info_find(jobtype) == nullptr) {
    msg_print(2079, kModule, 0, static_cast<int>(jobtype));
    return 3310;
  }
  return ms_chk_options(text);
}
