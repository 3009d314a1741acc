// Operator queries at the controlling terminal: the engine shows a message and a list of replies,
// reads one line and acts on its first character.
#pragma once

#include <cstdint>

struct MessageRecord;

struct ReplyEntry {
  int32_t key;
  int32_t textLength;
  char* textStart;
  char* match;  // the letter that selects the reply
  char text[512];
};

struct ReplyTable {
  int32_t count;
  ReplyEntry entries[10];
  MessageRecord* extraMessages;  // written before the replies
  int32_t active;                // set while the dialogue runs
};

// Builds the message (inserts copied), puts it on the pending list and runs the dialogue: the
// reply key, 0 when no query took place. The message-output lock is not held while the operator
// is asked.
int vhperr_query_operator(int number, int severity, int count, ...);
// The dialogue over the pending list: the reply key, 0 when no query took place or it failed.
int vhquery_run();
// Adds a reply (keys -5 to 5 are the built-in ones) with its text and match offset resource ids.
void vhquery_add_reply(int key, int textId, int matchOffsetId);
// Removes the reply with that key; no effect when absent.
void vhquery_remove_reply(int key);
// Puts an informational message in front of the extra messages of the next query.
void vhquery_add_message(int number, int count, ...);
// The abort confirmation: 1 when the operator confirmed.
int vhcfirm();
