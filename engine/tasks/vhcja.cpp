// The join application's holder; see vhcja.h.
#include "engine/tasks/vhcja.h"

#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/tasks/vhcmsta.h"
#include "engine/tasks/vhjpath.h"
#include "engine/tasks/vhncph0.h"

// Keeps a join's state reachable through the invocation context: the run stores a zeroed holder
// there and fills it around the join path, and the queries read it until the end call clears the
// pointer.
JoinHolder* vhjoin_holder() { return static_cast<JoinHolder*>(vhctx()->joinHolder); }

void vhjoin_run(StateRecord* state) {
  const TaskDefinition* task = state->task;
  int32_t side = 1;
  int32_t n = 1;
  // n counts the list from 1, so a current side found second gives 2; without a match side stays
  // 1.
  for (const JoinSide* s = task->joinSides; s != nullptr; s = s->next, ++n) {
    if (s == task->currentJoinSide) side = n;
  }
  auto* holder = static_cast<JoinHolder*>(vhgtmef(sizeof(JoinHolder)));
  std::memset(holder, 0, sizeof *holder);
  holder->side = side;
  // Stored before the next calls so that vhjoin_holder already finds it while they run.
  vhctx()->joinHolder = holder;
  vhjoin_select_side(side);
  auto* join = static_cast<JoinRunState*>(vhgtmef(sizeof(JoinRunState)));
  std::memset(join, 0, sizeof *join);
  join->sideCount = 2;
  holder->join = join;
  JoinControl* control = nullptr;
  vhjpath(const_cast<TaskDefinition*>(task), &control);
  // Copied only once vhjpath has returned; until then the zeroed pointer reads as null.
  join->statistics = control->statistics;
}

// Answers 0 without a holder or join state, where vhjoin_statistics raises.
int vhjoin_side_count() {
  const JoinHolder* holder = vhjoin_holder();
  return holder != nullptr && holder->join != nullptr ? holder->join->sideCount : 0;
}

RunStatistics* vhjoin_statistics() {
  const JoinHolder* holder = vhjoin_holder();
  if (holder == nullptr) vhinterr("VHCJA", 1);
  if (holder->join == nullptr) vhinterr("VHCJA", 2);
  return holder->join->statistics;
}

void vhjoin_end() { vhctx()->joinHolder = nullptr; }
