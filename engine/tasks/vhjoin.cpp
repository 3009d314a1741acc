// The join run: the sides started as sub-invocations, their records fetched and paired by key
// (merge join here, hash join in vhjoinhash), the joined records built and written to the
// outputs, and the sub-invocations ended on every path; see vhjpath.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/FieldHandling/JoinedRecordComposer.h"
#include "common/Generic/Utilities/CNumberText.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/api/varninternal.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhvalsvc2.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/fields/vhdelimfld.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/records/vhrecproc.h"
#include "engine/records/vhrfmpln.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/tasks/vhfetch.h"
#include "engine/tasks/vhjpath.h"
#include "engine/tasks/vhrat2rs.h"
#include "engine/tasks/vhstatobj.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"

namespace {

constexpr int kMsgQuit = 77;               // QUIT
constexpr int kMsgJoinedRecordCut = 1912;  // RTRNCJOUT

constexpr int kMsgTooManyPairs = 2078;     // JTOOMANYPAIRS
constexpr int kMsgNoMemory = 84;           // INMEM
constexpr int32_t kFetchAhead = 8;          // records of a batch asked of the cache ahead

// Counts bytes the join holds of its own against the memory it may use: a group of one key too
// large for it ends the run with 2078 and 84 instead of taking the machine's memory.
void claimMemory(JoinControl* control, int64_t bytes) {
  if (control->memoryAvailable > 0 && control->memoryUsed + bytes >= control->memoryAvailable) {
    vhperr(kMsgTooManyPairs, 2, nullptr, 0);
    int32_t one = 1;
    const char* where = "VHJOIN_ALLOC_REC";
    vhperr_raise(kMsgNoMemory, 1024, 2, kInsertInteger, &one, 4, kInsertText, where,
                 static_cast<int32_t>(std::strlen(where)));
  }
  control->memoryUsed += bytes;
}

// A node with room for length record bytes.
JoinRecordNode* vhjoin_new_node(JoinControl* control, JoinSideRun* side, int32_t length) {
  JoinRecordNode* node = side->freeNodes;
  if (node != nullptr) {
    side->freeNodes = node->next;
    node->next = nullptr;
  } else {
    claimMemory(control, static_cast<int64_t>(sizeof(JoinRecordNode)) +
                             static_cast<int64_t>(sizeof(JoinKeyValue)) * side->keyCount);
    node = static_cast<JoinRecordNode*>(vhgtmef(sizeof(JoinRecordNode)));
    std::memset(node, 0, sizeof *node);
    node->keys = static_cast<JoinKeyValue*>(vhgtmef(sizeof(JoinKeyValue) * side->keyCount));
  }
  if (node->data == nullptr || node->room < length) {
    const int32_t room = length > 64 ? length : 64;
    claimMemory(control, room - node->room);
    if (node->data != nullptr) {
      void* old = node->data;
      vhfrmef(&old);
    }
    node->room = room;
    node->data = static_cast<unsigned char*>(vhgtmef(node->room));
  }
  return node;
}

// Copies a key value that does not lie in the record into the node. The record's earlier keys
// (0 to key - 1) are extracted already: those kept in the node move with its copies when the
// copies need more room.
const unsigned char* keepValue(JoinRecordNode* node, int32_t key, int32_t keyCount,
                               const unsigned char* value, int32_t length) {
  if (node->keyCopies == nullptr || node->keyCopyRoom < length * keyCount) {
    unsigned char* old = node->keyCopies;
    const int32_t oldRoom = node->keyCopyRoom;
    const int32_t slot = length > 64 ? length : 64;
    auto* copies = static_cast<unsigned char*>(vhgtmef(static_cast<int64_t>(slot) * keyCount));
    for (int32_t j = 0; old != nullptr && j < key; ++j) {
      JoinKeyValue& earlier = node->keys[j];
      if (earlier.value != nullptr && earlier.value >= old && earlier.value < old + oldRoom) {
        unsigned char* moved = copies + static_cast<int64_t>(j) * slot;
        std::memcpy(moved, earlier.value, static_cast<size_t>(earlier.length));
        earlier.value = moved;
      }
    }
    if (old != nullptr) {
      void* own = old;
      vhfrmef(&own);
    }
    node->keyCopyRoom = slot * keyCount;
    node->keyCopies = copies;
  }
  unsigned char* place = node->keyCopies + static_cast<int64_t>(key) * (node->keyCopyRoom / keyCount);
  std::memcpy(place, value, static_cast<size_t>(length));
  return place;
}

// Writes a number as plain numeric text in the side's work area, with the decimal character of
// the key's comparison when the value has a scale. A value that is no number of its type is
// absent: the side's sort puts such values before the numbers, as the join orders absent keys.
void numericText(JoinSideRun* side, const JoinKeyItem* item, const unsigned char** value,
                 int32_t* length, int32_t* absent) {
  char* work = side->numberWork;
  int32_t scale = 0;
  char* text = nullptr;
  int32_t textLength = 0;
  ConversionStatus status{0, -1, -1};
  if (item->textRoutine(*value, *length, work + 2, &scale, &text, &textLength, &status) !=
      kConversionSuccess) {
    *value = nullptr;
    *length = 0;
    *absent = 1;
    return;
  }
  if (scale > 0 && scale < textLength) {
    // The digits before the point move one byte to the front (the area keeps two spare bytes).
    const int32_t whole = textLength - scale;
    std::memmove(text - 1, text, static_cast<size_t>(whole));
    text -= 1;
    text[whole] = static_cast<char>(item->numberText->decimalCharacter);
    textLength += 1;
  }
  *value = reinterpret_cast<const unsigned char*>(text);
  *length = textLength;
}

// A big-endian integer key (JoinKeyItem::bigEndian) in the machine's byte order in the side's
// area; absent when the record ends inside it.
void nativeInteger(JoinSideRun* side, const JoinKeyItem* item, const unsigned char** value,
                   int32_t* length, int32_t* absent) {
  const int32_t n = *length;
  if (n <= 0 || n > static_cast<int32_t>(sizeof side->nativeInteger) ||
      (item->kind == kJoinValueFixed && n != item->length)) {
    *value = nullptr;
    *length = 0;
    *absent = 1;
    return;
  }
  for (int32_t k = 0; k < n; ++k) side->nativeInteger[k] = (*value)[n - 1 - k];
  *value = side->nativeInteger;
}

// Reads a number as the nearest double into *reading (-0 read as 0). A value that is no number of
// its type, or no finite number, is absent: the side's sort puts such values before the numbers,
// as the join orders absent keys. An edited numeric is always a number (its sort reads text
// without digits as 0).
void doubleValue(JoinSideRun* side, const JoinKeyItem* item, const unsigned char** value,
                 int32_t* length, int32_t* absent, double* reading) {
  double d = 0;
  bool read = true;
  if (item->dataType == kTypeFloat && *length == 4) {
    float f = 0;
    std::memcpy(&f, *value, 4);
    d = f;
  } else if (item->dataType == kTypeDouble && *length == 8) {
    std::memcpy(&d, *value, 8);
  } else if (item->dataType == kTypeScientific) {
    // Blanks around the number are no part of it.
    const char* text = reinterpret_cast<const char*>(*value);
    int32_t n = *length;
    while (n > 0 && *text == ' ') ++text, --n;
    while (n > 0 && text[n - 1] == ' ') --n;
    int32_t error = 1;
    if (n > 0) d = vh_text_to_double(text, n, &error);
    read = error == 0;
  } else if (item->dataType == kTypeEditedNumeric && item->numberText != nullptr) {
    // By its digits as its side's sort compares them: text without digits reads as 0, and a
    // number beyond the doubles as the largest of its sign, which keeps that order.
    unsigned char ascii[kLongestForeignNumberText];
    const unsigned char* text = *value;
    int32_t n = *length;
    if (item->wideNumbers != nullptr) {
      n = vh_foreign_number_ascii(item->wideNumbers, *value, *length, ascii);
      text = ascii;
    }
    // (The work area holds twice the longest record and 64 bytes: the text and its end.)
    const int32_t written = vh_edited_numeric_plain(text, n, item->numberText, side->numberWork,
                                                    2 * side->longest + 63);
    if (written <= 0) vhinterr("vhjoin_extract_keys", 4);
    side->numberWork[written] = '\0';
    char* end = nullptr;
    d = c_locale_strtod(side->numberWork, &end);  // a number too small to hold reads as 0
    if (end != side->numberWork + written) vhinterr("vhjoin_extract_keys", 5);
    if (std::isinf(d)) d = std::copysign(std::numeric_limits<double>::max(), d);
  } else if (item->textRoutine != nullptr) {
    char* work = side->numberWork;
    int32_t scale = 0;
    char* text = nullptr;
    int32_t textLength = 0;
    ConversionStatus status{0, -1, -1};
    read = item->textRoutine(*value, *length, work + 2, &scale, &text, &textLength, &status) ==
           kConversionSuccess;
    if (read) {
      // The digits times ten to the minus scale, rounded once by the C library.
      char number[96];
      const int written = std::snprintf(number, sizeof number, "%.*se-%d", textLength, text, scale);
      int32_t error = 1;
      if (written > 0 && written < static_cast<int>(sizeof number)) {
        d = vh_text_to_double(number, written, &error);
      }
      read = error == 0;
    }
  } else {
    read = false;
  }
  if (!read || !std::isfinite(d)) {
    *value = nullptr;
    *length = 0;
    *absent = 1;
    return;
  }
  *reading = d == 0 ? 0.0 : d;
  *value = reinterpret_cast<const unsigned char*>(reading);
  *length = 8;
}

// vhjoin_value with a value at a fixed place taken here: the commonest values, read for every
// record.
inline void valueOf(const JoinSideRun* side, const JoinKeyItem* source,
                    const unsigned char* record, int32_t length, const unsigned char** value,
                    int32_t* valueLength, int32_t* absent, int32_t input) {
  if (source->kind != kJoinValueFixed) {
    vhjoin_value(side, source, record, length, value, valueLength, absent, input);
    return;
  }
  *absent = 0;
  // A record that ends inside the field holds what it has of it.
  const int32_t left = length - source->position;
  *value = record + (left > 0 ? source->position : 0);
  *valueLength = left <= 0 ? 0 : left < source->length ? left : source->length;
}

// The side's weighing area with room for need bytes: a larger one replaces it when a value needs
// more (a computed value or a key longer than the side's records).
unsigned char* weighArea(JoinSideRun* side, int64_t need) {
  if (need > side->weighRoom) {
    void* old = side->weighWork;
    if (old != nullptr) vhfrmef(&old);
    side->weighWork = static_cast<unsigned char*>(vhgtmef(need));
    side->weighRoom = need;
  }
  return side->weighWork;
}

// The side's area for keys read as the locale's characters, with room for need bytes.
char* wideLocaleArea(JoinSideRun* side, int64_t need) {
  if (need > side->wideLocaleRoom) {
    void* old = side->wideLocaleWork;
    if (old != nullptr) vhfrmef(&old);
    side->wideLocaleWork = static_cast<char*>(vhgtmef(need));
    side->wideLocaleRoom = need;
  }
  return side->wideLocaleWork;
}

// A key of two- or four-byte characters compared by the locale (JoinKeyItem::wideLocale): its
// length bytes at text read as the locale's characters into the side's area. Answers them and
// their number in *length.
const unsigned char* asLocaleCharacters(JoinSideRun* side, const JoinKeyItem* item,
                                        const unsigned char* text, int32_t* length) {
  char* to = wideLocaleArea(side, vh_wide_locale_room(*length, item->wideLocale.width));
  *length = vh_wide_locale_text(item->wideLocale, text, *length, to);
  return reinterpret_cast<const unsigned char*>(to);
}

// The byte a key's value is filled with for the fill character given: in text of an EBCDIC code
// page collated by the locale as the characters it stands for (JoinKeyItem::wideLocale), the
// code page's byte for that character, as its side's sort fills it; else the fill itself.
unsigned char codePageFill(const JoinKeyItem& item, unsigned char fill) {
  return item.wideLocale.codePage != nullptr && item.wideLocale.fromLatin1 != nullptr
             ? item.wideLocale.fromLatin1[fill]
             : fill;
}

// A key filled to its partner's length (filledToPartner): its bytes beyond that length that weigh
// as the fill byte (through the task's changes to the locale's order) left out, a shorter value
// filled to it with the key's fill byte (whole fill characters of two or four bytes where its
// characters take as many). Writes the length weighed (full), how many of the value's bytes it
// takes (given) and the fill byte.
void filledValue(const JoinKeyItem& item, const unsigned char* value, int32_t length,
                 int32_t* full, int32_t* given, unsigned char* fill) {
  *fill = codePageFill(item, item.fillByte);
  const uint8_t* changed = item.localeChanges != nullptr ? item.localeChanges->weights : nullptr;
  const int32_t w = item.fillWidth;
  if (w > 1) {
    while (length - w >= *full &&
           std::memcmp(value + length - w, item.fillCharacter, static_cast<size_t>(w)) == 0) {
      length -= w;
    }
  } else if (changed == nullptr) {
    while (length > *full && value[length - 1] == *fill) --length;
  } else {
    // (Text of an EBCDIC code page is changed as the characters its bytes stand for.)
    const unsigned char* page = item.wideLocale.codePage;
    const auto weight = [&](unsigned char b) { return changed[page != nullptr ? page[b] : b]; };
    while (length > *full && weight(value[length - 1]) == weight(*fill)) --length;
  }
  *given = length;
  if (length > *full) *full = length;
}

// Weighs a value by the LC_COLLATE locale into the side's locale area: the value filled with
// blanks (of two or four bytes in records of such characters, JoinKeyItem::fillWidth) to the
// key's length (or its partner's, when longer) and passed through the task's
// changes, each part between NUL bytes weighed on its own (strxfrm), the parts' weights joined by
// a 0 byte. The area grows as a value needs it.
void weighByLocale(JoinSideRun* side, const JoinKeyItem* item, const unsigned char** value,
                   int32_t* length) {
  int32_t full = item->weighLength > 0 ? item->weighLength : item->length;
  // (Text of an EBCDIC code page is filled with the code page's blank: codePageFill.)
  unsigned char fill = codePageFill(*item, ' ');
  int32_t given = std::min(*length, full);
  if (item->filledToPartner != 0) filledValue(*item, *value, *length, &full, &given, &fill);
  unsigned char* text = weighArea(side, full + 1);
  int32_t n = 0;
  // Text of two- or four-byte characters is changed as its characters (wideLocale.changes).
  const CollationTable* changes =
      vh_wide_locale_reads(item->wideLocale) ? nullptr : item->localeChanges;
  const bool wide = item->fillWidth > 1;
  for (int32_t k = 0; k < full; ++k) {
    const unsigned char c = k < given ? (*value)[k]
                            : wide    ? item->fillCharacter[(k - given) % item->fillWidth]
                                      : fill;
    if (changes == nullptr) {
      text[n++] = c;
    } else if (changes->lengths == nullptr || changes->lengths[c] != 0) {
      text[n++] = changes->weights[c];
    }
  }
  text[n] = 0;
  // Characters of two or four bytes are weighed as the locale's characters they are.
  if (vh_wide_locale_reads(item->wideLocale))
    text = const_cast<unsigned char*>(asLocaleCharacters(side, item, text, &n));
  int64_t at = 0;
  for (int32_t part = 0; part <= n;) {
    const char* from = reinterpret_cast<const char*>(text + part);
    for (;;) {
      const int64_t left = side->localeRoom - at;
      const size_t need = std::strxfrm(left > 0 ? reinterpret_cast<char*>(side->localeWork + at)
                                                : nullptr,
                                       from, left > 0 ? static_cast<size_t>(left) : 0);
      if (static_cast<int64_t>(need) < left) {
        at += static_cast<int64_t>(need);
        break;
      }
      const int64_t room = std::max<int64_t>(2 * side->localeRoom, at + need + 64);
      auto* grown = static_cast<unsigned char*>(vhgtmef(room));
      if (at > 0) std::memcpy(grown, side->localeWork, static_cast<size_t>(at));
      void* old = side->localeWork;
      if (old != nullptr) vhfrmef(&old);
      side->localeWork = grown;
      side->localeRoom = room;
    }
    part += static_cast<int32_t>(std::strlen(from)) + 1;
    // The next part behind a 0 byte (the room holds it: strxfrm's answer was short of it).
    if (part <= n) side->localeWork[at++] = 0;
  }
  *value = side->localeWork;
  *length = static_cast<int32_t>(at);
}

// Weighs a key as the side's sort weighs it: by the locale, through a sequence's transform, or
// byte by byte into the side's work area, each byte's weights in its place.
void weigh(JoinSideRun* side, const JoinKeyItem* item, const unsigned char** value,
           int32_t* length) {
  if (item->byLocale != 0) {
    weighByLocale(side, item, value, length);
    return;
  }
  if (item->transform != nullptr) {
    // The value filled with the key fill byte to the key's length (or its partner's, when
    // longer) behind the weights' room, as its side's sort fills it, then weighed over that
    // length; of a key filled to its partner's length a longer value is weighed whole
    // (filledValue).
    int32_t full = item->weighLength > 0 ? item->weighLength : item->length;
    unsigned char fill = side->context->keyFillByte;
    int32_t given = std::min(*length, full);
    if (item->filledToPartner != 0) filledValue(*item, *value, *length, &full, &given, &fill);
    // (Weights of levels that line up take up to twice the transform's room.)
    const int64_t weighed = item->levelWeighed != 0
                                ? vh_level_weights_room(item->transform, full)
                                : static_cast<int64_t>(full) * item->transform->width;
    unsigned char* filled = weighArea(side, weighed + full) + weighed;
    std::memcpy(filled, *value, static_cast<size_t>(given));
    if (given < full) std::memset(filled + given, fill, static_cast<size_t>(full - given));
    *length = item->levelWeighed != 0
                  ? vh_level_weight_string(item->transform, filled, full, side->weighWork)
                  : vh_collation_transform(item->transform, filled, full, side->weighWork, 0);
    *value = side->weighWork;
    return;
  }
  const int32_t width = item->weightWidth;
  const int64_t need = static_cast<int64_t>(*length) * width;
  unsigned char* out = weighArea(side, need);
  const unsigned char* in = *value;
  if (width == 1) {
    for (int32_t k = 0; k < *length; ++k) out[k] = item->weights[in[k]];
  } else {
    for (int32_t k = 0; k < *length; ++k) {
      std::memcpy(out + static_cast<int64_t>(k) * width, item->weights + in[k] * width,
                  static_cast<size_t>(width));
    }
  }
  *value = out;
  *length = static_cast<int32_t>(need);
}

// Compares two weighed keys: the common length byte by byte, then the rest of the longer against
// the weights of the fill (padWeights), one string of its width (padWidth, else weightWidth
// bytes) after another.
int compareWeighed(const unsigned char* a, int32_t aLength, const unsigned char* b,
                   int32_t bLength, const JoinKeyItem& item) {
  const int32_t common = std::min(aLength, bLength);
  const int r = std::memcmp(a, b, static_cast<size_t>(common));
  if (r != 0) return r;
  const int32_t width = item.padWidth > 0 ? item.padWidth : item.weightWidth;
  const unsigned char* rest = aLength > bLength ? a : b;
  const int32_t longer = std::max(aLength, bLength);
  for (int32_t k = common; k < longer; ++k) {
    const unsigned char pad = item.padWeights[(k - common) % width];
    if (rest[k] != pad) return (rest[k] > pad) == (rest == a) ? 1 : -1;
  }
  return 0;
}

// A delimited key found with its enclosing characters is compared without them, a doubled
// closing character inside it once (read into the side's enclosed area), as the side's sort
// compares it (its input's descriptor tells the enclosing pairs); a value written out keeps them.
void unenclosed(const JoinSideRun* side, int32_t input, const unsigned char** value,
                int32_t* length) {
  const DelimitedScanInfo* info =
      side->inputScans != nullptr && input >= 0 && input < side->inputCount
          ? side->inputScans[input]
          : side->scanInfo;
  const unsigned char* text = *value;
  if (info == nullptr || *length < 2 || info->opens[text[0]] == 0) return;
  const unsigned char closing = info->closing[text[0]];
  const int32_t n = *length - 2;
  ++text;
  *value = text;
  *length = n;
  if (n == 0 || std::memchr(text, closing, static_cast<size_t>(n)) == nullptr) return;
  unsigned char* to = side->enclosedWork;
  int32_t written = 0;
  for (int32_t at = 0; at < n; ++at) {
    to[written++] = text[at];
    if (text[at] == closing && at + 1 < n && text[at + 1] == closing) ++at;
  }
  *value = to;
  *length = written;
}

// Whether the delimiters of a record of the input are characters of two or four bytes.
bool wideScan(const JoinSideRun* side, int32_t input) {
  const DelimitedScanInfo* info =
      side->inputScans != nullptr && input >= 0 && input < side->inputCount
          ? side->inputScans[input]
          : side->scanInfo;
  return info != nullptr && info->width > 1;
}

// unenclosed of a number of two- or four-byte characters: without the enclosing pair whose
// opening character it starts with, as its side's sort compares it (no number holds a closing
// character).
void wideUnenclosed(const JoinSideRun* side, int32_t input, const unsigned char** value,
                    int32_t* length) {
  const DelimitedScanInfo* info =
      side->inputScans != nullptr && input >= 0 && input < side->inputCount
          ? side->inputScans[input]
          : side->scanInfo;
  if (info == nullptr) return;
  const int32_t w = info->width;
  if (*length < 2 * w) return;
  for (int32_t i = 0; i < info->pairCount; ++i) {
    const uint8_t* pair = info->pairs + static_cast<ptrdiff_t>(2 * w * i);
    if (std::memcmp(*value, pair, static_cast<size_t>(w)) != 0) continue;
    *value += w;
    *length -= 2 * w;
    return;
  }
}

// unenclosed of a text of two- or four-byte characters compared by the locale: without the
// enclosing pair whose opening character it starts with, a doubled closing character inside it
// once (read into the side's enclosed area), as its side's sort reads it.
void wideTextUnenclosed(const JoinSideRun* side, int32_t input, const unsigned char** value,
                        int32_t* length) {
  const unsigned char* before = *value;
  wideUnenclosed(side, input, value, length);
  if (*value == before) return;
  const DelimitedScanInfo* info =
      side->inputScans != nullptr && input >= 0 && input < side->inputCount
          ? side->inputScans[input]
          : side->scanInfo;
  const int32_t w = info->width;
  const auto width = static_cast<size_t>(w);
  const uint8_t* closing = nullptr;
  for (int32_t i = 0; i < info->pairCount && closing == nullptr; ++i) {
    const uint8_t* pair = info->pairs + static_cast<ptrdiff_t>(2 * w * i);
    if (std::memcmp(before, pair, width) == 0) closing = pair + w;
  }
  const unsigned char* text = *value;
  const int32_t n = *length;
  unsigned char* to = side->enclosedWork;
  int32_t written = 0;
  for (int32_t at = 0; at + w <= n;) {
    std::memcpy(to + written, text + at, width);
    written += w;
    const bool doubled = closing != nullptr && n - at >= 2 * w &&
                         std::memcmp(text + at, closing, width) == 0 &&
                         std::memcmp(text + at + w, closing, width) == 0;
    at += doubled ? 2 * w : w;
  }
  *value = to;
  *length = written;
}

// Whether a key null when blank holds blanks only; a number of two- or four-byte characters is
// read as the characters it spells, text of such characters (found by the input's delimiters of
// such characters) holds only its encoding's blanks and tabs, as its side's sort reads them.
bool blankValue(const JoinSideRun* side, int32_t input, const JoinKeyItem& item,
                const unsigned char* value, int32_t length) {
  if (item.dataType == kTypeCharacter && item.wideNumbers == nullptr && wideScan(side, input)) {
    const DelimitedScanInfo* info =
        side->inputScans != nullptr && input >= 0 && input < side->inputCount
            ? side->inputScans[input]
            : side->scanInfo;
    const int32_t w = info->width;
    // The encoding's tab is its blank with the tab's code in place of the blank's.
    uint8_t tab[4];
    for (int32_t k = 0; k < w; ++k) tab[k] = info->blank[k] == ' ' ? '\t' : info->blank[k];
    // (A character cut short by the value's end is neither.)
    const auto n = static_cast<size_t>(w);
    for (int32_t at = 0; at < length; at += w) {
      if (length - at < w ||
          (std::memcmp(value + at, info->blank, n) != 0 && std::memcmp(value + at, tab, n) != 0))
        return false;
    }
    return true;
  }
  if (item.wideNumbers == nullptr) return vh_is_blank_value(item.blanks, value, length);
  unsigned char text[kLongestForeignNumberText];
  const int32_t count = vh_foreign_number_ascii(item.wideNumbers, value, length, text);
  return vh_is_blank_value(item.blanks, text, count);
}

void extractKeys(JoinSideRun* side, JoinRecordNode* node, int32_t length) {
  // A record of a numbered input reads its keys where that input holds them.
  const JoinKeyItem* items = side->keysBySource != nullptr
                                 ? side->keysBySource + static_cast<int64_t>(node->source) *
                                                            side->keyCount
                                 : side->keys;
  for (int32_t i = 0; i < side->keyCount; ++i) {
    JoinKeyValue& key = node->keys[i];
    const unsigned char* value = nullptr;
    int32_t valueLength = 0;
    int32_t enclosed = 0;
    if (items[i].kind == kJoinValueDelimited) {
      vhjoin_value(side, &items[i], node->data, length, &value, &valueLength, &key.absent,
                   node->source, &enclosed);
      if (enclosed != 0) {
        if (items[i].wideNumbers != nullptr) {
          wideUnenclosed(side, node->source, &value, &valueLength);
        } else if (items[i].wideLocale.width > 1 || wideScan(side, node->source)) {
          // Text of two- or four-byte characters, by the locale or by its bytes: its enclosing
          // characters are whole characters of its encoding.
          wideTextUnenclosed(side, node->source, &value, &valueLength);
        } else {
          unenclosed(side, node->source, &value, &valueLength);
        }
        if (items[i].nullIfEmpty != 0 && valueLength == 0) key.absent = 1;
      }
      // A key null when blank is absent when it holds blanks only, within its enclosing
      // characters or not, as its side's sort orders it among the nulls.
      if (items[i].nullIfBlank != 0 && key.absent == 0 &&
          blankValue(side, node->source, items[i], value, valueLength))
        key.absent = 1;
    } else {
      valueOf(side, &items[i], node->data, length, &value, &valueLength, &key.absent,
              node->source);
    }
    if (items[i].bigEndian != 0 && key.absent == 0)
      nativeInteger(side, &items[i], &value, &valueLength, &key.absent);
    double reading = 0;
    if (items[i].byDouble != 0) {
      if (key.absent == 0) doubleValue(side, &items[i], &value, &valueLength, &key.absent,
                                       &reading);
    } else if (items[i].textRoutine != nullptr && key.absent == 0) {
      numericText(side, &items[i], &value, &valueLength, &key.absent);
    } else if (items[i].weighed != 0 && key.absent == 0) {
      weigh(side, &items[i], &value, &valueLength);
    } else if (vh_wide_locale_reads(items[i].wideLocale) && key.absent == 0) {
      // Collated at its own length as the locale's characters.
      value = asLocaleCharacters(side, &items[i], value, &valueLength);
    }
    if (valueLength > 0 && (value < node->data || value + valueLength > node->data + length)) {
      value = keepValue(node, i, side->keyCount, value, valueLength);
    }
    key.value = value;
    key.length = valueLength;
  }
}

// A part of the join (a side or an output) that ran to its end with warnings or errors
// it went on after passes the most severe of them on to the join, whose own outcome they are:
// the join then ends as a run of that part alone would.
void takeOutcome(const JoinControl* control, int handle) {
  if (!vhinvocation_is_valid(handle)) return;
  int part = handle;
  vhinvocation_attach(&part);
  const ReturnRecord outcome = *vhrc_pair().invocation;
  vhjoin_attach_back(control);
  if (outcome.severity < 1024) {
    vhrc_record_result(outcome.status, outcome.errorNumber, outcome.text, outcome.severity);
  }
}

void check(const JoinControl* control, int status) {
  vhjoin_attach_back(control);
  if (status == -1) vhjoin_quit(control);
}

// Ends an invocation of the join (0 none), re-attaching the join's own.
void endInvocation(const JoinControl* control, int32_t* handle) {
  if (*handle == 0) return;
  int ended = *handle;
  *handle = 0;
  takeOutcome(control, ended);
  varn_end_internal(&ended);
  vhjoin_attach_back(control);
}

constexpr int64_t kFetchAreaBytes = 1 << 20;
constexpr int32_t kBatchRecords = 4096;

// Asks the side's invocation for its next batch of records; false at the end of its records.
bool nextBatch(JoinControl* control, JoinSideRun* side) {
  ReturnSetRequest request{&side->handle, kBatchRecords,
                           side->numbered != 0 ? &side->batchSources : nullptr};
  ReturnedRecordSet set{};
  side->batchSources = nullptr;
  const int status = varn_return_record_set_internal(&request, &set);
  vhjoin_attach_back(control);
  if (status == 2) return false;
  if (status == -1) vhjoin_quit(control);
  if (set.count <= 0) return false;
  side->batchRecords = set.records;
  side->batchCount = set.count;
  side->batchNext = 0;
  side->batchVariable = set.variable;
  side->batchDataOffset = set.dataOffset;
  side->batchFixedLength = set.fixedLength;
  return true;
}

// Asks a copy or merge side's invocation for its next records, gathered in the side's area with
// the invocation attached once for them; false at the end of its records.
bool nextFetched(JoinControl* control, JoinSideRun* side) {
  const int32_t longest = side->longest > 0 ? side->longest : 1;
  const int64_t room = std::max<int64_t>(kFetchAreaBytes, 2 + static_cast<int64_t>(longest));
  if (side->fetchArea == nullptr) {
    side->fetchArea = static_cast<char*>(vhgtmef(room));
    side->fetchRecords = static_cast<char**>(vhgtmef(sizeof(char*) * kBatchRecords));
  }
  FetchedRecords area{side->fetchArea, room, longest, kBatchRecords, side->fetchRecords, 0, 0};
  const int status = varn_return_records_internal(side->handle, &area);
  vhjoin_attach_back(control);
  if (status != 0 && status != 2) vhjoin_quit(control);
  if (area.count == 0) return false;
  side->batchRecords = area.records;
  side->batchCount = area.count;
  side->batchNext = 0;
  side->batchVariable = 1;
  side->batchDataOffset = 2;
  side->batchFixedLength = 0;
  side->batchSources = nullptr;
  return true;
}

// The joined-record builders: the left and the right record, or one of them, behind the header.
void vh_joined_record_both(const JoinRecordNode* left, const JoinRecordNode* right,
                           unsigned char* buffer, int64_t capacity, int32_t* placed,
                           int32_t* full) {
  composeJoinedRecord(nullptr, left->data, left->length, right->data, right->length, buffer,
                      capacity, placed, full);
}
void vh_joined_record_left(const JoinRecordNode* left, unsigned char* buffer, int64_t capacity,
                           int32_t* placed, int32_t* full) {
  composeLeftOnlyRecord(nullptr, left->data, left->length, buffer, capacity, placed, full);
}
void vh_joined_record_right(const JoinRecordNode* right, unsigned char* buffer, int64_t capacity,
                            int32_t* placed, int32_t* full) {
  composeRightOnlyRecord(nullptr, right->data, right->length, buffer, capacity, placed, full);
}

void writeUnpaired(JoinControl* control, JoinSideRun* side, JoinRecordNode* node) {
  if (side->keepsUnpaired != 0) {
    if (side->sideNumber == 1) {
      vhjoin_emit(node, nullptr, control);
    } else {
      vhjoin_emit(nullptr, node, control);
    }
  }
}

// Appends an item's value of length bytes, filled to the item's fixed length (with the blanks of
// a character field's encoding when they are not one byte).
void appendItem(unsigned char* out, int32_t* at, int32_t room, const JoinOutputItem* item,
                const unsigned char* value, int32_t length, uint8_t fill) {
  const int32_t want = item->fixedLength > 0 ? item->fixedLength : length;
  const int32_t copied = std::min(std::min(length, want), room - *at);
  if (copied > 0) {
    std::memcpy(out + *at, value, static_cast<size_t>(copied));
    *at += copied;
  }
  if (want <= length) return;
  if (item->blankWidth == 0) {
    vhjoin_fill(want - length, fill, out, at, room);
    return;
  }
  // The blanks of the field's encoding.
  const int32_t filled = std::min(want - std::max(length, 0), room - *at);
  if (filled <= 0) return;
  fill_with_pattern(item->blank, item->blankWidth, out + *at, filled);
  *at += filled;
}

// A value the item converts into the target's encoding (JoinOutputItem::conversion), in the
// converter's buffer: cut to whole characters of the item's fixed length.
void convertedValue(const JoinOutputItem* item, const unsigned char* joined, int32_t placed,
                    const unsigned char** value, int32_t* length) {
  if (*length <= 0) return;
  const char* converted = nullptr;
  int32_t n = 0;
  int code = 0;
  item->conversion->convertField(joined, placed, 1, reinterpret_cast<const char*>(*value),
                                 *length, &converted, &n, &code);
  if (item->fixedLength > 0 && n > item->fixedLength) {
    n = static_cast<int32_t>(CharacterEncodingHelper::wholeCharacterPrefix(
        converted, n, item->fixedLength, item->conversion->getTargetEncoding()));
  }
  *value = reinterpret_cast<const unsigned char*>(converted);
  *length = n;
}

// The output record of the items over the joined record of placed bytes.
int32_t outputRecord(const JoinControl* control, JoinOutputPlan* plan,
                     const JoinOutputItem* items, const unsigned char* joined, int32_t placed,
                     uint16_t sources) {
  uint32_t offset = 6;
  uint16_t kind = 0;
  std::memcpy(&offset, joined, 4);
  std::memcpy(&kind, joined + 4, 2);
  if (offset > static_cast<uint32_t>(placed)) offset = static_cast<uint32_t>(placed);
  if (items != nullptr && items->laidOut != nullptr) {
    // Laid out by the target's layout, cut to the target's longest record.
    return static_cast<int32_t>(vhorfmi_joined_build(
        items->laidOut, joined, placed, sources, reinterpret_cast<char*>(plan->record),
        plan->longest));
  }
  int32_t at = 0;
  for (const JoinOutputItem* item = items; item != nullptr; item = item->next) {
    if (item->separatorLength > 0) {
      // A delimited target's separator goes between the items, a missing side's as well.
      const int32_t copied = std::min(item->separatorLength, plan->longest - at);
      if (copied > 0) {
        std::memcpy(plan->record + at, item->separator, static_cast<size_t>(copied));
        at += copied;
      }
    }
    const bool present = (kind & item->side) != 0;
    const unsigned char* side = item->side == 1 ? joined + 6 : joined + offset;
    const int32_t sideLength = item->side == 1 ? static_cast<int32_t>(offset) - 6
                                               : placed - static_cast<int32_t>(offset);
    if (!present) {
      // The missing side's values are missing: a fixed item takes the fill byte.
      appendItem(plan->record, &at, plan->longest, item, nullptr, 0, item->fillByte);
      continue;
    }
    if (item->field == nullptr) {
      appendItem(plan->record, &at, plan->longest, item, side, sideLength, item->fillByte);
      continue;
    }
    JoinSideRun* run = item->side == 1 ? control->left : control->right;
    const unsigned char* value = nullptr;
    int32_t length = 0;
    int32_t absent = 0;
    // A record of a numbered input reads the item where its input holds it.
    const int32_t slot = vhjoin_side_slot(sources, item->side, control->leftSlots);
    const int32_t input = slot > 0 ? slot - 1 : 0;
    const JoinKeyItem* source = item->bySource != nullptr ? &item->bySource[input] : &item->source;
    valueOf(run, source, side, sideLength, &value, &length, &absent, input);
    if (item->conversion != nullptr) convertedValue(item, joined, placed, &value, &length);
    appendItem(plan->record, &at, plan->longest, item, value, length, item->fillByte);
  }
  return at;
}

void mergeJoin(JoinControl* control) {
  JoinSideRun* left = control->left;
  JoinSideRun* right = control->right;
  const bool write = control->onlyUnpaired == 0;
  JoinRecordNode* l = vhjoin_fetch(control, left);
  JoinRecordNode* r = vhjoin_fetch(control, right);
  // The held groups of one key.
  JoinRecordNode* leftGroup = nullptr;
  JoinRecordNode** leftTail = &leftGroup;
  JoinRecordNode* rightGroup = nullptr;
  JoinRecordNode** rightTail = &rightGroup;
  while (l != nullptr && r != nullptr) {
    const int c = vhjoin_compare(l, r, control);
    if (c < 0) {
      writeUnpaired(control, left, l);
      vhjoin_release_node(left, l);
      l = vhjoin_fetch(control, left);
      continue;
    }
    if (c > 0) {
      writeUnpaired(control, right, r);
      vhjoin_release_node(right, r);
      r = vhjoin_fetch(control, right);
      continue;
    }
    // Both heads pair; the sides grow alternately until one side's group is complete.
    vhjoin_count_paired(left, l);
    vhjoin_count_paired(right, r);
    *leftTail = l;
    leftTail = &l->next;
    *rightTail = r;
    rightTail = &r->next;
    const JoinRecordNode* leftKey = l;
    const JoinRecordNode* rightKey = r;
    JoinRecordNode* leftNext = nullptr;
    JoinRecordNode* rightNext = nullptr;
    bool leftComplete = false;
    for (;;) {
      JoinRecordNode* n = vhjoin_fetch(control, left);
      if (n == nullptr || vhjoin_compare(n, rightKey, control) != 0) {
        leftNext = n;
        leftComplete = true;
        break;
      }
      vhjoin_count_paired(left, n);
      *leftTail = n;
      leftTail = &n->next;
      n = vhjoin_fetch(control, right);
      if (n == nullptr || vhjoin_compare(leftKey, n, control) != 0) {
        rightNext = n;
        break;
      }
      vhjoin_count_paired(right, n);
      *rightTail = n;
      rightTail = &n->next;
    }
    if (write) {
      for (JoinRecordNode* a = leftGroup; a != nullptr; a = a->next) {
        for (JoinRecordNode* b = rightGroup; b != nullptr; b = b->next) vhjoin_emit(a, b, control);
      }
    }
    // The other side streams: each further record of the key joins the complete group.
    JoinSideRun* streamed = leftComplete ? right : left;
    for (;;) {
      JoinRecordNode* n = vhjoin_fetch(control, streamed);
      const bool equal = n != nullptr && (leftComplete ? vhjoin_compare(leftKey, n, control)
                                                       : vhjoin_compare(n, rightKey, control)) == 0;
      if (!equal) {
        (leftComplete ? rightNext : leftNext) = n;
        break;
      }
      vhjoin_count_paired(streamed, n);
      if (write) {
        for (JoinRecordNode* g = leftComplete ? leftGroup : rightGroup; g != nullptr; g = g->next) {
          if (leftComplete) {
            vhjoin_emit(g, n, control);
          } else {
            vhjoin_emit(n, g, control);
          }
        }
      }
      vhjoin_release_node(streamed, n);
    }
    while (leftGroup != nullptr) {
      JoinRecordNode* next = leftGroup->next;
      vhjoin_release_node(left, leftGroup);
      leftGroup = next;
    }
    while (rightGroup != nullptr) {
      JoinRecordNode* next = rightGroup->next;
      vhjoin_release_node(right, rightGroup);
      rightGroup = next;
    }
    leftTail = &leftGroup;
    rightTail = &rightGroup;
    l = leftNext;
    r = rightNext;
  }
  // One side has ended: the other's records are unpaired, read only when they are kept.
  for (JoinSideRun* side : {left, right}) {
    JoinRecordNode*& n = side == left ? l : r;
    if (n == nullptr) continue;
    if (side->keepsUnpaired == 0) {
      vhjoin_release_node(side, n);
      n = nullptr;
      continue;
    }
    while (n != nullptr) {
      writeUnpaired(control, side, n);
      vhjoin_release_node(side, n);
      n = vhjoin_fetch(control, side);
    }
  }
}

// The side TLV_SMALL_JOIN_SIDE names, or by the estimates (ties: the left).
JoinSideRun* smallSide(const JoinControl* control) {
  const char* text = std::getenv("TLV_SMALL_JOIN_SIDE");
  if (text != nullptr) return std::strtol(text, nullptr, 10) == 1 ? control->left : control->right;
  return control->left->estimate <= control->right->estimate ? control->left : control->right;
}

// The fraction of the join memory a side's task takes: a sort, a merge of several inputs in
// order, or a copy.
double sideFraction(const SideMemoryPlan& plan, const JoinSideRun* side, bool sort) {
  if (sort) return plan.sortFraction;
  return side->inputCount > 1 ? plan.mergeFraction : plan.copyFraction;
}

// Gives each side its share of the join memory for the method (the hash join sorts its small
// side and reads the big one as it stands) and keeps the rest, less the outputs' copies' share,
// for the join's own records; 84 when the shares exceed the whole. The shares are of the join
// memory the process can give now (vhjoin_memory_now), less the stacks of the sides' threads still
// to start: what a side run before, the outputs' copies and the leg's thread map is counted as
// they hold it.
void shareMemory(JoinControl* control, JoinMemoryPlan* plan, const JoinSideRun* small,
                 bool hash) {
  double used = control->legMemoryFraction;
  for (JoinSideRun* side : {control->left, control->right}) {
    const SideMemoryPlan& share = side->sideNumber == 1 ? plan->left : plan->right;
    const bool sort = hash ? side == small : side->sorted == 0;
    side->memoryFraction = sideFraction(share, side, sort);
    used += side->memoryFraction;
  }
  if (used > 1) {
    int32_t one = 1;
    const char* where = "VHJOIN_INIT";
    vhperr_raise(kMsgNoMemory, 1024, 2, kInsertInteger, &one, 4, kInsertText, where,
                 static_cast<int32_t>(std::strlen(where)));
  }
  const int32_t threads = !vhjoin_sides_in_threads(control) ? 0 : hash ? 1 : 2;
  // Under a data-size limit the sides run one after the other where their threads' stacks would
  // take more of the process's room than they leave it.
  if (threads > 0 && static_cast<double>(threads) * static_cast<double>(vhmem_thread_stack()) >
                         vhjoin_process_room(threads)) {
    control->parallelSides = 0;
  }
  const double memory = vhjoin_memory_now(control, vhjoin_sides_in_threads(control) ? threads : 0);
  for (JoinSideRun* side : {control->left, control->right}) {
    side->memory = memory * side->memoryFraction;
  }
  control->memoryAvailable = static_cast<int64_t>(memory - memory * used);
  control->info.memoryLeft = control->memoryAvailable;
}

void vhjoin_execute(JoinControl* control) {
  control->info.leftEstimate = control->left->estimate;
  control->info.rightEstimate = control->right->estimate;
  // The leg waits for the joined records from the start.
  vhjoin_start_leg(control);
  const bool hashPlanned = control->hashAllowed != 0 &&
                           (control->task->notSortedOutput != 0 ||
                            std::getenv("TLV_SMALL_JOIN_SIDE") != nullptr);
  JoinSideRun* small = smallSide(control);
  JoinSideRun* big = small == control->left ? control->right : control->left;
  JoinMemoryPlan plan{};
  plan.left.sideNumber = 1;
  plan.left.side = control->left;
  plan.right.sideNumber = 2;
  plan.right.side = control->right;
  plan.smallSide = small->sideNumber;
  plan.hashPlanned = hashPlanned ? 1 : 0;
  plan.bigInputs = big->inputCount;
  plan.bigLongest = big->longest;
  // TLV_SMALL_JOIN_SIDE decides the small side as estimates of 0 and 1 would.
  const bool named = std::getenv("TLV_SMALL_JOIN_SIDE") != nullptr;
  vhjoin_split_memory(&plan, control->left->unknownSize, control->right->unknownSize,
                      static_cast<double>(control->info.joinMemory),
                      named ? (small == control->left ? 0 : 1) : control->left->estimate,
                      named ? (small == control->left ? 1 : 0) : control->right->estimate);
  bool done = false;
  if (hashPlanned) {
    // A big side already in order is read in order: the merge join keeps its order.
    if (big->sorted == 0) {
      shareMemory(control, &plan, small, true);
      done = vhjoin_hash_run(control, small, big, &plan);
    }
    control->info.hashJoin = done ? 1 : 0;
    control->info.hashDeclined = done ? 0 : 1;
  }
  if (!done) {
    shareMemory(control, &plan, small, false);
    vhjoin_start_sides(control);
    mergeJoin(control);
  }
}

void finish(JoinControl* control) {
  // A side the join stopped reading early ends its run here.
  for (JoinSideRun* side : {control->left, control->right}) {
    if (vhjoin_stop_port(control, side, true) == -1) vhperr_raise(kMsgQuit, 1024, 0);
  }
  vhjoin_end_leg(control);
  // The leg's thread has ended: what the outputs gathered is released from this one.
  const bool flushed = vhjoin_flush_outputs(control);
  vhjoin_attach_back(control);
  if (!flushed) vhjoin_quit(control);
  for (JoinOutputPlan* plan = control->outputs; plan != nullptr; plan = plan->next) {
    if (plan->handle == 0) continue;
    const int ended = varn_put_record_end(plan->handle);
    check(control, ended);
  }
  vhjoin_build_statistics(&control->statistics, control);
  vhjoin_abort(control);
  control->cleanedUp = 0;
}

}  // namespace

