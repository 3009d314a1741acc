// Byte I/O over the caller's buffers, readers and writers.
#include "engine/api/VHBufferApiIoImp.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/SourceReader.h"
#include "engine/api/vhcallerspec.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"
#include "engine/records/vhofxsi.h"
#include "engine/execution/RunContext.h"
#include "engine/records/EngineFile.h"
#include "talvane/varn_settings.h"

// Moves engine data between callers' memory or callbacks and the engine's byte and record-set I/O.
// One class each serves a single source buffer, a single target buffer, a chunk reader, a
// buffer-full writer and a record-set consumer; the two maker functions for caller specifications
// choose among them by kind. Reads and record-set writes answer 1 to go on, 4 at the end and 0
// after a failure, whose number and severity are kept for reportError to turn into a message. New
// objects are handed to the run's object collector, which must exist by then.
MessageRecord* VHBufferApiIoImp::reportError() {
  return vhmsg_new_record(number_, severity_, 0);
}

// Clears the whole definition, then sets the fields that must not be zero. The definition keeps a
// pointer to this object, which must therefore outlive its use.
void VHBufferApiIoImp::setupDefaults(FileDefinition* definition, int direction) {
  std::memset(static_cast<void*>(definition), 0, sizeof *definition);
  definition->kind = 11;
  // Static, so that path stays valid after the call; all definitions set up here share this one
  // byte.
  static char empty[] = "";
  definition->path = empty;
  definition->pathLength = 0;
  auto* descriptor = static_cast<FileDescriptorRecord*>(vhgtmef(sizeof(FileDescriptorRecord)));
  std::memset(descriptor, 0, sizeof *descriptor);
  // The cleared value 0 could be a real descriptor number, so -1 marks that there is none.
  descriptor->descriptor = -1;
  definition->descriptorRecord = descriptor;
  definition->completed = 1;
  definition->exists[0] = definition->exists[1] = 1;
  definition->inputType = 100;
  definition->recordFormat = 100;
  definition->helper.statusDescriptor = -1;
  definition->helper.helperDescriptor = -1;
  definition->helper.modeCharacter = 'u';
  definition->helper.helperKind = 4;
  definition->helper.words[0] = definition->helper.words[1] = 3;
  definition->largestTransfer = 4194304;
  definition->objectIo = static_cast<VarnholtObjectIO*>(this);
  definition->access = direction;
}

// The end shows only on the call after the last bytes: with 10 bytes left and 4 wanted, the calls
// give 4, 4 and 2 with answer 1, then 0 with answer 4. A request for 0 bytes answers 1 even at the
// end.
int VHSingleSourceBufferApiImp::read(void* destination, int wanted, int* received) {
  const uint32_t n = std::min(left_, static_cast<uint32_t>(wanted));
  *received = static_cast<int>(n);
  if (static_cast<int>(n) <= 0) return wanted != 0 ? 4 : 1;
  std::memmove(destination, next_, n);
  next_ += n;
  left_ -= n;
  return 1;
}

// The caller's length is set to 0 at once and gets the real count only in close, so it reads 0
// until then.
VHSingleTargetBufferApiImp::VHSingleTargetBufferApiImp(void* buffer, int64_t capacity,
                                                       int32_t* lengthVariable,
                                                       int64_t largestRegion)
    : lengthVariable_(lengthVariable), largestRegion_(largestRegion) {
  state_ = static_cast<TargetBufferState*>(vhgtmef(sizeof(TargetBufferState)));
  state_->start = static_cast<char*>(buffer);
  state_->capacity = capacity;
  state_->base = static_cast<char*>(buffer);
  state_->committed = 0;
  *lengthVariable_ = 0;
}

int VHSingleTargetBufferApiImp::close() {
  *lengthVariable_ = static_cast<int32_t>(state_->committed);
  return 1;
}

// Lends the next free part of the buffer; it must be committed before another is asked for. With
// capacity 250 and a limit of 100 the regions are 100, 100 and 50 when each is filled. After an
// exact fill the next region has size 0, because only a commit with didNotFit marks the buffer
// full.
int VHSingleTargetBufferApiImp::getBufferRegion(BufferRegion* region) {
  if (regionOutstanding_) reportInternalError(__FILE__, __LINE__);
  if (full_) return 0;
  region->start = state_->base + state_->committed;
  region->size = std::min(state_->capacity - state_->committed, largestRegion_);
  region->current = region->start;
  region->used = 0;
  regionOutstanding_ = true;
  return 1;
}

// An answer of 0 has two causes, which notFull tells apart: 0 when the buffer is full, 1 when a
// region is still lent out.
int VHSingleTargetBufferApiImp::canUseBuffer(int* notFull) {
  if (full_) {
    *notFull = 0;
    return 0;
  }
  *notFull = 1;
  return regionOutstanding_ ? 0 : 1;
}

void VHSingleTargetBufferApiImp::commitBufferRegion(BufferRegion* region, int didNotFit) {
  // The caller reports its fill through used and leaves current at the region's start; a moved
  // pointer counts as an internal error.
  if (region->current != state_->base + state_->committed) reportInternalError(__FILE__, __LINE__);
  if (region->used < 0 || region->used > region->size) reportInternalError(__FILE__, __LINE__);
  state_->committed += region->used;
  regionOutstanding_ = false;
  // Data that did not fit a region cut short by the limit can still go into the next one. Only a
  // region reaching the buffer's end makes the buffer full.
  if (didNotFit != 0 && region->start + region->size == state_->start + state_->capacity) {
    full_ = true;
  }
}

