// Record information of a run: the record-processing set-up, the record procedures of every
// input and output and the key layout of the run.
#pragma once

struct TaskDefinition;
struct RunInputDescription;
struct RunOutputDescription;
struct RunRecordInfo;
struct KeyDescList;
struct KeyCompareHeader;
struct KeyControl;

// The sort core's key description list of the key set-up's compare items: each item compared
// in the record (bytes, packed decimal, one-byte binary, bit string, or by its routine) becomes
// one part at the item's place from the record's data address; the tie-break items are left
// out (the sort core keeps equal keys in input order). An item whose value the key set-up
// copies into the key (a plain field at a fixed place, copied unchanged: its bytes, or an edited
// numeric compared by its routine, a text read per record and collated by the routine of its
// encoding, the bytes that hold a bit field its sources place apart, its bits compared there)
// gets the copies of the list (vhkeyarea.h), taken from the parts of keys; a null
// indicator in the record is compared before its part's value, and a field at a fixed place
// that is null when blank is tested in the part's comparison (null first when ascending, nulls
// equal); items of other compare codes, other values in the key area and other null states
// kept in the key raise message 1402. For variable records byte parts compare up to the
// record's end, padded with the fill byte.
KeyDescList* vh_key_list_from_items(const KeyCompareHeader* header, int variable,
                                    const KeyControl* keys = nullptr);

// Runs the record-processing set-up (which sets the input's record build mode), stores the
// record procedures and fills the record information; returns the key layout of the run.
// Sources other than files and released records are not built yet: raises message 1402.
KeyDescList* vhgreci(TaskDefinition* task, RunInputDescription* inputs,
                     RunOutputDescription* outputs, RunRecordInfo* recordInfo);
