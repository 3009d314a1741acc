// Record comparison by the run's keys and the small record services; see vhrcmp.h.
//
// The comparison reads only the two records and the key list: it allocates nothing and takes no
// lock, so the merge may call it per record.
#include "engine/records/vhrcmp.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "common/Generic/Utilities/PasswordScrambling.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhquery.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/conversions/vhcmptyp.h"
#include "engine/conversions/vhcvpk.h"
#include "engine/conversions/vhcvsd.h"
#include "engine/language/vhread.h"

namespace {

constexpr int kMsgBadUserCompare = 70;   // USCMP
constexpr int kMsgBadStart = 128;        // PSPIV
// Codes of the conversion routine that vh_packed_product calls, not the key types of compareKey,
// where 2 is a signed byte and packed is 1.
constexpr int kTypeLeadingSeparate = 2;  // the signed digit string form of packed values
constexpr int kTypePacked = 6;

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The key length of a variable record: its stored length (P bytes before the data) adjusted,
// less P and the key's offset, limited to 0 .. the key's length.
int32_t variableKeyLength(const RecordCompareKeys* keys, const RecordCompareKey& key,
                          const unsigned char* record) {
  // The length word is read byte by byte, high byte first, so neither its alignment nor the
  // machine's byte order matters. With P 4, adjustment 0, a stored length of 24 and a key at
  // offset 10, 24 - 4 - 10 leaves 10 key bytes. A record that ends before the key starts gives 0,
  // and comparePadded then sees only pad bytes on that side.
  const unsigned char* word = record - keys->lengthPosition;
  int32_t n = ((word[0] << 8) | word[1]) + keys->lengthAdjust - keys->lengthPosition - key.offset;
  if (n < 0) n = 0;
  if (n > key.length) n = key.length;
  return n;
}

// The common part unsigned, then the longer key's remaining bytes against the pad byte.
int comparePadded(const unsigned char* a, int32_t aLength, const unsigned char* b,
                  int32_t bLength, uint8_t pad) {
  const int32_t common = aLength < bLength ? aLength : bLength;
  if (common > 0) {
    const int c = std::memcmp(a, b, static_cast<size_t>(common));
    if (c != 0) return sign(c);
  }
  // Only the longer side has bytes left. With a blank as pad byte, "AB" equals "AB  ", because
  // every remaining byte matches the pad. "AB" against "AB!" gives -1, because '!' is above the
  // blank and the longer key is the second one.
  const unsigned char* rest = aLength > bLength ? a + common : b + common;
  const int32_t restLength = (aLength > bLength ? aLength : bLength) - common;
  const int longer = aLength > bLength ? 1 : -1;
  for (int32_t i = 0; i < restLength; ++i) {
    if (rest[i] != pad) return rest[i] > pad ? longer : -longer;
  }
  return 0;
}

// A located key: its (offset, length) pair stored at the key offset, offsets from the record's
// start (P - adjustment before its data).
void locate(const RecordCompareKeys* keys, const RecordCompareKey& key, const unsigned char* data,
            bool wide, const unsigned char** at, int32_t* length) {
  // The pair is copied out with memcpy because it may lie at any address in the record. The wide
  // form holds two signed 4-byte numbers, the other two unsigned 2-byte numbers, both in the
  // machine's byte order, unlike the record's length word.
  const unsigned char* pair = data + key.offset;
  int64_t offset = 0;
  int64_t n = 0;
  if (wide) {
    int32_t o = 0;
    int32_t l = 0;
    std::memcpy(&o, pair, 4);
    std::memcpy(&l, pair + 4, 4);
    offset = o;
    n = l;
  } else {
    uint16_t o = 0;
    uint16_t l = 0;
    std::memcpy(&o, pair, 2);
    std::memcpy(&l, pair + 2, 2);
    offset = o;
    n = l;
  }
  // The stored offset counts from the record's start, not from its data, so the start is worked
  // back first. With P 4 and adjustment 0, a stored offset of 14 is data byte 10. A negative
  // length, possible only in the wide form, counts as 0.
  const unsigned char* start = data - (keys->lengthPosition - keys->lengthAdjust);
  *at = start + offset;
  *length = static_cast<int32_t>(n < 0 ? 0 : n);
}

// The routine's answer must be exactly -1, 0 or 1, so a plain byte difference or raw memcmp result
// does not qualify. The offending number goes into the message as its insert.
int userCompare(const RecordCompareKey& key, const void* a, int32_t aLength, const void* b,
                int32_t bLength) {
  const int answer = key.compare(a, aLength, b, bLength, key.compareData);
  if (answer < -1 || answer > 1) {
    const int32_t given = answer;
    vhperr_raise(kMsgBadUserCompare, 1024, 1, kInsertInteger, &given, 4);
  }
  return answer;
}

// Compares one key of two records in ascending sense; the caller applies the descending flag. The
// result may be any int, as the null indicator branch returns a plain difference, so callers use
// only its sign.
int compareKey(const RecordCompareKeys* keys, const RecordCompareKey& key,
               const unsigned char* a, const unsigned char* b) {
  if (key.nullOffset != 0) {
    const unsigned char na = a[key.nullOffset];
    const unsigned char nb = b[key.nullOffset];
    // Indicators with no bit in common settle the key without looking at the data. With 0 and 1
    // the record holding 0 comes first, and two records holding 0 are equal here whatever their
    // key bytes contain. Only indicators that share a bit go on to the values.
    if ((na & nb) == 0) return static_cast<int>(na) - static_cast<int>(nb);
  }
  const unsigned char* ka = a + key.offset;
  const unsigned char* kb = b + key.offset;
  switch (key.type) {
    case 0:
      return sign(std::memcmp(ka, kb, static_cast<size_t>(key.length)));
    case 1:
      return sign(vh_compare_packed(ka, key.length, kb, key.length));
    case 2:
      // Both bytes widen to int before the subtraction, so it cannot overflow: -128 against 127
      // gives -255, then -1.
      return sign(static_cast<int>(static_cast<int8_t>(*ka)) - static_cast<int8_t>(*kb));
    case 7:
      return sign(static_cast<int>(*ka) - static_cast<int>(*kb));
    case 17:
      return comparePadded(ka, variableKeyLength(keys, key, a), kb,
                           variableKeyLength(keys, key, b), keys->padByte);
    case 18:
    case 26: {
      // With fixedLengths set, the routine gets the full key length for both records and the
      // stored record lengths are not read. Otherwise each side gets the bytes its record really
      // has, possibly 0, and no padding is applied for the routine.
      const int32_t la = keys->fixedLengths != 0 ? key.length : variableKeyLength(keys, key, a);
      const int32_t lb = keys->fixedLengths != 0 ? key.length : variableKeyLength(keys, key, b);
      return userCompare(key, ka, la, kb, lb);
    }
    case 19:
    case 21:
    case 20:
    case 22:
    case 23:
    case 24: {
      // Types 19, 20 and 23 store 4-byte pairs; 21, 22 and 24 are the same comparisons with 2-byte
      // pairs.
      const bool wide = key.type == 19 || key.type == 20 || key.type == 23;
      const unsigned char* pa = nullptr;
      const unsigned char* pb = nullptr;
      int32_t la = 0;
      int32_t lb = 0;
      locate(keys, key, a, wide, &pa, &la);
      locate(keys, key, b, wide, &pb, &lb);
      if (key.type == 19 || key.type == 21) return comparePadded(pa, la, pb, lb, keys->padByte);
      if (key.type == 20 || key.type == 22) return userCompare(key, pa, la, pb, lb);
      // Types 23 and 24 order by length before content, so a 2-byte "ZZ" sorts before a 3-byte
      // "AAA". The bytes are compared only when the lengths are equal.
      if (la != lb) return la < lb ? -1 : 1;
      return la == 0 ? 0 : sign(std::memcmp(pa, pb, static_cast<size_t>(la)));
    }
    case 25:
      // Here key.length counts bits, not bytes.
      return sign(vh_compare_bit_values(ka, key.length, kb, key.length));
    default:
      vhinterr("VHCMPREC", 1);
  }
}

// Raises a failed step's status resumably when the status record asks for it.
int failStep(int code, ConversionStatus* status) {
  // The code is returned whether or not it was raised, so a caller that passes no status record
  // must test the result itself.
  if (status != nullptr && status->raise != 0) vhperr_raise_resumable(code, 0);
  return code;
}

}  // namespace

