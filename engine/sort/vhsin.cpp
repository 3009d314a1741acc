// The read control of phase 1; see vhsin.h.
#include "engine/sort/vhsin.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhcntlst.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtsvc.h"

namespace {

constexpr int kInputOk = 42;
constexpr int kNoBufferReady = 332;

Phase1RingNode* newRingNode() {
  auto* node = static_cast<Phase1RingNode*>(vhgtmef(sizeof(Phase1RingNode)));
  std::memset(node, 0, sizeof(Phase1RingNode));
  return node;
}

// Appends a node at the end of the ring; every cursor that had run past the end points at it.
void appendRingNode(Phase1ReadControl* control, Phase1RingNode* node) {
  node->next = nullptr;
  if (control->last != nullptr) {
    control->last->next = node;
  } else {
    control->first = node;
  }
  control->last = node;
  ++control->nodeCount;
  Phase1RingNode** cursors[4] = {&control->doneCursor, &control->readCursor,
                                 &control->readingCursor, &control->freeCursor};
  // A null cursor marks a part that starts past the end, so it has to move to the new node. In an
  // empty ring all four cursors land on it, which leaves the first three parts empty and one node
  // free. With free nodes already waiting, no cursor moves and the node joins the tail of the free
  // part.
  for (Phase1RingNode** cursor : cursors) {
    if (*cursor == nullptr) *cursor = node;
  }
}

// Hands the chain's first load not yet given to the ring to the ring as a free buffer.
void giveLoadToRing(Phase1ReadControl* control, RsaChain* chain) {
  RecordStorageArea* load = chain->ringCursor;
  Phase1RingNode* node = newRingNode();
  // The buffer is what remains of the load from its fill position on: with recordBytes 1000 and
  // the position 200 past areaStart, the capacity is 800. The load stays linked in the chain.
  node->buffer = load->recordCursor;
  node->capacity = load->areaStart + load->recordBytes - load->recordCursor;
  node->load = load;
  appendRingNode(control, node);
  chain->ringCursor = load->next;
}

// Loads from the cursor of loads not yet given to the ring to the chain's end.
int32_t loadsBeyondRing(const RsaChain* chain) {
  int32_t n = 0;
  for (const RecordStorageArea* a = chain->ringCursor; a != nullptr; a = a->next) ++n;
  return n;
}

}  // namespace

void vh_phase1_ring_init(Phase1ReadControl* control, RsaChain* chain, Phase1InputBuffer* buffers,
                         int32_t count, int32_t mode) {
  // Clears the node pointers without freeing anything, so nodes from an earlier use must already
  // have gone through vh_phase1_ring_free.
  std::memset(control, 0, sizeof(Phase1ReadControl));
  control->moreInput = 1;
  control->mode = mode;
  // Comes before any load is handed over, because giveLoadToRing takes the buffer's start from the
  // load's fill position.
  for (RecordStorageArea* a = chain->firstArea; a != nullptr; a = a->next) vh_rsa_empty(a);
  if (mode == 2) {
    chain->ringCursor = nullptr;
    for (int32_t i = 0; i < count; ++i) {
      Phase1RingNode* node = newRingNode();
      node->buffer = buffers[i].data;
      node->capacity = buffers[i].capacity;
      appendRingNode(control, node);
    }
    return;
  }
  chain->ringCursor = chain->firstArea;
  // With 8 areas and a reserve of 3, five loads become nodes and ringCursor stops at the sixth. A
  // reserve as large as the area count gives none.
  for (int32_t given = chain->areaCount - chain->reserveCount; given > 0; --given) {
    if (chain->ringCursor == nullptr) break;
    giveLoadToRing(control, chain);
  }
}

Phase1RingNode* vh_phase1_ring_take(Phase1ReadControl* control, Phase1BufferLists* lists) {
  if (control->mode != 2) vhinterr("VHSIPRC", 2);
  auto* buffer = static_cast<Phase1InputBuffer*>(vh_list_take_first(lists->filled));
  if (buffer == nullptr) return nullptr;
  vh_list_append(lists->cutting, buffer);
  Phase1RingNode* node = control->freeCursor;
  // Appending also sets the null free cursor to the new node, so freeCursor equals node on both
  // paths.
  if (node == nullptr) {
    node = newRingNode();
    appendRingNode(control, node);
  }
  node->buffer = buffer->data;
  node->capacity = buffer->capacity;
  node->data = buffer->data;
  node->bytes = buffer->length;
  node->load = nullptr;
  node->inputResult = 0;
  // The caller filled it: it is read already.
  control->freeCursor = node->next;
  // Equal cursors mean no read is under way. Both then step over the node, which puts it straight
  // into the read part.
  if (control->readingCursor == node) control->readingCursor = node->next;
  return node;
}