bool vhjoin_sides_in_threads(const JoinControl* control) {
  return control->parallelSides != 0 && control->workers >= 2;
}

void vhjoin_start_sides(JoinControl* control) {
  JoinSideRun* left = control->left;
  JoinSideRun* right = control->right;
  if (!vhjoin_sides_in_threads(control) || left->started != 0 || right->started != 0) {
    if (left->started == 0) vhjoin_start_side(control, left, left->sorted == 0);
    if (right->started == 0) vhjoin_start_side(control, right, right->sorted == 0);
    return;
  }
  vhjoin_prepare_side(control, left, left->sorted == 0);
  vhjoin_prepare_side(control, right, right->sorted == 0);
  vhjoin_start_port(control, left);
  vhjoin_start_port(control, right);
}

namespace {

// Two edited numerics of which one or both are written in two- or four-byte characters (their
// side's form; none for ASCII text): compared by value as their ASCII characters.
int compareWideNumbers(const JoinKeyValue& a, const ForeignNumberText* aForm,
                       const JoinKeyValue& b, const ForeignNumberText* bForm, void* area) {
  unsigned char x[kLongestForeignNumberText];
  unsigned char y[kLongestForeignNumberText];
  auto ascii = [](const JoinKeyValue& v, const ForeignNumberText* form, unsigned char* out) {
    if (form != nullptr) return vh_foreign_number_ascii(form, v.value, v.length, out);
    const int32_t n = std::min(v.length, kLongestForeignNumberText);
    std::memcpy(out, v.value, static_cast<size_t>(n));
    return n;
  };
  const int32_t xLength = ascii(a, aForm, x);
  const int32_t yLength = ascii(b, bForm, y);
  return vh_compare_edited_numeric(x, y, &xLength, &yLength, &area);
}

}  // namespace

