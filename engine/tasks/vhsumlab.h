// The labels of aggregation paths: a path writes its coarser grouping sets with the dimensions
// they drop replaced by their labels (the set's ALLVALUELABELS values, or the default label).
// Each labelled dimension becomes a label field of the summary with one bit of the label mask
// (the first dimension the highest bit); activating the labels for a grouping set's mask makes
// the fields outside the mask active, and the write-out puts the active labels into the record.
//
// Beside them, the two moves between the summary's roles that the cascade of a path uses to
// hand a finished group of one level to the next as if it were a new record.
#pragma once

#include <cstdint>

#include "engine/definitions/AggregationDefinitions.h"
#include "engine/tasks/vhsum.h"

// A label value a path gives for a field (the date/time labels of hierarchy elements).
struct LabelValue {
  const unsigned char* data;
  int32_t length;
};

// One label field: where the dimension lies, its bit and its label in the field's format.
struct SummaryLabelField {
  uint32_t labelBit;
  int32_t position;             // 0-based byte of the record's data
  int32_t length;
  ValueSpec* labelValueNode;
  uint32_t labelType;           // the label's engine type
  int32_t labelFixedLength;     // 1 when the label's length is fixed
  uint32_t labelIsConstant;
  int32_t labelCached;          // the buffer holds the label for the rest of the run
  unsigned char* labelBuffer;   // the label converted to the field's format
  uint32_t labelLength;
  int32_t labelValueIndex;      // its place in the label value array, -1 none
  int32_t labelFromArray;       // the current value comes from the array
  uint32_t active;
  SummaryLabelField* next;
  SummaryLabelField* nextActive;
};

struct SummaryLabels {
  uint32_t labelMask;           // 2^n - 1 for n dimensions
  SummaryLabelField* labelFields;
  SummaryLabelField* activeLabels;
  LabelValue* labelValues;      // the path's label values, or none
  int32_t labelValueCount;
};

// Sets up the label fields of a path's dimensions (checked, in list order; kind the dimension
// set's) on the summary control: every dimension that needs a label gets a field from its
// positional field and its label converted to the field's format once (a character constant
// into a character field padded with blanks to the field's length, any other constant by the
// engine's conversion for the pair; the default label blanks). Labels that are no constants,
// bit labels, fields with a format and dimensions not at a fixed position and length stop the
// run as not built.
SummaryLabels* vhsmini_label_setup(SummaryControl* control, AggregationDimension* dimensions,
                                   int32_t kind, LabelValue* values, int32_t valueCount);

// Activates the labels for a grouping set's mask: the fields whose bit is outside the mask are
// active. A mask of -1 deactivates every label. Answers the number of active labels.
int32_t vh_summary_activate_labels(SummaryLabels* labels, uint32_t mask);

// Writes the active labels into a record's data of the given length; a field beyond the record's
// end is left out.
void vh_summary_write_labels(const SummaryLabels* labels, unsigned char* data, int32_t length);

// For every summary field, the new value becomes the accumulated one (the buffers swapped, the
// length and count taken from the new value), or the accumulated value becomes the new one.
void vh_summary_new_to_accumulated(SummaryControl* control);
void vh_summary_accumulated_to_new(SummaryControl* control);
