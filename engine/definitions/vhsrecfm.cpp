// Record formats of the source and target statements, and the special keys of the call
// interface.
#include "engine/definitions/vhsrecfm.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"

namespace {

constexpr int kTokenCr = 423;
constexpr int kTokenCrlf = 425;
constexpr int kTokenLf = 511;
constexpr int kTokenStcr = 650;
constexpr int kTokenStlf = 651;

ByteText* terminatorOf(int token) {
  // The arrays are static because the ByteText keeps only a pointer to them after the return; the
  // bytes are shared by all such terminators and must not be released or changed.
  static const char kCr[] = "\r";
  static const char kCrlf[] = "\r\n";
  static const char kLf[] = "\n";
  ByteText* text = nullptr;
  vh_new_byte_text(&text);
  switch (token) {
    case kTokenCr:
    case kTokenStcr:
      text->bytes = kCr;
      text->length = 1;
      break;
    case kTokenCrlf:
      text->bytes = kCrlf;
      text->length = 2;
      break;
    case kTokenLf:
    case kTokenStlf:
      text->bytes = kLf;
      text->length = 1;
      break;
    default:
      reportInternalError("vhsrecfm", 2);
  }
  return text;
}

}  // namespace

int vhsrecfm(int reportFlag, const TokenLocation* location, uint32_t* recordFormat,
             ByteText** outTerminator, int valueKind, intptr_t value) {
  // A format may be given once. A second one returns 0 and leaves both format and terminator as
  // they were, whether or not a message is wanted.
  if (*recordFormat != kFormatNotGiven) {
    if (reportFlag != 0) vhperr(87, 32, location, 0);
    return 0;
  }
  switch (valueKind) {
    case kRecordFormatKeyword:
      *outTerminator = terminatorOf(static_cast<int>(value));
      *recordFormat = kFormatStreamTerminated;
      break;
    case kRecordFormatText: {
      // The value carries a ByteText pointer that is stored as it is, so the text must outlive the
      // description. A null pointer selects the stream format without a terminator.
      auto* text = reinterpret_cast<ByteText*>(value);
      *outTerminator = text;
      *recordFormat = text != nullptr ? kFormatStreamTerminated : kFormatStream;
      break;
    }
    // Only the format changes here; a caller that passes a terminator code has to set the
    // terminator itself.
    case kRecordFormatCode:
      *recordFormat = static_cast<uint32_t>(value);
      break;
    default:
      reportInternalError("vhsrecfm", 1);
  }
  return 1;
}

void vh_define_sequence(TaskDefinition* task, int type, uint64_t callerValue, int* outCount) {
  if (type < 1 || type > 3) vhperr_raise(415, 1024, 0);
  SpecialKey* key = nullptr;
  vh_new_special_key(&key);
  // Types 1 to 3 of the call are kept as 0 to 2.
  key->sequenceType = type - 1;
  key->callerValue = callerValue;
  int count = 0;
  // The keys are counted before the new one is linked, so numbering starts at 0: the first key is
  // K_0000 and the third K_0002.
  for (const SpecialKey* k = task->specialKeys; k != nullptr; k = k->next) ++count;
  if (task->specialKeys == nullptr) {
    task->specialKeys = key;
  } else {
    // The tail is valid whenever the list has a head, because both are set together for the first
    // key.
    task->specialKeysTail->next = key;
  }
  task->specialKeysTail = key;
  vh_special_key_name(count, key->sequenceName);
  *outCount = count;
}

// Exactly six characters are written with no terminating null, so readers must go by the length.
void vh_special_key_name(int count, char name[6]) {
  name[0] = 'K';
  name[1] = '_';
  // Only four digits fit: 10000 gives K_****, and names beyond 9999 no longer tell keys apart.
  if (count < 0 || count > 9999) {
    for (int i = 2; i < 6; ++i) name[i] = '*';
    return;
  }
  // Digits are filled from the right, which pads with zeros: 42 gives K_0042.
  for (int i = 5; i >= 2; --i) {
    name[i] = static_cast<char>('0' + count % 10);
    count /= 10;
  }
}