int vhjoin_compare(const JoinRecordNode* left, const JoinRecordNode* right,
                   const JoinControl* control) {
  for (int32_t i = 0; i < control->keyCount; ++i) {
    const JoinKeyValue& a = left->keys[i];
    const JoinKeyValue& b = right->keys[i];
    if (a.absent != 0 || b.absent != 0) {
      // Two absent keys are equal, as the stored results of earlier runs have them.
      const int r = b.absent - a.absent;
      if (r != 0) return r;
      continue;
    }
    const JoinKeyItem& item = control->left->keys[i];
    int r = 0;
    if (item.byDouble != 0) {
      double x = 0;
      double y = 0;
      std::memcpy(&x, a.value, 8);
      std::memcpy(&y, b.value, 8);
      r = x < y ? -1 : x > y ? 1 : 0;
    } else if (item.numberText != nullptr) {
      void* area = item.numberText;
      const ForeignNumberText* wideRight = control->right->keys[i].wideNumbers;
      if (item.wideNumbers == nullptr && wideRight == nullptr) {
        r = vh_compare_edited_numeric(a.value, b.value, &a.length, &b.length, &area);
      } else {
        r = compareWideNumbers(a, item.wideNumbers, b, wideRight, area);
      }
    } else if (item.valueRoutine == &vh_compare_datetime_key) {
      // Each side's values are read by its own mask.
      r = vh_compare_datetimes_of_two_masks(a.value, a.length, item.valueParameter, b.value,
                                            b.length, control->right->keys[i].valueParameter);
    } else if (item.valueRoutine != nullptr) {
      void* parameter = item.valueParameter;
      r = item.valueRoutine(a.value, b.value, &a.length, &b.length, &parameter);
    } else if (item.compare != nullptr) {
      r = item.compare(a.value, a.length, b.value, b.length);
    } else if ((item.weighed | item.encodedBlank) != 0) {
      r = compareWeighed(a.value, a.length, b.value, b.length, item);
    } else {
      r = vh_key_compare_padded(a.value, a.length, b.value, b.length, control->keyFillByte);
    }
    if (r != 0) return r < 0 ? -1 : 1;
  }
  return 0;
}


