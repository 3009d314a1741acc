// Run services beside the summariser (see vhsum.h).
#include "engine/tasks/vhsum.h"

#include <errno.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstring>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/XML/XmlSourceRecordDescriptor.h"
#include "engine/api/RecordMessageReport.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmonitor.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"
#include "engine/conversions/vhcmptyp.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/KeyInformation.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/execution/vhAvgExt.h"
#include "engine/fields/CountedCounts.h"
#include "engine/fields/CountedGroups.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/sort/vhrsa.h"
#include "engine/records/EngineFile.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/fields/vhdelimfld.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhppctl.h"
#include "engine/tasks/vhrpini.h"

namespace {
constexpr int kMsgQuit = 77;                 // QUIT
constexpr int kMsgWorkFileNotDeleted = 351;  // WFDEL
constexpr int kMsgCannotSuspend = 541;       // NSUSP
constexpr int kMsgSuspending = 549;          // SUSPD
constexpr int kMsgResumeHint = 550;          // TRESM
constexpr int kMsgFewSemaphores = 604;       // SEMNOSPC
}  // namespace

void vhsum_move_record(const RecLevelProcInfo* processing, const RecordMoveLayout* layout,
                       char* destination, char** cursor) {
  const bool variable = processing->variableFlag == 1;
  const char* start = *cursor - layout->prefixOffset;
  int64_t length = 0;
  if (layout->trailerProcedure != nullptr || layout->trailerLength > 0) {
    if (variable) {
      // Variable records with a trailer move through the run's record mover: a summarising run
      // is set up by the record-processing set-up, which gives every run its mover.
      RecordProcessingControl* control = vhrpini_get_control();
      if (control == nullptr || control->moveRecords == nullptr || control->settings == nullptr) {
        vhinterr("VHSUM", 34);
      }
      unsigned char* records[1] = {reinterpret_cast<unsigned char*>(*cursor)};
      int32_t count = 1;
      auto* out = reinterpret_cast<unsigned char*>(destination);
      unsigned char* continuation = nullptr;
      int64_t stillToCopy = 0;
      control->moveRecords(static_cast<RecordProcessingDescriptor*>(control->processingInfo->format),
                           records, control->settings->keyAreaLength, &count, &out,
                           &continuation, &stillToCopy, 0);
      *cursor = destination + layout->prefixOffset;
      return;
    }
    length = processing->recordLength + processing->prefixLength;
  } else {
    int32_t data = processing->recordLength;
    if (variable) {
      const auto* p = reinterpret_cast<const uint8_t*>(start);
      data = (p[0] << 8) | p[1];
    }
    data = std::max(std::min(data, layout->maximumLength), layout->minimumLength);
    length = processing->prefixLength + (variable ? 2 : 0) + static_cast<int64_t>(data);
  }
  std::memmove(destination, start, static_cast<size_t>(length));
  *cursor = destination + layout->prefixOffset;
}

int vh_put_output_record(char* recordStart, char* destination) {
  // Called within a run the record-processing set-up made, which gives every run its mover.
  RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr || control->moveRecords == nullptr || control->settings == nullptr) {
    vhinterr("VHSUM", 35);
  }
  auto* context = static_cast<RecordProcessingDescriptor*>(control->processingInfo->format);
  // The mover takes a record by the place its key address entry points to.
  const int32_t offset = context->keyInfo != nullptr ? context->keyInfo->entryOffset : 0;
  auto* data = reinterpret_cast<unsigned char*>(recordStart + offset);
  unsigned char* records[1] = {data};
  int32_t count = 1;
  // The mover advances its own copy of the destination; callers keep their own position.
  auto* cursor = reinterpret_cast<unsigned char*>(destination);
  unsigned char* continuation = nullptr;
  int64_t stillToCopy = 0;
  return control->moveRecords(context, records, control->settings->sortLength, &count, &cursor,
                              &continuation, &stillToCopy, 0);
}

void vh_buffer_chain_new(const BufferChainSpecification* specification, int aligned,
                         BufferChainNode** first) {
  *first = nullptr;
  BufferChainNode** link = first;
  for (int32_t i = 0; i < specification->count; ++i) {
    auto* node = static_cast<BufferChainNode*>(vhgtmef(sizeof(BufferChainNode)));
    std::memset(node, 0, sizeof(*node));
    void* buffer = nullptr;
    int64_t obtained = 0;
    *link = node;
    link = &node->next;
    vh_allocate_buffer(specification->bufferSize, specification->minimumSize, aligned ? 2 : 0,
                       &buffer, &obtained);
    node->start = static_cast<char*>(buffer);
    node->size = obtained;
    node->cursor = node->start;
  }
}

void vh_buffer_chain_free(BufferChainNode** first) {
  BufferChainNode* node = *first;
  while (node != nullptr) {
    BufferChainNode* next = node->next;
    if (node->start != nullptr) {
      void* buffer = node->start;
      vh_free_buffer(&buffer);
    }
    vhfrmef(reinterpret_cast<void**>(&node));
    node = next;
  }
  *first = nullptr;
}

void vhmsg_new_with_inserts_sev32(int number, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  vhmsg_queue_v(number, 32, count, inserts);
  va_end(inserts);
  vhperr_report_pending();
}

void vh_check_parallel_resources() {
  if (vhppctl_is_parallel() != 0) {
    // Without the memory-area monitor the run falls back to serial processing (reason 14).
    vhmonitor_ensure();
    // The sort core makes its worker table and monitors as workers start, so nothing else can
    // fail here.
    if (vhppctl_is_parallel() != 0) vhsetppa(5);
  }
  if (vhppctl_is_parallel() == 0 && vhppctl_degrade_reason() == 14) {
    vhpfwarn(kMsgFewSemaphores, 0);
  }
}

int vh_stop_requested() {
  if (std::atomic_ref<int32_t>(vhctx()->runtime.stopRequested).load(std::memory_order_acquire) !=
      0) {
    return 1;
  }
  // The interrupt poll acts only while the invocation handles signals.
  return vhintr_poll();
}

int vh_suspend_on_request() {
  vhperr(kMsgSuspending, 1, nullptr, 0);
  vhperr(kMsgResumeHint, 1, nullptr, 0);
  if (kill(0, SIGTSTP) != 0) {
    const int32_t error = errno;
    vhperr(kMsgCannotSuspend, 2, nullptr, 1, kInsertInteger, &error, 4);
    return 0;
  }
  // Continued: process workers stopped with the group are continued too.
  if (vhppctl_is_parallel() != 0 && vhppctl_worker_kind() == 8 && kill(0, SIGCONT) != 0) {
    vhinterr("VHRSMSVP", 1);
  }
  return 1;
}

namespace {

// Lets a pending 77 travel on; takes every other error back to the work-file loop.
int workFileHandler(ErrorFrame*, int*) {
  MessageRecord* pending = vhmsg_first_pending();
  if (pending != nullptr && pending->number == kMsgQuit) return kFrameDecline;
  return kFrameJump;
}

}  // namespace

void vh_close_work_files(WorkFileNode* list) {
  for (WorkFileNode* node = list; node != nullptr; node = node->next) {
    if (node->file == nullptr) continue;
    EngineFile* file = node->file;
    ErrorFrame frame{};
    vherrframe_guard(
        frame, workFileHandler, nullptr,
        [&] {
          if (node->owner != nullptr && node->owner->deleteFile != 0) {
            vhfile_close_and_delete(file);
          } else {
            vhfile_close(file);
          }
        },
        [&] {
          vhmsg_discard_pending();
          const char* name = file->path != nullptr ? file->path : "";
          const int32_t length = file->path != nullptr ? file->pathLength : 0;
          vhperr(kMsgWorkFileNotDeleted, 2, nullptr, 1, kInsertText, name, length);
        });
    node->file = nullptr;
  }
}

// ---- Summaries of equal-keyed records -----------------------------------------------------------

namespace {

constexpr uint32_t kTotal = 2;
constexpr uint32_t kMaximum = 4;
constexpr uint32_t kMinimum = 5;
constexpr uint32_t kAverage = 6;
constexpr uint32_t kFirst = 12;
constexpr uint32_t kLast = 13;
constexpr uint32_t kAny = 14;
constexpr int kMsgRecordTooShortForSum = 942;  // SHSUM
constexpr int kMsgSummaryOverflow = 435;       // SOVFL
constexpr int kMsgSummaryTooLong = 857;        // SUM_TOO_LONG
constexpr int32_t kLongestRecord = 65535;
constexpr int32_t kEditedTextBytes = 128;      // of the control's textWork (vhsmini's)
constexpr int32_t kExactDecimalBytes = 64;     // of a summed edited numeric (vhsmini's)
constexpr uint32_t kEdited = 16;
constexpr uint32_t kCharacter = 0;

// Reads an edited numeric's text as an exact decimal value (sign byte 1 plus or 0 minus, 2-byte
// big-endian integer digit count, the digits): blanks around it, a sign in front of or behind
// the digits, the control's grouping characters among the integer digits and one decimal
// character. All blanks read as zero. False for anything else, or for more digits than capacity
// holds.
bool readEdited(const SummaryControl* control, const unsigned char* text, int32_t length,
                unsigned char* value, int32_t capacity, int32_t* valueLength) {
  const auto point = static_cast<unsigned char>(control->decimalCharacter);
  const bool grouped = control->groupingEnabled != 0;
  const auto grouping = static_cast<unsigned char>(control->groupingCharacter);
  int32_t i = 0;
  int32_t end = length;
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  const bool blank = i == end;
  bool negative = false;
  if (i < end && (text[i] == '-' || text[i] == '+')) {
    negative = text[i++] == '-';
    while (i < end && text[i] == ' ') ++i;
  } else if (end > i && (text[end - 1] == '-' || text[end - 1] == '+')) {
    negative = text[--end] == '-';
    while (end > i && text[end - 1] == ' ') --end;
  }
  unsigned char* digits = value + 3;
  const int32_t room = capacity - 4;
  int32_t count = 0;
  int32_t integer = -1;
  bool digitSeen = false;
  bool nonZero = false;
  for (; i < end; ++i) {
    const unsigned char c = text[i];
    if (c >= '0' && c <= '9') {
      digitSeen = true;
      if (c == '0' && count == 0 && integer < 0) continue;  // leading zeros
      if (count >= room) return false;
      digits[count++] = c;
      nonZero = nonZero || c != '0';
    } else if (c == point && integer < 0) {
      integer = count;
    } else if (grouped && c == grouping && integer < 0 && digitSeen) {
      continue;
    } else {
      return false;
    }
  }
  if (!digitSeen && !blank) return false;
  if (integer < 0) integer = count;
  if (integer == 0) {
    // At least one integer digit.
    std::memmove(digits + 1, digits, static_cast<size_t>(count));
    digits[0] = '0';
    ++count;
    integer = 1;
  }
  value[0] = negative && nonZero ? 0 : 1;
  value[1] = static_cast<unsigned char>(integer >> 8);
  value[2] = static_cast<unsigned char>(integer);
  *valueLength = 3 + count;
  return true;
}

// Characters an exact decimal value needs as an edited numeric of the field's digits.
int32_t editedWidth(const SummaryField* f, const unsigned char* value, int32_t length) {
  const int32_t integer = (value[1] << 8) | value[2];
  int32_t significant = integer;
  const unsigned char* digits = value + 3;
  while (significant > 1 && digits[integer - significant] == '0') --significant;
  const int32_t fraction =
      f->editInfo.fractionDigits >= 0 ? f->editInfo.fractionDigits : length - 3 - integer;
  const int32_t shown = f->editInfo.integerDigits >= 0 ? f->editInfo.integerDigits : significant;
  return shown + (fraction > 0 ? fraction + 1 : 0) + (value[0] == 0 ? 1 : 0);
}

// 1 for the edited numerics summed or averaged as exact decimal values (the others keep their
// text).
bool exactDecimal(const SummaryField* f) {
  return f->dataType == kEdited && (f->function == kTotal || f->function == kAverage);
}

// 1 for numbers in scientific notation summed or averaged as doubles.
bool scientificSum(const SummaryField* f) {
  return f->dataType == kTypeScientific && f->inbound != nullptr;
}

// The scientific notation of a double accumulator, as its outbound conversion writes it without
// a width to keep (in the field's text work).
constexpr int32_t kScientificTextBytes = 64;
const char* scientificText(const SummaryField* f, const unsigned char* value,
                           int32_t* textLength) {
  ConversionStatus status = vh_private_conversion_status();
  f->outbound(value, 8, f->textWork, kScientificTextBytes, &status);
  int32_t i = 0;
  while (i < kScientificTextBytes && f->textWork[i] == ' ') ++i;
  *textLength = kScientificTextBytes - i;
  return f->textWork + i;
}

// Characters the value of a field summed as a number needs when it is written without a fixed
// place: an exact decimal as editedText writes it, a double in scientific notation (an average
// by its quotient over count values). A fold that widens a record is decided by it, so it must
// be the width writeSummary gives the value.
int32_t shownWidth(const SummaryField* f, const unsigned char* value, int32_t length,
                   double count = 1) {
  if (!scientificSum(f)) {
    // Written without a width to keep (editedText), a value of no integer digits shows the zero
    // before its point.
    const int32_t integer = (value[1] << 8) | value[2];
    return editedWidth(f, value, length) +
           (f->editInfo.integerDigits < 0 && integer == 0 ? 1 : 0);
  }
  double shown = 0;
  std::memcpy(&shown, value, sizeof shown);
  if (f->function == kAverage && count > 1) shown /= count;
  int32_t textLength = 0;
  scientificText(f, reinterpret_cast<const unsigned char*>(&shown), &textLength);
  return textLength;
}

int32_t recordLength(const SummaryControl* c, const unsigned char* r) {
  if (c->variable == 0) return c->fixedLength;
  return (static_cast<int32_t>(r[-2]) << 8) | r[-1];
}

// 1 for the types whose maximum and minimum compare through the separate sign form.
bool signedDisplay(uint32_t type) {
  return type == kTypeLeadingEmbedded || type == kTypeTrailingSeparate ||
         type == kTypeTrailingEmbedded || type == kTypeTrailingEmbedded2 ||
         type == kTypeLeadingEmbedded2;
}

enum class Taken { kAll, kShort, kInvalid };

// Copies count bits from bit from of source to bit to of target (bit 0 the high-order bit of the
// first byte), leaving the target's other bits as they are.
void moveSummaryBits(const unsigned char* source, int32_t from, unsigned char* target, int32_t to,
                     int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t s = from + i;
    const int32_t t = to + i;
    const auto mask = static_cast<unsigned char>(0x80u >> (t & 7));
    if (((source[s >> 3] >> (7 - (s & 7))) & 1) != 0) {
      target[t >> 3] = static_cast<unsigned char>(target[t >> 3] | mask);
    } else {
      target[t >> 3] = static_cast<unsigned char>(target[t >> 3] & ~mask);
    }
  }
}

const DelimitedScanInfo* scanInfoOf(const SummaryControl* c) {
  return static_cast<const DelimitedScanInfo*>(c->delimitedInfo);
}

// The number of the source the record came from (data: its data), as its key area carries it.
int32_t sourceOf(const SummaryControl* c, const unsigned char* data) {
  int32_t source = 0;
  std::memcpy(&source, data + c->keyArea->numberOffset + kKeyAreaSourceWithin, sizeof source);
  return source;
}

// The descriptor the record's delimited fields are found by (data: its data): the inputs' one,
// or, when their delimiters differ, that of the input whose number its key area carries.
const DelimitedScanInfo* scanInfoOf(const SummaryControl* c, const unsigned char* data) {
  if (c->sourceDelimitedInfo == nullptr) return scanInfoOf(c);
  const int32_t source = sourceOf(c, data);
  if (source < 0 || source >= c->sourceCount) vhinterr("VHSUM", 31);
  return static_cast<const DelimitedScanInfo*>(c->sourceDelimitedInfo[source]);
}

// Records of two- or four-byte characters: 1 for a field whose value is read and kept as
// one-byte characters (every type but character data, whose bytes are kept as they stand).
bool narrowField(const SummaryField* f) {
  return f->narrowText != nullptr && f->dataType != kCharacter;
}

// Bytes the record takes for chars characters of a field's value as the summary writes it.
int32_t bytesOf(const SummaryControl* c, const SummaryField* f, int32_t chars) {
  return narrowField(f) ? chars * c->charWidth : chars;
}

