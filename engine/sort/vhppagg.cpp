// The aggregation cycle of the parallel phase-1 control; see vhppagg.h.
#include "engine/sort/vhppagg.h"

#include <atomic>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/execution/vhclonemap.h"
#include "engine/sort/vhpp1ctl.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhworker.h"

namespace {

// Starts the slot's step (on a CPU worker when one can be had, else inline).
void runStep(AggregationControl* c, int32_t type, AggregationSlot* slot) {
  // Counts inline steps as well as worker steps: vhpp1_aggregation_step_done takes one off for
  // either kind, and the cycle does not end before the count is back at 0.
  ++c->stepsInFlight;
  slot->step = vh_start_phase1_step(type, slot);
  if (slot->step->onWorker == 0) slot->step = nullptr;  // ran inline: its completion is posted
}

// Runs the given step for every slot waiting, in slot order.
void runWaiting(AggregationControl* c, int32_t type, bool countAreas) {
  while (auto* slot = static_cast<AggregationSlot*>(vh_list_take_first(&c->waiting))) {
    // Only path steps count here, one per slot. The steps for a load are covered by the single
    // count vhpp1_aggregate_area made: with 4 parts a load adds 1, a path round over all parts
    // adds 4.
    if (countAreas) ++c->areasOut;
    runStep(c, type, slot);
  }
}

// Nothing is left to aggregate: the last steps may start.
void maybeFinal(AggregationControl* c) {
  // Tested whenever one of these conditions may have become true. If the input ends while the
  // slots still have a load, nothing happens now and the last vhpp1_aggregated asks again;
  // finalStarted keeps the event from being posted twice.
  if (c->inputEnded != 0 && c->areasOut == 0 && c->filled.count == 0 && c->finalStarted == 0 &&
      c->outstanding == 0) {
    c->finalStarted = 1;
    vhpp1_post_event(c, kEventFinalAggregation);
  }
}

}  // namespace

void vh_make_aggregation_slots(AggregationObject* object, void* firstProcedure,
                               AggregationSlot** slots, int32_t* count) {
  const int32_t n = object->partCount;
  auto* made = static_cast<AggregationSlot*>(
      vhgtmef(static_cast<int64_t>(sizeof(AggregationSlot)) * (n > 0 ? n : 1)));
  // The zeros matter later: a null step means nothing to wait for, and a null work buffer and
  // clone mean vh_free_aggregation_slots has nothing to release for the slot.
  std::memset(static_cast<void*>(made), 0, sizeof(AggregationSlot) * static_cast<size_t>(n > 0 ? n : 1));
  for (int32_t i = 0; i < n; ++i) {
    AggregationSlot* slot = &made[i];
    slot->part = &object->parts[i];
    slot->batch.part = slot->part;
    // The set number is kept in the part, not the slot, so it outlives the slots and is used again
    // when slots are next made for the object.
    if (slot->part->cloneSet == 0) slot->part->cloneSet = vhclonedmemorymap_add_set();
    slot->object = object;
    slot->firstProcedure = firstProcedure;
    slot->contextKind = 1;
    recordinstance_init(&slot->record);
    valueevaluationstate_init(&slot->state);
  }
  *slots = made;
  *count = n;
}

void vh_free_aggregation_slots(AggregationSlot* slots, int32_t count) {
  if (slots == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    AggregationSlot* slot = &slots[i];
    // Only vhpp1_final_aggregated fills these, so a cycle that ends before its last steps passes
    // over the slot.
    if (slot->batch.workBuffer != nullptr || slot->batch.clone != nullptr) {
      vh_free_for_clone_set(&slot->batch.workBuffer, slot->object, slot->part->cloneSet);
      slot->batch.clone = nullptr;
    }
  }
  void* p = slots;
  vhfrmef(&p);
}

ControlEvent* vh_take_work_node(CountedList* freeList) {
  auto* node = static_cast<ControlEvent*>(vh_list_take_first(freeList));
  if (node == nullptr) node = static_cast<ControlEvent*>(vhgtmef(sizeof(ControlEvent)));
  // A node from the free list still has the code of its last event.
  node->queueLink = nullptr;
  node->code = 0;
  return node;
}

void vhpp1_post_event(AggregationControl* c, int32_t code, int first) {
  ControlEvent* node = vh_take_work_node(&c->freeEvents);
  node->code = code;
  if (first != 0) {
    vh_list_push(&c->events, node);
  } else {
    vh_list_append(&c->events, node);
  }
}

