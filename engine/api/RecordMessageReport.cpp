// Record messages and the record dump.
#include "engine/api/RecordMessageReport.h"

#include <cstdarg>
#include <cstring>

#include "common/Generic/Utilities/MemoryDescriptor.h"
#include "common/Generic/Utilities/RecordInformation.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/VarnholtInternalRecordInformation.h"
#include "engine/fields/RecordInstance.h"

namespace {

// Shows a record in error behind the messages about it. record_message_report builds a message
// from its variable arguments, record_message_attach_record adds a description of the record, and
// record_message_issue formats the record if it is due and writes the whole chain. The dump is
// built in a stack buffer, or in an allocated block when the text is longer, and must stay in
// place until the chain is written.
constexpr int kMsgRecord = 1888;    // RECORD
constexpr int kMsgNoData = 184;
constexpr int kBytesPerLine = 24;
constexpr int kLineWidth = 79;
// Six groups of eight digits and a blank take columns 0 to 53; 24 characters from column 54 end at
// 77, which leaves column 78 for the line end.
constexpr int kCharColumn = 54;
// Enough for 1024 printable bytes or for 12 dump lines (948 characters, 288 bytes); a 13th line
// needs 1027 and so an allocated block.
constexpr int kStackDump = 1024;

// One byte outside 32 to 126, even a tab or newline, sends the whole record to the hexadecimal
// form.
bool printable(const unsigned char* bytes, int length) {
  for (int i = 0; i < length; ++i) {
    if (bytes[i] < 32 || bytes[i] > 126) return false;
  }
  return true;
}

// The record information of a raw engine record. A record that is the calling thread's current
// record is shown through the record layout bound to it (its record descriptor and that
// descriptor's analysis of the record); any other record as its bytes, since the current
// record's layout does not describe it.
VarnholtInternalRecordInformation internalInformation(const void* record, int length) {
  const RecordInstance* current = recordinstance_get_current();
  // Address and length must both match: the same buffer with another length is not taken for the
  // current record.
  if (current == nullptr || current->recordDescriptor == nullptr || current->data != record ||
      current->length != length) {
    return VarnholtInternalRecordInformation(record, length, nullptr, nullptr, 0);
  }
  return VarnholtInternalRecordInformation(
      record, length, static_cast<RecordDescriptor*>(current->recordDescriptor),
      static_cast<const ProcessedRecordInformation*>(current->processedRecordInformation), 0);
}

}  // namespace

int vhmsg_format_record_dump(const void* data, int length, char** buffer, int* size) {
  if (data == nullptr || length <= 0) {
    *size = 0;
    return kMsgNoData;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (printable(bytes, length)) {
    if (*size < length) *buffer = static_cast<char*>(vhgtmef(length));
    std::memcpy(*buffer, bytes, static_cast<size_t>(length));
    *size = length;
    return 42;
  }
  // Rounds up: 25 bytes give (25 + 23) / 24 = 2 lines, so 158 characters.
  const int lines = (length + kBytesPerLine - 1) / kBytesPerLine;
  const int needed = lines * kLineWidth;
  if (*size < needed) *buffer = static_cast<char*>(vhgtmef(needed));
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char* out = *buffer;
  // The blanks stay between the groups and in the unused part of a short last line, since the loop
  // writes only digits, characters and line ends.
  std::memset(out, ' ', static_cast<size_t>(needed));
  for (int line = 0; line < lines; ++line) {
    char* text = out + line * kLineWidth;
    for (int i = 0; i < kBytesPerLine; ++i) {
      const int at = line * kBytesPerLine + i;
      if (at >= length) break;
      // Byte 5 is the second of group 1, so 9 + 2 = column 11; byte 23 gives 45 + 6 = 51.
      const int column = (i / 4) * 9 + (i % 4) * 2;  // eight digits per group, one blank between
      text[column] = kDigits[bytes[at] >> 4];
      text[column + 1] = kDigits[bytes[at] & 15];
      text[kCharColumn + i] =
          bytes[at] >= 32 && bytes[at] <= 126 ? static_cast<char>(bytes[at]) : '.';
    }
    text[kLineWidth - 1] = line + 1 < lines ? '\n' : ' ';
  }
  *size = needed;
  return 42;
}

void record_message_issue(RecordInformation* information, int display, int unlimited,
                          MessageRecord* chain) {
  MessageChannel* channel = vhmsgctl_warning_channel();
  const bool due = information != nullptr && display != 0 &&
                   (vhmsgctl_warnings_left() > 0 || unlimited != 0) && vhmsgctl_show_record() != 0;
  char stack[kStackDump];
  char* dump = stack;
  if (due) {
    MemoryDescriptor record;
    WorkBuffer work(nullptr, 0, 0x7fffffff);
    // work is declared beside record, so whatever getRecord builds in it lasts until the dump is
    // formatted.
    information->getRecord(record, &work, 0);
    int size = kStackDump;
    if (vhmsg_format_record_dump(record.address, record.length, &dump, &size) == 42) {
      MessageRecord* message = vhmsg_new_record(kMsgRecord, 1, 1, kInsertText, dump, size);
      if (chain == nullptr) {
        chain = message;
      } else {
        // The record goes behind the last message of the chain, not just behind the first.
        MessageRecord* last = chain;
        while (last->next != nullptr) last = last->next;
        last->next = message;
      }
    }
  }
  if (chain != nullptr) vhrptei(channel, chain, unlimited);
  // dump differs from stack only when the formatter allocated a block. It is freed after the write
  // because the message's text insert points into it.
  if (dump != stack) {
    void* block = dump;
    vhfrmef(&block);
  }
}

void record_message_attach_record(const void* record, int recordLength, int display,
                                  int unlimited, MessageRecord* chain) {
  if (record == nullptr) {
    record_message_issue(nullptr, display, unlimited, chain);
    return;
  }
  VarnholtInternalRecordInformation information = internalInformation(record, recordLength);
  record_message_issue(&information, display, unlimited, chain);
}

int record_message_report(const void* record, int recordLength, int display, int unlimited,
                          int number, int severity, int count, ...) {
  MessageRecord* message = vhmsg_new_record(number, severity, 0);
  va_list inserts;
  // The arguments must be exactly count triples with type and length passed as int; a size_t
  // length would be read wrongly.
  va_start(inserts, count);
  for (int i = 0; i < count; ++i) {
    const int type = va_arg(inserts, int);
    const void* pointer = va_arg(inserts, const void*);
    const int length = va_arg(inserts, int);
    vheitarg(message, type, pointer, length);
  }
  va_end(inserts);
  record_message_attach_record(record, recordLength, display, unlimited, message);
  return 0;
}

// Runs the same getRecord step as record_message_issue but keeps only the length, as the work
// buffer ends with this call.
int record_display_length(const void* record, int recordLength, void* descriptor,
                          void* context) {
  MemoryDescriptor shown;
  WorkBuffer work(nullptr, 0, 0x7fffffff);
  VarnholtInternalRecordInformation information(
      record, recordLength, static_cast<RecordDescriptor*>(descriptor),
      static_cast<const ProcessedRecordInformation*>(context), 0);
  information.getRecord(shown, &work, 0);
  return shown.length;
}