namespace {

// Whether a delimited key takes a piece of one field read with enclosing characters
// (vh_delimited_piece).
bool enclosedPiece(const DelimitedScanInfo* info, const JoinKeyItem* source) {
  return info != nullptr && info->scanner != nullptr &&
         info->scanner->enclosedScanner() != nullptr &&
         vh_delimited_piece(source->delimitedPosition);
}

// A piece of a field of two- or four-byte characters read with enclosing characters (span: the
// whole field): of an enclosed field the piece of its text in whole characters, each doubled
// closing character once (read into the side's enclosed area), as the side's sort reads it.
void wideEnclosedPiece(const JoinSideRun* side, const DelimitedScanInfo* info,
                       const DelimitedFieldScanner* scanner, const int32_t* position,
                       const unsigned char* fields, int32_t length, const DelimitedFieldSpan& span,
                       const unsigned char** value, int32_t* valueLength) {
  const int32_t w = info->width;
  const auto width = static_cast<size_t>(w);
  const unsigned char* text = fields + span.start;
  const uint8_t* closing = nullptr;
  for (int32_t i = 0; span.enclosed != 0 && span.length >= 2 * w && i < info->pairCount; ++i) {
    const uint8_t* pair = info->pairs + static_cast<ptrdiff_t>(2 * w * i);
    if (std::memcmp(text, pair, width) == 0) closing = pair + w;
  }
  if (closing == nullptr) {
    DelimitedFieldSpan piece{};
    vh_find_delimited_field(scanner, reinterpret_cast<const char*>(fields), length, position,
                            true, &piece);
    *value = fields + piece.start;
    *valueLength = piece.length;
    return;
  }
  int32_t n = 0;
  const int32_t at = vh_wide_enclosed_piece(scanner, text + w, span.length - 2 * w, closing,
                                            position, &n);
  const unsigned char* piece = text + w + at;
  unsigned char* to = side->enclosedWork;
  int32_t written = 0;
  for (int32_t k = 0; k + w <= n;) {
    std::memcpy(to + written, piece + k, width);
    written += w;
    const bool doubled = n - k >= 2 * w && std::memcmp(piece + k, closing, width) == 0 &&
                         std::memcmp(piece + k + w, closing, width) == 0;
    k += doubled ? 2 * w : w;
  }
  *value = to;
  *valueLength = written;
}

// A key built from the fields it spans (JoinKeyItem::joiner), or a piece of a field read with
// enclosing characters: of an enclosed field the piece of its text, its offsets counted in the
// text's characters and each doubled closing character once (read into the side's enclosed
// area), as the side's sort reads them (engine/fields/vhdelimfld). *enclosed 0: the value is
// without enclosing characters.
void keyOfItsOwn(const JoinSideRun* side, const JoinKeyItem* source, const DelimitedScanInfo* info,
                 const DelimitedFieldScanner* scanner, const unsigned char* fields,
                 int32_t length, const unsigned char** value, int32_t* valueLength,
                 int32_t* enclosed) {
  *enclosed = 0;
  const int32_t* position = source->delimitedPosition;
  if (source->joiner != nullptr) {
    // Parted by the join's separator, as the side's sort builds it.
    *valueLength = vh_build_delimited_span(scanner, position, true, fields, length,
                                           source->joiner, source->joinerLength,
                                           source->builtWork);
    *value = source->builtWork;
    return;
  }
  const int32_t whole[6] = {position[0], 0, 0, -1, -1, 0};
  DelimitedFieldSpan span{};
  const char* bytes = reinterpret_cast<const char*>(fields);
  vh_find_delimited_field(scanner, bytes, length, whole, true, &span);
  const unsigned char* text = fields + span.start;
  if (info->width > 1) {
    wideEnclosedPiece(side, info, scanner, position, fields, length, span, value, valueLength);
    return;
  }
  if (span.enclosed == 0 || span.length < 2 || info->opens[text[0]] == 0) {
    vh_find_delimited_field(scanner, bytes, length, position, true, &span);
    *value = fields + span.start;
    *valueLength = span.length;
    return;
  }
  const unsigned char closing = info->closing[text[0]];
  int32_t n = 0;
  const int32_t at = vh_enclosed_piece(text + 1, span.length - 2, closing, position, &n);
  const unsigned char* piece = text + 1 + at;
  unsigned char* to = side->enclosedWork;
  int32_t written = 0;
  for (int32_t k = 0; k < n; ++k) {
    to[written++] = piece[k];
    if (piece[k] == closing && k + 1 < n && piece[k + 1] == closing) ++k;
  }
  *value = to;
  *valueLength = written;
}

}  // namespace

