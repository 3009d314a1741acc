// Message records and message issue; see vhperr.h.
#include "engine/api/vhperr.h"
#include "engine/api/vhquiet.h"

#include <cstdio>
#include <cstring>

#include "common/MessageFormatting/DefinitionErrorProcessor.h"
#include "common/MessageFormatting/DuplicateSuppressingMessageProcessor.h"
#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhversion.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhhexfmt.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhtty.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/records/vhrtsvc.h"

namespace {

// A private copy from the general area; no memory is an abnormal end.
void* copyBytes(const void* data, int64_t length, int64_t extra) {
  void* copy = vhgtmef_try(length + extra);
  if (copy == nullptr) vhabsgnl(84);
  std::memcpy(copy, data, length);
  return copy;
}

void perrFreeBlock(const void* block) {
  void* pointer = const_cast<void*>(block);
  vhfrmef(&pointer);
}

MessageInsert* nextSlot(MessageRecord* record, const char* traceId) {
  // Hands out the slot without counting it. The caller raises insertCount once the slot is filled,
  // so vhmsg_free_chain does not look at a half-filled one.
  if (record->insertCount >= kMaxInserts) vhinterr(traceId, 2);
  return &record->inserts[record->insertCount];
}

// 1 while the calling thread holds its messages back (vhmsg_hold_messages), 2 once it held one.
thread_local int t_messagesHeld = 0;

MessageRecord* newRecord(int number, int severity) {
  if (t_messagesHeld != 0) {
    // Every message is built here first: a thread that holds them back stops its work instead.
    t_messagesHeld = 2;
    throw HeldMessage{};
  }
  auto* record = static_cast<MessageRecord*>(vhgtmef_try(sizeof(MessageRecord)));
  // Ends the work at once, since a message about missing memory would itself need a record from
  // here.
  if (record == nullptr) vhabsgnl(84);
  // The zeroes give insertCount 0 and a null next, which filling, linking and freeing the record
  // rely on.
  std::memset(static_cast<void*>(record), 0, sizeof(MessageRecord));
  record->number = number;
  record->severity = severity;
  return record;
}

void addInserts(MessageRecord* record, int count, va_list inserts, bool copying) {
  for (int i = 0; i < count; ++i) {
    // Each insert is exactly three arguments: an int type, a pointer and an int length. A length
    // passed as a wider integer would break the reading of the list.
    int type = va_arg(inserts, int);
    const void* pointer = va_arg(inserts, const void*);
    int length = va_arg(inserts, int);
    if (copying) {
      vheiarg(record, type, pointer, length);
    } else {
      vheitarg(record, type, pointer, length);
    }
  }
}

ThreadBlock* perrThreadBlock() { return vhinvocation_context_for_thread(); }

}  // namespace

// Text, location and pointer inserts keep the caller's address with owned 0, so those bytes must
// outlive the record. Integers are read into the slot, and the types that need converting get a
// block the record owns.
void vheitarg(MessageRecord* record, int type, const void* pointer, int length) {
  MessageInsert* slot = nextSlot(record, "VHEITARG");
  slot->type = type;
  slot->owned = 0;
  slot->length = length;
  switch (type) {
    case kInsertText:
    case kInsertLocation:
    case kInsertPointer:
      slot->pointer = pointer;
      break;
    case kInsertInteger:
    case kInsertSystemError:
    case kInsertFileStatus:
    case kInsertIsamError:
      // The length is the integer's width in bytes and has to match what pointer addresses; an
      // 8-byte value is cut to its lower 32 bits.
      switch (length) {
        case 1: slot->value = *static_cast<const int8_t*>(pointer); break;
        case 2: slot->value = *static_cast<const int16_t*>(pointer); break;
        case 4: slot->value = *static_cast<const int32_t*>(pointer); break;
        case 8: slot->value = static_cast<int32_t>(*static_cast<const int64_t*>(pointer)); break;
        default: vhinterr("VHEITARG", 1);
      }
      break;
    case kInsertHex: {
      char* text = nullptr;
      int textLength = 0;
      vhhex_literal_text(pointer, length, &text, &textLength);
      slot->type = kInsertText;
      slot->pointer = text;
      slot->length = textLength;
      slot->owned = 1;
      break;
    }
    case kInsertDouble:
      // A length of 0 or less means there is no double to read; the pointer is kept as a text
      // insert with that length.
      if (length <= 0) {
        slot->type = kInsertText;
        slot->pointer = pointer;
      } else {
        auto* text = static_cast<char*>(vhgtmef(33));
        // Up to 15 significant digits, so 0.1 becomes "0.1". The longest results, such as
        // -1.23456789012345e-308, have 22 characters and fit the block.
        int n = std::snprintf(text, 33, "%.15g", *static_cast<const double*>(pointer));
        if (n > 32) n = 32;
        slot->type = kInsertText;
        slot->pointer = text;
        slot->length = n;
        slot->owned = 1;
      }
      break;
    case kInsertLine: {
      // A negative length counts as 0. The block then still holds the terminating NUL, so a line
      // insert is owned even when empty.
      int n = length > 0 ? length : 0;
      auto* text = static_cast<char*>(vhgtmef(n + 1));
      if (n > 0) std::memcpy(text, pointer, n);
      text[n] = '\0';
      slot->pointer = text;
      slot->length = n;
      slot->owned = 1;
      break;
    }
    default:
      vhinterr("VHEITARG", 2);
  }
  ++record->insertCount;
}

