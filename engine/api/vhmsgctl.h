// Message channels and report routing of an invocation.
//
// The MessageControl holds three channels, one per severity class: information (1), warning
// (2-1023) and error (1024). Each decides whether a reported message is printed to the message
// log (vhmsglog.h), recorded in the return records, or stops the engine, and keeps a repetition
// limit for what it prints. The control is made on first use from the invocation's general area
// by the initialiser the call wrapper (vhmsgctl_default_init) or the command path
// (vhmsgctl_init) stored. Every write and every update of a limit count or a return record runs
// under the message-output lock; the settings are written only by the invocation's own thread.
#pragma once

#include <cstdint>

#include "engine/api/vhmsglog.h"  // the log the channels print to

struct MessageRecord;
struct MessageControl;
struct TaskDefinition;

// Maps (number, severity) to the 32-bit call code; may raise *severity.
using MessageCodeMap = int (*)(int number, int* severity);

struct MessageRepeatLimit {
  int32_t limit;  // -2 unlimited, 0 nothing printed, n > 0 at most n
  int32_t count;  // messages printed so far
};

struct MessageChannel {
  int32_t disposition;  // 0 record, 1 print and record, 2 stop, 3 print and stop
  int32_t performance;  // performance warnings: 0 at once, 1 held two minutes, 2 never
  MessageCodeMap codeMap;  // null: vhperr_make_code
  int32_t showRecord;   // warning channel: attach the record in error to record-level warnings
  MessageRepeatLimit* limit;
};

struct MessageControl {
  MessageChannel error;
  MessageChannel warning;
  MessageChannel information;
  int32_t suspendOffered;    // the operator query offers "[S]uspend"
  int32_t suspendValue;
  int32_t textTask;          // the task came as task text or a command
  int32_t statisticsWanted;  // statistics and the end-of-run message are issued
  int32_t displayDocument;   // the run displays the task's document first
};

// (status << 16) | (number + 1000) as 16 bits: status 0 for severities 1-2, 100 up to 1023,
// -1 from 1024.
int vhperr_make_code(int number, int severity);
// The call-interface code map: 173 gives status 2; 494 and 495 status 1 at severity 16 or more.
int vhmsg_default_code_map(int number, int* severity);
// The command-path code map: 494 and 495 as above; otherwise a status other than 0 and 100
// becomes 111.
int vhmsg_command_code_map(int number, int* severity);
// The call code of (number, severity) through the channel's code map.
int vhmsg_channel_code(MessageChannel* channel, int number, int* severity);
// The call code of a terminating error through the error channel's code map; a severity below
// 1024 is a broken invariant.
int vhscsysi(int number, int severity);

// Makes the MessageControl with its three limit records and runs the stored initialiser.
MessageControl* vhmsgctl_create();
// Stores the initialiser, drops the current control (the next access rebuilds it) and makes
// sure both return records exist.
void vhmsgctl_set_initialiser(void (*initialiser)(MessageControl*));
// The channels (each access makes the control on first use).
MessageChannel* vhmsgctl_error_channel();
MessageChannel* vhmsgctl_warning_channel();
MessageChannel* vhmsgctl_info_channel();
// Sets the disposition of all three channels, or of the error channel only.
void vhmsgctl_set_disposition(int disposition);
void vhmsgctl_set_error_disposition(int disposition);
// The warning channel's limit; its count back to 0 (no effect without a control).
void vhmsgctl_set_warning_limit(int limit);
void vhmsgctl_reset_warning_count();
// Warning disposition and limit, count 0.
void vhmsgctl_set_warning_route(int disposition, int limit);
// Warnings still printed: the largest int32 for no limit, -100 for limit 0, else limit - count.
int vhmsgctl_warnings_left();
void vhmsgctl_set_show_record(int flag);
int vhmsgctl_show_record();
// Every channel's performance setting from VARNHOLT_PERFORMANCE_MESSAGES at that level.
void vhmsgctl_set_performance(int level);
void vhmsgctl_set_statistics_wanted(int flag);
int vhmsgctl_statistics_wanted();
void vhmsgctl_set_text_task(int flag);
int vhmsgctl_text_task();
void vhmsgctl_set_display_document(int flag);
int vhmsgctl_display_document();
// The two suspend fields.
void vhmsgctl_suspend_flags(int* offered, int* value);
// Stores the interactive setting of the operator queries and the two suspend fields; returns 1.
int vhmsgctl_set_interaction(int interactive, int offered, int value);

// Reports a chain through one channel and frees it; unlimited prints past the channel's limit.
void vhrptei(MessageChannel* channel, MessageRecord* chain, int unlimited);
// Reports the calling thread's pending messages through the channel of the first one.
void vhrptex();
// Writes a chain to the message log under the engine's product key, counted against the limit.
void vhmsg_issue_to_log(MessageRepeatLimit* limit, MessageRecord* chain);

// Opens the message log for a task given as text: every channel prints, the text-task flag is
// set.
void vhmsglog_open_for_text_task(const char* name, int length);
// Applies the task's message options to the channels.
void vhmsg_apply_task_settings(TaskDefinition* task, int interactive);

// The call-interface initialiser: records only, no limits, statistics off.
void vhmsgctl_default_init(MessageControl* control);
// The command-path initialiser: every channel prints, at most 100 warnings, statistics on.
void vhmsgctl_init(MessageControl* control);