// The characters of text (length bytes of the records' encoding) as one byte each into out:
// false when one of them is not an ASCII character (no number or blank is).
bool narrowCharacters(const SummaryControl* c, const unsigned char* text, int32_t length,
                      unsigned char* out, int32_t* outLength) {
  const int32_t w = c->charWidth;
  const int32_t low = c->charLow;
  int32_t n = 0;
  if (const unsigned char* table = c->charToAscii) {
    // EBCDIC bytes: one a character.
    for (; n < length; ++n) {
      out[n] = table[text[n]];
      if (out[n] >= 0x80) return false;
    }
    *outLength = n;
    return true;
  }
  for (int32_t i = 0; i + w <= length; i += w) {
    unsigned char high = 0;
    for (int32_t k = 0; k < w; ++k) {
      if (k != low) high = static_cast<unsigned char>(high | text[i + k]);
    }
    if (high != 0 || text[i + low] >= 0x80) return false;
    out[n++] = text[i + low];
  }
  *outLength = n;
  return true;
}

// The enclosing pair of the records' two- or four-byte characters whose opening character
// starts at, or none.
const uint8_t* widePairAt(const DelimitedScanInfo* scan, const unsigned char* at) {
  const int32_t w = scan->width;
  for (int32_t i = 0; i < scan->pairCount; ++i) {
    const uint8_t* pair = scan->pairs + static_cast<ptrdiff_t>(2 * w * i);
    if (std::memcmp(at, pair, static_cast<size_t>(w)) == 0) return pair;
  }
  return nullptr;
}

// Finds a delimited field in the record: its place without enclosing characters. False when the
// record has fewer fields. A field an input reformat kept last runs from its place to the
// record's end, without enclosing characters around it; a positional field without a length
// runs there as it stands (false when the record ends before its place).
bool findDelimited(const SummaryControl* c, SummaryField* f, const unsigned char* data,
                   int32_t length) {
  if (f->tableEntry != 0) {
    // A text of the offset table: an absent one is empty where a text put in would lie.
    uint32_t start = 0;
    uint32_t count = 0;
    XmlSourceRecordDescriptor::tableTextPlace(data, static_cast<uint32_t>(length), f->tableEntry,
                                              c->tableLastEntry, &start, &count);
    f->newPosition = static_cast<int32_t>(start);
    f->newFieldLength = static_cast<int32_t>(count);
    return true;
  }
  const DelimitedScanInfo* scan = scanInfoOf(c, data);
  if (f->toRecordEnd != 0) {
    int32_t start = f->recordEndStart;
    int32_t count = length - start;
    if (count < 0) return false;
    if (f->toRecordEnd == kRecordEndDelimited && scan->width > 1) {
      const int32_t w = scan->width;
      const uint8_t* pair = count >= 2 * w ? widePairAt(scan, data + start) : nullptr;
      if (pair != nullptr &&
          std::memcmp(data + start + count - w, pair + w, static_cast<size_t>(w)) == 0) {
        start += w;
        count -= 2 * w;
      }
    } else if (f->toRecordEnd == kRecordEndDelimited && count >= 2 &&
               scan->opens[data[start]] != 0 &&
               data[start + count - 1] == scan->closing[data[start]]) {
      ++start;
      count -= 2;
    }
    f->newPosition = start;
    f->newFieldLength = count;
    return true;
  }
  // A header field the sources' headers place apart lies where the record's source's header
  // puts the name; a source whose header lacks it holds it empty, at no place.
  const int32_t* words = f->delimitedWords;
  if (f->sourceWords != nullptr) {
    const int32_t source = sourceOf(c, data);
    if (source < 0 || source >= f->sourceWordCount) vhinterr("VHSUM", 32);
    // Null by the record's own source's indication (an empty value where it lacks the name).
    if (f->sourceNullKinds != nullptr) f->newNullKind = f->sourceNullKinds[source];
    if (f->sourceLacks[source] != 0) {
      f->newHeld = 0;
      f->newFixed = 0;
      f->newPosition = 0;
      f->newFieldLength = 0;
      return true;
    }
    f->newHeld = 1;
    // A text the record's source holds at a fixed place.
    f->newFixed = f->sourceFixed != nullptr && f->sourceFixed[2 * source] >= 0 ? 1 : 0;
    if (f->newFixed != 0) {
      f->newPosition = f->sourceFixed[2 * source];
      f->newFieldLength = f->sourceFixed[2 * source + 1];
      return f->newPosition + f->newFieldLength <= length;
    }
    words = f->sourceWords + static_cast<ptrdiff_t>(source) * 6;
  }
  // Fields are counted from the record's first field (later in reshaped records).
  const int32_t from = scan->recordStart < length ? scan->recordStart : length;
  DelimitedFieldSpan span{};
  vh_find_delimited_field(scan->scanner, reinterpret_cast<const char*>(data) + from,
                          length - from, words,
                          scan->scanner->enclosedScanner() != nullptr, &span);
  if (span.found == 0) return false;
  span.start += from;
  // The value the summary replaces begins behind a blank-separated field's separating blanks.
  vh_delimited_value_span(scan->scanner, data, &span);
  // A field over several delimited fields is taken with their enclosing characters.
  if (span.enclosed != 0 && f->delimitedSpan == 0 && scan->width > 1) {
    const int32_t w = scan->width;
    if (span.length >= 2 * w && widePairAt(scan, data + span.start) != nullptr) {
      span.start += w;
      span.length -= 2 * w;
    }
  } else if (span.enclosed != 0 && f->delimitedSpan == 0 && span.length >= 2 &&
             scan->opens[data[span.start]] != 0) {
    ++span.start;
    span.length -= 2;
  }
  f->newPosition = span.start;
  f->newFieldLength = span.length;
  return true;
}

// 1 when the value is null by the field's null indication (the indicator byte lies in data).
bool isNull(SummaryField* f, const unsigned char* data, const unsigned char* at, int32_t length) {
  switch (f->sourceNullKinds != nullptr ? f->newNullKind : f->nullKind) {
    case 2:
      if (f->blanks != nullptr) return vh_is_blank_value(f->blanks, at, length);
      for (int32_t i = 0; i < length; ++i) {
        if (at[i] != ' ' && at[i] != '\t') return false;
      }
      return true;
    case 8:
      // Set up with the field: one byte in front of it, or of the first of its own repeats; in
      // front of it where its source's layout places it (or holds a text at a fixed place).
      f->newNullPosition =
          f->sourcePlaces != nullptr || f->newFixed != 0 ? f->newPosition - 1 : f->nullPosition;
      return data[f->newNullPosition] == 0;
    default:
      return false;
  }
}

// Where the record holds a field at a fixed place its source's layout places (newPosition), or
// that the layout lacks the name (newHeld 0). False when the record ends before the field.
bool placeInSource(const SummaryControl* c, SummaryField* f, const unsigned char* data,
                   int32_t length) {
  // Records of sources whose layouts place names apart carry their source's number in the key
  // area (the record-processing set-up reads such sources apart).
  if (c->keyArea == nullptr || c->keyArea->sourceNumbered == 0) vhinterr("VHSUM", 39);
  const int32_t source = sourceOf(c, data);
  if (source < 0 || source >= f->sourceWordCount) vhinterr("VHSUM", 32);
  const int32_t at = f->sourcePlaces[source];
  f->newHeld = at >= 0 ? 1 : 0;
  if (f->sourceNullKinds != nullptr) f->newNullKind = f->sourceNullKinds[source];
  f->newFieldLength = f->length;
  if (at < 0) return true;
  f->newPosition = at;
  return at + f->length <= length;
}

// Where the record whose counts were read holds a field its counts place (newPosition), or that
// it lacks the field's occurrence (newHeld 0). False when the record ends before the field.
bool placeByCounts(SummaryControl* c, SummaryField* f, int32_t length) {
  const CountedFigures& figures = c->countFigures[f->countSet];
  const CountedTerm* terms = c->countTerms + f->termsStart;
  f->newHeld = vh_counted_reaches(figures, terms + f->termsCount, f->needsCount) ? 1 : 0;
  if (f->newHeld == 0) return true;
  f->newPosition =
      static_cast<int32_t>(f->placeAtLargest - vh_counted_shift(figures, terms, f->termsCount));
  return f->newPosition + f->length <= length;
}

// Reads the record's counts of the set (a copybook record's after the first), out of the fold's
// loop: most summaries have one set.
[[gnu::noinline]] bool readCounts(SummaryControl* c, int32_t set, const unsigned char* data,
                                  int32_t length, int64_t number) {
  return vh_counted_read_counts(c->counts[set], data, length, number, c->countFigures[set]);
}

// The record's input sequence, where the run's hidden sequence part holds it.
double sequenceOf(const SummaryControl* c, const unsigned char* r) {
  uint64_t big = 0;
  std::memcpy(&big, r + c->weightOffset, sizeof big);
  return static_cast<double>(__builtin_bswap64(big));
}

// 1 for an average whose count and sum phase 1 carries in the record's key area instead of
// writing it into the record.
bool carriedInPhase1(const SummaryControl* c, const SummaryField* f) {
  return c->inPhase1 != 0 && c->averageSlot != 0 && f->function == kAverage;
}

// The averages a record phase 1 summarised carries in its key area, or none (a record stored
// as read, or phase 1 itself, which only writes them).
const unsigned char* carriedAverages(const SummaryControl* c, const unsigned char* r) {
  if (c->averageSlot == 0 || c->inPhase1 != 0) return nullptr;
  const unsigned char* slot = r + c->averageSlot;
  return slot[0] != 0 ? slot + 1 : nullptr;
}

// The bytes of a text at a fixed place without the pad characters behind it: pad bytes, or in
// records of wider characters (narrowText) characters of their width.
int32_t unpaddedLength(const SummaryControl* c, const SummaryField* f, const unsigned char* at,
                       int32_t length) {
  if (f->narrowText == nullptr || c->charWidth <= 1) {
    while (length > 0 && at[length - 1] == f->padByte) --length;
    return length;
  }
  const int32_t w = c->charWidth;
  length -= length % w;
  while (length >= w && std::memcmp(at + length - w, f->padCharacter, static_cast<size_t>(w)) == 0)
    length -= w;
  return length;
}

// Takes the values of the record's summary fields into their newValue buffers (a null value
// takes none and clears newPresent, and so does an occurrence the record lacks).
Taken extractValues(SummaryControl* c, const unsigned char* r) {
  const int32_t length = recordLength(c, r);
  const unsigned char* data = r + c->dataOffset;
  // A record phase 1 summarised: its averages count with the counts and sums it carries.
  const unsigned char* carried = carriedAverages(c, r);
  c->valuesCarried = carried != nullptr ? 1 : 0;
  // The counts of a record with counted groups, read once for all its fields (each copybook
  // record's set); 2169 names the records read so far.
  if (c->countSets > 0) {
    const int64_t number = ++c->recordsRead;
    if (!vh_counted_read_counts(c->counts[0], data, length, number, c->countFigures[0]))
      return Taken::kShort;
    for (int32_t i = 1; i < c->countSets; ++i) {
      if (!readCounts(c, i, data, length, number)) return Taken::kShort;
    }
  }
  // A record a finer level summarised has its values' sequences in its extension.
  const double weight = c->countersCarried != 0 && c->extensionIn == nullptr && carried == nullptr
                            ? sequenceOf(c, r)
                            : 0;
  for (SummaryField* f = c->fields; f != nullptr; f = f->next) {
    f->newPresent = 1;
    f->newCount = 1;
    f->newWeight = weight;
    f->newNullPosition = -1;
    if (f->variableField != 0) {
      if (!findDelimited(c, f, data, length)) return Taken::kShort;
    } else if (f->countPlaced != 0 || f->sourcePlaces != nullptr) {
      const bool placed = f->countPlaced != 0 ? placeByCounts(c, f, length)
                                              : placeInSource(c, f, data, length);
      if (!placed) return Taken::kShort;
      f->newFieldLength = f->length;
      if (f->newHeld == 0) {
        f->newPresent = 0;
        f->newLength = 0;
        continue;
      }
    } else {
      if (f->position + f->length > length) return Taken::kShort;
      f->newPosition = f->position;
      f->newFieldLength = f->length;
    }
    const unsigned char* at = data + f->newPosition;
    int32_t fieldLength = f->newFieldLength;
    if (f->narrowText != nullptr) {
      // Characters of two or four bytes: numbers and dates are read as one-byte text; character
      // data keeps its bytes and is blank when its one-byte form is.
      int32_t narrow = 0;
      const bool ascii = narrowCharacters(c, at, fieldLength, f->narrowText, &narrow);
      if (f->dataType != kCharacter) {
        if (!ascii) return Taken::kInvalid;
        at = f->narrowText;
        fieldLength = narrow;
      } else if (ascii && isNull(f, data, f->narrowText, narrow)) {
        f->newPresent = 0;
        f->newLength = 0;
        continue;
      }
    }
    // A text at a fixed place beside delimited ones: taken without its padding (characters of
    // the encoding's width).
    if (f->newFixed != 0) fieldLength = unpaddedLength(c, f, at, fieldLength);
    if (isNull(f, data, at, fieldLength)) {
      f->newPresent = 0;
      f->newLength = 0;
      continue;
    }
    if (f->bitLength > 0) {
      // The bits, moved to the front of zero bytes: compared as bytes, they compare as unsigned
      // numbers of their width.
      std::memset(f->newValue, 0, static_cast<size_t>(f->length));
      moveSummaryBits(at, f->bitOffset, f->newValue, 0, f->bitLength);
      f->newLength = f->length;
      continue;
    }
    if (f->dataType == kEdited) {
      if (exactDecimal(f)) {
        if (!readEdited(c, at, fieldLength, f->newValue, f->accumulatorLength, &f->newLength)) {
          return Taken::kInvalid;
        }
        continue;
      }
      // Compared or selected values stay text; they must still read as numbers.
      int32_t ignored = 0;
      if ((f->function == kMaximum || f->function == kMinimum) &&
          !readEdited(c, at, fieldLength, c->numberWork[0], kExactDecimalBytes * 2, &ignored)) {
        return Taken::kInvalid;
      }
    }
    // A compared datetime must be a date of its mask.
    if (f->dateReader != nullptr && vh_datetime_value_reads(at, fieldLength, f->dateReader) == 0)
      return Taken::kInvalid;
    if ((f->function == kMaximum || f->function == kMinimum) && signedDisplay(f->dataType)) {
      // Compared values must read as numbers of their type.
      int32_t ignored = 0;
      if (vhsum_signed_display_form(static_cast<int32_t>(f->dataType), at, fieldLength,
                                    reinterpret_cast<char*>(c->numberWork[0]), &ignored) == 0) {
        return Taken::kInvalid;
      }
    }
    if (f->inbound != nullptr) {
      // Scientific notation may stand left-aligned in its field: it is read without the blanks
      // behind it.
      int32_t valueLength = fieldLength;
      if (f->dataType == kTypeScientific) {
        while (valueLength > 0 && at[valueLength - 1] == f->padByte) --valueLength;
      }
      ConversionStatus status = vh_private_conversion_status();
      if (f->inbound(at, valueLength, f->newValue, f->accumulatorLength, &status) != 42) {
        return Taken::kInvalid;
      }
      f->newLength = f->accumulatorLength;
      continue;
    }
    if (fieldLength > f->accumulatorLength) return Taken::kInvalid;
    std::memcpy(f->newValue, at, static_cast<size_t>(fieldLength));
    f->newLength = fieldLength;
  }
  if (c->extensionIn != nullptr) {
    // A record a finer level summarised: its averages count with their own counts and sums.
    vhavgext_read(c, c->extensionIn, c->extensionInLength);
    c->extensionIn = nullptr;
  } else if (carried != nullptr) {
    vhavgext_read(c, carried, c->averageSlotLength);
  }
  return Taken::kAll;
}

int compareValues(SummaryControl* c, const SummaryField* f) {
  if (f->dateReader != nullptr) {
    void* reader = const_cast<void*>(f->dateReader);
    return vh_compare_datetime_key(f->accumulated, f->newValue, &f->accumulatedLength,
                                   &f->newLength, &reader);
  }
  if (f->dataType != kEdited) {
    return f->compare(f->accumulated, f->accumulatedLength, f->newValue, f->newLength);
  }
  int32_t a = 0;
  int32_t b = 0;
  readEdited(c, f->accumulated, f->accumulatedLength, c->numberWork[0], kExactDecimalBytes * 2,
             &a);
  readEdited(c, f->newValue, f->newLength, c->numberWork[1], kExactDecimalBytes * 2, &b);
  return vh_compare_xen(c->numberWork[0], a, c->numberWork[1], b);
}

template <class T>
void swapBuffers(T*& a, int32_t& aLength, T*& b, int32_t& bLength) {
  std::swap(a, b);
  std::swap(aLength, bLength);
}