// Adds an insert that no longer needs the caller's buffers: texts and locations are copied here,
// and vheitarg reads or converts the others. The exception is a pointer insert, which stays the
// caller's address.
void vheiarg(MessageRecord* record, int type, const void* pointer, int length) {
  if (type == kInsertText) {
    MessageInsert* slot = nextSlot(record, "VHEIARG");
    slot->type = kInsertText;
    slot->length = length;
    slot->owned = 0;
    slot->pointer = nullptr;
    // An empty text gets no block and stays unowned with a null pointer, so copying and freeing a
    // chain pass over it.
    if (length > 0) {
      slot->pointer = copyBytes(pointer, length, 0);
      slot->owned = 1;
    }
    ++record->insertCount;
  } else if (type == kInsertLocation) {
    MessageInsert* slot = nextSlot(record, "VHEIARG");
    const auto* source = static_cast<const MessageLocation*>(pointer);
    // Copies the structure first, then gives it its own copies of the two texts. A text of length
    // 0 keeps the source's pointer, which is harmless because vhmsg_free_chain frees these texts
    // only when their length is above 0.
    auto* copy = static_cast<MessageLocation*>(copyBytes(source, sizeof(MessageLocation), 0));
    if (source->sourceNameLength > 0) {
      copy->sourceName = static_cast<const char*>(
          copyBytes(source->sourceName, source->sourceNameLength, 0));
    }
    if (source->lineTextLength > 0) {
      copy->lineText =
          static_cast<const char*>(copyBytes(source->lineText, source->lineTextLength, 0));
    }
    slot->type = kInsertLocation;
    slot->pointer = copy;
    slot->length = length;
    slot->owned = 1;
    ++record->insertCount;
  } else if (type == kInsertInteger || type == kInsertSystemError || type == kInsertFileStatus ||
             type == kInsertIsamError || type == kInsertPointer || type == kInsertHex ||
             type == kInsertDouble || type == kInsertLine) {
    // Tested here as well, so that a full record is reported under this method's id and not under
    // VHEITARG.
    if (record->insertCount >= kMaxInserts) vhinterr("VHEIARG", 2);
    vheitarg(record, type, pointer, length);
  } else {
    vhinterr("VHEIARG", 1);
  }
}

MessageRecord* vhmsg_new_record(int number, int severity, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  MessageRecord* record = vhmsg_build_v(number, severity, count, inserts);
  va_end(inserts);
  return record;
}

MessageRecord* vhmsg_build_v(int number, int severity, int count, va_list inserts) {
  MessageRecord* record = newRecord(number, severity);
  va_list copy;
  // addInserts uses up the list it reads; working on a copy leaves the caller's list at its start.
  va_copy(copy, inserts);
  addInserts(record, count, copy, true);
  va_end(copy);
  return record;
}