int VHSingleTargetBufferApiImp::reportBufferFull() {
  vhperr_warn(172, 0);
  return 0;
}

// Fills the request across chunk borders. A chunk may be used over several calls, so its memory
// must stay valid until the reader is asked for the next one.
int VHSourceReaderIoImp::read(void* destination, int wanted, int* received) {
  *received = 0;
  auto* out = static_cast<char*>(destination);
  for (;;) {
    // After status 4 or 0 the reader is not asked again; a failure is then answered by every later
    // read too.
    if (left_ <= 0 && readerStatus_ == 1) {
      const void* chunk = nullptr;
      int32_t length = 0;
      readerStatus_ = reader_->nextChunk(&chunk, &length);
      rest_ = static_cast<const char*>(chunk);
      left_ = readerStatus_ != 0 ? length : 0;
    }
    // Bytes copied earlier in this call remain counted in received although the answer is 0.
    if (readerStatus_ == 0) {
      setError(1024, reader_->errorCode());
      return 0;
    }
    const int32_t n = std::min(left_, static_cast<int32_t>(wanted));
    if (n > 0) {
      std::memmove(out, rest_, static_cast<size_t>(n));
      out += n;
      rest_ += n;
      left_ -= n;
      *received += n;
      wanted -= n;
    }
    // When request and chunk end together the loop goes on to fetch the next chunk, so the end is
    // known early: chunks of 6 and 4 (the last) with 10 wanted give 10 bytes and answer 4 in one
    // call.
    if (left_ > 0) return 1;
    if (readerStatus_ == 4) return 4;
  }
}

int VHSourceReaderIoImp::close() {
  reader_->close();
  return 1;
}

int VHTargetWriterIoImp::writeRecordSet(VarnholtRecordSet* set) {
  for (;;) {
    // Checked in each round, since buffer_full may have changed the structure.
    if (writer_->capacity < 0) {
      setError(1024, 212);
      return 0;
    }
    int64_t used = 0;
    // Kept from before the callback, to see below whether the callback changed it.
    const int capacity = writer_->capacity;
    // A buffer address that is null takes nothing, whatever capacity the structure claims.
    const bool delivered =
        set->copyOut(writer_->buffer, writer_->buffer != nullptr ? capacity : 0, &used);
    // Called after each fill, including the last, so the final bytes are handed over before
    // delivered is tested. An answer other than 1 stops the output; this counts as an end, not as
    // an error.
    if (writer_->buffer_full(writer_, static_cast<int>(used), 0) != 1) {
      writer_->buffer = nullptr;
      writer_->capacity = 0;
      return 4;
    }
    if (delivered) return 4;
    // Nothing fitted and the capacity is unchanged, so another round would repeat without end. A
    // changed capacity gets a new try.
    if (used == 0 && writer_->capacity == capacity) {
      setError(1024, 1008);
      return 0;
    }
  }
}

int VHTargetWriterIoImp::close() {
  // The last argument is 1 only here, with no bytes used; the answer is ignored.
  writer_->buffer_full(writer_, 0, 1);
  return 1;
}

// Translates the consumer's answer: 0 becomes 1 (go on), 1 becomes 4 (end), 2 to 4 become 0
// (failure); others are an internal error.
int vhRecSetWriterImp::passRecordSet(VarnholtRecordSet* set, void*, void*, void*, void*) {
  const int answer = consumer_->putItem(0, set);
  if (answer == 0) return 1;
  if (answer == 1) return 4;
  if (answer >= 2 && answer <= 4) return 0;
  reportInternalError(__FILE__, __LINE__);
}

int vhRecSetWriterImp::close() { return consumer_->close(0) == 0 ? 1 : 0; }

namespace {

template <class Object>
Object* registered(Object* object) {
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) reportInternalError(__FILE__, __LINE__);
  // Added as its VarnholtObjectIO base, the same type the makers return.
  collector->add(static_cast<VarnholtObjectIO*>(object));
  return object;
}

}  // namespace

VarnholtObjectIO* vh_new_caller_source_io(const CallerSourceSpecification* spec) {
  switch (spec->kind) {
    case 1:
      return registered(new VHSingleSourceBufferApiImp(
          spec->buffer.address, static_cast<uint32_t>(spec->buffer.length)));
    case 2:
      return vhsourcereader_new_io(spec->reader);
    default:
      reportInternalError(__FILE__, __LINE__);
  }
}

VarnholtObjectIO* vhsourcereader_new_io(SourceReader* reader) {
  return registered(new VHSourceReaderIoImp(reader));
}

VarnholtObjectIO* vh_new_caller_target_io(const CallerTargetSpecification* spec) {
  switch (spec->kind) {
    case 1:
      return registered(new VHSingleTargetBufferApiImp(spec->buffer.address, spec->buffer.capacity,
                                                       spec->buffer.lengthVariable,
                                                       vh_output_buffer_size(2097152)));
    case 2:
      return registered(new VHTargetWriterIoImp(spec->writer));
    case 3:
      // The cast is unchecked: for kind 3, consumer must really be a record-set consumer.
      return vhrecsetwriter_new(static_cast<PipedItemOutputInterface<record_set>*>(spec->consumer));
    default:
      reportInternalError(__FILE__, __LINE__);
  }
}

VarnholtObjectIO* vhrecsetwriter_new(PipedItemOutputInterface<record_set>* consumer) {
  return registered(new vhRecSetWriterImp(consumer));
}
