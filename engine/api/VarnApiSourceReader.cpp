// A SourceReader over the caller's reader structure: the first chunk is the one the caller left
// in the structure, every later one comes from its next-chunk routine.
#include "engine/api/VarnApiSourceReader.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vherrframe.h"
#include "engine/execution/RunContext.h"
#include "engine/files/SourceFunctions.h"
#include "talvane/varn_settings.h"

int VarnApiSourceReader::nextChunk(const void** chunk, int32_t* length) {
  if (status_ != 1) return status_;
  if (firstChunk_) {
    firstChunk_ = false;
  } else {
    reader_->next_chunk(reader_);
  }
  if (validate() == 0) {
    status_ = 0;
    return 0;
  }
  *chunk = reader_->buffer;
  *length = reader_->length;
  if (reader_->last == 1) status_ = 4;
  return status_;
}

int VarnApiSourceReader::validate() {
  if (errorCode_ != 42) return 0;
  if (reader_ == nullptr || reader_->next_chunk == nullptr) {
    errorCode_ = 1021;
  } else if (reader_->length < 0) {
    errorCode_ = 211;
  } else if (reader_->length != 0 && reader_->buffer == nullptr) {
    errorCode_ = 1010;
  }
  return errorCode_ == 42 ? 1 : 0;
}

SourceReader* vh_new_varn_api_source_reader(varn_source_reader* reader) {
  // The invocation owns the adapter, also when it is refused.
  SourceReader* adapter = vhsourcefunctions_adopt_reader(reader);
  vhsourcefunctions_check_reader(adapter);
  return adapter;
}
