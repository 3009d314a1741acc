// The read control of phase 1: the ring of input buffers that file reads fill and the record
// cutting empties, and how it hands memory loads back and forth with the chain of loads.
//
// The ring is a chain of nodes in four parts, each starting at its cursor: buffers done (cut),
// buffers read and waiting to be cut, buffers being read, buffers free for reading. A node that
// is done goes to the end of the chain as a free buffer again. In record build mode 2 the nodes
// are the buffers of a separate buffer chain and records are copied from them into the loads;
// in the other modes the loads themselves are read into and each node holds a load's record part.
#pragma once

#include <cstdint>

struct RecordStorageArea;
struct RsaChain;
struct SortMemoryPlan;
struct RecordSource;
struct FileInputList;
struct CountedList;

// One input buffer of the ring.
struct Phase1RingNode {
  Phase1RingNode* next;
  unsigned char* buffer;    // the buffer's first byte
  int64_t capacity;         // its size
  unsigned char* data;      // where its read's data begins (carried bytes included)
  int64_t bytes;            // what its completed read delivered, carried bytes included
  RecordStorageArea* load;  // the load read into (modes 0 and 1), else none
  int32_t inputResult;      // 0, or 80 / 171 when the input switched or ended with this read
};

// The read control of phase 1.
struct Phase1ReadControl {
  unsigned char* pendingStart;  // a partial record left by the last cut
  int64_t pendingLength;
  int32_t mode;                 // the record build mode
  int32_t moreInput;            // 1 while input remains to be read
  Phase1RingNode* doneCursor;
  Phase1RingNode* readCursor;
  Phase1RingNode* readingCursor;
  Phase1RingNode* freeCursor;
  Phase1RingNode* first;
  Phase1RingNode* last;
  int32_t nodeCount;
};

// A buffer of the separate buffer chain (build mode 2). The first word links it in a counted
// list.
struct Phase1InputBuffer {
  Phase1InputBuffer* link;
  unsigned char* data;
  int64_t capacity;
  int64_t length;           // bytes it holds
};

// The lists of caller-filled buffers taken by the ring in build mode 2.
struct Phase1BufferLists {
  CountedList* filled;      // filled, waiting to be cut
  CountedList* cutting;     // taken by the ring
};

// Starts the ring: more input, no pending record, the record build mode; every load of the chain
// has its marks reset. Mode 2: one node per buffer of buffers (count of them). Other modes: every
// load beyond the chain's reserve count is given to the ring (its record part becomes a node's
// buffer) and the chain's cursor of areas not yet given to the ring moves past them.
void vh_phase1_ring_init(Phase1ReadControl* control, RsaChain* chain, Phase1InputBuffer* buffers,
                         int32_t count, int32_t mode);

// Mode 2: the first filled buffer moves to the end of the buffers being cut and the ring's free
// cursor takes it (a node is made and appended when none is free). Answers the node, or none
// when no filled buffer waits.
Phase1RingNode* vh_phase1_ring_take(Phase1ReadControl* control, Phase1BufferLists* lists);

// The load at the chain's fifth cursor (just written) is emptied and appended at the end of the
// chain; every cursor that had run past the end points at it. Outside mode 2, while more loads
// than the reserve count wait beyond the cursor of areas not yet given to the ring, the next one
// is handed to the ring.
void vh_phase1_ring_return(Phase1ReadControl* control, RsaChain* chain);

// Unlinks a load that stands at cursor k (1-5; cursors from k that pointed at it move to its
// successor), puts it at the fifth cursor and returns it as vh_phase1_ring_return does.
void vh_phase1_ring_release(Phase1ReadControl* control, RsaChain* chain, RecordStorageArea* load,
                            int k);

// Ring node moves: the next free node starts its read (free -> being read), the oldest read
// completes (being read -> read), the oldest read buffer has been cut (read -> done), and the
// oldest done buffer is emptied and appended at the end as free.
Phase1RingNode* vh_phase1_ring_start_read(Phase1ReadControl* control);
void vh_phase1_ring_read_done(Phase1ReadControl* control, Phase1RingNode* node);
void vh_phase1_ring_cut_done(Phase1ReadControl* control);
void vh_phase1_ring_recycle(Phase1ReadControl* control);

// Frees the ring's nodes.
void vh_phase1_ring_free(Phase1ReadControl* control);

struct Phase1InputBuffer;
// The end of phase 1's reading: closes the inputs, frees the ring's nodes and the count input
// buffers of its chain (their data are the buffers' allocations), which are left empty.
void vh_phase1_inputs_close(FileInputList* inputs, Phase1ReadControl* control,
                            Phase1InputBuffer* buffers, int32_t count);

// Accounts a completed read of node into the current input of list: the data (from data, bytes
// of it) become the node's, the node moves to the buffers read, and the read result (42 more,
// 80 switched, 171 ended) is noted on the node; with 171 the control's more-input switch is
// cleared. A completion for another node than the oldest being read stops the process
// ("SMFRDCK").
void vh_input_read_done(Phase1RingNode* node, unsigned char* data, int64_t bytes, int result,
                        FileInputList* list, Phase1ReadControl* control);

// Cuts the oldest read buffer of the ring into records through cut (which answers the bytes of
// the partial record left at its end; ended tells that the input has no more data), keeps that
// record as the control's pending one and moves the buffer to the done part. Answers 42 when a
// buffer was cut, 332 when none was waiting. Only record build mode 2 reads into a separate
// buffer chain here; any other mode stops the process ("VHSIPRC").
using Phase1CutRoutine = int64_t (*)(void* context, unsigned char* begin, unsigned char* end,
                                     int ended);
int vhsiprc(RecordSource* source, Phase1ReadControl* control, Phase1CutRoutine cut,
            void* cutContext);

// A buffer of records cut but not yet placed in a load: the records' addresses (count of them,
// the next to move first), the buffer's start and data start, and the partial record at its end.
struct StoredRecordLayout;
struct Phase1SourceBuffer {
  char** records;
  int32_t count;
  int32_t next;
  unsigned char* start;
  unsigned char* dataStart;
  unsigned char* partialStart;
  int64_t partialLength;
};

// Copies the buffer's records, from the next one on, into the load while its room and its key
// address entries last (vh_copy_records_into_load); the buffer's data start goes back to its
// start, and the partial record is copied to the load's new fill position, which becomes its
// address. Answers the records moved; records that did not fit stay next in the buffer.
int32_t vh_move_records_to_load(const StoredRecordLayout* layout, Phase1SourceBuffer* source,
                                RecordStorageArea* load);
