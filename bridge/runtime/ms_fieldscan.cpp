// The field scanner and the extended-attribute strings (see ms_fieldscan.h). The three scanner
// forms share one routine; they differ in where the end-of-record flag lives, the comment
// character, how a bracketed field closes and whether a carriage return before a line feed is
// dropped.
#include "bridge/runtime/ms_fieldscan.h"

#include <cstdio>
#include <cstring>

#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/qrnmsg.h"

// Belongs to TOK_getnextfield alone and outlives the call. Reaching the end of a text clears it; a
// text dropped halfway may leave it set, and the next text would then start with a false end of
// record.
short tk_special_flag = 0;

namespace {
constexpr short kField = 0, kEndOfRecord = 7, kEndOfText = 8;
constexpr int kMsgTrace = 1100, kMsgDebug = 3066;
constexpr int kMaxValue = 4096;

struct ScanRules {
  char comment;
  bool matchedBrackets;  // "<" closes at ">" and "(" at ")"; else the first of either
  bool dropCarriageReturn;
};

// Applies only where a field may start. Once a plain field has begun, blanks and control bytes
// stay in it, so "a b ,c" gives "a b " with its trailing blank.
bool skipped(unsigned char c) { return c == ' ' || c < 0x20 || c == 0x7f || c >= 0x80; }

// Works on the caller's own cursor, count and flag by reference, which is what lets one routine
// serve the global and the per-record forms. Each call returns one event, and the cursor is
// already past whatever was reported.
short scan(char*& cursor, char* end, char delimiter, char*& field, short& length, short& count, short& eor,
           const ScanRules& rules) {
  // Tested before the pending end of record, so the last record closes with end of text alone:
  // "a;b" gives a, 7, b, 8. The comparison must be >=, since a field that ran to the end leaves
  // the cursor at end + 1.
  if (cursor >= end) {
    eor = 0;
    return kEndOfText;
  }
  if (eor) {
    eor = 0;
    count = 0;
    return kEndOfRecord;
  }
  char* p = cursor;
  while (p < end) {
    char c = *p;
    // A semicolon ends even an empty record, but a line feed only one that has a field, so blank
    // lines report nothing. In "a,\n" the field ended at the comma without setting eor, and the
    // line feed is met here with count 1.
    if (c == ';' || (c == '\n' && count != 0)) {
      count = 0;
      cursor = p + 1;
      return kEndOfRecord;
    }
    if (c == '\n') {
      ++p;
      continue;
    }
    if (c == rules.comment) {
      while (p < end && *p != '\n') ++p;
      if (p < end) ++p;  // the comment's line feed never ends a record
      continue;
    }
    if (skipped(static_cast<unsigned char>(c))) {
      ++p;
      continue;
    }
    if (c == '<' || c == '(') {
      char* close = p + 1;
      if (rules.matchedBrackets) {
        char want = c == '<' ? '>' : ')';
        while (close < end && *close != want) ++close;
      } else {
        while (close < end && *close != '>' && *close != ')') ++close;
      }
      // An unclosed bracket gives up the rest of the text: no field is reported and the caller
      // sees end of text.
      if (close >= end) {
        eor = 0;
        cursor = end;
        return kEndOfText;
      }
      *close = 0;
      cursor = close + 1;
      field = p + 1;
      length = static_cast<short>(std::strlen(field));
      ++count;
      return kField;
    }
    // A plain field: a delimiter at its start belongs to it.
    char* q = p + 1;
    while (q < end && *q != delimiter && *q != ';' && *q != '\n') ++q;
    // The terminator is about to be overwritten by the NUL, so the fact that it ended the record
    // has to be kept in eor for the next call.
    if (q >= end || *q != delimiter) eor = 1;
    // q is at least p + 1 and the first byte is never a carriage return (those are skipped), so
    // q[-1] lies inside the field and the field cannot become empty.
    if (rules.dropCarriageReturn && q < end && *q == '\n' && q[-1] == '\r') q[-1] = 0;
    *q = 0;  // at the end this is the byte the caller keeps writable
    cursor = q + 1;
    field = p;
    length = static_cast<short>(std::strlen(field));
    ++count;
    return kField;
  }
  eor = 0;
  cursor = end;
  return kEndOfText;
}

// The escape of c, or 0 when it stands for itself.
char escapeOf(char c) {
  switch (c) {
    case ' ': return '1';
    case '\n': return '2';
    case ';': return '3';
    case 0x1A: return '4';
    case '%': return '%';
    default: return 0;
  }
}

// The escaped value of the last pair written; twice the longest value and the NUL.
char escapedValue[2 * kMaxValue + 1];

// Returns the size with the NUL counted, so a caller appending another pair starts it at buffer +
// result - 1.
int putPair(const char* function, const char* name, const char* value, int position, char* buffer, char* end,
            bool encode) {
  if (vhdebug > 2) msg_print(kMsgTrace, vh_mod_id, 0, function);
  if (name == nullptr) name = "";
  if (value == nullptr) value = "";
  // The limit is on the unescaped value; doubled by escaping, 4096 characters still fit
  // escapedValue with the NUL.
  if (std::strlen(value) > kMaxValue) return 0;
  const char* text = value;
  if (encode) {
    ms_gen_intermediate_string(value, escapedValue);
    text = escapedValue;
  }
  // The extra bytes are "=" and the NUL, plus a comma unless position is 2. Name "a" and value "b
  // c" at position 1 give 1 + 4 + 3 = 8 for ",a=b%1c".
  long size = static_cast<long>(std::strlen(name) + std::strlen(text)) + (position == 2 ? 2 : 3);
  if (buffer == nullptr || end == nullptr || size > end - buffer) return 0;
  const char* format = position == 1 ? ",%s=%s" : position == 2 ? "%s=%s" : "%s=%s,";
  std::snprintf(buffer, static_cast<size_t>(size), format, name, text);
  return static_cast<int>(size);
}

// The walkers' records: the list of pairs and the current pair.
struct Walk {
  tok_field_state list;
  tok_field_state pair;
};
// Separate records let a decoded and an undecoded walk run interleaved; two walks of the same kind
// would overwrite each other's position.
Walk decodedWalk, undecodedWalk;

char* walk(Walk& w, char* attributes, char** name, char** value, bool decode) {
  *name = nullptr;
  *value = nullptr;
  // The end is fixed here, before the scanner cuts the list with NULs; a later strlen would stop
  // at the first pair.
  if (attributes != nullptr) {
    w.list = tok_field_state{};
    w.list.cursor = attributes;
    w.list.end = attributes + std::strlen(attributes);
    w.list.delimiter = ',';
  }
  short rc;
  while ((rc = TOK_parsenextfield(&w.list)) == kEndOfRecord) {
  }
  if (rc != kField) return w.list.cursor;
  w.pair = tok_field_state{};
  w.pair.cursor = w.list.field;
  // The pair ends at the NUL the list scan has just written, which serves as the writable byte the
  // inner scan needs.
  w.pair.end = w.list.field + w.list.length;
  w.pair.delimiter = '=';
  if (TOK_parsenextfield(&w.pair) != kField) return w.list.cursor;
  *name = w.pair.field;
  if (TOK_parsenextfield(&w.pair) == kField) {
    *value = w.pair.field;
    // Decoding in place is possible because the value never grows and the list cursor is already
    // beyond it. The name is left as it stands.
    if (decode) ms_gen_actual_string(*value);
  }
  return w.list.cursor;
}
}  // namespace

