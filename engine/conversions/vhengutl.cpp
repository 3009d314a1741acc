// Small routines of the conversion modules; see vhengutl.h.
#include "engine/conversions/vhengutl.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/language/vhlexcmd.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"
#include "engine/sort/vhtextsvc.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhlineout.h"

namespace {

// The operands go through memcpy because they may be unaligned. The result stays in a local until
// it is known to be finite, so an overflow leaves the target as it was; a division by zero gives
// infinity or NaN and is caught by the same test.
int doubleStep(void* target, const void* source, ConversionStatus* status, bool multiply) {
  double a = 0;
  double b = 0;
  std::memcpy(&a, target, 8);
  std::memcpy(&b, source, 8);
  const double r = multiply ? a * b : a / b;
  if (!std::isfinite(r)) return vh_conversion_result(kConversionFloatOverflow, status);
  std::memcpy(target, &r, 8);
  return kConversionSuccess;
}

// Writes the reader's lines one by one through the engine's line output (a failed write raises
// 75 with the file's name).
void writeLines(std::FILE* file, const char* name, const TaskTextReader* reader) {
  StandardStreamFile stream{};
  stream.kind = 2222;
  stream.name = const_cast<char*>(name);
  stream.nameLength = static_cast<int32_t>(std::strlen(name));
  stream.stream = file;
  stream.direction = 2;
  for (const TaskTextLine* line = reader->first; line != nullptr; line = line->next) {
    if (line->text == nullptr) continue;
    // The line's length is only an upper bound: the text ends at an earlier null byte, and a
    // negative length counts as 0. A line with empty text is still written, while one with null
    // text is skipped.
    const size_t n = strnlen(line->text, static_cast<size_t>(line->length > 0 ? line->length : 0));
    vhlog_write_line(&stream, line->text, static_cast<int32_t>(n));
  }
  // The stream record is local, so a buffer still held in it after the last line is released here
  // or its address would be lost.
  void* buffer = stream.buffer;
  if (buffer != nullptr) vhfrmef(&buffer);
}

}  // namespace

// The multiplication comes before the division: 1 of 3 gives 33.33 and so 33, and -1 of 3 gives
// -33. A whole of 0 is not caught and gives infinity or NaN.
double vh_percent(double part, double whole) { return std::trunc(part * 100 / whole); }

int vh_double_multiply(void* target, const void* source, int32_t, ConversionStatus* status) {
  return doubleStep(target, source, status, true);
}

int vh_double_divide(void* target, const void* source, int32_t, ConversionStatus* status) {
  return doubleStep(target, source, status, false);
}

// Digits are filled in from the right, lowest four bits first, and no terminator is written.
// Process id 4660 (hexadecimal 1234) gives "001234" in 6 bytes; in 3 bytes the high digit is lost
// and "234" remains.
void vh_pid_suffix(char* buffer, int32_t length) {
  auto pid = static_cast<unsigned long>(::getpid());
  for (int32_t i = length - 1; i >= 0; --i) {
    buffer[i] = "0123456789ABCDEF"[pid & 0xF];
    pid >>= 4;
  }
}

bool vh_sci_zero_exponent(const char* text, int32_t length) {
  return length > 0 && length < 3 && text[0] == '0';
}

// The whole text is searched for 'E' before 'e' is considered, so an upper-case marker wins even
// when a lower-case one stands before it.
int32_t vh_sci_find_marker(const char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == 'E') return i;
  }
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == 'e') return i;
  }
  return -1;
}

int32_t vh_sci_join(const char* mantissa, int32_t mantissaLength, const char* marker,
                    int32_t markerLength, const char* exponent, int32_t exponentLength,
                    char* target) {
  std::memcpy(target, mantissa, static_cast<size_t>(mantissaLength));
  int32_t n = mantissaLength;
  // An exponent counts as zero when it holds no digit from 1 to 9, which includes an empty one.
  // "1.5", "E" and "+00" give "1.5" with length 3, while "+02" gives "1.5E+02" with length 7. The
  // target gets no terminator.
  bool zero = true;
  for (int32_t i = 0; i < exponentLength; ++i) {
    if (exponent[i] >= '1' && exponent[i] <= '9') zero = false;
  }
  if (zero) return n;
  std::memcpy(target + n, marker, static_cast<size_t>(markerLength));
  n += markerLength;
  std::memcpy(target + n, exponent, static_cast<size_t>(exponentLength));
  return n + exponentLength;
}

