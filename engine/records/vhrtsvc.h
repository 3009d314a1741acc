// Services of the sort core, record I/O and task control that the call interface frame calls.
#pragma once

#include <cstdio>

struct MessageRecord;
struct MessageRepeatLimit;

// 1 when the calling thread is the invocation's master thread. Internal error "VHISMAST" 2 when
// the workers are processes.
int vhismast();
// Writes the end-of-run message (0 ABORT, 380 TERMI, 59 COMPL) when the message control asks for
// end messages.
void vhmsg_end_of_run(int number, MessageRecord* associated);
// Closes and unlinks the invocation's temporary files.
void vhtmpf_cleanup();
// Ends an aggregation in progress (failed-call clean-up).
void vhagg_end_in_progress();
// Under the message-output lock applies the repetition limit to a chain and writes its text,
// formatted by the invocation's formatter for the product, to the stream: a limit of -2 always
// writes; at the limit messages 489 and 490 stand in for it; past it nothing is written.
void vhmsg_issue_limited(FILE* stream, int productKey, MessageRepeatLimit* limit,
                         MessageRecord* chain);