// The group's first record opens the summary record: its values (null ones not counted) and,
// for fields without a fixed place, where they lie in it. A record that carries its averages
// (valuesCarried) does not hold them yet: its summary values are written even if nothing folds
// into it.
void take(SummaryControl* c, unsigned char* r) {
  c->openRecord = r;
  c->changed = c->valuesCarried;
  c->growth = 0;
  c->state->summaryOpen = 1;
  c->expansionBuffer.largestFolded = nullptr;
  c->expansionBuffer.largestFoldedLength = 0;
  c->refusedForCount = 0;
  for (SummaryField* f = c->fields; f != nullptr; f = f->next) {
    f->accumulatedPresent = f->newPresent;
    f->accumulatedHeld = f->newHeld;
    if (f->countPlaced != 0) f->position = f->newPosition;
    if (f->sourcePlaces != nullptr) {
      f->position = f->newPosition;
      // The summary record's own indicator byte, none where its source's layout gives none.
      if (f->newNullPosition >= 0 || f->sourceNullKinds != nullptr)
        f->nullPosition = f->newNullPosition;
    }
    f->count = f->newPresent != 0 ? f->newCount : 0;
    f->keptWeight = f->newWeight;
    if (f->newPresent != 0) {
      swapBuffers(f->newValue, f->newLength, f->accumulated, f->accumulatedLength);
    } else {
      f->accumulatedLength = 0;
    }
    if (f->variableField != 0) {
      f->position = f->newPosition;
      f->length = f->newFieldLength;
      f->nullPosition = f->newNullPosition;
      f->placeFixed = f->newFixed;
    }
    f->lengthAfter = f->length;
  }
}

// The bytes a value taken from the record being folded takes in the summary record: the length
// the record held it in, or for a text some sources hold at a fixed place (sourceFixed) the
// summary record's own place, or the value itself where that record holds it delimited.
int32_t takenWidth(const SummaryField* f) {
  if (f->sourceFixed == nullptr) return f->newFieldLength;
  return f->placeFixed != 0 ? f->length : f->newLength;
}

// Whether a value taken from the record being folded fits the summary record: always, but for a
// text some sources hold at a fixed place, which must fit the summary record's place.
bool takenFits(const SummaryField* f) {
  return f->sourceFixed == nullptr || f->placeFixed == 0 || f->newLength <= f->length;
}


// The bytes of a record's variable section of key values (none: 0).
int32_t keySection(const SummaryControl* c, const unsigned char* r) {
  return c->keySectionWithin != 0 && r != nullptr
             ? vh_key_area_variable_bytes(r, c->keySectionWithin)
             : 0;
}

// The bytes a record of length bytes of data takes when rebuilt, with its front, length word,
// key area, key padding and the open record's variable section of key values, to the next 8
// bytes.
int64_t rebuiltSpan(const SummaryControl* c, int64_t length) {
  const int64_t stored = std::max<int64_t>(length, c->keyMinimum);
  return (c->recordFront + 2 + c->dataOffset + stored + keySection(c, c->openRecord) + 7) &
         ~int64_t{7};
}

// Whether phase 1 may widen a summary record to after bytes: only one that follows its key's
// first summary record (the merge folds it into that one), while the load's free memory takes
// the rebuilt record and it stays within a length word's reach.
bool roomToWiden(const SummaryControl* c, bool follows, int64_t after) {
  return c->growsInLoad != 0 && follows && after <= kLongestRecord &&
         c->expansionBuffer.available >= rebuiltSpan(c, after);
}

// The characters a field at a fixed place holds: its bytes, or for a field read as characters
// (narrowText) its bytes over the encoding's width.
int32_t placeCharacters(const SummaryControl* c, const SummaryField* f) {
  return f->narrowText != nullptr ? f->length / c->charWidth : f->length;
}

// Phase 1: whether the averages the fold would leave fit the room the key area keeps for them
// (SummaryField::extensionRoom).
bool carriedFit(const SummaryControl* c) {
  for (const SummaryField* f = c->fields; f != nullptr; f = f->next) {
    if (f->function != kAverage || f->extensionRoom <= 0) continue;
    int32_t kept = f->accumulatedPresent != 0 ? f->accumulatedLength : 0;
    if (f->newPresent != 0) kept = f->accumulatedPresent != 0 ? f->sumLength : f->newLength;
    if (kept > f->extensionRoom) return false;
  }
  return true;
}

// Decides the fold of the record whose values were taken: false when an addition would overflow
// or a summed edited numeric would no longer fit its field.
bool decideFold(SummaryControl* c) {
  ConversionStatus status{0, -1, -1};
  int64_t grows = 0;
  for (SummaryField* f = c->fields; f != nullptr; f = f->next) {
    if (f->newPresent == 0) {
      f->compareResult = 1;
      grows += f->lengthAfter - f->length;
      continue;
    }
    if (f->accumulatedHeld == 0) {
      // The summary record has no place for the occurrence, or for a value of a record whose
      // source's header has the name its own source's lacks: the group closes here. The empty
      // value of a record whose source lacks it too changes nothing.
      if (f->countPlaced != 0 || f->newHeld != 0) {
        c->refusedForCount = 1;
        return false;
      }
      f->newPresent = 0;
      f->compareResult = 1;
      continue;
    }
    if (f->accumulatedPresent == 0) {
      // The first value of the group that is not null is taken.
      f->compareResult = -1;
      if (f->variableField != 0) {
        // Scientific notation in a fixed-length record is written as far as its place shows it.
        if (scientificSum(f) && c->variable == 0) {
          f->lengthAfter = f->length;
        } else if (exactDecimal(f) || scientificSum(f)) {
          f->lengthAfter =
              std::max(f->length, bytesOf(c, f, shownWidth(f, f->newValue, f->newLength)));
        } else {
          if (!takenFits(f)) return false;
          f->lengthAfter = takenWidth(f);
        }
      }
      grows += f->lengthAfter - f->length;
      continue;
    }
    switch (f->function) {
      case kTotal:
      case kAverage:
        if (f->dataType == kEdited) {
          if (vhaddxen(f->accumulated, f->accumulatedLength, f->newValue, f->newLength,
                       f->sumResult, f->accumulatorLength, &f->sumLength) != 42) {
            return false;
          }
          // An average is written divided, never wider than its values.
          if (f->variableField != 0) {
            f->lengthAfter = std::max(f->lengthAfter,
                                      bytesOf(c, f, shownWidth(f, f->sumResult, f->sumLength)));
          } else if (f->function == kTotal &&
                     editedWidth(f, f->sumResult, f->sumLength) > placeCharacters(c, f)) {
            return false;
          }
        } else {
          std::memcpy(f->sumResult, f->accumulated, static_cast<size_t>(f->accumulatorLength));
          f->sumLength = f->accumulatorLength;
          if (f->combine(f->sumResult, f->newValue, f->accumulatorLength, &status) != 42) {
            return false;
          }
          if (f->variableField != 0 && scientificSum(f) && c->variable != 0) {
            f->lengthAfter = std::max(
                f->lengthAfter,
                bytesOf(c, f, shownWidth(f, f->sumResult, f->sumLength, f->count + f->newCount)));
          }
        }
        break;
      case kMaximum:
        f->compareResult = compareValues(c, f) < 0 ? -1 : 1;
        break;
      case kMinimum:
        f->compareResult = compareValues(c, f) > 0 ? -1 : 1;
        break;
      case kLast:
        f->compareResult = c->countersCarried != 0 && f->newWeight < f->keptWeight ? 1 : -1;
        break;
      case kFirst:
        f->compareResult = c->countersCarried != 0 && f->newWeight < f->keptWeight ? -1 : 1;
        break;
      case kAny:
        f->compareResult = 1;
        break;
      default:
        vhinterr("VHSUM", 2);
    }
    // A value taken from the new record brings its own length along.
    if (f->variableField != 0 && f->compareResult == -1 && f->function != kTotal &&
        f->function != kAverage) {
      if (!takenFits(f)) return false;
      f->lengthAfter = takenWidth(f);
    }
    grows += f->lengthAfter - f->length;
  }
  // The record may grow, up to the longest summary record. In phase 1 a field without a fixed
  // place keeps its width in the first summary record of a key: the width a total is written
  // with is that of the key's first value or its final total's, whichever is wider, and a wider
  // partial total would show. A record that follows its key's summary record (the fold into that
  // one was refused) is folded into it by the merge, so its fields may widen there, while the
  // load's free memory still takes the rebuilt record and it stays within a length word's reach
  // (it must not be dropped before its group is whole). A field never narrows in phase 1 (the
  // merge meets no record shorter than its load's shortest). Any other change closes the group,
  // and the merge folds the rest.
  const int64_t after = recordLength(c, c->openRecord) + grows;
  if (grows > 0 && after > c->maximumSummaryLength) return false;
  if (c->inPhase1 != 0 && c->averageSlot != 0 && !carriedFit(c)) return false;
  if (c->inPhase1 != 0 && c->someFieldNotAtFixedPosition != 0) {
    // Averages phase 1 carries keep their widths until the merge writes them (after counts
    // them, so that the merge finds the room).
    const bool room = roomToWiden(c, c->openFollows != 0, after);
    for (const SummaryField* f = c->fields; f != nullptr; f = f->next) {
      if (f->variableField == 0 || f->lengthAfter == f->length || carriedInPhase1(c, f)) continue;
      if (!room || f->lengthAfter < f->length) return false;
    }
  }
  c->growth = static_cast<int32_t>(std::max<int64_t>(grows, 0));
  return true;
}

void accept(SummaryControl* c) {
  for (SummaryField* f = c->fields; f != nullptr; f = f->next) {
    if (f->newPresent == 0) continue;  // a null value changes nothing
    if (f->accumulatedPresent == 0) {
      swapBuffers(f->newValue, f->newLength, f->accumulated, f->accumulatedLength);
      f->accumulatedPresent = 1;
      f->count = f->newCount;
      f->keptWeight = f->newWeight;
    } else if (f->function == kTotal || f->function == kAverage) {
      swapBuffers(f->sumResult, f->sumLength, f->accumulated, f->accumulatedLength);
      f->count += f->newCount;
    } else if (f->compareResult == -1) {
      swapBuffers(f->newValue, f->newLength, f->accumulated, f->accumulatedLength);
      f->keptWeight = f->newWeight;
    }
  }
  c->changed = 1;
}

// An average's sum divided by its count, rounded, into the field's sumResult.
void divideAverage(SummaryField* f) {
  // Divided by a 64-bit count: a group of more than 4294967295 values averages as any other.
  const auto count = static_cast<uint64_t>(f->count);
  int32_t length = f->accumulatorLength;
  const int32_t sumLength = f->accumulatorLength;
  switch (f->accumulatorType) {
    case kEdited:
      vh_divide_xen(f->accumulated, f->accumulatedLength, &count, 8, nullptr, nullptr,
                    f->sumResult, &length);
      break;
    case kTypeSignedInteger:
      vhdvsiui(f->accumulated, sumLength, &count, 8, nullptr, nullptr, f->sumResult, &length);
      break;
    case kTypeUnsignedInteger:
      vhdvuiui(f->accumulated, sumLength, &count, 8, nullptr, nullptr, f->sumResult, &length);
      break;
    case kTypeUnsignedDecimal:
      vh_divide_digits(f->accumulated, sumLength, &count, 8, nullptr, nullptr, f->sumResult,
                       &length);
      break;
    case kTypeLeadingSeparate:
      vh_divide_separate_sign(f->accumulated, sumLength, &count, 8, nullptr, nullptr,
                              f->sumResult, &length);
      break;
    case kTypeDouble:
      vh_divide_double(f->accumulated, sumLength, &count, 8, nullptr, nullptr, f->sumResult,
                       &length);
      break;
    default:
      vhinterr("VHSUM", 3);
  }
  f->sumLength = length;
}

// An edited numeric's exact decimal value as text of its own digits (right-aligned in the
// field's text work, whose start is trimmed of blanks).
const char* editedText(const SummaryControl* c, const SummaryField* f, const unsigned char* value,
                       int32_t valueLength, int32_t* textLength) {
  constexpr int32_t room = kEditedTextBytes - 1;
  char* work = f->textWork;
  vhextoen(value, valueLength, work, room, f->editInfo.integerDigits,
           f->editInfo.fractionDigits, c->localeConventions, 0);
  int32_t i = 0;
  while (i < room && work[i] == ' ') ++i;
  *textLength = room - i;
  return work + i;
}

// Fills bytes with the field's pad byte.
void pad(const SummaryField* f, unsigned char* at, int32_t length) {
  std::memset(at, f->padByte, static_cast<size_t>(length));
}

// writePlaced of a field of two- or four-byte characters read as one-byte text: each character
// of outText, and each pad byte, written as a character of the encoding.
void writeWidened(const SummaryControl* c, const SummaryField* f, unsigned char* at) {
  const int32_t w = c->charWidth;
  const int32_t chars = f->outWidth / w;
  const int32_t shown = f->outText != nullptr ? std::min(f->outLength, chars) : 0;
  for (int32_t i = 0; i < chars - shown; ++i, at += w) {
    std::memcpy(at, f->padCharacter, static_cast<size_t>(w));
  }
  if (shown == 0) return;
  const char* text = f->outText + (f->outLength - shown);
  if (const unsigned char* table = c->charFromAscii) {
    for (int32_t i = 0; i < shown; ++i) at[i] = table[static_cast<unsigned char>(text[i])];
    return;
  }
  for (int32_t i = 0; i < shown; ++i, at += w) {
    std::memset(at, 0, static_cast<size_t>(w));
    at[c->charLow] = static_cast<unsigned char>(text[i]);
  }
}

// Writes an edited numeric converted from two- or four-byte characters into its fixed place:
// the summed value edited as one-byte text, or the value kept as such text (minimum, maximum,
// first, last), right-aligned after pad characters and written as characters of the encoding;
// a null value as pad characters.
void writeConvertedEdited(const SummaryControl* c, SummaryField* f, const unsigned char* value,
                          int32_t valueLength, unsigned char* at) {
  const int32_t chars = placeCharacters(c, f);
  f->outText = nullptr;
  f->outWidth = chars * c->charWidth;
  if (f->accumulatedPresent != 0 && exactDecimal(f)) {
    vhextoen(value, valueLength, f->textWork, chars, f->editInfo.integerDigits,
             f->editInfo.fractionDigits, c->localeConventions, 0);
    f->outText = f->textWork;
    f->outLength = chars;
  } else if (f->accumulatedPresent != 0) {
    f->outText = reinterpret_cast<const char*>(value);
    f->outLength = valueLength;
  }
  writeWidened(c, f, at);
  // Bytes past the last whole character are left as they are.
}

// Writes a number in scientific notation or a date read as characters into its fixed place: a
// number as its text fits the field's characters, a date as the text kept, each written as
// characters of the encoding; a null value as pad characters.
void writeConvertedText(const SummaryControl* c, SummaryField* f, const unsigned char* value,
                        int32_t valueLength, unsigned char* at) {
  const int32_t chars = placeCharacters(c, f);
  f->outText = nullptr;
  f->outWidth = chars * c->charWidth;
  if (f->accumulatedPresent != 0 && f->outbound != nullptr) {
    // Shortened to its place where the digits do not fit (2709 is no failure here).
    ConversionStatus status = vh_private_conversion_status();
    f->outbound(value, valueLength, f->textWork, chars, &status);
    f->outText = f->textWork;
    f->outLength = chars;
  } else if (f->accumulatedPresent != 0) {
    f->outText = reinterpret_cast<const char*>(value);
    f->outLength = valueLength;
  }
  writeWidened(c, f, at);
}

// Writes what a field without a fixed place shows into width bytes at at: numbers right-aligned
// after pad bytes, other values as they are (width is their length), null values as pad bytes.
void writePlaced(const SummaryControl* c, const SummaryField* f, unsigned char* at) {
  if (narrowField(f) || (f->narrowText != nullptr && f->outText == nullptr)) {
    writeWidened(c, f, at);
    return;
  }
  if (f->outText == nullptr) {
    pad(f, at, f->outWidth);
    return;
  }
  if (f->placeFixed != 0) {
    // A text at a fixed place: from its start, pad characters behind it (the fold took none
    // longer).
    const int32_t shown = std::min(f->outLength, f->outWidth);
    std::memcpy(at, f->outText, static_cast<size_t>(shown));
    if (f->narrowText != nullptr) {
      fill_with_pattern(f->padCharacter, c->charWidth, at + shown, f->outWidth - shown);
    } else {
      pad(f, at + shown, f->outWidth - shown);
    }
    return;
  }
  const int32_t shown = std::min(f->outLength, f->outWidth);
  const int32_t lead = f->outWidth - shown;
  pad(f, at, lead);
  std::memcpy(at + lead, f->outText + (f->outLength - shown), static_cast<size_t>(shown));
}