MessageRecord* vhmsg_queue_v(int number, int severity, int count, va_list inserts) {
  MessageRecord* record = vhmsg_build_v(number, severity, count, inserts);
  ThreadBlock* block = perrThreadBlock();
  // New records go to the front, so the pending list runs from the latest message to the oldest.
  // The record returned still belongs to that list.
  record->next = block->pending;
  block->pending = record;
  return record;
}

MessageRecord* vhmsg_queue(int number, int severity, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  MessageRecord* head = vhmsg_queue_v(number, severity, count, inserts);
  va_end(inserts);
  return head;
}

namespace {

// A text line of the reader may hold several lines of the task (a program's text is one such
// line): the message shows the line the column falls in, with the column counted within it, and
// copies only that line, so each message costs the length of its own line, not of the text.
void narrowToLine(MessageLocation* place) {
  if (place->lineText == nullptr || place->lineTextLength <= 0) return;
  const char* text = place->lineText;
  const int length = place->lineTextLength;
  // Columns count from 1. For the text "ab\ncde" and column 5, at is 4, start moves back to 3 and
  // end runs to 6, so the line becomes "cde" with length 3 and column 2.
  int at = place->column > 1 ? place->column - 1 : 0;
  // A column past the end is treated as the end of the text, which keeps both scans inside it.
  if (at > length) at = length;
  int start = at;
  while (start > 0 && text[start - 1] != '\n') --start;
  int end = at;
  while (end < length && text[end] != '\n') ++end;
  if (start == 0 && end == length) return;
  place->lineText = text + start;
  place->lineTextLength = end - start;
  place->column -= start;
}

}  // namespace

void vhperr_v(int number, int severity, const TokenLocation* location, int count,
              va_list inserts) {
  // Mode 0 issues nothing and mode 2 only severities from 32 up, which it raises to 1024; other
  // modes issue everything. Run mode 5 also turns 32 and above into 1024. In mode 2 a message of
  // severity 16 is dropped, while one of severity 32 ends as an error.
  int mode = vhperr_get_message_mode();
  bool issue = false;
  if (mode != 0 && severity >= 32) {
    int runMode = 0;
    vhctx_get_run_mode(&runMode);
    if (runMode == 5 || mode == 2) severity = 1024;
    issue = true;
  } else if (mode != 0 && mode != 2) {
    issue = true;
  }
  if (!issue) {
    vhperr_count_fault(severity);
    // Messages queued earlier to go out with this one are dropped together with it.
    vhmsg_discard_pending();
    return;
  }
  MessageRecord* record = newRecord(number, severity);
  MessageLocation place{};
  if (location != nullptr && vhlist_first_text_span(&place, location) == 1) {
    narrowToLine(&place);
    vheiarg(record, kInsertLocation, &place, static_cast<int>(sizeof(place)));
    // The message shows the line with its tabs as blanks, so that the pointer under it lines up.
    auto* copy = static_cast<MessageLocation*>(const_cast<void*>(record->inserts[0].pointer));
    // The blanks go into the copy vheiarg has just made, so the task's own text is not changed.
    // The location is insert 0 because nothing was added before it.
    if (copy->lineTextLength > 0) {
      auto* text = const_cast<char*>(copy->lineText);
      for (int i = 0; i < copy->lineTextLength; ++i) {
        if (text[i] == '\t') text[i] = ' ';
      }
    }
  }
  // With a location in the record one place fewer is left; nextSlot catches that case.
  if (count > kMaxInserts) vhinterr("vhperr", 191);
  va_list copy;
  va_copy(copy, inserts);
  addInserts(record, count, copy, true);
  va_end(copy);
  ThreadBlock* block = perrThreadBlock();
  record->next = block->pending;
  block->pending = record;
  // Reports this record together with whatever was already pending behind it, as one chain.
  vhperr_report_pending();
}

void vhperr(int number, int severity, const TokenLocation* location, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  vhperr_v(number, severity, location, count, inserts);
  va_end(inserts);
}

