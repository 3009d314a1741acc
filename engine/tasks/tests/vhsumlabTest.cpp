// The labels of aggregation paths (bits in list order, activation by a grouping set's mask, the
// active labels written over the dropped dimensions) and the summary's role moves.
#include "engine/tasks/vhsumlab.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/tests/TaskTextFixture.h"
#include "engine/tasks/vhaggopt.h"

namespace TALVANE_UNITY_ID {

using AggregationLabels = TaskTextTest;

TEST_F(AggregationLabels, ActiveLabelsReplaceTheDimensionsAGroupingSetDrops) {
  ASSERT_EQ(define("/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 3, c 6 CHARACTER 1, amt 7 EN 6 "
                   "/DIMENSIONSET S ROLLUP (a, b, c) ALLVALUELABELS a '**' b 3 '#' "
                   "/GROUPBY S /SUMMARIZE TOTAL amt"),
            0);
  struct Case {
    uint32_t mask;
    const char* written;
  };
  const Case cases[] = {
      {7, "A1B22C000042"},   // the finest grouping set keeps every value
      {6, "A1B22 000042"},   // c dropped: its default label, blank
      {4, "A1### 000042"},
      {0, "**### 000042"},   // the grand total
      {0xFFFFFFFFU, "A1B22C000042"},
  };
  callMapped(
      [&](StateRecord* state) {
        vhperr_set_message_mode(1);
        vhctx_set_run_mode(4, 2);
        ASSERT_EQ(vh_aggregation_resolve_and_check(state->task), 1);
        auto* set = static_cast<DimensionSet*>(state->task->groupBy.dimensionSetName);
        SummaryControl* control = vhsmini_new_control();
        SummaryLabels* labels = vhsmini_label_setup(control, set->groups->dimensions,
                                                    set->aggregationKind, nullptr, 0);
        ASSERT_EQ(control->labels, labels);
        EXPECT_EQ(labels->labelMask, 7U);
        uint32_t bits = 0;
        for (SummaryLabelField* f = labels->labelFields; f != nullptr; f = f->next)
          bits = bits * 10 + f->labelBit;
        EXPECT_EQ(bits, 421U);  // 4, 2, 1 in list order
        for (const Case& c : cases) {
          std::string record = "A1B22C000042";
          vh_summary_activate_labels(labels, c.mask);
          vh_summary_write_labels(labels, reinterpret_cast<unsigned char*>(record.data()),
                                  static_cast<int32_t>(record.size()));
          EXPECT_EQ(record, c.written) << c.mask;
        }
        // A record too short for a label keeps its bytes.
        std::string shortRecord = "A1B";
        vh_summary_activate_labels(labels, 0);
        vh_summary_write_labels(labels, reinterpret_cast<unsigned char*>(shortRecord.data()), 3);
        EXPECT_EQ(shortRecord, "**B");
      },
      StatePair{0, 7}, &handle_);
}

TEST_F(AggregationLabels, RoleMovesHandAGroupOnAsANewRecord) {
  ASSERT_EQ(define("/FIELDS k 1 CHARACTER 1"), 0);
  // A total of a 4-digit unsigned decimal: the moves swap its value buffers.
  const CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        SummaryControl* control = vhsmini_new_control();
        SummaryField* field = vhsmini_add_field(control, 2, 1, 0, 4);
        std::memcpy(field->newValue, "NEW!", 4);
        field->newLength = 4;
        std::memcpy(field->accumulated, "ACC", 3);
        field->accumulatedLength = 3;
        vh_summary_new_to_accumulated(control);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(field->accumulated), 4), "NEW!");
        EXPECT_EQ(field->accumulatedLength, 4);
        std::memcpy(field->accumulated, "SUM!", 4);
        vh_summary_accumulated_to_new(control);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(field->newValue), 4), "SUM!");
        EXPECT_EQ(field->newLength, 4);
      },
      StatePair{0, 7}, &handle_);
  EXPECT_EQ(outcome.returned, 0);
}

TEST_F(AggregationLabels, BitLabelsReplaceOnlyTheDimensionsBits) {
  // f: bits 3-6 of the first byte; g: bits 7-10, across the byte boundary.
  ASSERT_EQ(define("/FIELDS f 1b3 4 BITS, g 1b7 4 BITS, amt 3 EN 6 "
                   "/DIMENSIONSET S ROLLUP (f, g) ALLVALUELABELS f B\"11\" "
                   "/GROUPBY S /SUMMARIZE TOTAL amt"),
            0);
  struct Case {
    uint32_t mask;
    unsigned char first;
    unsigned char second;
  };
  // The record's bits are all set: a label's clear bits show, the other bits stay.
  const Case cases[] = {
      {3, 0xFF, 0xFF},
      {2, 0xFC, 0x3F},   // g dropped: its default label, clear bits
      {0, 0xF0, 0x3F},   // f's label 11 followed by clear bits: 1100
  };
  callMapped(
      [&](StateRecord* state) {
        vhperr_set_message_mode(1);
        vhctx_set_run_mode(4, 2);
        ASSERT_EQ(vh_aggregation_resolve_and_check(state->task), 1);
        auto* set = static_cast<DimensionSet*>(state->task->groupBy.dimensionSetName);
        SummaryControl* control = vhsmini_new_control();
        SummaryLabels* labels = vhsmini_label_setup(control, set->groups->dimensions,
                                                    set->aggregationKind, nullptr, 0);
        for (const Case& c : cases) {
          unsigned char record[8] = {0xFF, 0xFF, '0', '0', '0', '0', '4', '2'};
          vh_summary_activate_labels(labels, c.mask);
          vh_summary_write_labels(labels, record, 8);
          EXPECT_EQ(record[0], c.first) << c.mask;
          EXPECT_EQ(record[1], c.second) << c.mask;
          EXPECT_EQ(std::string(reinterpret_cast<char*>(record) + 2, 6), "000042");
        }
      },
      StatePair{0, 7}, &handle_);
}