RecordCompareKeys* vh_record_compare_keys() {
  return static_cast<RecordCompareKeys*>(vhctx()->recordCompareKeys);
}

// Stores the pointer and makes no copy: the list and its key array must stay alive as long as this
// invocation compares records.
void vh_set_record_compare_keys(RecordCompareKeys* keys) { vhctx()->recordCompareKeys = keys; }

int vh_compare_records_by(const RecordCompareKeys* keys, const void* a, const void* b) {
  const auto* ra = static_cast<const unsigned char*>(a);
  const auto* rb = static_cast<const unsigned char*>(b);
  for (int32_t i = 0; i < keys->count; ++i) {
    const RecordCompareKey& key = keys->keys[i];
    const int c = compareKey(keys, key, ra, rb);
    // The first key that differs decides and later keys are not looked at. sign() brings
    // differences of any size to -1 or 1 before the descending flag turns them round.
    if (c != 0) return key.descending != 0 ? -sign(c) : sign(c);
  }
  return 0;
}

int vh_compare_records(const void* a, const void* b) {
  const RecordCompareKeys* keys = vh_record_compare_keys();
  // Comparing before a key list has been set is an internal error of the engine, not an "equal"
  // answer.
  if (keys == nullptr) vhinterr("VHCMPREC", 2);
  return vh_compare_records_by(keys, a, b);
}

