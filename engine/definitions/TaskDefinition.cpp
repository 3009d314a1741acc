// Task-definition services used by the call interface frame. Field lists, files and the
// task-text places (vhtextedit.cpp) come with the definitions subsystem; until then there is nothing to release.
#include "engine/definitions/TaskDefinition.h"

#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"

void vhtask_release_field_lists(TaskDefinition*) {}

void vhtask_close_files(TaskDefinition*) {}

void vhtask_clear_working_memory(TaskDefinition*) {}

void vh_set_interactive_run_mode() {
  MessageChannel* channels[] = {vhmsgctl_error_channel(), vhmsgctl_warning_channel(),
                                vhmsgctl_info_channel()};
  int error = channels[0]->disposition;
  if (error == 0 || error == 2) {
    for (MessageChannel* channel : channels) channel->disposition = error == 0 ? 1 : 3;
  }
}

namespace {
// Reports the taken error as a warning and discards the record it came from.
int reportAndDiscard(MessageRecord* message) {
  if (vhmsg_first_pending() == message) vhrptei(vhmsgctl_warning_channel(), vhmsg_pop_pending(), 0);
  return 1;
}
}  // namespace

int vhcnverr_handle(MessageRecord* message) { return reportAndDiscard(message); }

int vhrecerr_default(MessageRecord* message) { return reportAndDiscard(message); }