short TOK_getnextfield(char** cursor, char* end, char delimiter, char** field, short* length, short* count) {
  static const ScanRules rules{'#', false, true};
  // The caller's count must be 0 at the start of a text, or a leading line feed is taken for the
  // end of a record.
  return scan(*cursor, end, delimiter, *field, *length, *count, tk_special_flag, rules);
}

short TOK_parsenextfield(tok_field_state* s) {
  static const ScanRules rules{'#', true, false};
  return scan(s->cursor, s->end, s->delimiter, s->field, s->length, s->count, s->eor, rules);
}

short TOK_parsenextfield_2(tok_field_state* s, char comment) {
  const ScanRules rules{comment, false, false};
  return scan(s->cursor, s->end, s->delimiter, s->field, s->length, s->count, s->eor, rules);
}

void ms_gen_intermediate_string(const char* source, char* destination) {
  for (; *source; ++source) {
    char e = escapeOf(*source);
    if (e) {
      *destination++ = '%';
      *destination++ = e;
    } else {
      *destination++ = *source;
    }
  }
  *destination = 0;
}

void ms_gen_actual_string(char* text) {
  if (text == nullptr) return;
  char* out = text;
  for (char* p = text; *p; ++p) {
    // A "%" that is the last character has nothing to escape and is kept. For any other pair with
    // no code of its own the second character stands, so "a%1b%%" becomes "a b%".
    if (*p != '%' || p[1] == 0) {
      *out++ = *p;
      continue;
    }
    ++p;
    switch (*p) {
      case '1': *out++ = ' '; break;
      case '2': *out++ = '\n'; break;
      case '3': *out++ = ';'; break;
      case '4': *out++ = 0x1A; break;
      default: *out++ = *p; break;
    }
  }
  *out = 0;
}