void vh_double_to_e_text(char** text, int32_t* length, double value) {
  // The form of "%.15E" under the "C" locale whatever locale the caller set: the text is read
  // back as a task-text number, whose decimal point is the period.
  *text = static_cast<char*>(vhgtmef(39));
  // The longest result has 23 characters (sign, digit, point, 15 decimals, and an exponent such as
  // "e+308"), so it fits in the 38 bytes offered and the 39th keeps room for the terminator. The
  // loop below then raises the 'e' to 'E'; 1 becomes "1.000000000000000E+00".
  char* end = std::to_chars(*text, *text + 38, value, std::chars_format::scientific, 15).ptr;
  for (char* p = *text; p != end; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  *end = '\0';
  *length = static_cast<int32_t>(end - *text);
}

int vh_write_task_text(const char* name, const TaskTextReader* reader, char* createdName,
                       int32_t capacity) {
  std::FILE* file = nullptr;
  std::string path;
  if (name != nullptr) {
    file = std::fopen(name, "w");
  } else {
    const char* directory = std::getenv("TMPDIR");
    path = directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
    path += "/talvaneXXXXXX";
    // Equality is refused too, because the terminating null needs a byte: the 18-character path
    // under /tmp needs a capacity of 19. The test comes before mkstemp so that no file is left
    // behind on this return.
    if (static_cast<int32_t>(path.size()) >= capacity) return 0;
    // mkstemp replaces the six X characters in the string itself and creates the file, so the path
    // may be copied to createdName only afterwards.
    const int descriptor = ::mkstemp(path.data());
    if (descriptor < 0) return 0;
    file = ::fdopen(descriptor, "w");
    if (file == nullptr) {
      ::close(descriptor);
      ::unlink(path.c_str());
      return 0;
    }
    std::memcpy(createdName, path.c_str(), path.size() + 1);
  }
  if (file == nullptr) return 0;
  writeLines(file, name != nullptr ? name : createdName, reader);
  // Buffered output may fail only when it is flushed at the close, so the result of fclose decides
  // the answer.
  return std::fclose(file) == 0 ? 1 : 0;
}

void vhscan_reparse(TaskTextReader* reader, const TokenLocation* token) {
  TaskTextLine* line = token->startLine;
  const int32_t textLength =
      line->text != nullptr
          ? static_cast<int32_t>(strnlen(line->text, static_cast<size_t>(
                                                         line->length > 0 ? line->length : 0)))
          : 0;
  // Columns count from 1, and a start of 0 or less is taken as 1. With 20 characters of text,
  // start column 5 and end column 9, the copy gets 5 characters from offset 4; a start beyond the
  // text gives an empty copy.
  const int32_t start = token->startColumn > 0 ? token->startColumn : 1;
  int32_t end = textLength;
  if (token->endLine == line && token->endColumn >= start && token->endColumn < end)
    end = token->endColumn;
  const int32_t count = end >= start ? end - start + 1 : 0;
  TaskTextLine* copy = vh_new_child_node(reader, line);
  copy->text = static_cast<char*>(vhgtmef(count + 1));
  if (count > 0) std::memcpy(copy->text, line->text + start - 1, static_cast<size_t>(count));
  copy->text[count] = '\0';
  copy->length = count;
  copy->capacity = count + 1;
  copy->sourceType = line->sourceType;
  copy->sequenceNumber = line->sequenceNumber;
  copy->sourceName = line->sourceName;
  // The walk stops at the copy, so vh_new_child_node must have linked it where the next pointers
  // from the first line reach it. The token's own line is emptied as well, which is why its text
  // was measured and copied before this step.
  for (TaskTextLine* l = reader->first; l != copy; l = l->next) l->length = 0;
  reader->current = copy;
  reader->column = 1;
  vhscan_raise_reparse();
}

int vh_pending_is_semaphore_error() {
  MessageRecord* pending = vhmsg_first_pending();
  return pending != nullptr && pending->number == 597 ? 1 : 0;
}

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlocale.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/sort/vhchrtbl.h"

void vh_set_context_callback(ContextCallback routine) { vhctx()->contextCallback = routine; }

void vh_context_callback(void* first, void* second, void* third) {
  InvocationContext* context = vhctx();
  if (context->contextCallback != nullptr) context->contextCallback(first, second, third, context);
}

// For width 5 the list is a node of 4 suppressed positions followed by one digit. For width 1 the
// suppressed node would have count 0, so the list starts at the digit node instead.
void vh_default_numeric_mask(int32_t width, MaskHolder* mask) {
  auto* digit = static_cast<MaskNode*>(vhgtmps(sizeof(MaskNode)));
  std::memset(digit, 0, sizeof *digit);
  digit->kind = 2;
  digit->count = 1;
  auto* suppressed = static_cast<MaskNode*>(vhgtmps(sizeof(MaskNode)));
  std::memset(suppressed, 0, sizeof *suppressed);
  suppressed->kind = 3;
  suppressed->count = width - 1;
  suppressed->next = digit;
  mask->maskClass = 2;
  mask->secondWord = -1;
  mask->elements = width > 1 ? suppressed : digit;
}

// One pass copies what matters and the end of the copy is then trimmed. With a comma as grouping
// and a period as decimal point, "-001,200.500" becomes "-1200.5" and "0.05" becomes ".05". The
// result has no terminator, so the caller must use the returned length.
int32_t vh_sci_normalise_text(const char* text, int32_t length, char* out, int doubleZero) {
  const unsigned char* ignorable = vh_get_char_table();
  const LocaleConventions* locale = vhlocale_conventions();
  const char point = locale != nullptr && locale->decimalPointLength > 0 ? locale->decimalPoint[0]
                                                                         : '.';
  const char* grouping = locale != nullptr ? locale->thousandsSeparator : nullptr;
  const int32_t groupingLength = locale != nullptr ? locale->thousandsSeparatorLength : 0;
  int32_t n = 0;
  int32_t i = 0;
  while (i < length && ignorable[static_cast<unsigned char>(text[i])] != 0) ++i;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') out[n++] = '-';
    ++i;
  }
  const int32_t signLength = n;
  bool significant = false;
  bool afterPoint = false;
  int32_t lastSignificant = -1;
  for (; i < length; ++i) {
    const char c = text[i];
    if (ignorable[static_cast<unsigned char>(c)] != 0) continue;
    // Grouping is recognised only before the decimal point. The length test keeps the comparison
    // inside the text, and the index moves by one less than the separator's length because the
    // loop adds the last step.
    if (!afterPoint && groupingLength > 0 && i + groupingLength <= length &&
        std::memcmp(text + i, grouping, static_cast<size_t>(groupingLength)) == 0) {
      i += groupingLength - 1;
      continue;
    }
    if (c == point && !afterPoint) {
      afterPoint = true;
      out[n++] = c;
      continue;
    }
    if (c < '0' || c > '9') continue;
    if (c == '0' && !significant && !afterPoint) continue;  // leading zeros
    if (c != '0') significant = true;
    out[n++] = c;
    // This marks the end of the part that must stay: each integer digit kept, zeros included, but
    // in the fraction only digits other than 0. For "12.00" it stays at 2, so both zeros and then
    // the point are removed, leaving "12".
    if (c != '0' || !afterPoint) lastSignificant = n;
  }
  if (afterPoint) {
    // Trailing fraction zeros and a bare point go.
    while (n > signLength && out[n - 1] == '0' && n > lastSignificant) --n;
    if (n > signLength && out[n - 1] == point) --n;
  }
  // A zero value is written from the start of the buffer, over any sign or point, so "-0.00" gives
  // "0". An empty text can also give two characters, hence the buffer's need for more room than
  // the input.
  if (!significant) {
    out[0] = '0';
    n = 1;
    if (doubleZero != 0) out[n++] = '0';
  }
  return n;
}