void vh_packed_product(const void* a, int32_t aLength, const void* b, int32_t bLength,
                       void* result, int32_t resultLength, int* status) {
  // Signed digit strings of both operands (sign character first), then the long product.
  char da[40];
  char db[40];
  ConversionStatus quiet = vh_private_conversion_status();
  // A packed value of n bytes holds 2n - 1 digits and a sign, which makes 2n characters. The
  // 40-character buffers therefore take operands of up to 20 bytes, and a longer one is an
  // internal error.
  const int32_t na = 2 * aLength;  // sign + every digit a packed value can hold
  const int32_t nb = 2 * bLength;
  if (na > static_cast<int32_t>(sizeof da) || nb > static_cast<int32_t>(sizeof db)) {
    vhinterr("VHPKPROD", 1);
  }
  int code = vh_packed_to_separate_sign(a, aLength, da, na, &quiet);
  if (code == kConversionSuccess) code = vh_packed_to_separate_sign(b, bLength, db, nb, &quiet);
  // When either operand fails to convert, its status is handed back and the result field is not
  // written.
  if (code != kConversionSuccess) {
    *status = code;
    return;
  }
  const char productSign = da[0] == db[0] ? '+' : '-';
  const char* pa = da + 1;
  const char* pb = db + 1;
  int32_t la = na - 1;
  int32_t lb = nb - 1;
  // Leading zeros are dropped, but one digit is kept so that an operand of zero still takes part
  // in the product.
  while (la > 1 && *pa == '0') { ++pa; --la; }
  while (lb > 1 && *pb == '0') { ++pb; --lb; }
  // At most 39 digits from each side give at most 78 product digits, so 80 places are enough.
  int digits[80] = {};
  for (int32_t i = la - 1; i >= 0; --i) {
    for (int32_t j = lb - 1; j >= 0; --j) {
      // Column sums are collected without carrying. For 12 times 34 the columns become 0, 3, 10,
      // 8.
      digits[i + j + 1] += (pa[i] - '0') * (pb[j] - '0');
    }
  }
  // Carries must run from the last column to the first, since each one adds to its left neighbour:
  // 0, 3, 10, 8 becomes 0, 4, 0, 8. The leading zero is skipped below, which leaves 408, and a
  // zero product keeps its last 0.
  for (int32_t k = la + lb - 1; k > 0; --k) {
    digits[k - 1] += digits[k] / 10;
    digits[k] %= 10;
  }
  char text[84];
  int32_t n = 0;
  text[n++] = productSign;
  int32_t k = 0;
  while (k < la + lb - 1 && digits[k] == 0) ++k;
  for (; k < la + lb; ++k) text[n++] = static_cast<char>('0' + digits[k]);
  *status = vh_sign_decimal_convert(kTypeLeadingSeparate, kTypePacked, text, n, result,
                                    resultLength, &quiet);
}

