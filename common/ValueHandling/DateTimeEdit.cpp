// Preparing and running date-time edits.
#include "common/ValueHandling/DateTimeEdit.h"

#include <cstring>

#include "common/Generic/Utilities/GarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateMaskTokens.h"
#include "common/ValueHandling/DatePartWriters.h"

// Prepares an edit from one date mask to another and runs it on texts. setUpDateTimeEdit must come
// first: it compiles the source mask, chains one node per target entry and can prepare a default
// text. writeEditedParts then matches a text against the source mask and calls a part writer for
// each node that is not a literal, turning to the default when the text is invalid.
// vh_edit_date_time_value adds padding and upper case to that result, while editDigits drops the
// literals and editPacked puts two digits in a byte.
const char kCanonicalDefaultDate[] = "19000101000000.000000000";

namespace {

const char kSource[] = "VHDateTimeEdit";
// Sizes the positions array on the stack, two numbers per source entry. A source mask with more
// entries is answered as invalid without being matched.
constexpr int kMostEntries = 64;

// Turns a part bit into its index in partIndex. 48 is 16 and 32 together, so a 24-hour token
// covers the bits of both the 12-hour and the AM/PM part. Other values give -1, which
// setUpDateTimeEdit reports.
int slotOfPart(std::int32_t part) {
  switch (part) {
    case 1: return kDatePartDay;
    case 2: return kDatePartDayName;
    case 4: return kDatePartMonth;
    case 8: return kDatePartYear;
    case 16: return kDatePartHour12;
    case 32: return kDatePartAmPm;
    case 48: return kDatePartHour24;
    case 64: return kDatePartMinute;
    case 128: return kDatePartSecond;
    default: return -1;
  }
}

// Must know the same parts as slotOfPart: a part missing only here would pass the set-up and fail
// when the first value is written.
DatePartWriter writerOf(std::int32_t part) {
  switch (part) {
    case 1: return writeDay;
    case 2: return writeDayName;
    case 4: return writeMonth;
    case 8: return writeYear;
    case 16: return writeHour12;
    case 32: return writeAmPm;
    case 48: return writeHour24;
    case 64: return writeMinute;
    case 128: return writeSeconds;
    default: return nullptr;
  }
}

}  // namespace

DateMaskElement* canonicalDateMask(GarbageCollectedMemoryAllocator* allocator,
                                   std::int32_t parts) {
  static const char kZeros[12] = {};
  struct Field {
    // The widths add up to the 24 characters of the canonical text. Token -1 stands for seconds
    // with nine fraction digits: 2 + 1 + 9 = 12.
    std::int32_t bits, token, width;
  } fields[] = {{8, 12, 4}, {4, 7, 2}, {1, 1, 2}, {48, 14, 2}, {64, 18, 2}, {128, -1, 12}};
  DateMaskElement* head = nullptr;
  DateMaskElement** tail = &head;
  for (const Field& f : fields) {
    // All bits of a field must be present. Parts 13 (8 + 4 + 1) give year, month and day tokens,
    // then 16 zero bytes as literals; part 16 without 32 leaves the hour a literal.
    if ((parts & f.bits) == f.bits) {
      *tail = f.token >= 0 ? newDateMaskToken(allocator, f.token)
                           : newDateMaskFraction(allocator, 128, 9, false);
    } else {
      *tail = newDateMaskLiteral(allocator, kZeros, f.width);
    }
    tail = &(*tail)->next;
  }
  return head;
}

