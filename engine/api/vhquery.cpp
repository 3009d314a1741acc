// Operator queries; see vhquery.h.
#include "engine/api/vhquery.h"

#include <signal.h>

#include <cctype>
#include <cstdarg>
#include <cstring>

#include "common/ResourceInterlude/MessageCatalogue.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhtty.h"
#include "engine/api/vhwarn.h"
#include "engine/records/vhrtsvc.h"

namespace {

// Runs a terminal dialogue about one pending message and returns the key of the chosen reply. The
// reply table hangs off the invocation context and is created by whichever comes first, an added
// reply, an added message or the dialogue itself. Replies and messages therefore have to be added
// before the query runs, and they serve that query only, because vhquery_run frees the table at
// its end. The dialogue repeats until a reply stands, while a failure among the few it handles
// ends it with 0 and a warning.
ReplyTable*& tableSlot() { return vhctx()->replyTable; }

void addEntry(ReplyTable* table, int key, int textId, int matchOffsetId) {
  if (table->count >= 10) vhinterr("VHRCVRX", 1);
  ReplyEntry& entry = table->entries[table->count++];
  entry.key = key;
  // Goes in as the buffer size; the stored length is measured from the text afterwards.
  int length = static_cast<int>(sizeof entry.text);
  resource_text_get(textId, entry.text, &length);
  entry.textLength = static_cast<int32_t>(std::strlen(entry.text));
  entry.textStart = entry.text;
  const int offset = resource_text_get_number(matchOffsetId);
  // An offset outside the text falls back to its first character: with a 6-character text, offset
  // 5 selects the last character and offset 6 selects the first.
  entry.match = entry.text + (offset >= 0 && offset < entry.textLength ? offset : 0);
}

// The table of the next query, made with the built-in replies on first use.
ReplyTable* replyTable() {
  ReplyTable*& table = tableSlot();
  if (table == nullptr) {
    table = static_cast<ReplyTable*>(vhgtmef(sizeof(ReplyTable)));
    std::memset(table, 0, sizeof *table);
    int offered = 0;
    int value = 0;
    vhmsgctl_suspend_flags(&offered, &value);
    // The suspend reply is listed only when the suspend flags offer it, so the table starts with
    // three entries or two.
    if (offered != 0) addEntry(table, 2, 10005, 10006);
    addEntry(table, -1, 10001, 10002);
    addEntry(table, 1, 10003, 10004);
  }
  return table;
}

void freeTable() {
  ReplyTable*& table = tableSlot();
  if (table == nullptr) return;
  // The table owns the extra messages, so they go before the block that holds their chain.
  vhmsg_free_chain(table->extraMessages);
  void* block = table;
  vhfrmef(&block);
  table = nullptr;
}

void writeMessage(int number) { vhmsg_to_terminal(number, 0); }

void writeChain(MessageRecord* chain) {
  if (chain == nullptr) return;
  // A fresh limit at the 32-bit maximum on each call keeps repetition from suppressing the
  // dialogue's text.
  MessageRepeatLimit unlimited{2147483647, 0};
  vhmsg_issue_limited(vhtty_stream(), 13, &unlimited, chain);
}

// The reply whose match letter equals c (letters compared as upper case); 0 for none.
int replyFor(const ReplyTable* table, int c) {
  const int wanted = std::toupper(static_cast<unsigned char>(c));
  // The first match wins, so an added reply sharing a letter with a built-in one is not reached by
  // that letter.
  for (int i = 0; i < table->count; ++i) {
    if (std::toupper(static_cast<unsigned char>(*table->entries[i].match)) == wanted) {
      return table->entries[i].key;
    }
  }
  return 0;
}

int dialogue(MessageRecord* query) {
  int severity = query->severity;
  MessageChannel* channel = severity == 1    ? vhmsgctl_info_channel()
                            : severity == 2  ? vhmsgctl_warning_channel()
                            : severity == 1024 ? vhmsgctl_error_channel()
                                               : nullptr;
  // Severities 1, 2 and 1024 take their code from the matching channel; any other has no channel
  // and gets a plain code. The call receives the local severity, so the record's own field is not
  // changed through it.
  query->callCode = channel != nullptr ? vhmsg_channel_code(channel, query->number, &severity)
                                       : vhperr_make_code(query->number, severity);
  writeChain(query);
  ReplyTable* table = replyTable();
  table->active = 1;
  writeChain(table->extraMessages);
  int reply = 0;
  while (reply == 0) {
    writeMessage(546);
    for (int i = 0; i < table->count; ++i) {
      vhtty_write(table->entries[i].textStart, table->entries[i].textLength, 32);
    }
    char prompt[64];
    int promptLength = static_cast<int>(sizeof prompt);
    resource_text_get(10009, prompt, &promptLength);
    vhtty_write(prompt, static_cast<int>(std::strlen(prompt)), 0);
    char answer[2];
    const int read = vhtty_read_reply(answer, 1);
    writeMessage(406);
    // An empty line or an unknown letter gives 0, which shows the replies and the prompt again.
    reply = read > 0 ? replyFor(table, answer[0]) : 0;
    if (reply == 1) {
      writeMessage(542);
    } else if (reply == -1) {
      // A declined confirmation resets the reply to 0, so the operator is asked again instead of
      // aborting.
      if (vhcfirm() == 0) reply = 0;
      writeMessage(406);
    } else if (reply == 2) {
      writeMessage(549);
      writeMessage(550);
      // Process id 0 signals the caller's whole process group, not just this process. On success
      // the reply stays 2, which ends the loop.
      if (kill(0, SIGTSTP) != 0) {
        const int error = errno;
        MessageRecord* warning = vhmsg_new_record(541, 2, 1, kInsertSystemError, &error, 4);
        writeChain(warning);
        vhmsg_free_chain(warning);
        // Once suspending has failed the reply is dropped, so the next round no longer offers it.
        vhquery_remove_reply(2);
        reply = 0;
      } else {
        writeMessage(406);
        writeMessage(542);
      }
    }
  }
  table->active = 0;
  return reply;
}

}  // namespace