// The area of the expansion buffer: a link word to the next outgrown area in front of the slots.
constexpr int64_t kAreaHeader = 16;

void placeExpansionArea(SummaryControl* c, int64_t size) {
  auto* area = static_cast<unsigned char*>(vhgtmef(size + kAreaHeader));
  std::memset(area, 0, kAreaHeader);
  c->expansionArea = area;
  c->expansionAreaSize = size;
  const int32_t slotSize = c->expansionBuffer.slotSize;
  vhsumexp_make_template(&c->expansionBuffer, 1, slotSize);
  vhsumexp_place(&c->expansionBuffer, area + kAreaHeader, area + kAreaHeader, size);
}

// The expansion buffer over an area of the slots VARNHOLT_SUM_BUFFER_SLOTS asks for (6 by
// default), each the longest stored summary record.
void makeExpansionArea(SummaryControl* c) {
  const int64_t longest = std::max(c->maximumSummaryLength, c->keyMinimum);
  const int64_t slot =
      (c->recordFront + 2 + c->dataOffset + longest + c->keySectionLongest + 7) & ~int64_t{7};
  c->expansionBuffer.slotSize = static_cast<int32_t>(slot);
  const int64_t slots = vhrpini_summary_buffer_bytes(static_cast<int32_t>(slot), 0) - 2 * slot;
  placeExpansionArea(c, std::max<int64_t>(slots, slot));
}

// Gives back every slot at the start of a merge batch; areas the last batch outgrew are freed
// (their records went out with it).
void resetExpansionArea(SummaryControl* c) {
  while (c->retiredArea != nullptr) {
    void* area = c->retiredArea;
    std::memcpy(&c->retiredArea, c->retiredArea, sizeof(unsigned char*));
    vhfrmef(&area);
  }
  vhsumexp_reset(&c->expansionBuffer);
}

// A slot for a rebuilt record of length bytes of data. A batch that fills the area moves on to
// one twice its size; the full one is kept until the next batch, as its records are still to go
// out. Phase 1 takes exactly the record's span from its load, which its fold made sure of.
unsigned char* takeSlot(SummaryControl* c, int64_t length) {
  if (c->growsInLoad != 0) {
    vhsumexp_set_slot_size(&c->expansionBuffer, static_cast<int32_t>(rebuiltSpan(c, length)));
    unsigned char* slot = vhsumexp_take_slot(&c->expansionBuffer);
    if (slot == nullptr) vhinterr("VHSUM", 6);
    return slot;
  }
  if (unsigned char* slot = vhsumexp_take_slot(&c->expansionBuffer)) return slot;
  std::memcpy(c->expansionArea, &c->retiredArea, sizeof(unsigned char*));
  c->retiredArea = c->expansionArea;
  placeExpansionArea(c, c->expansionAreaSize * 2);
  unsigned char* slot = vhsumexp_take_slot(&c->expansionBuffer);
  if (slot == nullptr) vhinterr("VHSUM", 4);
  return slot;
}

// The offset table of a rebuilt record (data, oldLength bytes before) whose n fields without a
// fixed place (c->byPosition) were written at their new widths: texts of the table that took a
// value are set where they now lie, and so is every text behind one.
void relayTableTexts(SummaryControl* c, unsigned char* data, int32_t oldLength, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const SummaryField* f = c->byPosition[k];
    if (f->tableEntry != 0 && f->outText != nullptr)
      c->tableWidths[f->tableEntry / 2 - 1] = f->outWidth;
  }
  XmlSourceRecordDescriptor::relayTableTexts(data, static_cast<uint32_t>(oldLength),
                                             c->tableLastEntry, c->tableWidths);
  for (int32_t k = 0; k < n; ++k) {
    const SummaryField* f = c->byPosition[k];
    if (f->tableEntry != 0) c->tableWidths[f->tableEntry / 2 - 1] = -1;
  }
}

// The open summary record rebuilt with its fields without a fixed place at their new widths (a
// variable record: its front of the sort run's sequence number and key area, 2-byte length, key
// area, data). Answers the record's address: in the expansion buffer when it grew, its own place
// when it did not; none when it would be longer than 65535 bytes (dropped with message 857).
unsigned char* rebuildData(SummaryControl* c, unsigned char* r) {
  const int32_t old = recordLength(c, r);
  int64_t length = old;
  int32_t n = 0;
  for (int32_t i = 0; i < c->placeCount; ++i) {
    SummaryField* f = c->placeOrder[i];
    // A field the record does not hold (its source's header lacks the name) has no place in it;
    // an average phase 1 carries stays as it is.
    if (f->accumulatedHeld == 0 || carriedInPhase1(c, f)) continue;
    length += f->outWidth - f->length;
    // In the order of their places in the record: the set-up's order, unless it can differ
    // from record to record.
    int32_t k = n++;
    // Texts of the offset table at one place (all but the last empty) in table order.
    while (c->placesVary != 0 && k > 0 &&
           (c->byPosition[k - 1]->position > f->position ||
            (c->byPosition[k - 1]->position == f->position &&
             c->byPosition[k - 1]->tableEntry > f->tableEntry))) {
      c->byPosition[k] = c->byPosition[k - 1];
      --k;
    }
    c->byPosition[k] = f;
  }
  if (length > kLongestRecord) {
    auto shown = static_cast<int32_t>(length);
    record_message_report(r + c->dataOffset, old, vhmsgctl_show_record(), 0, kMsgSummaryTooLong,
                          2, 1, kInsertInteger, &shown, 4);
    return nullptr;
  }
  const int32_t front = c->recordFront;
  unsigned char* slot = takeSlot(c, length);
  if (front > 0) std::memcpy(slot, r - 2 - front, static_cast<size_t>(front));
  slot[front] = static_cast<unsigned char>(length >> 8);
  slot[front + 1] = static_cast<unsigned char>(length);
  unsigned char* copy = slot + front + 2;
  std::memcpy(copy, r, static_cast<size_t>(c->dataOffset));
  const unsigned char* from = r + c->dataOffset;
  unsigned char* to = copy + c->dataOffset;
  int32_t done = 0;
  for (int32_t k = 0; k < n; ++k) {
    SummaryField* f = c->byPosition[k];
    std::memcpy(to, from + done, static_cast<size_t>(f->position - done));
    to += f->position - done;
    writePlaced(c, f, to);
    to += f->outWidth;
    done = f->position + f->length;
  }
  std::memcpy(to, from + done, static_cast<size_t>(old - done));
  if (c->tableWidths != nullptr) relayTableTexts(c, copy + c->dataOffset, old, n);
  // Keys shorter than the key end read pad bytes behind the data.
  const int64_t stored = std::max<int64_t>(length, c->keyMinimum);
  if (stored > length) std::memset(copy + c->dataOffset + length, ' ', stored - length);
  // The variable section of key values follows the data where it now ends.
  const int32_t section = keySection(c, r);
  if (section > 0) {
    const int32_t oldStored = std::max(old, c->keyMinimum);
    std::memcpy(copy + c->dataOffset + stored, from + oldStored, static_cast<size_t>(section));
    vh_move_key_area_variable(c->keyArea, slot + front - c->keyArea->length,
                              static_cast<int32_t>(stored - oldStored));
  }
  const int64_t total = front + 2 + c->dataOffset + stored + section;
  if (length > old) {
    vhsumexp_settle_slot(&c->expansionBuffer, static_cast<int32_t>(total), 8);
    return vhsumexp_take_current(&c->expansionBuffer) + front + 2;
  }
  std::memcpy(r - 2 - front, slot, static_cast<size_t>(total));
  vhsumexp_settle_slot(&c->expansionBuffer, 0, 8);
  return r;
}

// As rebuildData; the slots of the run's key area are then located again over the rebuilt data,
// whose fields may have moved. Its copies stay: they hold the keys the group was read with.
unsigned char* rebuild(SummaryControl* c, unsigned char* r) {
  unsigned char* rebuilt = rebuildData(c, r);
  if (rebuilt != nullptr && c->keyArea != nullptr) {
    vh_locate_key_area(c->keyArea, rebuilt - 2 - c->keyArea->length, rebuilt + c->dataOffset,
                      recordLength(c, rebuilt));
  }
  return rebuilt;
}

// Writes the summary values into the open summary record, when any fold was accepted, and
// answers the record that goes out: the record itself, its rebuilt copy when a field without a
// fixed place changed its width, or none when it was dropped.
unsigned char* writeSummary(SummaryControl* c) {
  unsigned char* result = c->openRecord;
  if (c->changed != 0) {
    unsigned char* data = c->openRecord + c->dataOffset;
    bool reshaped = false;
    for (SummaryField* f = c->fields; f != nullptr; f = f->next) {
      if (f->accumulatedHeld == 0 || carriedInPhase1(c, f)) {
        // The record lacks it, or phase 1 carries it in the key area: nothing written, nothing
        // moved.
        f->outText = nullptr;
        f->outWidth = f->length;
        continue;
      }
      char* at = reinterpret_cast<char*>(data + f->position);
      const unsigned char* value = f->accumulated;
      int32_t valueLength = f->accumulatedLength;
      if (f->function == kAverage && f->count > 1) {
        divideAverage(f);
        value = f->sumResult;
        valueLength = f->sumLength;
      }
      // The indicator byte follows the value: a group whose first value was null may have
      // taken one from a later record.
      if (f->nullPosition >= 0) {
        unsigned char& indicator = data[f->nullPosition];
        if (f->accumulatedPresent == 0) {
          indicator = 0;
        } else if (indicator == 0) {
          indicator = 1;
        }
      }
      // The group's first record holds its first values, unless they are chosen by sequence.
      if ((f->function == kAny || (f->function == kFirst && c->countersCarried == 0)) &&
          f->nullKind == 0 && f->variableField == 0) {
        continue;
      }
      if (f->variableField != 0) {
        // Written in place or by the rebuild below.
        f->outText = nullptr;
        f->outWidth = f->length;
        if (f->accumulatedPresent != 0) {
          if (exactDecimal(f)) {
            f->outText = editedText(c, f, value, valueLength, &f->outLength);
            f->outWidth = std::max(f->length, bytesOf(c, f, f->outLength));
          } else if (scientificSum(f) && c->variable == 0) {
            // Shortened to its place where it does not fit (2709 is no failure here).
            ConversionStatus status = vh_private_conversion_status();
            const int32_t chars = narrowField(f) ? f->length / c->charWidth : f->length;
            f->outLength = std::min(chars, kScientificTextBytes);
            f->outbound(value, 8, f->textWork, f->outLength, &status);
            f->outText = f->textWork;
            f->outWidth = f->length;
          } else if (scientificSum(f)) {
            f->outText = scientificText(f, value, &f->outLength);
            f->outWidth = std::max(f->length, bytesOf(c, f, f->outLength));
          } else {
            f->outText = reinterpret_cast<const char*>(value);
            f->outLength = valueLength;
            // A text the summary record holds at a fixed place keeps the place's width.
            f->outWidth = f->placeFixed != 0 ? f->length : bytesOf(c, f, valueLength);
          }
        }
        // A fixed-length record keeps its length: the fold refused what would not fit.
        if (c->variable == 0) f->outWidth = f->length;
        if (f->outWidth != f->length) reshaped = true;
        continue;
      }
      if (f->convertsEditedByConverter != 0) {
        writeConvertedEdited(c, f, value, valueLength, reinterpret_cast<unsigned char*>(at));
      } else if (f->narrowText != nullptr) {
        writeConvertedText(c, f, value, valueLength, reinterpret_cast<unsigned char*>(at));
      } else if (f->accumulatedPresent == 0) {
        if (f->bitLength > 0) {
          static const unsigned char zeros[8] = {};
          moveSummaryBits(zeros, 0, reinterpret_cast<unsigned char*>(at), f->bitOffset,
                          f->bitLength);
        } else if (f->nullFillLength > 0) {
          fill_with_pattern(f->nullFill, f->nullFillLength, reinterpret_cast<unsigned char*>(at),
                            f->length);
        } else {
          pad(f, reinterpret_cast<unsigned char*>(at), f->length);
        }
      } else if (f->bitLength > 0) {
        moveSummaryBits(value, 0, reinterpret_cast<unsigned char*>(at), f->bitOffset,
                        f->bitLength);
      } else if (exactDecimal(f)) {
        vhextoen(value, valueLength, at, f->length, f->editInfo.integerDigits,
                 f->editInfo.fractionDigits, c->localeConventions, 0);
      } else if (f->outbound != nullptr) {
        // A widened average fits its field: its magnitude is at most the group's largest.
        // Scientific notation is written as far as the field shows it (its text shortened
        // where the digits do not fit).
        ConversionStatus status = vh_private_conversion_status();
        if (f->outbound(value, valueLength, at, f->length, &status) != 42 &&
            f->dataType != kTypeScientific) {
          vhinterr("VHSUM", 5);
        }
      } else {
        std::memcpy(at, value, static_cast<size_t>(f->length));
      }
    }
    if (reshaped) {
      result = rebuild(c, c->openRecord);
    } else if (c->someFieldNotAtFixedPosition != 0) {
      for (SummaryField* f = c->fields; f != nullptr; f = f->next) {
        if (f->variableField != 0 && !carriedInPhase1(c, f))
          writePlaced(c, f, data + f->position);
      }
    }
    if (c->inPhase1 != 0 && c->averageSlot != 0 && result != nullptr) {
      // The averages' counts and sums go to the merge in the record's key area.
      unsigned char* slot = result + c->averageSlot;
      vhavgext_write(slot + 1, c);
      slot[0] = 1;
    }
  }
  if (c->extensionBuffer != nullptr)
    c->extensionLengthUsed = vhavgext_write(c->extensionBuffer, c);
  c->changed = 0;
  c->growth = 0;
  c->state->summaryOpen = 0;
  return result;
}

void checkOpenFlag(const SummaryControl* c, const char* traceId) {
  if (c->state->summaryOpen != 0 && c->state->summaryOpen != 1) vhinterr(traceId, 1);
}

SummaryState* stateOf(SummaryControl* c) {
  if (c->state == nullptr) {
    c->state = static_cast<SummaryState*>(vhgtmef(sizeof(SummaryState)));
    *c->state = SummaryState{};
  }
  return c->state;
}

void releaseState(SummaryControl* c) {
  if (c->state != nullptr) vhfrmef(reinterpret_cast<void**>(&c->state));
}

void attachRecordMessage(const SummaryControl* c, const unsigned char* r, int number,
                         int insertCount, int32_t* length) {
  const int32_t shown = recordLength(c, r);
  if (insertCount == 0) {
    record_message_report(r + c->dataOffset, shown, vhmsgctl_show_record(), 0, number, 32, 0);
  } else {
    record_message_report(r + c->dataOffset, shown, vhmsgctl_show_record(), 0, number, 32, 1,
                          kInsertInteger, length, 4);
  }
}

// ---- Totals of edited numerics folded in binary ----------------------------------------------
//
// A hash aggregation folds record by record into its entry's record, so each fold reads the
// entry's text total back; phase 1 folds runs of equal keys. When every summary field is a total
// of an edited numeric at a fixed place, never null, the common texts (blanks, a leading sign,
// digits, one point) are read as 64-bit integers scaled by their fraction digits and added here,
// with the general fold's results, refusals and written texts; any other text takes the general
// fold.

constexpr int32_t kLongestBinaryTotal = 18;  // 18 digits at most: any such text fits 64 bits

// A text of at most 8 bytes that is blanks, a sign or none, then digits alone, read eight bytes
// at a time: true with its number; false for any other text (points, blanks after a sign or a
// digit, a sign without digits, all blanks), which the byte loop reads. before: the bytes in
// front of the text that may be read (the record's own, of its key area and data).
inline bool readRightAlignedDigits(const unsigned char* text, int32_t length, int32_t before,
                                   int64_t* value) {
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  if (length > 8 || length <= 0) return false;
  // The text at the word's end, blanks in front: the first byte of the text is the lowest one
  // after the blanks (the words are read in the machine's little-endian order).
  uint64_t word = kBlanks;
  if (length == 8) {
    std::memcpy(&word, text, 8);
  } else if (before + length >= 8) {
    // The eight bytes that end with the text, those in front of it turned to blanks.
    std::memcpy(&word, text + length - 8, 8);
    const uint64_t front = (uint64_t{1} << (8 * (8 - length))) - 1;
    word = (word & ~front) | (kBlanks & front);
  } else {
    std::memcpy(reinterpret_cast<unsigned char*>(&word) + (8 - length), text,
                static_cast<size_t>(length));
  }
  // A sign right in front of the digits reads as a leading zero, then gives the number its sign.
  const uint64_t unblank = word ^ kBlanks;
  if (unblank == 0) return false;
  const int at = std::countr_zero(unblank) >> 3;
  const auto first = static_cast<unsigned char>(word >> (8 * at));
  if (first == '-' || first == '+') {
    if (at == 7) return false;
    word ^= static_cast<uint64_t>(first ^ '0') << (8 * at);
  }
  if (!vhsum_blanked_digits(word, value)) return false;
  if (first == '-') *value = -*value;
  return true;
}