void vh_aggregation_control_init(AggregationControl* c, AggregationObject* object,
                                 void* firstProcedure, const AggregationHooks& hooks) {
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  c->object = object;
  // The hooks are copied, so the caller's structure may go; what owner points to must last as long
  // as the cycle runs.
  c->hooks = hooks;
  c->summary = 1;
  c->trace = vh_time_trace_table();
  vh_make_aggregation_slots(object, firstProcedure, &c->slots, &c->slotCount);
}

void vh_aggregation_control_end(AggregationControl* c) {
  vh_free_aggregation_slots(c->slots, c->slotCount);
  c->slots = nullptr;
  c->slotCount = 0;
  // Nodes move between these two lists, so events still posted are freed along with the spare
  // ones.
  for (CountedList* list : {&c->events, &c->freeEvents}) {
    while (void* node = vh_list_take_first(list)) vhfrmef(&node);
  }
}

void vhpp1_area_filled(AggregationControl* c, Phase1Load* load) {
  vh_list_append(&c->filled, load);
  vhpp1_post_event(c, kEventAggregateArea);
}

void vhpp1_aggregation_input_ended(AggregationControl* c) {
  c->inputEnded = 1;
  maybeFinal(c);
}

void vhpp1_aggregate_area(AggregationControl* c) {
  // The slots take one load at a time, all of them together.
  if (c->outstanding > 0 || c->finalStarted != 0) return;
  // An event that came while the slots were busy was dropped above, but its load stayed in the
  // list and vhpp1_aggregated posts a new event for it. An idle cycle with an event and no load is
  // therefore an internal error.
  auto* load = static_cast<Phase1Load*>(vh_list_take_first(&c->filled));
  if (load == nullptr) vhinterr("VHPP1_AGGREGATE_AREA", 188);
  if (c->slotCount == 0) {
    // An object without parts takes nothing: the load goes back at once (each filled load
    // posted its own event).
    if (c->hooks.recycle != nullptr) c->hooks.recycle(c->hooks.owner, load);
    // Without slots no step will ever finish, so the test for the last steps has to be made here.
    maybeFinal(c);
    return;
  }
  c->aggregating = load;
  RecordStorageArea* area = load->area;
  ++c->areasOut;
  for (int32_t i = 0; i < c->slotCount; ++i) {
    AggregationSlot* slot = &c->slots[i];
    // All slots read the same record table, so the load may not be recycled until the last of them
    // is done.
    slot->batch.area = area;
    slot->batch.records = area->tableStart;
    slot->batch.recordCount = area->entryCount;
    vh_list_append(&c->waiting, slot);
  }
  // From here until the last slot finishes, further aggregate events are turned away. With 3 parts
  // it goes 3, 2, 1, 0, and only the 0 releases the load.
  c->outstanding = c->slotCount;
  vhpp1_post_event(c, kEventRunAggregation);
}

void vhpp1_run_aggregation(AggregationControl* c) { runWaiting(c, kStepAggregate, false); }

void vhpp1_aggregated(AggregationControl* c, AggregationSlot* slot) {
  // The load may be filled again once it is recycled, so the slot keeps no pointer into it.
  slot->batch.area = nullptr;
  slot->batch.records = nullptr;
  slot->batch.recordCount = 0;
  if (--c->outstanding > 0) return;
  // Every part has taken the load's records: the load goes back to the reading.
  Phase1Load* load = c->aggregating;
  c->aggregating = nullptr;
  if (c->hooks.recycle != nullptr) c->hooks.recycle(c->hooks.owner, load);
  // Must come before maybeFinal, which starts the last steps only when no load is out.
  --c->areasOut;
  if (c->filled.count > 0) {
    vhpp1_post_event(c, kEventAggregateArea);
  } else {
    maybeFinal(c);
  }
}

void vhpp1_final_aggregation(AggregationControl* c) {
  if (c->hooks.finishOutputs != nullptr) c->hooks.finishOutputs(c->hooks.owner);
  for (int32_t i = 0; i < c->slotCount; ++i) {
    // Counting up while starting is sound because an inline step only posts its completion; the
    // handler that counts down runs later, from the cycle's loop.
    ++c->outstanding;
    runStep(c, kStepAggregatePrepare, &c->slots[i]);
  }
  // No prepare step means no completion to carry the cycle on, so it ends here.
  if (c->slotCount == 0) c->finished = 1;
}