void vhperr_once(int number, int severity, const TokenLocation* location, int count, ...) {
  // Comes before the loop because texts has room for just kMaxInserts entries.
  if (count > kMaxInserts) vhinterr("vhperr", 191);
  CountedText texts[kMaxInserts];
  va_list inserts;
  va_start(inserts, count);
  for (int i = 0; i < count; ++i) {
    va_arg(inserts, int);
    // The type is skipped: an integer insert is compared by the bytes it points to, like a text.
    texts[i].data = static_cast<char*>(const_cast<void*>(va_arg(inserts, const void*)));
    texts[i].length = va_arg(inserts, int);
  }
  va_end(inserts);
  DuplicateSuppressingMessageProcessor* processor = vhctx()->duplicateSuppressor;
  if (processor != nullptr) {
    if (processor->wasIssued(number, texts, count)) return;
    // Recorded before vhperr_v decides whether to issue, so a message that the mode holds back is
    // recorded too.
    processor->recordMessage(number, texts, count);
  }
  // The first pass used up the arguments, so the list is started again for vhperr_v.
  va_start(inserts, count);
  vhperr_v(number, severity, location, count, inserts);
  va_end(inserts);
}

void vhperr_issue_once_for_text(const CountedText* name, int number) {
  InvocationContext* ctx = vhctx();
  // Without a state, a task or its processor there is no memory of earlier reports, and the
  // message is issued on every call.
  TaskDefinition* task = ctx->state != nullptr ? ctx->state->record.task : nullptr;
  DefinitionErrorProcessor* processor = task != nullptr ? task->definitionErrorProcessor : nullptr;
  if (processor != nullptr) {
    if (processor->wasReported(number, name->data, name->length)) return;
    processor->recordError(number, name->data, name->length);
  }
  vhperr(number, 32, nullptr, 1, kInsertText, name->data, name->length);
}

void vhmsg_to_terminal(int number, int count, ...) {
  MessageRecord* record = newRecord(number, 1);
  va_list inserts;
  va_start(inserts, count);
  // The inserts are borrowed, not copied: the record is printed and freed before this method
  // returns, while the caller's arguments still exist.
  addInserts(record, count, inserts, false);
  va_end(inserts);
  MessageRepeatLimit unlimited{2147483647, 0};
  // Goes straight to the terminal stream and past the channels, so no disposition or channel limit
  // applies and nothing is added to the return records.
  vhmsg_issue_limited(vhtty_stream(), 13, &unlimited, record);
  vhmsg_free_chain(record);
}

void vhperr_set_message_mode(int mode) { vhctx()->messageMode = mode; }

namespace {

thread_local int* openFaultCount = nullptr;

}  // namespace

int* vhperr_count_faults(int* count) {
  int* before = openFaultCount;
  // Only the address is kept, so the counter must live until the previous one is put back with the
  // returned pointer.
  openFaultCount = count;
  return before;
}

int vhperr_count_fault(int severity) {
  if (openFaultCount == nullptr) return 0;
  // Lower severities are not counted, yet the result is still 1: it tells that a counter is open,
  // not that it went up.
  if (severity >= 32) ++*openFaultCount;
  return 1;
}

int vhperr_get_message_mode() { return vhctx()->messageMode; }

QuietChecks::QuietChecks(int* count)
    : before_(vhperr_count_faults(count)), mode_(vhperr_get_message_mode()) {
  // From here vhperr_v issues nothing and only adds faults of severity 32 or more to the count.
  vhperr_set_message_mode(0);
}

// Puts back what the constructor found, so nested objects work as long as they end in reverse
// order.
QuietChecks::~QuietChecks() {
  vhperr_set_message_mode(mode_);
  vhperr_count_faults(before_);
}

void vhperr_report_pending() {
  MessageRecord* first = vhmsg_first_pending();
  if (first == nullptr) return;
  // Exactly 1024 leaves through the raise; other severities go to a channel through vhrptex.
  if (first->severity == 1024) vhperr_raise_pending();
  vhrptex();
}

MessageRecord* vhmsg_first_pending() { return perrThreadBlock()->pending; }

void vhmsg_discard_pending() { vhmsg_free_chain(vhmsg_take_pending()); }

void vhmsg_push_pending(MessageRecord** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  // The whole chain goes in front in its own order: pushing A, B onto a pending C gives A, B, C.
  // The caller's pointer is then cleared, as the list owns the records.
  MessageRecord* last = *chain;
  while (last->next != nullptr) last = last->next;
  ThreadBlock* block = perrThreadBlock();
  last->next = block->pending;
  block->pending = *chain;
  *chain = nullptr;
}