// readPlainEdited's byte loop, for the texts readRightAlignedDigits does not read.
bool readPlainEditedBytes(const SummaryControl* control, const unsigned char* text,
                          int32_t length, int64_t* value, int32_t* fraction);

// An edited numeric's text of at most kLongestBinaryTotal bytes read as digits scaled by
// 10^fraction (the point being the control's decimal character); false for any text of other
// shape and for all blanks. Inline, as the folds read it record by record; before as for
// readRightAlignedDigits.
inline bool readPlainEdited(const SummaryControl* control, const unsigned char* text,
                            int32_t length, int64_t* value, int32_t* fraction,
                            int32_t before = 0) {
  if (readRightAlignedDigits(text, length, before, value)) {
    *fraction = 0;
    return true;
  }
  return readPlainEditedBytes(control, text, length, value, fraction);
}

[[gnu::noinline]] bool readPlainEditedBytes(const SummaryControl* control,
                                            const unsigned char* text, int32_t length,
                                            int64_t* value, int32_t* fraction) {
  const auto decimal = static_cast<unsigned char>(control->decimalCharacter);
  int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  int32_t end = length;
  while (end > i && text[end - 1] == ' ') --end;
  bool negative = false;
  if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t digits = 0;
  int32_t count = 0;
  int32_t point = -1;
  for (int32_t k = i; k < end; ++k) {
    const unsigned char c = text[k];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + (c - '0');
      ++count;
    } else if (c == decimal && point < 0) {
      point = k;
    } else {
      return false;
    }
  }
  if (count == 0) return false;
  *fraction = point < 0 ? 0 : end - point - 1;
  *value = negative ? -digits : digits;
  return true;
}