int vhcfirm() {
  char prompt[64];
  int promptLength = static_cast<int>(sizeof prompt);
  resource_text_get(10010, prompt, &promptLength);
  vhtty_write(prompt, static_cast<int>(std::strlen(prompt)), 0);
  char yes[8];
  int yesLength = static_cast<int>(sizeof yes);
  resource_text_get(10012, yes, &yesLength);
  // The comparison below looks at one character, so a longer or empty confirmation text is an
  // internal error.
  if (std::strlen(yes) != 1) vhinterr("vhcfirm", 133);
  char answer[2];
  if (vhtty_read_reply(answer, 1) == 0) return 1;  // an empty line confirms
  // Only the answer is converted to upper case, so the confirmation text must itself be an
  // upper-case letter for a typed letter to match.
  return std::toupper(static_cast<unsigned char>(answer[0])) == yes[0] ? 1 : 0;
}

int vhquery_run() {
  // Taking the chain off the pending list makes this function its owner; it is freed below even
  // when no dialogue takes place.
  MessageRecord* query = vhmsg_take_pending();
  int reply = 0;
  if (query != nullptr && vhtty_interactive() != 0) {
    ErrorFrame frame{};
    vherrframe_guard(
        frame,
        [](ErrorFrame*, int*) {
          MessageRecord* pending = vhmsg_first_pending();
          const int number = pending != nullptr ? pending->number : 0;
          // Only failures 381 to 383 are caught here; any other is declined and left to outer
          // frames.
          return number == 381 || number == 382 || number == 383 ? kFrameJump : kFrameDecline;
        },
        nullptr, [&] { reply = dialogue(query); },
        [&] {
          vhmsg_discard_pending();
          reply = 0;
          // The jump skips the end of the dialogue, so the active mark has to be cleared here.
          if (tableSlot() != nullptr) tableSlot()->active = 0;
          vhperr_warn(385, 0);
        });
  }
  vhmsg_free_chain(query);
  freeTable();
  return reply;
}

int vhperr_query_operator(int number, int severity, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  // Building and queuing the message is per thread; the lock is not held while the operator is
  // asked, so other threads' messages are not held up for as long as the answer takes.
  vhmsgout_lock();
  vhmsg_queue_v(number, severity, count, inserts);
  vhmsgout_unlock();
  va_end(inserts);
  return vhquery_run();
}

void vhquery_add_reply(int key, int textId, int matchOffsetId) {
  ReplyTable* table = replyTable();
  if (table->count >= 10) vhinterr("VHRCVRX", 1);
  // Keys -5 to 5 are reserved, which also keeps an added key from being 0, the value for no reply.
  // With three built-in replies in the ten slots, seven can be added.
  if (key >= -5 && key <= 5) vhinterr("VHRCVRX", 2);
  for (int i = 0; i < table->count; ++i) {
    if (table->entries[i].key == key) vhinterr("VHRCVRX", 3);
  }
  addEntry(table, key, textId, matchOffsetId);
}

void vhquery_remove_reply(int key) {
  ReplyTable* table = tableSlot();
  if (table == nullptr) return;
  for (int i = 0; i < table->count; ++i) {
    if (table->entries[i].key != key) continue;
    for (int j = i; j + 1 < table->count; ++j) {
      table->entries[j] = table->entries[j + 1];
      // The copied entry's pointers go with its own text.
      table->entries[j].textStart = table->entries[j].text;
      // Each entry's match points into its own text buffer, so it is rebuilt from the offset in
      // the source entry, which is still unshifted at this point. A match 3 characters into entry
      // 4 becomes 3 characters into entry 3.
      table->entries[j].match =
          table->entries[j].text + (table->entries[j + 1].match - table->entries[j + 1].text);
    }
    --table->count;
    return;
  }
}

void vhquery_add_message(int number, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  MessageRecord* record = vhmsg_build_v(number, 1, count, inserts);
  va_end(inserts);
  ReplyTable* table = replyTable();
  // Pushed in front, so the message added last is first in the chain; the table now owns the
  // record.
  record->next = table->extraMessages;
  table->extraMessages = record;
}