void vhmsg_append_pending(MessageRecord* chain) {
  ThreadBlock* block = perrThreadBlock();
  // Following the address of each link handles an empty list without a special case. Unlike
  // vhmsg_push_pending, this leaves the caller's pointer set although the records now belong to
  // the list.
  MessageRecord** link = &block->pending;
  while (*link != nullptr) link = &(*link)->next;
  *link = chain;
}

MessageRecord* vhmsg_take_pending() {
  ThreadBlock* block = perrThreadBlock();
  MessageRecord* chain = block->pending;
  // Emptying the list hands the records to the caller, who has to free them or queue them again.
  block->pending = nullptr;
  return chain;
}

MessageRecord* vhmsg_pop_pending() {
  ThreadBlock* block = perrThreadBlock();
  MessageRecord* first = block->pending;
  if (first != nullptr) {
    block->pending = first->next;
    // Cut off from the rest, so that freeing this record does not free the messages still pending.
    first->next = nullptr;
  }
  return first;
}

MessageRecord* vhmsg_copy_chain(const MessageRecord* chain) {
  MessageRecord* first = nullptr;
  MessageRecord** link = &first;
  for (; chain != nullptr; chain = chain->next) {
    MessageRecord* copy = newRecord(chain->number, chain->severity);
    *copy = *chain;
    copy->next = nullptr;
    for (int i = 0; i < copy->insertCount; ++i) {
      MessageInsert& insert = copy->inserts[i];
      // The assignment above also copied the insert pointers. Each owned one needs a block of its
      // own, or both chains would free the same memory; borrowed ones may stay shared.
      if (insert.owned == 0) continue;
      if (insert.type == kInsertLocation) {
        const auto* source = static_cast<const MessageLocation*>(insert.pointer);
        auto* place = static_cast<MessageLocation*>(copyBytes(source, sizeof(MessageLocation), 0));
        if (source->sourceNameLength > 0) {
          place->sourceName = static_cast<const char*>(
              copyBytes(source->sourceName, source->sourceNameLength, 0));
        }
        if (source->lineTextLength > 0) {
          place->lineText =
              static_cast<const char*>(copyBytes(source->lineText, source->lineTextLength, 0));
        }
        insert.pointer = place;
      } else {
        // Lines carry a terminating NUL after their length; other texts do not.
        const int length = insert.length > 0 ? insert.length : 0;
        const int size = insert.type == kInsertLine ? length + 1 : length;
        // With nothing to copy, the pointer still refers to the source chain's block, so the copy
        // gives up both the pointer and the ownership.
        if (size == 0) {
          insert.pointer = nullptr;
          insert.owned = 0;
        } else {
          insert.pointer = copyBytes(insert.pointer, size, 0);
        }
      }
    }
    *link = copy;
    link = &copy->next;
  }
  return first;
}

void vhmsg_free_chain(MessageRecord* chain) {
  while (chain != nullptr) {
    // Read before the record is freed, as the link lies inside it.
    MessageRecord* next = chain->next;
    for (int i = 0; i < chain->insertCount; ++i) {
      MessageInsert& insert = chain->inserts[i];
      if (insert.owned == 0) continue;
      if (insert.type == kInsertLocation) {
        const auto* place = static_cast<const MessageLocation*>(insert.pointer);
        // The texts go first because their addresses are in the structure freed below; the length
        // tests match those used when the copies were made.
        if (place->sourceNameLength > 0) perrFreeBlock(place->sourceName);
        if (place->lineTextLength > 0) perrFreeBlock(place->lineText);
      }
      perrFreeBlock(insert.pointer);
    }
    perrFreeBlock(chain);
    chain = next;
  }
}

// Either setting wipes out an earlier 2, so vhmsg_held_back has to be asked before this is called
// again.
void vhmsg_hold_messages(int on) { t_messagesHeld = on != 0 ? 1 : 0; }

int vhmsg_held_back() { return t_messagesHeld == 2 ? 1 : 0; }