// Writes the total as the general fold does (its own fraction digits, no leading zeros but one
// before the control's decimal character, a '-' in front, blanks to the left) into a field it
// fits.
void writePlainEdited(const SummaryControl* c, int64_t value, int32_t fraction, unsigned char* at,
                      int32_t length) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  unsigned char* to = at + length;
  for (int32_t d = 0; d < fraction; ++d) {
    *--to = static_cast<unsigned char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (fraction > 0) *--to = static_cast<unsigned char>(c->decimalCharacter);
  do {
    *--to = static_cast<unsigned char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--to = '-';
  std::memset(at, ' ', static_cast<size_t>(to - at));
}

// The width the general fold gives a total (editedWidth of the sum: integer digits without
// leading zeros, none for a total below 1; the point and fraction digits; the sign) and whether
// the total is below 1, whose text shows one more byte, a zero before the point.
int32_t plainTotalWidth(int64_t value, int32_t fraction, bool* belowOne) {
  const uint64_t magnitude =
      value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  *belowOne = magnitude < static_cast<uint64_t>(kVhsumPowersOfTen[fraction]);
  // The magnitude's digits, counted by the powers of ten it reaches (a 64-bit one has at most 19).
  int32_t digits = 1;
  while (digits < 19 && magnitude >= static_cast<uint64_t>(kVhsumPowersOfTen[digits])) ++digits;
  const int32_t integer = *belowOne ? 0 : digits - fraction;
  return integer + (fraction > 0 ? fraction + 1 : 0) + (value < 0 ? 1 : 0);
}

// Whether a total's text fits width bytes, checked against a power of ten: the integer digits
// the width leaves room for beside the sign, the point and the fraction digits, at least
// leastInteger of them.
bool plainDigitsFit(int64_t value, int32_t fraction, int32_t width, int32_t leastInteger) {
  const int32_t integerRoom = width - (value < 0 ? 1 : 0) - (fraction > 0 ? fraction + 1 : 0);
  if (integerRoom < leastInteger) return false;
  if (integerRoom + fraction > 18) return true;  // any 64-bit total below 10^19 fits
  const uint64_t magnitude =
      value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return magnitude < static_cast<uint64_t>(kVhsumPowersOfTen[integerRoom + fraction]);
}

// Whether the general fold's text of a total fits a field of length bytes (plainTotalWidth at
// most length; a total below 1 needs no integer digit).
bool plainTotalFits(int64_t value, int32_t fraction, int32_t length) {
  return plainDigitsFit(value, fraction, length, 0);
}

constexpr int32_t kMostPlainFields = 16;

// Whether the control's fields, as set up, are all totals (with averages, all totals or
// averages) of edited numerics at a fixed place, never null, of at most kLongestBinaryTotal
// bytes, and at most kMostPlainFields of them.
bool plainFields(const SummaryControl* c, bool averages) {
  if (c->someFieldNotAtFixedPosition != 0) return false;
  int32_t n = 0;
  for (const SummaryField* f = c->fields; f != nullptr; f = f->next) {
    const bool summed = f->function == kTotal || (averages && f->function == kAverage);
    if (++n > kMostPlainFields || !summed || f->dataType != kEdited ||
        f->variableField != 0 || f->nullKind != 0 || f->nullPosition >= 0 ||
        f->bitLength != 0 || f->editInfo.integerDigits != -1 ||
        f->editInfo.fractionDigits != -1 || f->convertsEditedByConverter != 0 ||
        f->length > kLongestBinaryTotal) {
      return false;
    }
  }
  return true;
}

bool plainTotalFields(const SummaryControl* c) { return plainFields(c, false); }

// No extension of averages travels with the records now folded (they change record by record).
bool noExtensions(const SummaryControl* c) {
  return c->extensionIn == nullptr && c->extensionBuffer == nullptr &&
         c->extensionRecordIn == nullptr;
}

bool plainTotalsOnly(const SummaryControl* c) { return noExtensions(c) && plainTotalFields(c); }

// A value scaled up by 10^shift; false beyond 64 bits.
bool scaleUp(int64_t value, int32_t shift, int64_t* scaled) {
  return !__builtin_mul_overflow(value, kVhsumPowersOfTen[shift], scaled);
}

// Writes a total as the general fold writes its exact decimal sum: a total below 1 whose zero
// does not fit goes through the general writer, which cuts it.
void writePlainTotal(const SummaryControl* c, const SummaryField* f, int64_t value,
                     int32_t fraction, unsigned char* at) {
  bool belowOne = false;
  const int32_t width = plainTotalWidth(value, fraction, &belowOne);
  if (!belowOne || width + 1 <= f->length) {
    writePlainEdited(c, value, fraction, at, f->length);
    return;
  }
  // Its exact decimal form: sign, no integer digits (a sum below 1 has none), the fraction.
  unsigned char exact[3 + kLongestBinaryTotal];
  exact[0] = value < 0 ? 0 : 1;
  exact[1] = 0;
  exact[2] = 0;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  for (int32_t d = fraction - 1; d >= 0; --d) {
    exact[3 + d] = static_cast<unsigned char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  vhextoen(exact, 3 + fraction, reinterpret_cast<char*>(at), f->length, -1, -1,
           c->localeConventions, 0);
}

// The plain totals of a record's fields (plainTotalFields holds: at most kMostPlainFields);
// false when a field lies beyond the record or its text is not plain.
bool readPlainTotals(const SummaryControl* c, const unsigned char* r, int64_t* totals,
                     int32_t* fractions) {
  const unsigned char* data = r + c->dataOffset;
  const int32_t length = recordLength(c, r);
  int32_t n = 0;
  for (const SummaryField* f = c->fields; f != nullptr; f = f->next, ++n) {
    if (f->position + f->length > length ||
        !readPlainEdited(c, data + f->position, f->length, &totals[n], &fractions[n],
                         c->dataOffset + f->position)) {
      return false;
    }
  }
  return true;
}

// One total plus one value at the larger of their fractions: false when the sum does not fit
// 64 bits.
inline bool addScaled(int64_t total, int32_t fraction, int64_t value, int32_t valueFraction,
                      int64_t* sum, int32_t* sumFraction) {
  if (fraction == valueFraction) {
    // Equal fractions (the usual case) add as they are.
    if (__builtin_add_overflow(total, value, sum)) return false;
  } else {
    const int32_t wider = std::max(fraction, valueFraction);
    int64_t a = 0;
    int64_t b = 0;
    if (!scaleUp(total, wider - fraction, &a) || !scaleUp(value, wider - valueFraction, &b) ||
        __builtin_add_overflow(a, b, sum)) {
      return false;
    }
    fraction = wider;
  }
  *sumFraction = fraction;
  return true;
}

// addScaled, false as well when the sum does not fit the total's field.
inline bool addPlainTotal(int64_t total, int32_t fraction, int64_t value, int32_t valueFraction,
                          int32_t length, int64_t* sum, int32_t* sumFraction) {
  return addScaled(total, fraction, value, valueFraction, sum, sumFraction) &&
         plainTotalFits(*sum, *sumFraction, length);
}

// Adds the record's plain totals to totals: 1 added, 3 refused as the general fold refuses an
// overflow (totals unchanged). Texts of at most 18 bytes and totals that fit them have fewer
// than 19 digits; an operand aligned beyond 64 bits exceeds the other a hundredfold, so that
// the sum has at least 19 digits and points, wider than any such field: refused as well.
int addPlainTotals(const SummaryControl* c, int64_t* totals, int32_t* fractions,
                   const int64_t* values, const int32_t* valueFractions) {
  int64_t sums[kMostPlainFields];
  int32_t sumFractions[kMostPlainFields];
  int32_t n = 0;
  for (const SummaryField* f = c->fields; f != nullptr; f = f->next, ++n) {
    if (!addPlainTotal(totals[n], fractions[n], values[n], valueFractions[n], f->length,
                       &sums[n], &sumFractions[n])) {
      return 3;
    }
  }
  std::memcpy(totals, sums, sizeof(int64_t) * static_cast<size_t>(n));
  std::memcpy(fractions, sumFractions, sizeof(int32_t) * static_cast<size_t>(n));
  return 1;
}

void writePlainTotals(const SummaryControl* c, const int64_t* totals, const int32_t* fractions,
                      unsigned char* r) {
  int32_t n = 0;
  for (const SummaryField* f = c->fields; f != nullptr; f = f->next, ++n) {
    writePlainTotal(c, f, totals[n], fractions[n], r + c->dataOffset + f->position);
  }
}

// The fold of vhsum_fold_record for plain totals: 1 folded, 3 refused as an overflow, -1 for
// the general fold when a text is not plain (nothing written then).
int foldPlainTotals(SummaryControl* c, unsigned char* open, const unsigned char* record) {
  int64_t totals[kMostPlainFields];
  int32_t fractions[kMostPlainFields];
  int64_t values[kMostPlainFields];
  int32_t valueFractions[kMostPlainFields];
  if (!readPlainTotals(c, open, totals, fractions) ||
      !readPlainTotals(c, record, values, valueFractions)) {
    return -1;
  }
  const int added = addPlainTotals(c, totals, fractions, values, valueFractions);
  if (added == 1) writePlainTotals(c, totals, fractions, open);
  return added;
}

// summarizeLoad's fold of the sorted run p[i..j) of equal keys for plain totals, with its
// records and refusals. Answers j when done, or the place from which the general fold goes on
// when a record's texts are not plain: the open summary record, its totals written so far, is
// put at that place (whose record was folded into it) and the records after it follow.
int32_t summarizePlainRun(SummaryControl* c, unsigned char** p, int32_t i, int32_t j,
                          unsigned char** out, int32_t* written) {
  int64_t totals[kMostPlainFields];
  int32_t fractions[kMostPlainFields];
  int64_t values[kMostPlainFields];
  int32_t valueFractions[kMostPlainFields];
  unsigned char* open = p[i];
  if (!readPlainTotals(c, open, totals, fractions)) return i;
  bool changed = false;
  for (int32_t k = i + 1; k < j; ++k) {
    if (!readPlainTotals(c, p[k], values, valueFractions)) {
      if (changed) writePlainTotals(c, totals, fractions, open);
      p[k - 1] = open;
      return k - 1;
    }
    if (addPlainTotals(c, totals, fractions, values, valueFractions) == 1) {
      changed = true;
      continue;
    }
    if (changed) writePlainTotals(c, totals, fractions, open);
    out[(*written)++] = open;
    open = p[k];
    changed = false;
    std::memcpy(totals, values, sizeof totals);
    std::memcpy(fractions, valueFractions, sizeof fractions);
  }
  if (changed) writePlainTotals(c, totals, fractions, open);
  out[(*written)++] = open;
  return j;
}

// A record folded into the open group is of no more use: its place may take the group's
// rebuilt record.
void offerFolded(SummaryControl* c, unsigned char* r) {
  const int32_t stored = std::max(recordLength(c, r), c->keyMinimum);
  vhsumexp_offer_folded(&c->expansionBuffer, r - 2 - c->recordFront,
                        c->recordFront + 2 + c->dataOffset + stored + keySection(c, r));
}

// ---- Delimited totals folded in binary ---------------------------------------------------------
//
// Phase 1 folds most records of summaries whose fields are all totals of delimited edited
// numerics. While a group is open its plain texts (readPlainEdited) are added as 64-bit integers
// with the general fold's decisions: each sum shows the width shownWidth gives its exact decimal
// value, a field keeps the width of its key's first record and widens only in a record that
// follows it while the load has room, never past the longest summary record; the group's
// summary record is written once, by writeSummary. A field a record lacks, a text that is not
// plain or longer than kLongestBinaryTotal, or a sum beyond 64 bits hands the open group back to
// the general fold, which reads it again from its first record (nothing was written to it).

// Whether the control's fields, as set up, are all totals of delimited edited numerics written
// with their own digits, never null, found by the records' delimiters (not over several fields
// or to the record's end, not placed by source or by counts), at most kMostPlainFields of them,
// in records of variable length without averages carried along: their number, else 0.
int32_t plainDelimitedFields(const SummaryControl* c) {
  if (c->variable == 0 || c->countSets != 0 || c->labels != nullptr || !noExtensions(c) ||
      c->charToAscii != nullptr) {
    return 0;
  }
  int32_t n = 0;
  for (const SummaryField* f = c->fields; f != nullptr; f = f->next) {
    if (++n > kMostPlainFields || f->function != kTotal || f->dataType != kEdited ||
        f->variableField == 0 || f->toRecordEnd != 0 || f->sourceWords != nullptr ||
        f->delimitedSpan != 0 || f->countPlaced != 0 || f->nullKind != 0 ||
        f->bitLength != 0 || f->editInfo.integerDigits != -1 ||
        f->editInfo.fractionDigits != -1 || f->accumulatorLength - 4 <= kLongestBinaryTotal) {
      return 0;
    }
  }
  return n;
}

// The delimited totals of a load: how many, and the byte that separates the records' fields when
// the fields can be found by it alone (one input descriptor, a one-byte separator, no enclosing
// characters, each field a whole delimited field), else -1; the fields are counted from
// recordStart.
struct DelimitedTotals {
  int32_t fieldCount;
  int32_t separator;
  int32_t recordStart;
};

DelimitedTotals delimitedTotalsOf(const SummaryControl* c) {
  DelimitedTotals totals{plainDelimitedFields(c), -1, 0};
  const auto* scan = static_cast<const DelimitedScanInfo*>(c->delimitedInfo);
  if (totals.fieldCount == 0 || scan == nullptr || c->sourceDelimitedInfo != nullptr ||
      scan->width != 1 || scan->scanner->enclosedScanner() != nullptr) {
    return totals;
  }
  const FieldSeparatorScanner& finder = scan->scanner->separatorScanner();
  if (finder.mode() != 0) return totals;
  for (const SummaryField* f = c->fields; f != nullptr; f = f->next) {
    // Start field, offset 0 from its first byte; no end field, or the start field to its end.
    const int32_t* w = f->delimitedWords;
    if (w[1] != 0 || w[2] != 0 || !(w[3] < w[0] || (w[3] == w[0] && w[4] < 0))) return totals;
  }
  totals.separator = static_cast<unsigned char>(finder.getSeparator()[0]);
  totals.recordStart = scan->recordStart;
  return totals;
}

// The width shownWidth gives a binary total's exact decimal value: plainTotalWidth, and the zero
// a total below 1 shows before its point.
int32_t plainShownWidth(int64_t value, int32_t fraction) {
  bool belowOne = false;
  const int32_t width = plainTotalWidth(value, fraction, &belowOne);
  return width + (belowOne ? 1 : 0);
}

// Whether plainShownWidth of a binary total is at most width (a total below 1 shows a zero
// before its point: one integer digit at least).
bool plainShownFits(int64_t value, int32_t fraction, int32_t width) {
  return plainDigitsFit(value, fraction, width, 1);
}

// Writes a binary total scaled by 10^fraction as the exact decimal value readEdited makes of its
// text (sign byte, 2-byte integer digit count, the digits: no leading zeros, one integer digit
// at least) and answers its length, at most 23 bytes.
int32_t plainExactDecimal(int64_t total, int32_t fraction, unsigned char* value) {
  uint64_t magnitude =
      total < 0 ? 0 - static_cast<uint64_t>(total) : static_cast<uint64_t>(total);
  unsigned char reversed[20];
  int32_t n = 0;
  do {
    reversed[n++] = static_cast<unsigned char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 || n <= fraction);
  const int32_t integer = n - fraction;
  value[0] = total < 0 ? 0 : 1;
  value[1] = static_cast<unsigned char>(integer >> 8);
  value[2] = static_cast<unsigned char>(integer);
  for (int32_t k = 0; k < n; ++k) value[3 + k] = reversed[n - 1 - k];
  return 3 + n;
}

// The fields of one record read as binary numbers, with their places.
struct PlainValues {
  int64_t values[kMostPlainFields];
  int32_t fractions[kMostPlainFields];
  int32_t positions[kMostPlainFields];
  int32_t lengths[kMostPlainFields];
};

// The first place from i on in text[0, length) that holds the byte b, or length. Eight bytes are
// looked at a time, the last eight of the text where fewer are left: the before bytes in front of
// the text may be read (the record's key area); bytes before i are made unlike b first, so that
// no borrow of a match before i marks one at or after it.
inline int32_t findSeparator(const unsigned char* text, int32_t length, int32_t before, int32_t i,
                             unsigned char b) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  const uint64_t pattern = kOnes * b;
  while (i < length) {
    int32_t base = i;
    if (i + 8 > length) {
      base = length - 8;
      if (base < -before) {
        const void* hit = std::memchr(text + i, b, static_cast<size_t>(length - i));
        return hit != nullptr ? static_cast<int32_t>(static_cast<const unsigned char*>(hit) - text)
                              : length;
      }
    }
    uint64_t word = 0;
    std::memcpy(&word, text + base, 8);
    const int32_t skipped = i - base;  // 0 to 7
    if (skipped > 0) {
      const uint64_t front = (uint64_t{1} << (8 * skipped)) - 1;
      word = (word & ~front) | (~pattern & front);
    }
    // A byte equal to b becomes 0; the lowest such byte is marked exactly.
    const uint64_t x = word ^ pattern;
    const uint64_t hits = (x - kOnes) & ~x & kHighs;
    if (hits != 0) return base + (std::countr_zero(hits) >> 3);
    i = base + 8;
  }
  return length;
}

// Finds the record's delimited totals (by their separator when it is given) and reads their
// texts; false when the record lacks a field or a text is not plain. Inline: the fold reads
// every record by it.
[[gnu::always_inline]] inline bool readPlainDelimited(SummaryControl* c,
                                                      const DelimitedTotals& totals,
                                                      const unsigned char* r, PlainValues* v) {
  const int32_t length = recordLength(c, r);
  const unsigned char* data = r + c->dataOffset;
  int32_t n = 0;
  for (SummaryField* f = c->fields; f != nullptr; f = f->next, ++n) {
    if (totals.separator >= 0) {
      // Fields are counted from the record's first field (later in reshaped records).
      // As vh_find_separated_field finds them.
      const auto separator = static_cast<unsigned char>(totals.separator);
      int32_t at = std::min(totals.recordStart, length);
      for (int32_t field = 0; field < f->delimitedWords[0]; ++field) {
        at = findSeparator(data, length, c->dataOffset, at, separator);
        if (at == length) return false;
        ++at;
      }
      v->positions[n] = at;
      v->lengths[n] = findSeparator(data, length, c->dataOffset, at, separator) - at;
    } else {
      if (!findDelimited(c, f, data, length)) return false;
      v->positions[n] = f->newPosition;
      v->lengths[n] = f->newFieldLength;
    }
    if (v->lengths[n] > kLongestBinaryTotal ||
        !readPlainEdited(c, data + v->positions[n], v->lengths[n], &v->values[n],
                         &v->fractions[n], c->dataOffset + v->positions[n])) {
      return false;
    }
  }
  return true;
}

// An open group of the binary fold: its first record and that record's fields, the sums so far
// and the widths the folds so far give the fields (take and decideFold's lengthAfter).
struct PlainGroup {
  unsigned char* open;
  int32_t openLength;
  bool follows;  // the record follows its key's first summary record in the load
  bool changed;
  PlainValues first;
  int64_t totals[kMostPlainFields];
  int32_t fractions[kMostPlainFields];
  int32_t widths[kMostPlainFields];
};

void openPlainGroup(SummaryControl* c, PlainGroup* g, unsigned char* r, const PlainValues& v,
                    bool follows, int32_t fieldCount) {
  g->open = r;
  g->openLength = recordLength(c, r);
  g->follows = follows;
  g->changed = false;
  g->first = v;
  for (int32_t n = 0; n < fieldCount; ++n) {
    g->totals[n] = v.values[n];
    g->fractions[n] = v.fractions[n];
    g->widths[n] = v.lengths[n];
  }
  c->expansionBuffer.largestFolded = nullptr;
  c->expansionBuffer.largestFoldedLength = 0;
}

// Writes the group's summary record through writeSummary, its sums as exact decimal values, and
// puts it out.
void closePlainGroup(SummaryControl* c, const PlainGroup& g, unsigned char** out,
                     int32_t* written) {
  if (!g.changed) {
    out[(*written)++] = g.open;
    return;
  }
  c->openRecord = g.open;
  c->state->summaryOpen = 1;
  c->changed = 1;
  int32_t n = 0;
  for (SummaryField* f = c->fields; f != nullptr; f = f->next, ++n) {
    f->position = g.first.positions[n];
    f->length = g.first.lengths[n];
    f->lengthAfter = g.widths[n];
    f->nullPosition = -1;
    f->accumulatedPresent = 1;
    f->accumulatedHeld = 1;
    f->accumulatedLength = plainExactDecimal(g.totals[n], g.fractions[n], f->accumulated);
  }
  if (unsigned char* summary = writeSummary(c)) out[(*written)++] = summary;
}

// summarizeLoad's fold of the sorted run p[i..j) of equal keys for the load's delimited totals
// (delimitedTotalsOf). Answers j when done, or the place of the open group's first
// record from which the general fold goes on, *follows telling whether that record follows its
// key's first summary record.
int32_t summarizeDelimitedRun(SummaryControl* c, const DelimitedTotals& totals, unsigned char** p,
                              int32_t i, int32_t j, unsigned char** out, int32_t* written,
                              bool* follows) {
  *follows = false;
  const int32_t fieldCount = totals.fieldCount;
  PlainGroup g;
  PlainValues v;
  if (!readPlainDelimited(c, totals, p[i], &v)) return i;
  openPlainGroup(c, &g, p[i], v, false, fieldCount);
  int32_t start = i;
  // Copied whole into the group when the record folds.
  int64_t sums[kMostPlainFields] = {};
  int32_t sumFractions[kMostPlainFields] = {};
  int32_t widths[kMostPlainFields] = {};
  for (int32_t k = i + 1; k < j; ++k) {
    unsigned char* r = p[k];
    bool general = !readPlainDelimited(c, totals, r, &v);
    int64_t grows = 0;
    for (int32_t n = 0; n < fieldCount && !general; ++n) {
      if (!addScaled(g.totals[n], g.fractions[n], v.values[n], v.fractions[n], &sums[n],
                     &sumFractions[n])) {
        general = true;
        break;
      }
      // Mostly the width so far; wider only as the sum reaches a further power of ten.
      widths[n] = plainShownFits(sums[n], sumFractions[n], g.widths[n])
                      ? g.widths[n]
                      : plainShownWidth(sums[n], sumFractions[n]);
      grows += widths[n] - g.first.lengths[n];
    }
    if (general) {
      *follows = g.follows;
      return start;
    }
    // decideFold's limits: the longest summary record, and phase 1's widening.
    const int64_t after = g.openLength + grows;
    bool folds = grows <= 0 || after <= c->maximumSummaryLength;
    for (int32_t n = 0; n < fieldCount && folds; ++n) {
      if (widths[n] == g.first.lengths[n]) continue;
      folds = roomToWiden(c, g.follows, after) && widths[n] > g.first.lengths[n];
    }
    if (folds) {
      std::memcpy(g.totals, sums, sizeof sums);
      std::memcpy(g.fractions, sumFractions, sizeof sumFractions);
      std::memcpy(g.widths, widths, sizeof widths);
      g.changed = true;
      if (c->growsInLoad != 0) offerFolded(c, r);
      continue;
    }
    closePlainGroup(c, g, out, written);
    // Right behind the summary record of its key: the merge folds it into that one.
    openPlainGroup(c, &g, r, v, true, fieldCount);
    start = k;
  }
  closePlainGroup(c, g, out, written);
  return j;
}

// ---- Averages folded in binary ----------------------------------------------------------------
//
// Phase 1 folds most records of summaries whose fields are totals and averages of edited
// numerics at a fixed place (as plainFields asks), the averages' counts and sums going on to the
// merge in the key area. While a group is open its plain texts are added as 64-bit integers and
// its records counted, with the general fold's refusals: a total that no longer fits its field,
// an average's sum longer than the room the key area keeps for it. The group's summary record is
// written once, by writeSummary. A text that is not plain, or an average's sum beyond 64 bits,
// hands the open group back to the general fold, which reads it again from its first record
// (nothing was written to it).

// Whether phase 1 folds the control's averages in binary: plainFields with averages, which
// travel in the key area.
bool plainAverages(const SummaryControl* c) {
  if (c->inPhase1 == 0 || c->hasAverage == 0 || c->averageSlot == 0 || !noExtensions(c) ||
      !plainFields(c, true)) {
    return false;
  }
  for (const SummaryField* f = c->fields; f != nullptr; f = f->next) {
    if (f->narrowText != nullptr || f->countPlaced != 0) return false;
  }
  return true;
}

// Whether plainExactDecimal's value of a binary total takes at most room bytes: its sign and
// digit count, then its digits (one integer digit at least).
bool plainExactFits(int64_t total, int32_t fraction, int32_t room) {
  const int32_t digits = room - 3;
  if (fraction + 1 > digits) return false;
  if (digits >= 19) return true;  // any 64-bit total has at most 19 digits
  const uint64_t magnitude =
      total < 0 ? 0 - static_cast<uint64_t>(total) : static_cast<uint64_t>(total);
  return magnitude < static_cast<uint64_t>(kVhsumPowersOfTen[digits]);
}

// Adds a record's plain values to the group's sums into sums: 1 added, 3 refused as the general
// fold refuses it (a total that does not fit its field, decideFold; an average's sum beyond its
// room, carriedFit), -1 for the general fold when an average's sum passes 64 bits (its
// accumulator may hold it).
int addPlainAverages(const SummaryControl* c, const int64_t* totals, const int32_t* fractions,
                     const int64_t* values, const int32_t* valueFractions, int64_t* sums,
                     int32_t* sumFractions) {
  int result = 1;
  int32_t n = 0;
  for (const SummaryField* f = c->fields; f != nullptr; f = f->next, ++n) {
    if (f->function == kTotal) {
      // Beyond 64 bits a total is wider than any plain field (addPlainTotals).
      if (!addPlainTotal(totals[n], fractions[n], values[n], valueFractions[n], f->length,
                         &sums[n], &sumFractions[n])) {
        result = 3;
      }
    } else if (!addScaled(totals[n], fractions[n], values[n], valueFractions[n], &sums[n],
                          &sumFractions[n])) {
      return -1;
    } else if (f->extensionRoom > 0 &&
               !plainExactFits(sums[n], sumFractions[n], f->extensionRoom)) {
      result = 3;
    }
  }
  return result;
}

// Writes the summary record of a group of count records through writeSummary, its sums as exact
// decimal values, and puts it out; a group of one record goes out as it is.
void closePlainAverages(SummaryControl* c, unsigned char* open, const int64_t* totals,
                        const int32_t* fractions, int64_t count, unsigned char** out,
                        int32_t* written) {
  if (count == 1) {
    out[(*written)++] = open;
    return;
  }
  c->openRecord = open;
  c->state->summaryOpen = 1;
  c->changed = 1;
  c->growth = 0;
  int32_t n = 0;
  for (SummaryField* f = c->fields; f != nullptr; f = f->next, ++n) {
    f->accumulatedPresent = 1;
    f->accumulatedHeld = 1;
    f->count = static_cast<double>(count);
    f->lengthAfter = f->length;
    f->accumulatedLength = plainExactDecimal(totals[n], fractions[n], f->accumulated);
  }
  if (unsigned char* summary = writeSummary(c)) out[(*written)++] = summary;
}

// summarizeLoad's fold of the sorted run p[i..j) of equal keys for plainAverages. Answers j when
// done, or the place of the open group's first record from which the general fold goes on.
int32_t summarizePlainAverageRun(SummaryControl* c, unsigned char** p, int32_t i, int32_t j,
                                 unsigned char** out, int32_t* written) {
  // The group's sums so far and the record's added to them, the two in turn.
  int64_t totals[2][kMostPlainFields];
  int32_t fractions[2][kMostPlainFields];
  int64_t values[kMostPlainFields];
  int32_t valueFractions[kMostPlainFields];
  int32_t now = 0;
  if (!readPlainTotals(c, p[i], totals[now], fractions[now])) return i;
  int32_t start = i;
  int64_t count = 1;
  for (int32_t k = i + 1; k < j; ++k) {
    if (!readPlainTotals(c, p[k], values, valueFractions)) return start;
    const int added = addPlainAverages(c, totals[now], fractions[now], values, valueFractions,
                                       totals[1 - now], fractions[1 - now]);
    if (added == 1) {
      now = 1 - now;
      ++count;
      continue;
    }
    if (added < 0) return start;
    closePlainAverages(c, p[start], totals[now], fractions[now], count, out, written);
    start = k;
    count = 1;
    // The record opens the next group: its values are its sums.
    now = 1 - now;
    std::memcpy(totals[now], values, sizeof values);
    std::memcpy(fractions[now], valueFractions, sizeof valueFractions);
  }
  closePlainAverages(c, p[start], totals[now], fractions[now], count, out, written);
  return j;
}

// How many records ahead summarizeLoad asks for: enough to cover a memory access under load
// behind the comparisons of short keys.
constexpr int32_t kRecordsAhead = 16;
// The bytes of a record asked for: its key's header before it and its data's first line, and
// the next line, which the folds' field searches read in vectors past short fields.
constexpr int32_t kRecordBytesAhead = 48;

// Phase 1: each run of equal keys of the sorted load folds; the load's addresses are compacted
// in place.
int32_t summarizeLoad(SummaryControl* c, const KeyCompareContext* keys, unsigned char** p,
                      int32_t n, unsigned char** out) {
  int32_t written = 0;
  const bool plain = plainTotalsOnly(c);
  const bool averages = !plain && plainAverages(c);
  const DelimitedTotals delimited =
      plain || averages ? DelimitedTotals{} : delimitedTotalsOf(c);
  // The sorted load's records lie scattered over its storage, each read first here: the
  // records some places ahead are asked for while the runs before them are compared and folded.
  const int32_t keyAt = keys->keys->parts[0].offset;
  for (int32_t i = 0; i < n;) {
    int32_t j = i + 1;
    for (; j < n; ++j) {
      if (j + kRecordsAhead < n) {
        const unsigned char* ahead = p[j + kRecordsAhead];
        __builtin_prefetch(ahead + keyAt);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + kRecordBytesAhead);
      }
      if (vh_compare_records_by_keys(p[i], p[j], keys) != 0) break;
    }
    if (j - i == 1) {
      out[written++] = p[i];
      i = j;
      continue;
    }
    // Addresses already taken may be overwritten: the output never passes the record read.
    int32_t from = i;
    bool follows = false;  // the record at from follows its key's first summary record
    if (plain) {
      from = summarizePlainRun(c, p, i, j, out, &written);
    } else if (averages) {
      from = summarizePlainAverageRun(c, p, i, j, out, &written);
    } else if (delimited.fieldCount > 0) {
      from = summarizeDelimitedRun(c, delimited, p, i, j, out, &written, &follows);
    }
    bool open = false;
    for (int32_t k = from; k < j; ++k) {
      unsigned char* r = p[k];
      const bool taken = extractValues(c, r) == Taken::kAll;
      checkOpenFlag(c, "VHSUM_INPHASE1");
      if (!open) {
        if (taken) {
          take(c, r);
          c->openFollows = k == from && follows ? 1 : 0;
          open = true;
        } else {
          out[written++] = r;
        }
      } else if (taken && decideFold(c)) {
        accept(c);
        if (c->growsInLoad != 0) offerFolded(c, r);
      } else {
        if (unsigned char* summary = writeSummary(c)) out[written++] = summary;
        open = false;
        if (taken) {
          // Right behind the summary record of its key: the merge folds it into that one.
          take(c, r);
          c->openFollows = 1;
          open = true;
        } else {
          out[written++] = r;
        }
      }
    }
    if (open) {
      if (unsigned char* summary = writeSummary(c)) out[written++] = summary;
    }
    i = j;
  }
  return written;
}