void vh_phase1_ring_return(Phase1ReadControl* control, RsaChain* chain) {
  RecordStorageArea* load = chain->writeCursor;
  // The load must be both at the write cursor and first in the chain, since the unlinking below
  // just advances firstArea.
  if (load == nullptr || load != chain->firstArea) vhinterr("SMRSAFT", 5);
  RecordStorageArea* after = load->next;
  chain->firstArea = after;
  for (int k = 1; k <= 5; ++k) {
    RecordStorageArea** cursor = vh_rsa_chain_cursor(chain, k);
    if (*cursor == load) *cursor = after;
  }
  if (chain->ringCursor == load) chain->ringCursor = after;
  vh_rsa_empty(load);
  load->next = nullptr;
  // Walking by link address also covers a chain that held only this load: firstArea is null by now
  // and receives the load again.
  RecordStorageArea** link = &chain->firstArea;
  while (*link != nullptr) link = &(*link)->next;
  *link = load;
  for (int k = 1; k <= 5; ++k) {
    RecordStorageArea** cursor = vh_rsa_chain_cursor(chain, k);
    if (*cursor == nullptr) *cursor = load;
  }
  if (control->mode == 2) return;
  if (chain->ringCursor == nullptr) chain->ringCursor = load;
  // At most one load is handed over per call. With a reserve of 2, a third load waiting beyond
  // ringCursor triggers it.
  if (loadsBeyondRing(chain) > chain->reserveCount) giveLoadToRing(control, chain);
}

void vh_phase1_ring_release(Phase1ReadControl* control, RsaChain* chain, RecordStorageArea* load,
                            int k) {
  if (*vh_rsa_chain_cursor(chain, k) != load) vhinterr("SMRSAFT", 6);
  RecordStorageArea** link = &chain->firstArea;
  while (*link != nullptr && *link != load) link = &(*link)->next;
  if (*link == nullptr) vhinterr("SMRSAFT", 7);
  *link = load->next;
  // Every cursor has to leave the load before it is relinked at the head, or it would follow the
  // load to the new place and lose its position.
  for (int j = 1; j <= 5; ++j) {
    RecordStorageArea** cursor = vh_rsa_chain_cursor(chain, j);
    if (*cursor == load) *cursor = load->next;
  }
  if (chain->ringCursor == load) chain->ringCursor = load->next;
  // vh_phase1_ring_return accepts only a load that is first and at the write cursor, so both are
  // arranged here.
  load->next = chain->firstArea;
  chain->firstArea = load;
  chain->writeCursor = load;
  vh_phase1_ring_return(control, chain);
}

Phase1RingNode* vh_phase1_ring_start_read(Phase1ReadControl* control) {
  Phase1RingNode* node = control->freeCursor;
  if (node == nullptr) return nullptr;
  node->data = node->buffer;
  node->bytes = 0;
  node->inputResult = 0;
  // Only the free cursor moves. If no read was under way, readingCursor already stood on this
  // node, so the being-read part now begins with it.
  control->freeCursor = node->next;
  return node;
}

void vh_phase1_ring_read_done(Phase1ReadControl* control, Phase1RingNode* node) {
  // Reads must complete in the order they were started. The last test catches an empty being-read
  // part, where both cursors share a node.
  if (node == nullptr || node != control->readingCursor || node == control->freeCursor) {
    vhinterr("SMFRDCK", 1);
  }
  control->readingCursor = node->next;
}

void vh_phase1_ring_cut_done(Phase1ReadControl* control) {
  // Equal cursors, both null included, mean that no read buffer is waiting to be cut.
  if (control->readCursor == control->readingCursor) vhinterr("VHSIPRC", 3);
  control->readCursor = control->readCursor->next;
}

void vh_phase1_ring_recycle(Phase1ReadControl* control) {
  Phase1RingNode* node = control->doneCursor;
  if (node == control->readCursor || node != control->first) vhinterr("VHSIPRC", 4);
  control->first = node->next;
  // In a one-node ring first is now null too, so the append below starts the chain afresh and sets
  // all four cursors to the node, which makes it free again.
  if (control->last == node) control->last = nullptr;
  control->doneCursor = node->next;
  --control->nodeCount;
  if (node->load != nullptr) {
    // A node over a load ends with the load's fill; the load comes back through the chain.
    vhfrmef(reinterpret_cast<void**>(&node));
    return;
  }
  node->bytes = 0;
  node->inputResult = 0;
  appendRingNode(control, node);
}

