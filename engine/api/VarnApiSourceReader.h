// A SourceReader over the caller's reader structure.
#pragma once

#include <cstdint>

#include "engine/api/SourceReader.h"

struct varn_source_reader;

class VarnApiSourceReader final : public SourceReader {
 public:
  explicit VarnApiSourceReader(varn_source_reader* reader) : reader_(reader) {}
  VarnApiSourceReader(const VarnApiSourceReader&) = delete;
  VarnApiSourceReader& operator=(const VarnApiSourceReader&) = delete;

  int nextChunk(const void** chunk, int32_t* length) override;
  void close() override {}
  int errorCode() const override { return errorCode_; }
  int validate() override;

 private:
  varn_source_reader* reader_;
  bool firstChunk_ = true;
  int status_ = 1;
  int errorCode_ = 42;
};

// Makes the adapter over the caller's structure, owned by the invocation's main object
// collector, and validates it: an invalid structure raises its error code at severity 1024.
SourceReader* vh_new_varn_api_source_reader(varn_source_reader* reader);