// Copies the open summary record (its length, key area and data) into the spare buffer, which
// becomes the current one: it no longer lives in the merge's input buffers.
void parkOpenRecord(SummaryControl* c) {
  // Its sequence number and key area go along, and so does the key padding: the record's keys
  // are compared with the next records'.
  const int32_t front = c->recordFront + (c->variable != 0 ? 2 : 0);
  const int64_t span = front + c->dataOffset +
                       std::max(recordLength(c, c->openRecord), c->keyMinimum) +
                       keySection(c, c->openRecord);
  unsigned char* into = c->spareRecordBuffer;
  std::memmove(into, c->openRecord - front, static_cast<size_t>(span));
  c->spareRecordBuffer = c->currentRecordBuffer;
  c->currentRecordBuffer = into;
  c->openRecord = into + front;
}

// The merge: records in key order over several batches; a group may stay open between them.
int32_t summarizeMerged(SummaryControl* c, const KeyCompareContext* keys, unsigned char** p,
                        int32_t n, unsigned char** out) {
  int32_t written = 0;
  for (int32_t k = 0; k < n; ++k) {
    unsigned char* r = p[k];
    const Taken t = extractValues(c, r);
    checkOpenFlag(c, "VHSUM_INPHASE3");
    if (t == Taken::kShort) {
      int32_t length = recordLength(c, r);
      attachRecordMessage(c, r, kMsgRecordTooShortForSum, 1, &length);
    }
    const bool taken = t == Taken::kAll;
    if (c->state->summaryOpen == 0) {
      if (taken) {
        take(c, r);
      } else {
        out[written++] = r;
      }
      continue;
    }
    if (!taken) {
      if (unsigned char* summary = writeSummary(c)) out[written++] = summary;
      out[written++] = r;
      continue;
    }
    if (vh_compare_records_by_keys(c->openRecord, r, keys) == 0) {
      if (decideFold(c)) {
        accept(c);
        if (c->someFieldNotAtFixedPosition != 0 && c->variable != 0) offerFolded(c, r);
        continue;
      }
      if (c->refusedForCount != 0) {
        // The summary record lacks an occurrence the record holds.
        int32_t length = recordLength(c, c->openRecord);
        attachRecordMessage(c, r, kMsgRecordTooShortForSum, 1, &length);
      } else {
        attachRecordMessage(c, r, kMsgSummaryOverflow, 0, nullptr);
      }
    }
    if (unsigned char* summary = writeSummary(c)) out[written++] = summary;
    take(c, r);
  }
  if (c->state->flushRequested != 0) {
    if (c->state->summaryOpen != 0) {
      if (unsigned char* summary = writeSummary(c)) out[written++] = summary;
    }
    releaseState(c);
  } else if (c->state->summaryOpen != 0) {
    parkOpenRecord(c);
  }
  return written;
}

// 1 when some field is found by the delimited fields of its record.
bool readsDelimitedFields(const SummaryControl* c) {
  for (const SummaryField* f = c->fields; f != nullptr; f = f->next) {
    if (f->variableField != 0 && f->toRecordEnd != kRecordEndPositional && f->tableEntry == 0)
      return true;
  }
  return false;
}

// Character positions of a field's words (offset in the start field, last byte in the end
// field) as bytes of characters of width bytes.
void wideWords(int32_t* words, int32_t width) {
  words[1] *= width;
  if (words[4] >= 0) words[4] = (words[4] + 1) * width - 1;
}

// Records of two- or four-byte characters: the encoding's width and the byte of its ASCII
// characters; each delimited field's positions counted in bytes, room for its value as one-byte
// characters, and its pad byte as a character.
void prepareWideFields(SummaryControl* c, const DelimitedScanInfo* scan) {
  const int32_t w = scan->width;
  c->charWidth = w;
  c->charLow = 0;
  for (int32_t k = 0; k < w; ++k) {
    if (scan->blank[k] == ' ') c->charLow = k;
  }
  for (SummaryField* f = c->fields; f != nullptr; f = f->next) {
    if (f->variableField == 0) continue;
    // Texts of each source's own form compare padded with the encoding's blank.
    if (f->sourceFixed != nullptr && f->compare != nullptr)
      f->compare = vhsmini_blank_padded(w, c->charLow);
    if (f->toRecordEnd == 0) {
      wideWords(f->delimitedWords, w);
      if (f->sourceWords != nullptr) {
        const int64_t count = static_cast<int64_t>(f->sourceWordCount) * 6;
        auto* words = static_cast<int32_t*>(vhgtmef(count * sizeof(int32_t)));
        std::memcpy(words, f->sourceWords, static_cast<size_t>(count) * sizeof(int32_t));
        for (int32_t n = 0; n < f->sourceWordCount; ++n) wideWords(words + 6 * n, w);
        f->sourceWords = words;
      }
    }
    f->narrowText = static_cast<unsigned char*>(vhgtmef(kLongestRecord + 1));
    std::memset(f->padCharacter, 0, sizeof f->padCharacter);
    f->padCharacter[c->charLow] = f->padByte;
  }
}

// Records of EBCDIC bytes: each delimited field's value is read as its characters in ASCII
// bytes and written back through the code page's tables, its pad byte as the page's blank.
void prepareEbcdicFields(SummaryControl* c, const DelimitedScanInfo* scan) {
  const auto page = static_cast<EncodingEnum>(scan->encoding);
  c->charWidth = 1;
  c->charLow = 0;
  c->charToAscii = ebcdicAsciiTable(page, true);
  c->charFromAscii = ebcdicAsciiTable(page, false);
  for (SummaryField* f = c->fields; f != nullptr; f = f->next) {
    if (f->variableField == 0) continue;
    if (f->sourceFixed != nullptr) vhinterr("VHSUM", 41);
    f->narrowText = static_cast<unsigned char*>(vhgtmef(kLongestRecord + 1));
    std::memset(f->padCharacter, 0, sizeof f->padCharacter);
    f->padCharacter[0] = c->charFromAscii[f->padByte];
  }
}

// Once per run, before the first batch: the fields' scanner and the expansion buffer's area.
void prepareFieldsWithoutPlace(SummaryControl* c) {
  if (c->delimitedInfo == nullptr && readsDelimitedFields(c)) {
    // One serves all inputs. A task with delimited fields gives every input a descriptor as
    // the record processing is set up (vhdlmini; an input of another kind stops there), so the
    // first input always has one.
    const DelimitedScanInfo* scan = vh_input_delimited_info(0);
    if (scan == nullptr || scan->scanner == nullptr) vhinterr("VHSUM", 38);
    const RecordProcessingControl* control = vhrpini_get_control();
    if (control != nullptr && control->sourcesDelimitedApart != 0) {
      // Each record is read by its own input's delimiters, by the number its key area carries:
      // every summarising run of such sources numbers them there (the sort's key area plan takes
      // the sources whenever they are read apart, for file targets, targets the caller fetches
      // from and merges alike; a tag sort never summarises).
      if (c->keyArea == nullptr || c->keyArea->sourceNumbered == 0) vhinterr("VHSUM", 36);
      auto** each = static_cast<const void**>(
          vhgtmef(static_cast<int64_t>(sizeof(void*)) * control->inputCount));
      for (int32_t n = 0; n < control->inputCount; ++n) {
        const DelimitedScanInfo* own = vh_input_delimited_info(n);
        // An input without delimiters of its own is read with the first's.
        each[n] = own != nullptr && own->scanner != nullptr ? own : scan;
        // Characters of two or four bytes are read and written as the first input's are: the
        // inputs of a task share one encoding (checked as the task is read).
        const auto* read = static_cast<const DelimitedScanInfo*>(each[n]);
        if (read->width != scan->width ||
            (scan->width > 1 && std::memcmp(read->blank, scan->blank, sizeof scan->blank) != 0))
          vhinterr("VHSUM", 33);
      }
      c->sourceDelimitedInfo = each;
      c->sourceCount = control->inputCount;
    }
    // Header fields placed apart are found by the source number each record carries: sources
    // whose headers place a name apart are read apart, and numbered as above.
    for (const SummaryField* f = c->fields; f != nullptr; f = f->next) {
      if (f->sourceWords != nullptr &&
          (c->keyArea == nullptr || c->keyArea->sourceNumbered == 0)) {
        vhinterr("VHSUM", 37);
      }
    }
    if (scan->width > 1) {
      prepareWideFields(c, scan);
    } else if (isEbcdicCodePage(scan->encoding)) {
      prepareEbcdicFields(c, scan);
    }
    c->delimitedInfo = scan;
  }
  if (c->expansionArea == nullptr && c->variable != 0) makeExpansionArea(c);
}

// What a batch's overflow handler records for the batch.
struct OverflowWatch {
  int32_t overflowed;
};

}  // namespace

int vhsum_overflow_handler(ErrorFrame* frame, int* result) {
  MessageRecord* pending = vhmsg_first_pending();
  if (pending == nullptr || !vhperr_is_overflow_error(pending->number)) return kFrameDecline;
  vhmsg_discard_pending();
  if (frame != nullptr && frame->owner != nullptr) {
    static_cast<OverflowWatch*>(frame->owner)->overflowed = 1;
  }
  *result = 3;  // the fold's overflow status
  return kFrameResume;
}

int vhsum_summarize_batch(SummaryControl* control, const KeyCompareContext* keys,
                          unsigned char** pointers, int32_t* count, unsigned char** output,
                          int32_t* flushPending) {
  *flushPending = 0;
  stateOf(control);
  OverflowWatch watch{};
  ErrorFrame frame{};
  frame.owner = &watch;
  vherrframe_push(vhsum_overflow_handler, &frame);
  if (control->someFieldNotAtFixedPosition != 0) prepareFieldsWithoutPlace(control);
  if (control->inPhase1 != 0) {
    *count = summarizeLoad(control, keys, pointers, *count, output);
    releaseState(control);
  } else {
    if (control->expansionArea != nullptr) resetExpansionArea(control);
    *count = summarizeMerged(control, keys, pointers, *count, output);
  }
  vherrframe_pop();
  return 42;
}

bool vhsum_field_place(SummaryControl* control, SummaryField* field, const unsigned char* data,
                       int32_t length, int32_t* at, int32_t* bytes) {
  SummaryField& f = *field;
  // The place of the record being folded, which the search writes over.
  const int32_t position = f.newPosition;
  const int32_t fieldLength = f.newFieldLength;
  const uint8_t held = f.newHeld;
  const uint8_t fixed = f.newFixed;
  const uint8_t nullKind = f.newNullKind;
  f.newHeld = 1;
  bool found = false;
  if (f.variableField != 0) {
    found = findDelimited(control, &f, data, length);
  } else if (f.countPlaced != 0) {
    // The counts of the record, read again (its number is that of the last record read).
    found = readCounts(control, f.countSet, data, length, control->recordsRead) &&
            placeByCounts(control, &f, length);
  } else if (f.sourcePlaces != nullptr) {
    found = placeInSource(control, &f, data, length);
  } else {
    f.newPosition = f.position;
    f.newFieldLength = f.length;
    found = f.position + f.length <= length;
  }
  found = found && f.newHeld != 0;
  *at = f.newPosition;
  *bytes = found ? f.newFieldLength : 0;
  f.newPosition = position;
  f.newFieldLength = fieldLength;
  f.newHeld = held;
  f.newFixed = fixed;
  f.newNullKind = nullKind;
  return found && *bytes > 0;
}

int32_t vhsum_binary_total_count(const SummaryControl* control) {
  static_assert(VHSUM_MOST_BINARY_TOTALS == kMostPlainFields);
  if (control == nullptr || control->hasAverage != 0 || !plainTotalFields(control)) return 0;
  int32_t n = 0;
  for (const SummaryField* f = control->fields; f != nullptr; f = f->next) ++n;
  return n;
}

bool vhsum_read_binary_totals(const SummaryControl* control, const unsigned char* record,
                              int64_t* totals, int32_t* fractions) {
  return readPlainTotals(control, record, totals, fractions);
}

int vhsum_add_binary_totals(const SummaryControl* control, int64_t* totals, int32_t* fractions,
                            const int64_t* values, const int32_t* valueFractions) {
  return addPlainTotals(control, totals, fractions, values, valueFractions);
}

int vhsum_fold_binary_totals(const SummaryControl* control, const unsigned char* record,
                             int64_t* totals, int32_t* fractions) {
  // readPlainTotals and addPlainTotals field by field: a text that is not plain answers -1
  // whatever an earlier field's sum did, as reading every field first does.
  const unsigned char* data = record + control->dataOffset;
  const int32_t length = recordLength(control, record);
  const SummaryField* only = control->fields;
  if (only != nullptr && only->next == nullptr) {
    // One total, the usual summary of a grouping sort: no arrays.
    int64_t value = 0;
    int32_t valueFraction = 0;
    if (only->position + only->length > length ||
        !readPlainEdited(control, data + only->position, only->length, &value, &valueFraction)) {
      return -1;
    }
    int64_t sum = 0;
    int32_t fraction = 0;
    if (!addPlainTotal(*totals, *fractions, value, valueFraction, only->length, &sum,
                       &fraction)) {
      return 3;
    }
    *totals = sum;
    *fractions = fraction;
    return 1;
  }
  int64_t sums[kMostPlainFields];
  int32_t sumFractions[kMostPlainFields];
  bool overflow = false;
  int32_t n = 0;
  for (const SummaryField* f = control->fields; f != nullptr; f = f->next, ++n) {
    int64_t value = 0;
    int32_t valueFraction = 0;
    if (f->position + f->length > length ||
        !readPlainEdited(control, data + f->position, f->length, &value, &valueFraction)) {
      return -1;
    }
    if (overflow) continue;
    overflow = !addPlainTotal(totals[n], fractions[n], value, valueFraction, f->length, &sums[n],
                              &sumFractions[n]);
  }
  if (overflow) return 3;
  for (int32_t i = 0; i < n; ++i) {
    totals[i] = sums[i];
    fractions[i] = sumFractions[i];
  }
  return 1;
}

void vhsum_write_binary_totals(const SummaryControl* control, const int64_t* totals,
                               const int32_t* fractions, unsigned char* record) {
  writePlainTotals(control, totals, fractions, record);
}

bool vhsum_binary_totals_cut(const SummaryControl* control, const int64_t* totals,
                             const int32_t* fractions) {
  int32_t n = 0;
  for (const SummaryField* f = control->fields; f != nullptr; f = f->next, ++n) {
    const int64_t v = totals[n];
    if (!vhsum_total_below_one(v, fractions[n])) continue;
    bool belowOne = false;
    const int32_t width = plainTotalWidth(v, fractions[n], &belowOne);
    if (belowOne && width + 1 > f->length) return true;
  }
  return false;
}

int vhsum_fold_record(SummaryControl* control, unsigned char* open, unsigned char* record) {
  // The state lives as long as the control: nothing is allocated per fold.
  SummaryState* state = stateOf(control);
  if (state->plainTotalFields == 0) state->plainTotalFields = plainTotalFields(control) ? 1 : 2;
  if (state->plainTotalFields == 1 && noExtensions(control)) {
    const int folded = foldPlainTotals(control, open, record);
    if (folded >= 0) return folded;
  }
  OverflowWatch watch{};
  ErrorFrame frame{};
  frame.owner = &watch;
  vherrframe_push(vhsum_overflow_handler, &frame);
  int folded = 0;
  if (extractValues(control, open) == Taken::kAll) {
    take(control, open);
    if (control->extensionRecordIn != nullptr) {
      control->extensionIn = control->extensionRecordIn;
      control->extensionInLength = control->extensionRecordInLength;
    }
    control->extensionRecordIn = nullptr;
    if (extractValues(control, record) == Taken::kAll) {
      folded = 3;
      if (decideFold(control)) {
        accept(control);
        writeSummary(control);
        folded = 1;
      }
    }
    control->state->summaryOpen = 0;
  }
  vherrframe_pop();
  return folded;
}