void vh_file_pair(void* file, void* record, FilePair* out) { *out = FilePair{file, record}; }

// The new node becomes the head and the caller must keep the returned pointer; the old list is not
// changed. A null next starts a new list.
PrependedNode* vh_list_prepend_node(void* item, PrependedNode* next) {
  auto* node = static_cast<PrependedNode*>(vhgtmef(sizeof(PrependedNode)));
  std::memset(node, 0, sizeof *node);
  node->item = item;
  node->next = next;
  return node;
}

#include "common/Generic/Utilities/InternalError.h"
#include "engine/conversions/vhnumchr.h"

namespace {

// The length of the grouping separator at p (its first character and the rest), 0 when none.
int32_t separatorAt(const NumericCharTable* table, const char* p, const char* end) {
  // A grouping character of '0' means that there is no grouping. The byte at p is read without a
  // bounds test, so callers must make sure that p is before end.
  if (table->groupingCharacter == '0' || *p != table->groupingCharacter) return 0;
  const char* rest = table->separatorRest != nullptr ? table->separatorRest : "";
  const auto restLength = static_cast<int32_t>(std::strlen(rest));
  if (end - p - 1 < restLength || std::memcmp(p + 1, rest, static_cast<size_t>(restLength)) != 0) {
    return 0;
  }
  return 1 + restLength;
}

}  // namespace