TEST_F(AggregationLabels, SummedBytesALabelLiesOverArePutBackOnceWritten) {
  // The labelled record shows the label over the total; the record a coarser level folds gets
  // back the bytes of the total and of the dimensions the set keeps, the dropped dimensions'
  // other bytes keeping their labels.
  struct Case {
    const char* fields;        // b is kept, the dimension after it dropped (mask 2)
    int32_t totalAt, totalLength, totalBitOffset, totalBits;
    unsigned char record[8];
    unsigned char written[8];
    unsigned char restored[8];
  };
  const Case cases[] = {
      // c inside the total.
      {"b 1 CHARACTER 2, amt 3 EN 6, c 6 CHARACTER 2 /DIMENSIONSET S ROLLUP (b, c) "
       "ALLVALUELABELS c '**'",
       2, 6, 0, 0, {'B', '1', '1', '2', '3', '4', '5', '6'},
       {'B', '1', '1', '2', '3', '*', '*', '6'}, {'B', '1', '1', '2', '3', '4', '5', '6'}},
      // c over the total's last two bytes and one byte beyond it, which keeps the label.
      {"b 1 CHARACTER 2, amt 3 EN 4, c 5 CHARACTER 3 /DIMENSIONSET S ROLLUP (b, c) "
       "ALLVALUELABELS c '***'",
       2, 4, 0, 0, {'B', '1', '1', '2', '3', '4', '5', '6'},
       {'B', '1', '1', '2', '*', '*', '*', '6'}, {'B', '1', '1', '2', '3', '4', '*', '6'}},
      // A bit dimension inside a total of whole bytes.
      {"b 1 CHARACTER 2, f 4b3 4 BITS, amt 3 EN 6 /DIMENSIONSET S ROLLUP (b, f) "
       "ALLVALUELABELS f B\"1\"",
       2, 6, 0, 0, {'B', '1', 0, 0, 0, 0, 0, 0},
       {'B', '1', 0, 0x20, 0, 0, 0, 0}, {'B', '1', 0, 0, 0, 0, 0, 0}},
      // c over part of b, which the grouping set keeps: b's bytes come back (a coarser level
      // compares them), the rest of the label stays.
      {"b 1 CHARACTER 2, c 2 CHARACTER 2, amt 5 EN 4 /DIMENSIONSET S ROLLUP (b, c) "
       "ALLVALUELABELS c '**'",
       4, 4, 0, 0, {'B', '1', 'C', '2', '0', '0', '4', '2'},
       {'B', '*', '*', '2', '0', '0', '4', '2'}, {'B', '1', '*', '2', '0', '0', '4', '2'}},
      // The same in a SUBCUBE, whose b has no label field (no grouping set drops it): b's bytes
      // come back all the same.
      {"b 1 CHARACTER 2, c 2 CHARACTER 2, amt 5 EN 4 /HIERARCHY H PARENT 'XX' OFFSPRING 'C2' "
       "/DIMENSIONSET S SUBCUBE (b, c HIERARCHY H) ALLVALUELABELS c '**' "
       "ORPHANVALUES H INCLUDE NOWARN",
       4, 4, 0, 0, {'B', '1', 'C', '2', '0', '0', '4', '2'},
       {'B', '*', '*', '2', '0', '0', '4', '2'}, {'B', '1', '*', '2', '0', '0', '4', '2'}},
      // A character dimension over a total of four bits in its byte: the total's bits come back,
      // the byte's other bits keep the label's.
      {"b 2 CHARACTER 1, c 1 CHARACTER 1, amt 3 EN 6 /DIMENSIONSET S ROLLUP (b, c) "
       "ALLVALUELABELS c '*'",
       0, 1, 2, 4, {0xFF, 'B', 0, 0, 0, 0, 0, 0},
       {0x2A, 'B', 0, 0, 0, 0, 0, 0}, {0x3E, 'B', 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(define(std::string("/FIELDS ") + c.fields + " /GROUPBY S /SUMMARIZE TOTAL amt"), 0)
        << c.fields;
    callMapped(
        [&](StateRecord* state) {
          vhperr_set_message_mode(1);
          vhctx_set_run_mode(4, 2);
          ASSERT_EQ(vh_aggregation_resolve_and_check(state->task), 1) << c.fields;
          auto* set = static_cast<DimensionSet*>(state->task->groupBy.dimensionSetName);
          SummaryControl* control = vhsmini_new_control();
          SummaryField* total = vhsmini_add_field(control, 2, 16, c.totalAt, c.totalLength);
          total->bitOffset = c.totalBitOffset;
          total->bitLength = c.totalBits;
          SummaryLabels* labels = vhsmini_label_setup(control, set->groups->dimensions,
                                                      set->aggregationKind, nullptr, 0);
          vh_summary_labels_set_geometry(labels, 0, 8, 0, 0, nullptr);
          vh_summary_labels_keep_totals(labels, control);
          unsigned char record[8];
          std::memcpy(record, c.record, sizeof record);
          vh_summary_activate_labels(labels, 2);
          EXPECT_EQ(vh_summary_label_record(labels, record), record);
          EXPECT_EQ(std::memcmp(record, c.written, sizeof record), 0) << c.fields;
          vh_summary_labels_restore_totals(labels, record);
          EXPECT_EQ(std::memcmp(record, c.restored, sizeof record), 0) << c.fields;
        },
        StatePair{0, 7}, &handle_);
  }
}

}  // namespace TALVANE_UNITY_ID