void vhsum_start_extension(SummaryControl* control, unsigned char* record,
                           unsigned char* extension) {
  stateOf(control);
  OverflowWatch watch{};
  ErrorFrame frame{};
  frame.owner = &watch;
  vherrframe_push(vhsum_overflow_handler, &frame);
  if (extractValues(control, record) == Taken::kAll) {
    take(control, record);
  } else {
    for (SummaryField* f = control->fields; f != nullptr; f = f->next) f->count = 0;
  }
  vhavgext_write(extension, control);
  control->state->summaryOpen = 0;
  vherrframe_pop();
}

void vhsum_carry_counters(SummaryControl* control, int32_t weightOffset) {
  control->countersCarried = 1;
  control->weightOffset = weightOffset;
}

void vhsum_request_flush(SummaryControl* control) { stateOf(control)->flushRequested = 1; }

namespace {

// One field's part of a group's held values, in front of its accumulator's bytes (or, for a
// value held in the tail, alone).
struct HeldValue {
  double count;           // values folded into an average
  double weight;          // input sequence of the record that gave the value (counters carried)
  int32_t length;         // the field's length in the group's first record
  int32_t lengthAfter;    // its length once the values are written
  int32_t valueLength;    // of the accumulated value
  uint8_t present;        // the group's value is not null
  uint8_t held;           // the record has a place for it
  uint8_t placeFixed;     // the group's first record holds the text at a fixed place
};
// The front of the held values: a byte saying whether the values were taken, then at
// kTailLengthAt the bytes of the tail their holder keeps behind them (a 32-bit word).
constexpr int32_t kHeldFront = 8;
constexpr int32_t kTailLengthAt = 4;

// A field without a fixed place whose value is not a sum (a maximum, minimum, first, last or
// any value): as long as the record's field, which may be as long as a record, so it is held in
// the tail, sized by the values it holds.
bool valueInTail(const SummaryField* f) {
  return f->variableField != 0 && !exactDecimal(f) && !scientificSum(f);
}

int32_t heldValueBytes(const SummaryField* f) {
  const size_t accumulator = valueInTail(f) ? 0 : static_cast<size_t>(f->accumulatorLength);
  return static_cast<int32_t>((sizeof(HeldValue) + accumulator + 7) & ~size_t{7});
}

bool heldTaken(const unsigned char* held) { return held[0] != 0; }

int32_t tailLengthOf(const unsigned char* held) {
  int32_t n = 0;
  std::memcpy(&n, held + kTailLengthAt, sizeof n);
  return n;
}

// The tail bytes the open group's values take (a multiple of 8).
int32_t tailNeeded(const SummaryControl* c) {
  int64_t bytes = 0;
  for (const SummaryField* f = c->fields; f != nullptr; f = f->next) {
    if (valueInTail(f) && f->accumulatedPresent != 0) bytes += f->accumulatedLength;
  }
  return static_cast<int32_t>((bytes + 7) & ~int64_t{7});
}

// Keeps the open group's values (as take or accept left them) in held and its tail of
// tailLength bytes; false, with nothing written, when the tail is too short for them (the
// bytes needed in *needed).
bool keepHeld(const SummaryControl* c, unsigned char* held, unsigned char* tail,
              int32_t tailLength, int32_t* needed) {
  const int32_t bytes = tailNeeded(c);
  if (bytes > tailLength) {
    *needed = bytes;
    return false;
  }
  held[0] = 1;
  std::memcpy(held + kTailLengthAt, &tailLength, sizeof tailLength);
  unsigned char* at = held + kHeldFront;
  for (const SummaryField* f = c->fields; f != nullptr; f = f->next) {
    const int32_t valueLength = f->accumulatedPresent != 0 ? f->accumulatedLength : 0;
    const HeldValue v{f->count,   f->keptWeight,         f->length,
                      f->lengthAfter, valueLength, f->accumulatedPresent,
                      f->accumulatedHeld, f->placeFixed};
    std::memcpy(at, &v, sizeof v);
    unsigned char* value = valueInTail(f) ? tail : at + sizeof v;
    if (valueLength > 0) std::memcpy(value, f->accumulated, static_cast<size_t>(valueLength));
    if (valueInTail(f)) tail += valueLength;
    at += heldValueBytes(f);
  }
  return true;
}

// Reads the held values of held and its tail one field after the other: each field's part and
// where its value is.
template <class Read>
void readHeld(SummaryControl* c, const unsigned char* held, const unsigned char* tail, Read read) {
  const unsigned char* at = held + kHeldFront;
  for (SummaryField* f = c->fields; f != nullptr; f = f->next) {
    HeldValue v{};
    std::memcpy(&v, at, sizeof v);
    const unsigned char* value = valueInTail(f) ? tail : at + sizeof v;
    read(f, v, value);
    if (valueInTail(f)) tail += v.valueLength;
    at += heldValueBytes(f);
  }
}

// Gives each field the group's accumulated value held for it, and with lengths its length in
// the group's first record as well.
void restoreHeld(SummaryControl* c, const unsigned char* held, const unsigned char* tail,
                 bool lengths) {
  readHeld(c, held, tail, [lengths](SummaryField* f, const HeldValue& v, const unsigned char* value) {
    f->count = v.count;
    f->keptWeight = v.weight;
    if (lengths) {
      f->length = v.length;
      f->placeFixed = v.placeFixed;
    }
    f->lengthAfter = v.lengthAfter;
    f->accumulatedPresent = v.present;
    f->accumulatedHeld = v.held;
    f->accumulatedLength = v.valueLength;
    if (v.valueLength > 0) std::memcpy(f->accumulated, value, static_cast<size_t>(v.valueLength));
  });
}

// Opens the group of the record open with its held values, as take opens it with the record's
// own; the fields' places stay those take found last (the fold reads none).
void openHeld(SummaryControl* c, const unsigned char* held, const unsigned char* tail,
              unsigned char* open) {
  c->openRecord = open;
  c->changed = 0;
  c->growth = 0;
  c->state->summaryOpen = 1;
  c->expansionBuffer.largestFolded = nullptr;
  c->expansionBuffer.largestFoldedLength = 0;
  c->refusedForCount = 0;
  restoreHeld(c, held, tail, true);
}

// Takes another group's held values as the values of a record being folded: its sums with their
// counts, its width once written as the width a value it gives brings along.
void newFromHeld(SummaryControl* c, const unsigned char* held, const unsigned char* tail) {
  readHeld(c, held, tail, [](SummaryField* f, const HeldValue& v, const unsigned char* value) {
    f->newPresent = v.present;
    f->newHeld = v.held;
    f->newCount = v.count;
    f->newWeight = v.weight;
    f->newFieldLength = v.lengthAfter;
    f->newLength = v.valueLength;
    if (v.valueLength > 0) std::memcpy(f->newValue, value, static_cast<size_t>(v.valueLength));
  });
}

// Decides and accepts the fold of the values taken into the open group, kept in held: 1 folded,
// 3 refused, 4 when its tail is too short (nothing kept; the fold done again with the tail
// *needed bytes long folds the same).
int foldIntoHeld(SummaryControl* c, unsigned char* held, unsigned char* tail, int32_t* needed) {
  if (!decideFold(c)) return 3;
  accept(c);
  return keepHeld(c, held, tail, tailLengthOf(held), needed) ? 1 : kVhsumHeldTailShort;
}

// The summary's fields and expansion area made ready, then the overflow handler pushed: held
// values fold as a batch does.
struct HeldScope {
  OverflowWatch watch{};
  ErrorFrame frame{};
  explicit HeldScope(SummaryControl* c) {
    stateOf(c);
    if (c->someFieldNotAtFixedPosition != 0) prepareFieldsWithoutPlace(c);
    frame.owner = &watch;
    vherrframe_push(vhsum_overflow_handler, &frame);
  }
  ~HeldScope() { vherrframe_pop(); }
  HeldScope(const HeldScope&) = delete;
  HeldScope& operator=(const HeldScope&) = delete;
};

}  // namespace

int32_t vhsum_held_length(const SummaryControl* control) {
  int32_t bytes = kHeldFront;
  for (const SummaryField* f = control->fields; f != nullptr; f = f->next)
    bytes += heldValueBytes(f);
  return bytes;
}

int32_t vhsum_held_tail_length(const unsigned char* held) { return tailLengthOf(held); }

void vhsum_set_held_tail_length(unsigned char* held, int32_t bytes) {
  std::memcpy(held + kTailLengthAt, &bytes, sizeof bytes);
}

int vhsum_hold_record(SummaryControl* control, unsigned char* record, unsigned char* held,
                      unsigned char* tail, int32_t tailLength, int32_t* needed) {
  HeldScope scope(control);
  held[0] = 0;
  vhsum_set_held_tail_length(held, tailLength);
  int kept = 1;
  if (extractValues(control, record) == Taken::kAll) {
    take(control, record);
    if (!keepHeld(control, held, tail, tailLength, needed)) kept = kVhsumHeldTailShort;
  }
  control->state->summaryOpen = 0;
  return kept;
}

int vhsum_fold_held(SummaryControl* control, unsigned char* held, unsigned char* open,
                    unsigned char* tail, unsigned char* record, int32_t* needed) {
  if (!heldTaken(held)) return 0;
  HeldScope scope(control);
  int folded = 0;
  openHeld(control, held, tail, open);
  if (extractValues(control, record) == Taken::kAll)
    folded = foldIntoHeld(control, held, tail, needed);
  control->state->summaryOpen = 0;
  return folded;
}

int vhsum_fold_held_values(SummaryControl* control, unsigned char* held, unsigned char* open,
                           unsigned char* tail, const unsigned char* other,
                           const unsigned char* otherTail, int32_t* needed) {
  if (!heldTaken(held) || !heldTaken(other)) return 0;
  HeldScope scope(control);
  openHeld(control, held, tail, open);
  newFromHeld(control, other, otherTail);
  const int folded = foldIntoHeld(control, held, tail, needed);
  control->state->summaryOpen = 0;
  return folded;
}

unsigned char* vhsum_write_held(SummaryControl* control, const unsigned char* held,
                                unsigned char* open, const unsigned char* tail) {
  if (!heldTaken(held)) return open;
  HeldScope scope(control);
  // The fields' places in the record, then the group's values.
  if (extractValues(control, open) != Taken::kAll) vhinterr("VHSUM", 33);
  take(control, open);
  restoreHeld(control, held, tail, false);
  control->changed = 1;
  return writeSummary(control);
}

void vhsum_held_written(SummaryControl* control) {
  if (control->expansionArea != nullptr) resetExpansionArea(control);
}

namespace {

// The largest stretch of the load's memory that holds no record or entry, from an 8-byte
// boundary: its extra area, the key address table behind its entries, and (when it is free)
// the record area behind the last record.
void loadRoom(const RecordStorageArea* load, bool recordTailFree, unsigned char** room,
              int64_t* bytes) {
  struct Stretch {
    unsigned char* start;
    unsigned char* end;
  };
  auto* table = reinterpret_cast<unsigned char*>(load->tableStart);
  const Stretch stretches[3] = {
      {load->extraStart, load->extraStart + std::max<int64_t>(load->extraBytes, 0)},
      {table + sizeof(KeyAddress) * load->entryCount,
       table + sizeof(KeyAddress) * load->tableCapacity},
      {recordTailFree ? load->recordCursor : nullptr,
       recordTailFree ? load->areaStart + load->recordBytes : nullptr}};
  *room = nullptr;
  *bytes = 0;
  for (const Stretch& s : stretches) {
    if (s.start == nullptr) continue;
    auto* start = reinterpret_cast<unsigned char*>(
        (reinterpret_cast<uintptr_t>(s.start) + 7) & ~uintptr_t{7});
    if (s.end - start > *bytes) {
      *room = start;
      *bytes = s.end - start;
    }
  }
}

// Lays the expansion buffer over the load's free memory for phase 1's fold of the load, with the
// slot size of the buffer it replaces (the merge's, which the caller keeps aside).
void vh_summary_pass_buffer(SummaryControl* c, const RecordStorageArea* load,
                            bool recordTailFree) {
  const int32_t slotSize = c->expansionBuffer.slotSize;
  unsigned char* room = nullptr;
  int64_t bytes = 0;
  loadRoom(load, recordTailFree, &room, &bytes);
  vhsumexp_make_template(&c->expansionBuffer, 1, slotSize);
  vhsumexp_place(&c->expansionBuffer, room, room, bytes);
  c->growsInLoad = 1;
}

// Puts the merge's expansion buffer aside and lays one over the load's free memory while phase
// 1 folds the load; the merge's comes back however the fold ends.
class LoadRoomScope {
 public:
  LoadRoomScope(SummaryControl* c, const RecordStorageArea* load, bool recordTailFree) : c_(c) {
    if (c->someFieldNotAtFixedPosition == 0 || c->variable == 0) return;
    prepareFieldsWithoutPlace(c);  // the merge's area first: it is made once, not per load
    merge_ = c->expansionBuffer;
    vh_summary_pass_buffer(c, load, recordTailFree);
  }
  ~LoadRoomScope() {
    if (c_->growsInLoad == 0) return;
    c_->expansionBuffer = merge_;
    c_->growsInLoad = 0;
  }
  LoadRoomScope(const LoadRoomScope&) = delete;
  LoadRoomScope& operator=(const LoadRoomScope&) = delete;

 private:
  SummaryControl* c_;
  SummaryExpansionBuffer merge_{};
};

// Phase 1 is over with the load however its fold ends.
class Phase1Scope {
 public:
  explicit Phase1Scope(SummaryControl* c) : c_(c) { c->inPhase1 = 1; }
  ~Phase1Scope() { c_->inPhase1 = 0; }
  Phase1Scope(const Phase1Scope&) = delete;
  Phase1Scope& operator=(const Phase1Scope&) = delete;

 private:
  SummaryControl* c_;
};

}  // namespace

void vhsum_summarize_load(RecordStorageArea* load, const KeyCompareContext* keys,
                          bool recordTailFree) {
  SummaryControl* summary = vhsum_current_control();
  if (summary == nullptr || summary->integratedSummary == 0) return;
  // Averages fold here only where the records carry their counts and sums to the merge.
  if (summary->hasAverage != 0 && summary->averageSlot == 0) return;
  int32_t pending = 0;
  Phase1Scope phase1(summary);
  LoadRoomScope room(summary, load, recordTailFree);
  vhsum_summarize_batch(summary, keys, load->tableStart, &load->entryCount, load->tableStart,
                        &pending);
}

SummaryControl* vhsum_current_control() {
  RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr || control->processingInfo == nullptr) return nullptr;
  const auto* descriptor =
      static_cast<const RecordProcessingDescriptor*>(control->processingInfo->format);
  if (descriptor == nullptr || descriptor->noSummary != 0) return nullptr;
  return static_cast<SummaryControl*>(descriptor->summary);
}

int vhsum_signed_display_form(int32_t type, const void* value, int32_t length, char* out,
                              int32_t* outLength) {
  constexpr int32_t kLongestHub = 63;
  const int32_t hub = type == kTypeTrailingSeparate ? length : length + 1;
  if (length < 1 || hub > kLongestHub) return 0;
  ConversionStatus status = vh_private_conversion_status();
  ConversionRoutine toSeparate = vhcvfix(type, length, kTypeLeadingSeparate, hub);
  if (toSeparate == nullptr || toSeparate(value, length, out, hub, &status) != kConversionSuccess) {
    return 0;
  }
  if (out[0] == ' ') out[0] = '+';
  *outLength = hub;
  return 1;
}

template <int32_t Type>
int vhsum_compare_signed_display(const void* a, int32_t aLength, const void* b, int32_t bLength) {
  char x[64];
  char y[64];
  int32_t xLength = 0;
  int32_t yLength = 0;
  vhsum_signed_display_form(Type, a, aLength, x, &xLength);
  vhsum_signed_display_form(Type, b, bLength, y, &yLength);
  return vh_compare_separate_sign(x, xLength, y, yLength);
}

template int vhsum_compare_signed_display<kTypeLeadingEmbedded>(const void*, int32_t, const void*,
                                                                int32_t);
template int vhsum_compare_signed_display<kTypeTrailingSeparate>(const void*, int32_t, const void*,
                                                                 int32_t);
template int vhsum_compare_signed_display<kTypeTrailingEmbedded>(const void*, int32_t, const void*,
                                                                 int32_t);
template int vhsum_compare_signed_display<kTypeTrailingEmbedded2>(const void*, int32_t,
                                                                  const void*, int32_t);
template int vhsum_compare_signed_display<kTypeLeadingEmbedded2>(const void*, int32_t,
                                                                 const void*, int32_t);