int ms_put_extended_attribute(const char* name, const char* value, int position, char* buffer, char* end) {
  return putPair("ms_put_extended_attribute", name, value, position, buffer, end, true);
}

int ms_put_unencoded_extended_attribute(const char* name, const char* value, int position, char* buffer,
                                        char* end) {
  return putPair("ms_put_unencoded_extended_attribute", name, value, position, buffer, end, false);
}

char* ms_get_extended_attribute_value(const char* attributes, const char* name, int size, char* buffer) {
  if (vhdebug > 2) msg_print(kMsgTrace, vh_mod_id, 0, "ms_get_extended_attribute_value");
  if (buffer && size > 0) buffer[0] = 0;
  if (attributes == nullptr || name == nullptr) return nullptr;
  int n = static_cast<int>(std::strlen(attributes));
  // The scanner writes NULs into its text, so the search runs on a copy and the caller's string
  // stays intact. The extra byte holds the NUL that list.end points at.
  auto* copy = static_cast<char*>(MEM_malloc(n + 1));
  if (copy == nullptr) {
    if (vhdebug) msg_print(kMsgDebug, vh_mod_id, 0, "Could not allocate storage for EA string copy");
    return nullptr;
  }
  std::memcpy(copy, attributes, static_cast<size_t>(n) + 1);
  tok_field_state list{};
  list.cursor = copy;
  list.end = copy + n;
  list.delimiter = ',';
  for (;;) {
    short rc = TOK_parsenextfield(&list);
    if (rc == kEndOfRecord) continue;
    if (rc != kField) break;
    tok_field_state pair{};
    pair.cursor = list.field;
    pair.end = list.field + list.length;
    pair.delimiter = '=';
    // The first pair of that name decides; later duplicates are not looked at.
    if (TOK_parsenextfield(&pair) != kField || std::strcmp(pair.field, name) != 0) continue;
    if (TOK_parsenextfield(&pair) == kField) {
      // Compares the escaped length, because the escaped text is copied first and decoded in the
      // buffer. "a%1b" needs a size of 5, although its value takes 4 bytes.
      if (pair.length >= size) {
        if (vhdebug) msg_print(kMsgDebug, vh_mod_id, 0, "Supplied buffer size is too small");
        MEM_free(copy);
        return nullptr;
      }
      std::memcpy(buffer, pair.field, static_cast<size_t>(pair.length) + 1);
      ms_gen_actual_string(buffer);
    }
    MEM_free(copy);
    return buffer;
  }
  MEM_free(copy);
  return nullptr;
}

char* ms_get_extended_attribute(char* attributes, char** name, char** value) {
  return walk(decodedWalk, attributes, name, value, true);
}

char* ms_get_undecoded_extended_attribute(char* attributes, char** name, char** value) {
  return walk(undecodedWalk, attributes, name, value, false);
}