void vhjoin_value(const JoinSideRun* side, const JoinKeyItem* source, const unsigned char* record,
                  int32_t length, const unsigned char** value, int32_t* valueLength,
                  int32_t* absent, int32_t input, int32_t* enclosed) {
  *absent = 0;
  if (source->kind == kJoinValueFixed) {
    // A record that ends inside the field holds what it has of it.
    const int32_t left = length - source->position;
    *value = record + (left > 0 ? source->position : 0);
    *valueLength = left <= 0 ? 0 : left < source->length ? left : source->length;
    return;
  }
  if (source->kind == kJoinValueDelimited) {
    // Fields are counted from the record's first delimited field, as the side's sort counts
    // them (later in records an input reformat reshaped).
    const DelimitedScanInfo* info =
        side->inputScans != nullptr && input >= 0 && input < side->inputCount
            ? side->inputScans[input]
            : side->scanInfo;
    const int32_t from =
        info == nullptr || info->recordStart <= 0 ? 0 : std::min(info->recordStart, length);
    const DelimitedFieldScanner* scanner =
        source->scanner != nullptr ? source->scanner : side->scanner;
    if (enclosed != nullptr && (source->joiner != nullptr || enclosedPiece(info, source))) {
      keyOfItsOwn(side, source, info, scanner, record + from, length - from, value, valueLength,
                  enclosed);
      if (source->nullIfEmpty != 0 && *valueLength == 0) *absent = 1;
      return;
    }
    DelimitedFieldSpan span{};
    vh_find_delimited_field(scanner, reinterpret_cast<const char*>(record) + from, length - from,
                            source->delimitedPosition, true, &span);
    span.start += from;
    *value = record + span.start;
    *valueLength = span.length;
    if (enclosed != nullptr) *enclosed = span.enclosed;
    if (source->nullIfEmpty != 0 && span.length == 0) *absent = 1;
    return;
  }
  ComparedRecord compared{record, length, static_cast<uint16_t>(side->firstInput + input)};
  // A value computed from the record's delimited fields (a derived field) finds them by its
  // input's delimiters, which the join's own run does not read.
  RecordInstance own{};
  const DelimitedScanInfo* info =
      side->inputScans != nullptr && input >= 0 && input < side->inputCount
          ? side->inputScans[input]
          : side->scanInfo;
  if (info != nullptr) {
    own.data = reinterpret_cast<const char*>(record);
    own.length = length;
    own.inputIndex = compared.sourceNumber;
    own.delimitedInfo = info;
    compared.instance = &own;
  }
  int32_t nullState = 0;
  vhrvfld(source->value, &compared, value, valueLength, &nullState);
  if (nullState == kValueNull) {
    *value = nullptr;
    *valueLength = 0;
    *absent = 1;
  }
  if (source->cutLength > 0 && *valueLength > source->cutLength) *valueLength = source->cutLength;
}