void setUpDateTimeEdit(GarbageCollectedMemoryAllocator* allocator, DateTimeEdit* edit,
                       const DateMaskElement* source, const DateMaskElement* target,
                       bool upperCase, bool pad, std::int32_t minimumLength,
                       const LocaleConventions* conventions, const char* centuryWindow,
                       DateMaskKeywordCallback keyword, bool withDefault) {
  if (!source) reportInternalError(kSource, 68);
  if (!target) reportInternalError(kSource, 69);
  // Zeroing leaves defaultLength, sourceTextLength and plainCopy at 0, which is what an edit
  // without a default or keyword callback keeps.
  std::memset(edit, 0, sizeof *edit);
  edit->source = compileDateMask(allocator, source, conventions);
  edit->conventions = conventions;
  edit->centuryWindow = centuryWindow;
  if (keyword) {
    edit->sourceText = makeDateMaskText(keyword, allocator, source, &edit->sourceTextLength);
  }
  // Target nodes and the last source entry they need.
  CompiledDateMask* targetMask = compileDateMask(allocator, target, conventions);
  DateTimeEditNode** tail = &edit->nodes;
  // Ends as the highest source entry that a target part depends on, and is handed to the match. It
  // stays -1 when no target part has a source entry.
  edit->lastSourceEntry = -1;
  for (std::int32_t i = 0; i < targetMask->entryCount; ++i) {
    auto* node = static_cast<DateTimeEditNode*>(allocator->allocateMemory(sizeof(DateTimeEditNode)));
    node->entry = targetMask->entries[i];
    node->part = node->entry.kind == 8 ? 0 : node->entry.part;
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
    if (node->part == 0) continue;
    int slot = slotOfPart(node->part);
    if (slot < 0) reportInternalError(kSource, 172);
    std::int32_t needed = edit->source->partIndex[slot];
    bool derived = slot == kDatePartDayName || slot == kDatePartHour12 ||
                   slot == kDatePartAmPm || slot == kDatePartHour24;
    // These four parts can be had from other source parts, so a source lacking the part itself
    // falls back on the entry under kDatePartLast. Any other missing part stays negative and does
    // not raise lastSourceEntry.
    if (needed < 0 && derived) needed = edit->source->partIndex[kDatePartLast];
    if (needed > edit->lastSourceEntry) edit->lastSourceEntry = needed;
  }
  edit->upperCase = upperCase ? 1 : 0;
  // 0 switches padding off, as no written length is below it.
  edit->minimumLength = pad ? minimumLength : 0;
  if (withDefault) {
    // The default is kept as a text in the source's format, so it can later be read by this same
    // edit. To get it, a temporary edit writes the canonical date, with all parts (255), using the
    // source mask as its target. That edit asks for no default of its own, which ends the
    // recursion after one level.
    DateMaskElement* canonical = canonicalDateMask(allocator, 255);
    DateTimeEdit temporary;
    setUpDateTimeEdit(allocator, &temporary, canonical, source, false, false, 0, conventions,
                      centuryWindow, nullptr, false);
    std::int32_t maximum = 0, minimum = 0;
    computeDateMaskLengths(source, conventions, &maximum, &minimum);
    char* text = static_cast<char*>(allocator->allocateMemory(maximum + 1));
    std::int32_t length = maximum;
    int status, matchStatus;
    vh_edit_date_time_value(VHCanonicalDateTime::defaultText(), VHCanonicalDateTime::kLength,
                            text, &length, &temporary, &status, &matchStatus);
    edit->defaultText = text;
    edit->defaultLength = length;
  }
}

namespace {

// Matches the source and writes the target's parts (with its literals unless digitsOnly), then
// the default's text when the source does not match and the edit has one. Answers the bytes
// written and whether the source was invalid.
std::int32_t writeEditedParts(const char* source, std::int32_t sourceLength, char* target,
                              std::int32_t room, const DateTimeEdit* edit, bool digitsOnly,
                              bool* invalidOut, int* matchStatus) {
  if (!edit) reportInternalError("VHEditDateTimeValue", 165);
  std::int32_t positions[2 * kMostEntries];
  std::int32_t written = 0;
  bool invalid = false;
  if (edit->source->entryCount > kMostEntries) {
    *matchStatus = 0;
    invalid = true;
  } else {
    *matchStatus = matchDateMask(source, sourceLength, edit->source, edit->lastSourceEntry,
                                 positions, false);
    invalid = *matchStatus != 1;
  }
  if (!invalid) {
    for (const DateTimeEditNode* node = edit->nodes; node; node = node->next) {
      std::int32_t left = room - written;
      if (node->part == 0) {
        if (digitsOnly) continue;
        // A literal that does not fit is cut to the room left, not treated as an error.
        std::int32_t n = node->entry.literalLength < left ? node->entry.literalLength : left;
        std::memcpy(target + written, node->entry.literal, n);
        written += n;
        continue;
      }
      DatePartWriter writer = writerOf(node->part);
      if (!writer) reportInternalError("VHEditDateTimeValue", 294);
      // Number writers write at most 12 bytes without asking the room (names check it): near
      // the end of the target they write into a scratch buffer.
      char scratch[64];
      std::int32_t length = left;
      int partStatus = 0;
      bool direct = left >= static_cast<std::int32_t>(sizeof scratch);
      writer(source, edit, positions, direct ? target + written : scratch, node->entry, &length,
             &partStatus);
      if (partStatus != 0) {
        invalid = true;
        // Replaces the match's answer of 1 for a bad day name or month. Failures of other parts
        // leave it at 1, so validity has to be read from the invalid flag, not from matchStatus.
        if (node->part == 2 && partStatus == 2) *matchStatus = 3;
        if (node->part == 4 && partStatus == 2) *matchStatus = 4;
        break;
      }
      if (!direct) {
        // The writer may have reported more than fits: with 5 bytes left and 12 written to
        // scratch, only the first 5 are copied.
        if (length > left) length = left;
        std::memcpy(target + written, scratch, length);
      }
      written += length;
    }
  }
  // The default is written from the start of the target, over any parts already there. Clearing
  // defaultLength in the copy keeps a failing default from calling itself again, and the separate
  // defaultMatch preserves the answer for the original text. Without a default, the parts written
  // before the failure remain and are counted.
  if (invalid && edit->defaultLength > 0) {
    DateTimeEdit plain = *edit;
    plain.defaultLength = 0;
    bool defaultInvalid = false;
    int defaultMatch;
    written = writeEditedParts(edit->defaultText, edit->defaultLength, target, room, &plain,
                               digitsOnly, &defaultInvalid, &defaultMatch);
    if (defaultInvalid) reportInternalError("VHEditDateTimeValue", 338);
  }
  *invalidOut = invalid;
  return written;
}

}  // namespace