int vh_sortwork_full_prompt() {
  // The two replies and message 548 are registered before the question is put, because the query
  // call itself does not list them.
  vhquery_add_reply(7, 10016, 10017);
  vhquery_add_reply(6, 10014, 10015);
  vhquery_add_message(548, 0);
  // Without an operator to answer (no terminal) the sort goes on as a record sort.
  int answer = vhperr_query_operator(547, 2, 0);
  if (answer != 7) answer = 6;
  vhmsg_to_terminal(answer == 7 ? 545 : 544, 0);
  return answer;
}

int vh_uint8_to_text(const void* source, int32_t, void* target, int32_t targetLength,
                     ConversionStatus* status) {
  uint32_t value = *static_cast<const uint8_t*>(source);
  char digits[10];
  // Ten digits are always produced, with zeros in front: 137 becomes 0000000137.
  for (int i = 9; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  // The 10-digit text fitted into the target from the right; a cut digit other than 0 fails.
  auto* out = static_cast<char*>(target);
  // The cut digits are checked before anything is written, so a failure leaves the target as it
  // was. 137 fits 3 places but fails in 2, where the 1 would be lost; 42 fits in 2.
  for (int32_t i = 0; i < 10 - targetLength; ++i) {
    if (digits[i] != '0') return failStep(kConversionDecimalOverflow, status);
  }
  for (int32_t i = 0; i < targetLength; ++i) {
    // A target wider than ten places gets zeros on the left, as the source index is negative
    // there.
    const int32_t from = 10 - targetLength + i;
    out[i] = from >= 0 ? digits[from] : '0';
  }
  return kConversionSuccess;
}

int vh_int32_to_int16(const void* source, int32_t, void* target, int32_t,
                      ConversionStatus* status) {
  int32_t value = 0;
  std::memcpy(&value, source, 4);
  // The unsigned cast tests both ends at once: -1 turns into 4294967295 and fails. What passes is
  // 0 to 65535, so 40000 is stored as the bits 0x9C40 and has to be read back as unsigned.
  if (static_cast<uint32_t>(value) > 65535u) return failStep(kConversionIntegerOverflow, status);
  const auto low = static_cast<uint16_t>(value);
  std::memcpy(target, &low, 2);
  return kConversionSuccess;
}

int vh_text_to_byte(const void* source, int32_t sourceLength, void* target, int32_t,
                    ConversionStatus* status) {
  const auto* p = static_cast<const char*>(source);
  int64_t value = 0;
  int32_t i = 0;
  while (i < sourceLength && p[i] == ' ') ++i;
  bool any = false;
  for (; i < sourceLength && p[i] >= '0' && p[i] <= '9'; ++i) {
    any = true;
    value = value * 10 + (p[i] - '0');
    // Checked after every digit, so a digit string of any length stops here before the 64-bit sum
    // can overflow.
    if (value > INT32_MAX) return failStep(kConversionIntegerOverflow, status);
  }
  while (i < sourceLength && p[i] == ' ') ++i;
  // Blanks are allowed around the digits but not between them, and a sign or an all-blank text is
  // invalid. This test comes before the 255 limit, so "300x" is invalid while "300" is an
  // overflow.
  if (!any || i != sourceLength) return failStep(kConversionInvalid, status);
  if (value > 255) return failStep(kConversionIntegerOverflow, status);
  *static_cast<uint8_t*>(target) = static_cast<uint8_t>(value);
  return kConversionSuccess;
}

int vh_uint16_to_int32(const void* source, int32_t, void* target, int32_t, ConversionStatus*) {
  uint16_t value = 0;
  std::memcpy(&value, source, 2);
  // The value is widened without a sign, so 65535 stays 65535 and no input can fail.
  const int32_t wide = value;
  std::memcpy(target, &wide, 4);
  return kConversionSuccess;
}

int vh_double_is_int32(double x, int32_t* value) {
  // The condition is written as a negated range so that a NaN, which fails both comparisons, is
  // turned away too. The cast below is undefined for such values. As -2147483648.0 itself gives
  // INT32_MIN with answer 1, callers must go by the answer and not by the value.
  if (!(x >= -2147483648.0 && x <= 2147483647.0)) {
    *value = INT32_MIN;
    return 0;
  }
  const auto truncated = static_cast<int32_t>(x);
  *value = truncated;
  return static_cast<double>(truncated) == x ? 1 : 0;
}

int vh_collating_type_ok(int32_t dataType) { return dataType == 0 || dataType == 12 ? 1 : 0; }

int vh_set_positional_key_start(int32_t* keyStart, int report, int32_t start) {
  // A refused start leaves *keyStart unchanged, whether or not the message is issued.
  if (start <= 0) {
    if (report != 0) vhperr(kMsgBadStart, 32, nullptr, 0);
    return 0;
  }
  *keyStart = start;
  return 1;
}

void vholdci() { vhinterr("VHOLDCI", 1); }

int vh_may_ask_for_space() { return 0; }

void vh_init_position_part(PositionPart* part) {
  // Clearing has to come first, since the assignments below set just the fields whose first state
  // is not zero.
  std::memset(part, 0, sizeof *part);
  part->subKind = 1;
  part->level = 1;
  part->positional.dataType = 12;
  part->positional.digits = -1;
  part->positional.decimals = -1;
  part->positional.encoding = 9;
}

namespace {

bool isMarkerLine(const TextLineBuffer* line) {
  // The length counts the closing NUL, so 3 is the shortest line that can hold both marker
  // characters.
  return line->text != nullptr && line->length >= 3 && line->text[0] == '~' &&
         line->text[1] == '#';
}

// A line of the general area holding n bytes and its NUL.
TextLineBuffer* newTextLine(const char* text, int32_t n) {
  // The line and its text are two separate allocations. Length and capacity both include the NUL,
  // so an empty line has length 1, and the clearing leaves it linked to no next line.
  auto* line = static_cast<TextLineBuffer*>(vhgtmef(sizeof(TextLineBuffer)));
  std::memset(line, 0, sizeof *line);
  line->text = static_cast<char*>(vhgtmef(n + 1));
  if (n > 0) std::memcpy(line->text, text, static_cast<size_t>(n));
  line->text[n] = '\0';
  line->length = n + 1;
  line->capacity = n + 1;
  return line;
}

}  // namespace

void vh_unscramble_lines(TextLineBuffer** lines) {
  TextLineBuffer* first = *lines;
  if (first == nullptr || !isMarkerLine(first)) return;
  // The marker is blanked at once, so it is gone from the first line even when no closing marker
  // follows and the list stays as read.
  first->text[0] = ' ';
  first->text[1] = ' ';
  // The empty first line gives the loop a tail to append to, so the first kept line needs no
  // special case.
  TextLineBuffer* head = newTextLine("", 0);
  TextLineBuffer* tail = head;
  for (TextLineBuffer* line = first->next; line != nullptr; line = line->next) {
    if (isMarkerLine(line)) {
      *lines = head;
      return;
    }
    // The NUL comes off first, then a carriage return: "abc\r" with its NUL has length 5 and
    // leaves 3 bytes to unscramble.
    int32_t n = line->length > 0 ? line->length - 1 : 0;
    if (n > 0 && line->text[n - 1] == '\r') --n;
    if (n <= 0) continue;
    auto* plain = static_cast<char*>(vhgtmef(unscrambled_length_bound(line->text, n) + 1));
    // Goes in as the room in the buffer and is used afterwards as the length of the plain text.
    int length = unscrambled_length_bound(line->text, n);
    const bool read = unscramble_text(line->text, n, plain, &length);
    TextLineBuffer* turned = read ? newTextLine(plain, length) : newTextLine(line->text, n);
    void* scratch = plain;
    // The scratch buffer may be released here because newTextLine has already copied the bytes it
    // needs.
    vhfrmef(&scratch);
    if (turned->length <= 1) continue;
    tail->next = turned;
    tail = turned;
  }
}