JoinRecordNode* vhjoin_fetch(JoinControl* control, JoinSideRun* side) {
  if (side->ended != 0) return nullptr;
  const unsigned char* at = nullptr;
  int length = 0;
  uint16_t source = 0;
  // Every side's records come in batches: a sort's or a numbered side's record sets, a copy's or
  // merge's records gathered many to a call, or the batches of a side's thread.
  if (side->batchNext >= side->batchCount) {
    bool more = false;
    if (side->port != nullptr) {
      more = vhjoin_port_batch(control, side);
    } else if (side->sortTask != 0 || side->numbered != 0) {
      more = nextBatch(control, side);
    } else {
      more = nextFetched(control, side);
    }
    if (!more) {
      side->ended = 1;
      side->batchCount = side->batchNext = 0;
      return nullptr;
    }
    // A side whose records are read by their sources has each batch's numbers beside it: its
    // task asks its run to keep them (joinSideSources), which a sort keeps in front of each
    // record it hands out (its kept loads are not handed out whole then), and a copy or merge
    // beside each block's records.
    if (side->numbered != 0 && side->batchSources == nullptr) vhinterr("vhjoin_fetch", 2);
  }
  if (side->batchSources != nullptr) {
    source = side->batchSources[side->batchNext];
    // The side's run numbers each record by its input's place among the side's: another
    // number is an internal error of that run.
    if (source >= side->inputCount) vhinterr("vhjoin_fetch", 1);
  }
  // A sort's records lie where its loads hold them, far apart: the record a few places ahead
  // is asked for now, so that it is in the cache when its turn comes.
  if (side->batchNext + kFetchAhead < side->batchCount) {
    const char* ahead = side->batchRecords[side->batchNext + kFetchAhead];
    __builtin_prefetch(ahead);
    __builtin_prefetch(ahead + 32);
  }
  at = reinterpret_cast<const unsigned char*>(side->batchRecords[side->batchNext++]);
  length = side->batchVariable != 0 ? (at[0] << 8) | at[1]
                                    : static_cast<int32_t>(side->batchFixedLength);
  at += side->batchDataOffset;
  JoinRecordNode* node = vhjoin_new_node(control, side, length);
  std::memcpy(node->data, at, static_cast<size_t>(length));
  node->length = length;
  node->source = source;
  side->processedRecords += 1;
  side->processedBytes += length;
  extractKeys(side, node, length);
  return node;
}

