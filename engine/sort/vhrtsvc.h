// Services of the sort core, record I/O and task control that the call interface frame calls.
#pragma once

struct MessageRecord;

// 1 when the calling thread is the invocation's master thread.
int vhismast();
// Writes the end-of-run message (0 ABORT, 380 TERMI, 59 COMPL) when the message control asks for
// end messages.
void vhmsg_end_of_run(int number, MessageRecord* associated);
// Closes and unlinks the invocation's temporary files.
void vhtmpf_cleanup();
// Ends an aggregation in progress (failed-call clean-up).
void vhagg_end_in_progress();
// Parallel-processing clean-up once no other invocation lives.
void vhpprclp();