void vhpp1_final_aggregated(AggregationControl* c, AggregationSlot*) {
  if (--c->outstanding > 0) return;
  for (int32_t i = 0; i < c->slotCount; ++i) {
    AggregationSlot* slot = &c->slots[i];
    // Reached once every part is prepared. The buffer and the object's copy belong to the part's
    // clone set and are released in vh_free_aggregation_slots.
    vh_alloc_for_clone_set(0, slot->part->entryCount + 1, &slot->batch.workBuffer, slot->object,
                           &slot->batch.clone, slot->part->cloneSet);
    slot->contextKind = 4;
    vh_list_append(&c->waiting, slot);
  }
  // From now on this counts parts that still have records to give, not running steps: a part stays
  // counted over all its path rounds.
  c->outstanding = c->slotCount;
  c->summary = 0;
  vhpp1_post_event(c, kEventRunPathAggregation);
}

void vhpp1_run_path_aggregation(AggregationControl* c) {
  runWaiting(c, kStepAggregatePath, true);
}

void vhpp1_path_aggregated(AggregationControl* c, AggregationSlot* slot) {
  // A part whose carry goes 500, 200, 0 runs three times but is taken off once. Its slot is still
  // queued below, because the last batch has to be delivered too.
  if (slot->batch.carryCount == 0) --c->outstanding;
  vh_list_append(&c->givenBack, slot);
  vhpp1_post_event(c, kEventGiveBack);
}

void vhpp1_give_back_aggregated(AggregationControl* c) {
  bool again = false;
  while (auto* slot = static_cast<AggregationSlot*>(vh_list_take_first(&c->givenBack))) {
    // The parallel control hands the cycle its own delivery, which passes the results on.
    if (c->hooks.deliver == nullptr) vhinterr("VHPPAGG", 1);
    // Delivery comes before the slot can wait again, since its next path step works on the same
    // batch.
    c->hooks.deliver(c->hooks.owner, slot);
    --c->areasOut;
    // A part that held records back runs its path step again.
    if (slot->batch.carryCount > 0) {
      vh_list_append(&c->waiting, slot);
      again = true;
    }
  }
  if (again) {
    // One event serves all the slots put back, as its handler empties the waiting list. Further
    // give-back events may find their list already empty and then change nothing.
    vhpp1_post_event(c, kEventRunPathAggregation);
  } else if (c->outstanding == 0 && c->areasOut == 0) {
    c->finished = 1;
  }
}

int32_t vhpp1_run_aggregation_events(AggregationControl* c) {
  int32_t handled = 0;
  while (auto* node = static_cast<ControlEvent*>(vh_list_take_first(&c->events))) {
    const int32_t code = node->code;
    // The node is free before its handler runs, so an event posted there may reuse it; that is why
    // the code was read first.
    vh_list_append(&c->freeEvents, node);
    switch (code) {
      case kEventGiveBack: vhpp1_give_back_aggregated(c); break;
      case kEventAggregateArea: vhpp1_aggregate_area(c); break;
      case kEventRunAggregation: vhpp1_run_aggregation(c); break;
      case kEventFinalAggregation: vhpp1_final_aggregation(c); break;
      case kEventRunPathAggregation: vhpp1_run_path_aggregation(c); break;
      default: vhinterr("VHPP1CTL", 359);
    }
    ++handled;
  }
  return handled;
}

void vhpp1_aggregation_step_done(AggregationControl* c, int32_t type, void* workNode) {
  auto* slot = static_cast<AggregationSlot*>(workNode);
  --c->stepsInFlight;
  switch (type) {
    case kStepAggregate: vhpp1_aggregated(c, slot); break;
    case kStepAggregatePrepare: vhpp1_final_aggregated(c, slot); break;
    case kStepAggregatePath: vhpp1_path_aggregated(c, slot); break;
    default: vhinterr("VHPP1CTL", 284);
  }
}

void vh_run_aggregation_cycle(AggregationControl* c) {
  for (;;) {
    vhpp1_run_aggregation_events(c);
    // Steps on workers post their completion once waited for; inline ones have posted already.
    for (int32_t i = 0; i < c->slotCount; ++i) {
      AggregationSlot* slot = &c->slots[i];
      if (slot->step != nullptr) {
        StepContext* step = slot->step;
        // Cleared so that a later pass does not wait for the same step again.
        slot->step = nullptr;
        vh_wait_step(step);
      }
    }
    bool any = false;
    while (StepContext* done = vh_take_step_completion()) {
      int32_t type = 0;
      void* node = nullptr;
      vhPh1CpuCheck(done, &type, &node);
      vhpp1_aggregation_step_done(c, type, node);
      any = true;
    }
    // A handled completion may have posted events or queued slots, so another pass is needed.
    // Ending here means idle, not finished: before the input has ended, the cycle can be run again
    // after the next load.
    if (!any && c->events.count == 0 && c->stepsInFlight == 0) break;
  }
}