void vhjoin_restart_side(JoinControl* control, JoinSideRun* side) {
  vhjoin_stop_port(control, side);
  endInvocation(control, &side->handle);
  // The side's run left the file definitions it made (in its invocation's memory, now given
  // back) on the task's sources, which its next run reads: that run makes its own.
  for (InputEntry* e = side->definition->inputs.head; e != nullptr; e = e->next) {
    auto* spec = e->sourceKind == 2 ? static_cast<SourceSpecification*>(e->sourcePart) : nullptr;
    if (spec != nullptr && spec->specKind == 1 && spec->specPart != nullptr)
      static_cast<FileSourcePart*>(spec->specPart)->engineFile = nullptr;
    if (e == side->definition->inputs.tail) break;
  }
  // What its run freed leaves the process before the side runs again.
  vhmem_give_back();
  side->started = 0;
  side->ended = 0;
  side->batchCount = side->batchNext = 0;
  side->batchSources = nullptr;
  side->pairedRecords = side->pairedBytes = 0;
  side->processedRecords = side->processedBytes = 0;
}

void vhjoin_fill(int32_t length, uint8_t fill, unsigned char* buffer, int32_t* at,
                 int32_t room) {
  const int32_t filled = std::min(length, room - *at);
  if (filled <= 0) return;
  std::memset(buffer + *at, fill, static_cast<size_t>(filled));
  *at += filled;
}

void vhjoin_release_node(JoinSideRun* side, JoinRecordNode* node) {
  node->next = side->freeNodes;
  side->freeNodes = node;
}

void vhjoin_count_paired(JoinSideRun* side, const JoinRecordNode* node) {
  side->pairedRecords += 1;
  side->pairedBytes += node->length;
}

void vhjoin_emit(const JoinRecordNode* left, const JoinRecordNode* right, JoinControl* control) {
  int32_t placed = 0;
  int32_t full = 0;
  unsigned char* joined = control->joinedRecord;
  const int64_t capacity = control->joinedRecordLength;
  if (left != nullptr && right != nullptr) {
    vh_joined_record_both(left, right, joined, capacity, &placed, &full);
  } else if (left != nullptr) {
    vh_joined_record_left(left, joined, capacity, &placed, &full);
  } else {
    vh_joined_record_right(right, joined, capacity, &placed, &full);
  }
  if (placed < full) {
    vhperr(kMsgJoinedRecordCut, 2, nullptr, 2, kInsertInteger, &full, 4, kInsertInteger, &placed,
           4);
  }
  if (control->legWriterThread != nullptr) {
    vhjoin_leg_put(control, joined, placed);
    return;
  }
  const uint16_t sources = vhjoin_joined_sources(left != nullptr ? left->source + 1 : 0,
                                                 right != nullptr ? right->source + 1 : 0,
                                                 control->leftSlots);
  const int32_t written = vhjoin_write_outputs(control, joined, placed, sources);
  if (written != 0) vhjoin_attach_back(control);
  if (written < 0) vhjoin_quit(control);
}

uint16_t vhjoin_present_sources(const JoinControl* control, const unsigned char* joined) {
  uint16_t present = 0;
  std::memcpy(&present, joined + 4, sizeof present);
  return vhjoin_joined_sources((present & 1) != 0 ? 1 : 0, (present & 2) != 0 ? 1 : 0,
                               control->leftSlots);
}

namespace {

// Releases the output's gathered records; false when its invocation failed.
bool releaseGathered(JoinOutputPlan* plan) {
  if (plan->putCount == 0) return true;
  const FetchedRecords area{plan->putArea, plan->putRoom, plan->longest, kJoinPutRecords,
                            plan->putRecords, plan->putCount, plan->putUsed};
  plan->putCount = 0;
  plan->putUsed = 0;
  return varn_release_records_internal(plan->handle, &area) != -1;
}

}  // namespace

