// The aggregation cycle of the parallel phase-1 control: every filled memory load is handed to
// each part of the run's aggregation object at once (one aggregation slot per part, its step
// 'a' on a CPU worker); once the input has ended and every load is aggregated, each part is
// prepared for its last step and then drained through its own hierarchy (step 'A'), whose
// records go to the outputs, until no part holds records back.
//
// The handlers run on the control's thread between steps; a slot belongs to its step from the
// start of the step until its completion is handled here.
#pragma once

#include <cstdint>

#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhaggpath.h"
#include "engine/sort/vhcntlst.h"

struct StepContext;
struct StepTraceTable;
struct Phase1Load;

// Control events of the aggregation cycle.
constexpr int32_t kEventGiveBack = 3;       // aggregated records wait for the outputs
constexpr int32_t kEventAggregateArea = 8;
constexpr int32_t kEventRunAggregation = 9;
constexpr int32_t kEventFinalAggregation = 10;
constexpr int32_t kEventRunPathAggregation = 11;

// A control event: a small work node with its event code. Its first word links it in a list.
struct ControlEvent {
  ControlEvent* queueLink;
  int32_t code;
};

// The part's share of the cycle. Its first word links it in a list.
struct AggregationSlot {
  AggregationSlot* queueLink;
  AggregationPart* part;
  AggregationObject* object;
  void* firstProcedure;   // the record processing's first record procedure
  AggregationBatch batch; // the load, its record count and records, the carry, the path's buffer
  int32_t contextKind;    // 1 while loads are aggregated, 4 once prepared for the path step
  StepContext* step;      // the slot's step in flight, or none
  // The record pair the slot's steps make current.
  RecordInstance record;
  ValueEvaluationState state;
};

struct AggregationControl;
// What the cycle asks of the control around it: give an aggregated load back to the reading,
// finish and prepare the outputs before the last steps, and write a slot's aggregated records.
struct AggregationHooks {
  void (*recycle)(void* owner, Phase1Load* load);
  void (*finishOutputs)(void* owner);
  void (*deliver)(void* owner, AggregationSlot* slot);
  void* owner;
};

struct AggregationControl {
  AggregationObject* object;
  AggregationSlot* slots;
  int32_t slotCount;
  int32_t outstanding;        // slots whose step runs or must run again
  int32_t areasOut;           // loads being aggregated and path batches not yet delivered
  int32_t inputEnded;
  int32_t finalStarted;       // the last steps have begun
  int32_t finished;           // every part has given its last records
  int32_t summary;            // summarising in phase 1; cleared for the path steps
  int32_t stepsInFlight;
  Phase1Load* aggregating;    // the load the slots have
  CountedList filled;         // loads waiting for aggregation
  CountedList waiting;        // slots waiting for their step
  CountedList givenBack;      // slots whose records wait for the outputs
  CountedList events;
  CountedList freeEvents;
  StepTraceTable* trace;
  AggregationHooks hooks;
};

// One slot per part of the object, each with the first record procedure and its own record
// pair; a part without a clone set gets one.
void vh_make_aggregation_slots(AggregationObject* object, void* firstProcedure,
                               AggregationSlot** slots, int32_t* count);
// Releases each slot's copy of the object and its work buffer, then the slots.
void vh_free_aggregation_slots(AggregationSlot* slots, int32_t count);

// An event node from the free list, or a new one.
ControlEvent* vh_take_work_node(CountedList* freeList);
// Posts event code at the end of the event list (first: at its front).
void vhpp1_post_event(AggregationControl* control, int32_t code, int first = 0);

// Sets the cycle up over the object (its slots made) with the hooks of the control around it.
void vh_aggregation_control_init(AggregationControl* control, AggregationObject* object,
                                 void* firstProcedure, const AggregationHooks& hooks);
// Frees the slots and the event nodes.
void vh_aggregation_control_end(AggregationControl* control);

// A load was filled: it waits for the slots (event 8).
void vhpp1_area_filled(AggregationControl* control, Phase1Load* load);
// The last load has been handed over: once every load is aggregated the last steps start.
void vhpp1_aggregation_input_ended(AggregationControl* control);

// Event handlers.
void vhpp1_aggregate_area(AggregationControl* control);         // 8
void vhpp1_run_aggregation(AggregationControl* control);        // 9
void vhpp1_final_aggregation(AggregationControl* control);      // 10
void vhpp1_run_path_aggregation(AggregationControl* control);   // 11
void vhpp1_give_back_aggregated(AggregationControl* control);   // 3
// Finished-step handlers.
void vhpp1_aggregated(AggregationControl* control, AggregationSlot* slot);        // step 12
void vhpp1_final_aggregated(AggregationControl* control, AggregationSlot* slot);  // step 13
void vhpp1_path_aggregated(AggregationControl* control, AggregationSlot* slot);   // step 14

// Handles every posted event in order; answers the events handled.
int32_t vhpp1_run_aggregation_events(AggregationControl* control);
// Hands a finished aggregation step (types 12-14) to its handler.
void vhpp1_aggregation_step_done(AggregationControl* control, int32_t type, void* workNode);
// Runs events and steps until nothing is posted or in flight.
void vh_run_aggregation_cycle(AggregationControl* control);