void vh_phase1_ring_free(Phase1ReadControl* control) {
  Phase1RingNode* node = control->first;
  while (node != nullptr) {
    Phase1RingNode* next = node->next;
    vhfrmef(reinterpret_cast<void**>(&node));
    node = next;
  }
  control->first = control->last = nullptr;
  control->doneCursor = control->readCursor = nullptr;
  control->readingCursor = control->freeCursor = nullptr;
  control->nodeCount = 0;
}

void vh_phase1_inputs_close(FileInputList* inputs, Phase1ReadControl* control,
                            Phase1InputBuffer* buffers, int32_t count) {
  // The order matters: files are closed first, then the nodes go, and last the buffers that the
  // nodes point into.
  vh_close_input_files(inputs);
  vh_phase1_ring_free(control);
  for (int32_t i = 0; i < count; ++i) {
    void* allocation = buffers[i].data;
    vh_free_buffer(&allocation);
    buffers[i] = Phase1InputBuffer{i + 1 < count ? &buffers[i + 1] : nullptr, nullptr, 0, 0};
  }
}

void vh_input_read_done(Phase1RingNode* node, unsigned char* data, int64_t bytes, int result,
                        FileInputList* list, Phase1ReadControl* control) {
  // Comes first so that a completion out of order stops before it changes the node.
  vh_phase1_ring_read_done(control, node);
  node->data = data;
  node->bytes = bytes;
  node->inputResult = result == kInputOk ? 0 : result;
  // A list whose inputs are all finished also ends reading, whatever the result says; without a
  // list the result alone decides.
  if (result == kAllInputEnded || (list != nullptr && list->finishedCount >= list->count)) {
    control->moreInput = 0;
  }
}

int vhsiprc(RecordSource* source, Phase1ReadControl* control, Phase1CutRoutine cut,
            void* cutContext) {
  (void)source;  // the cut routine selects through the source
  if (control->mode != 2) vhinterr("VHSIPRC", 1);
  Phase1RingNode* node = control->readCursor;
  if (node == nullptr || node == control->readingCursor) return kNoBufferReady;
  unsigned char* end = node->data + node->bytes;
  const int ended = node->inputResult == kAllInputEnded ? 1 : 0;
  const int64_t left = cut(cutContext, node->data, end, ended);
  control->pendingLength = left;
  // The partial record is the buffer's tail: with 100 bytes and 12 left it starts at offset 88. It
  // is not copied, so its bytes last only until the recycled buffer is filled again.
  control->pendingStart = left > 0 ? end - left : nullptr;
  // Must precede the recycling, which stops the process when the done part is empty.
  vh_phase1_ring_cut_done(control);
  vh_phase1_ring_recycle(control);
  return kInputOk;
}

int32_t vh_move_records_to_load(const StoredRecordLayout* layout, Phase1SourceBuffer* source,
                                RecordStorageArea* load) {
  auto* cursor = reinterpret_cast<char*>(load->recordCursor);
  int64_t room = load->areaStart + load->recordBytes - load->recordCursor;
  // New entries go behind those the load already has. With 10 records, next at 4 and 3 of 8
  // entries used, six records are offered for five entries; if two move, next becomes 6 and
  // entryCount 5.
  const int32_t moved = vh_copy_records_into_load(
      layout, source->records + source->next, source->count - source->next,
      reinterpret_cast<char**>(load->tableStart + load->entryCount),
      load->tableCapacity - load->entryCount, &cursor, &room);
  source->next += moved;
  load->entryCount += moved;
  load->tableCursor = load->tableStart + load->entryCount;
  load->recordCursor = reinterpret_cast<unsigned char*>(cursor);
  source->dataStart = source->start;
  // Neither recordCursor nor entryCount counts the partial record. If it is longer than the room
  // left, it stays where it is and partialStart is unchanged.
  if (source->partialLength > 0 && source->partialLength <= room) {
    // The partial record continues in the load, where its next bytes will be placed.
    std::memcpy(load->recordCursor, source->partialStart,
                static_cast<size_t>(source->partialLength));
    source->partialStart = load->recordCursor;
  }
  return moved;
}