int32_t vhjoin_write_outputs(JoinControl* control, const unsigned char* joined, int32_t placed,
                             uint16_t sources) {
  int32_t releases = 0;
  for (JoinOutputPlan* plan = control->outputs; plan != nullptr; plan = plan->next) {
    const JoinOutputItem* items = plan->items;
    int32_t group = 0;
    if (plan->selection != nullptr) {
      // Source tests and the sides' fields read the joined record's sources.
      group = vh_record_selection_decide(plan->selection, joined, placed, sources);
      if (group < 0) continue;
      items = plan->groupItems[group];
    }
    // A writer that lays the records out itself takes the joined record, its sources and the
    // group that took it behind it.
    const int32_t length = plan->writer != nullptr
                               ? placed + kJoinedWriterTrailer
                               : outputRecord(control, plan, items, joined, placed, sources);
    const unsigned char* record = plan->writer != nullptr ? joined : plan->record;
    if (plan->putCount == kJoinPutRecords || plan->putUsed + 2 + length > plan->putRoom) {
      ++releases;
      if (!releaseGathered(plan)) return -1;
    }
    char* at = plan->putArea + plan->putUsed;
    at[0] = static_cast<char>(length >> 8);
    at[1] = static_cast<char>(length);
    if (plan->writer != nullptr) {
      std::memcpy(at + 2, record, static_cast<size_t>(placed));
      vhorfmi_put_joined_trailer(reinterpret_cast<unsigned char*>(at + 2 + placed), sources,
                                 group);
    } else {
      std::memcpy(at + 2, record, static_cast<size_t>(length));
    }
    plan->putRecords[plan->putCount++] = at;
    plan->putUsed += 2 + length;
    control->recordsWritten += 1;
    control->bytesWritten += plan->writer != nullptr ? placed : length;
  }
  return releases;
}

bool vhjoin_flush_outputs(JoinControl* control) {
  for (JoinOutputPlan* plan = control->outputs; plan != nullptr; plan = plan->next) {
    if (!releaseGathered(plan)) return false;
  }
  return true;
}

namespace {

// The statistics block of an invocation, or none.
RunStatistics* statisticsOf(const JoinControl* control, int32_t handle) {
  if (handle == 0) return nullptr;
  void* block = nullptr;
  const int status = varn_statistic_internal(&block, handle);
  vhjoin_attach_back(control);
  return status == -1 ? nullptr : static_cast<RunStatistics*>(block);
}

}  // namespace

void vhjoin_end_fetched_side(JoinControl* control, JoinSideRun* side) {
  const RunStatistics* own = statisticsOf(control, side->handle);
  if (own != nullptr && own->inputs != nullptr) {
    side->endedFigures =
        static_cast<InputSideStatistics*>(vhgtmef(sizeof(InputSideStatistics)));
    *side->endedFigures = own->inputs[0];
    // Names live in the side's invocation.
    side->endedFigures->sourceCount = 0;
    side->endedFigures->sources = nullptr;
  }
  vhjoin_stop_port(control, side);
  endInvocation(control, &side->handle);
  // What its run freed leaves the process for the runs that follow.
  vhmem_give_back();
}

bool vhjoin_side_counts(JoinControl* control, const JoinSideRun* side, int64_t* records,
                        int64_t* bytes) {
  const RunStatistics* own = statisticsOf(control, side->handle);
  if (own == nullptr || own->inputs == nullptr) return false;
  const InputSideStatistics& figures = own->inputs[0];
  *records = static_cast<int64_t>(figures.recordsRead - figures.recordsDeleted);
  *bytes = static_cast<int64_t>(figures.bytesRead - figures.bytesDeleted);
  return true;
}

void vhjoin_build_statistics(RunStatistics** statistics, JoinControl* control) {
  auto* block = static_cast<RunStatistics*>(vhgtmef(sizeof(RunStatistics)));
  std::memset(block, 0, sizeof *block);
  block->sideCount = 2;
  block->unpairedSuppressedSide = control->matchOnlySide;
  block->inputs = static_cast<InputSideStatistics*>(vhgtmef(2 * sizeof(InputSideStatistics)));
  std::memset(block->inputs, 0, 2 * sizeof(InputSideStatistics));
  for (JoinSideRun* side : {control->left, control->right}) {
    InputSideStatistics& figures = block->inputs[side->sideNumber - 1];
    const RunStatistics* own = statisticsOf(control, side->handle);
    if (own != nullptr && own->inputs != nullptr) {
      figures = own->inputs[0];
      // Names live in the side's invocation, which ends before the report.
      figures.sourceCount = 0;
      figures.sources = nullptr;
    } else if (side->endedFigures != nullptr) {
      figures = *side->endedFigures;
    } else {
      figures.recordsRead = static_cast<double>(side->processedRecords);
      figures.bytesRead = static_cast<double>(side->processedBytes);
    }
    figures.recordsProcessed = static_cast<double>(side->processedRecords);
    figures.bytesProcessed = static_cast<double>(side->processedBytes);
    const bool suppressed = control->matchOnlySide == side->sideNumber;
    figures.recordsPaired = suppressed ? 0 : side->pairedRecords;
    figures.bytesPaired = suppressed ? 0 : side->pairedBytes;
  }
  int32_t targets = 0;
  for (const JoinOutputPlan* plan = control->outputs; plan != nullptr; plan = plan->next) ++targets;
  block->targetCount = targets;
  block->targets = static_cast<TargetStatistics*>(
      vhgtmef(static_cast<int64_t>(targets > 0 ? targets : 1) * sizeof(TargetStatistics)));
  std::memset(block->targets, 0, static_cast<size_t>(targets > 0 ? targets : 1) * sizeof(TargetStatistics));
  int32_t t = 0;
  for (const JoinOutputPlan* plan = control->outputs; plan != nullptr; plan = plan->next, ++t) {
    TargetStatistics& target = block->targets[t];
    const RunStatistics* own = statisticsOf(control, plan->handle);
    if (own != nullptr && own->targetCount > 0 && own->targets != nullptr) {
      target.longestWritten = own->targets[0].longestWritten;
      target.recordsWritten = own->targets[0].recordsWritten;
      target.recordsDeleted = own->targets[0].recordsDeleted;
      target.bytesWritten = own->targets[0].bytesWritten;
      target.bytesDeleted = own->targets[0].bytesDeleted;
      if (own->virtualMemoryMB > block->virtualMemoryMB) block->virtualMemoryMB = own->virtualMemoryMB;
      if (own->physicalMemoryMB > block->physicalMemoryMB) block->physicalMemoryMB = own->physicalMemoryMB;
    }
    block->processedRecords += target.recordsWritten;
    block->processedBytes += target.bytesWritten;
    if (target.longestWritten > block->longestDelivered) block->longestDelivered = target.longestWritten;
  }
  *statistics = block;
}

void vhjoin_take_failure(const JoinControl* control, int number, const char* text) {
  vhjoin_attach_back(control);
  // Below 1024: the QUIT that follows raises it, its number and status made from this one's.
  if (number != 0 && number != 1042) vhrc_record_result(-1, number, text, 32);
}

void vhjoin_take_own_failure(const JoinControl* control) {
  char text[kReturnTextCapacity];
  const int number = vhlasterr_own(text, static_cast<int>(sizeof text));
  vhjoin_take_failure(control, number, text);
}

void vhjoin_quit(const JoinControl* control) {
  vhjoin_take_own_failure(control);
  vhperr_raise(kMsgQuit, 1024, 0);
}

void vhjoin_abort(JoinControl* control) {
  if (control == nullptr || control->cleanedUp != 0) return;
  control->cleanedUp = 1;
  // Both sides are told to stop before either is waited for: a side still sorting when the other
  // failed would otherwise run its whole sort first.
  // (A finished join has joined its sides' threads already.)
  for (JoinSideRun* side : {control->left, control->right}) vhjoin_cancel_port(side);
  for (JoinSideRun* side : {control->left, control->right}) {
    if (side == nullptr) continue;
    // A side's thread uses its invocation until it is joined.
    vhjoin_stop_port(control, side);
    endInvocation(control, &side->handle);
    for (void** area : {reinterpret_cast<void**>(&side->fetchArea),
                        reinterpret_cast<void**>(&side->fetchRecords)}) {
      if (*area != nullptr) vhfrmef(area);
    }
  }
  // The leg's thread writes into the outputs' invocations: it ends before they do.
  vhjoin_abort_leg(control);
  for (JoinOutputPlan* plan = control->outputs; plan != nullptr; plan = plan->next) {
    endInvocation(control, &plan->handle);
  }
}

void vhjpath(TaskDefinition* task, JoinControl** made) {
  if (task == nullptr) vhinterr("vhjpath", 1);
  auto* control = static_cast<JoinControl*>(vhgtmef(sizeof(JoinControl)));
  std::memset(control, 0, sizeof *control);
  control->legReadFd = control->legWriteFd = -1;
  *made = control;
  try {
    vhcetij_setup(task, control);
    vhjoin_execute(control);
    finish(control);
  } catch (...) {
    vhjoin_abort(control);
    throw;
  }
}
