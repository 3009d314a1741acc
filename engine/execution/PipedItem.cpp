// The plain entry points of the pipe of record sets; see PipedItem.h.
#include "engine/execution/PipedItem.h"

#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/VarnholtRecordSet.h"

// Makes and destroys the pipe of record sets and forwards plain function calls to its two sides.
// One thread puts through the output side while another gets and releases through the input side;
// the waiting and the result codes come from the pipe itself.
PipedRecordSets* piped_item_create() {
  auto* pipe = new PipedRecordSets();
  if (ObjectCollector* collector = runcontext_get_object_collector()) collector->add(pipe);
  return pipe;
}

void piped_item_destroy(PipedRecordSets* pipe) {
  if (pipe == nullptr) return;
  // Creation registered the pipe with the collector, so it is destroyed through the collector too;
  // the plain delete serves when there is none.
  if (ObjectCollector* collector = runcontext_get_object_collector()) {
    collector->destroy(pipe);
    return;
  }
  delete pipe;
}

PipedItemInputInterface<VarnholtRecordSet>* piped_item_get_input(PipedRecordSets* pipe) {
  return pipe->getInputInterface();
}

PipedItemOutputInterface<VarnholtRecordSet>* piped_item_get_output(PipedRecordSets* pipe) {
  return pipe->getOutputInterface();
}

int piped_item_get(PipedItemInputInterface<VarnholtRecordSet>* input, int timeout,
                   VarnholtRecordSet** item) {
  return input->getItem(timeout, item);
}

int piped_item_release(PipedItemInputInterface<VarnholtRecordSet>* input) {
  return input->releaseItem();
}

// Closing also signals the producer, so a put still waiting for a release returns the stored code,
// 1 for a code of 0.
int piped_item_close_input(PipedItemInputInterface<VarnholtRecordSet>* input, int code) {
  return input->close(code);
}

int piped_item_put(PipedItemOutputInterface<VarnholtRecordSet>* output, int timeout,
                   VarnholtRecordSet* item) {
  return output->putItem(timeout, item);
}

int piped_item_close_output(PipedItemOutputInterface<VarnholtRecordSet>* output, int code) {
  return output->close(code);
}