// The state is meant to be carried from text to text. From mode 3, "1,234" becomes "1234" and sets
// mode 1; a following "567" has no separator, so the mode becomes 0 and it is kept whole, as are
// all later texts while the mode stays 0.
void vhtrimen(char** text, int32_t* length, NumericTrimState* state) {
  if (state->mode < 0 || state->mode > 3) reportInternalError("VHTRIMEN", 1);
  if (state->mode == 0) return;
  const NumericCharTable* table = state->table;
  char* p = *text;
  char* const end = p + *length;
  while (p < end && table->charTable != nullptr &&
         table->charTable[static_cast<unsigned char>(*p)] != 0) {
    ++p;
  }
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  while (p < end && *p == '0') ++p;
  char* const start = p;
  // First pass: whether the integer part is grouped; the text stays untouched until it is known
  // that it may change.
  bool grouped = false;
  for (const char* q = start; q < end;) {
    if (table->digitFlags[static_cast<unsigned char>(*q)] != 0) {
      ++q;
    } else if (const int32_t n = separatorAt(table, q, end); n > 0) {
      grouped = true;
      q += n;
    } else {
      break;
    }
  }
  const int32_t form = grouped ? 1 : 2;
  if (state->mode != 3 && state->mode != form) {
    state->mode = 0;
    return;
  }
  state->mode = form;
  // The digits are moved together in place. This works because the write position never passes the
  // read position: separators advance only the latter.
  char* write = start;
  for (p = start; p < end;) {
    if (table->digitFlags[static_cast<unsigned char>(*p)] != 0) {
      *write++ = *p++;
    } else if (const int32_t n = separatorAt(table, p, end); n > 0) {
      p += n;
    } else {
      break;
    }
  }
  const auto digits = static_cast<int32_t>(write - start);
  // The sign may overwrite a skipped zero: for "-007" the digits start at '7' and the '0' before
  // it becomes '-', giving "-7" with length 2. "-0" has no digits left and gives an empty text
  // without a sign.
  if (negative && digits > 0) {
    start[-1] = '-';  // a sign was passed over, so the byte before the digits is the text's
    *text = start - 1;
    *length = digits + 1;
  } else {
    *text = start;
    *length = digits;
  }
}