void vh_edit_date_time_value(const char* source, std::int32_t sourceLength, char* target,
                             std::int32_t* targetLength, const DateTimeEdit* edit, int* status,
                             int* matchStatus) {
  const std::int32_t room = *targetLength;
  bool invalid = false;
  std::int32_t written =
      writeEditedParts(source, sourceLength, target, room, edit, false, &invalid, matchStatus);
  // Pads only when the whole minimum fits: with 10 bytes written, a minimum of 12 and room for 11,
  // the length stays 10.
  if (written < edit->minimumLength && edit->minimumLength <= room) {
    std::memset(target + written, ' ', edit->minimumLength - written);
    written = edit->minimumLength;
  }
  if (edit->upperCase) uppercaseBuffer(target, written);
  *targetLength = written;
  *status = invalid ? 2 : 0;
}

// Call it after setUpDateTimeEdit, which zeroes the flag and fills in minimumLength and upperCase.
// Comparing the mask's shortest length with the minimum ensures that no value would need padding.
void setDateTimeEditPlainCopy(DateTimeEdit* edit, const LocaleConventions* conventions,
                              const DateMaskElement* target) {
  std::int32_t maximum = 0, minimum = 0;
  computeDateMaskLengths(target, conventions, &maximum, &minimum);
  edit->plainCopy = dateMaskHasNoLiterals(target) && minimum >= edit->minimumLength &&
                            !edit->upperCase
                        ? 1
                        : 0;
}

// Calls writeEditedParts directly, so the edit's minimum length and upper case have no effect
// here.
int VHEditDateTimeValue::editDigits(const char* source, std::int32_t sourceLength,
                                    const DateTimeEdit* edit, void* /*context*/, char* output,
                                    std::int32_t capacity, char** outputPointer,
                                    std::int32_t* outputLength) {
  bool invalid = false;
  int matchStatus = 0;
  *outputLength =
      writeEditedParts(source, sourceLength, output, capacity, edit, true, &invalid, &matchStatus);
  *outputPointer = output;
  return invalid ? kEditInvalid : kEditDone;
}

int VHEditDateTimeValue::editPacked(const char* source, std::int32_t sourceLength,
                                    const DateTimeEdit* edit, void* context, char* output,
                                    std::int32_t capacity, char** outputPointer,
                                    std::int32_t* outputLength) {
  char digits[kPackedWorkArea];
  char* edited = nullptr;
  std::int32_t count = 0;
  const int status =
      editDigits(source, sourceLength, edit, context, digits, kPackedWorkArea, &edited, &count);
  // Rounds up for an odd count: digits 123 take 2 bytes, 0x12 and 0x30. The capacity is checked
  // before a byte goes to output.
  const std::int32_t length = (count + 1) / 2;
  if (length > capacity) reportInternalError("VHEditDateTimeValue", 420);
  for (std::int32_t i = 0; i < length; ++i) {
    // The low four bits of a digit character are its value: '7' is 0x37 in ASCII and gives 7.
    const unsigned high = static_cast<unsigned char>(edited[2 * i]) & 0x0f;
    const unsigned low =
        2 * i + 1 < count ? static_cast<unsigned char>(edited[2 * i + 1]) & 0x0f : 0;
    output[i] = static_cast<char>(high << 4 | low);
  }
  *outputPointer = output;
  *outputLength = length;
  return status;
}
