// Byte streams over memory for the compressed-stream tests: a source that hands out at most a
// chunk per read (to split headers and trailers across refills) and a target that keeps what it
// was given.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/InputByteStreamInterface.h"
#include "common/Generic/Utilities/RandomAccessOutputByteStreamInterface.h"

class MemoryInputByteStream : public InputByteStreamInterface {
 public:
  MemoryInputByteStream(std::string data, size_t chunk) : data_(std::move(data)), chunk_(chunk) {}
  bool getName(std::string& name) override {
    name = "memory.in";
    return true;
  }
  bool open() override { return true; }
  int getAlignment() override { return 1; }
  int getTransferUnit() override { return 1; }
  int read(void* buffer, int size, int& count) override {
    size_t n = std::min({static_cast<size_t>(size), chunk_, data_.size() - at_});
    std::memcpy(buffer, data_.data() + at_, n);
    at_ += n;
    count = static_cast<int>(n);
    return at_ == data_.size() ? kEnd : kMore;
  }
  bool close() override { return true; }
  BasicExceptionMessage* getErrorMessage() override { return nullptr; }

 private:
  std::string data_;
  size_t chunk_;
  size_t at_ = 0;
};

class MemoryOutputByteStream : public RandomAccessOutputByteStreamInterface {
 public:
  // target outlives the stream; tail is what an append starts with again.
  explicit MemoryOutputByteStream(std::string* target, std::string tail = "")
      : target_(target), tail_(std::move(tail)) {}
  bool getName(std::string& name) override {
    name = "memory.out";
    return true;
  }
  bool open() override { return true; }
  int getAlignment() override { return 1; }
  int getTransferUnit() override { return 1; }
  int write(const void* data, int size, int& count) override {
    ++writes;
    target_->append(static_cast<const char*>(data), static_cast<size_t>(size));
    count = size;
    return kMore;
  }
  bool close() override { return true; }
  BasicExceptionMessage* getErrorMessage() override { return nullptr; }
  bool openForAppend() override { return true; }
  bool getTailBlock(const unsigned char*& data, int& length) override {
    data = reinterpret_cast<const unsigned char*>(tail_.data());
    length = static_cast<int>(tail_.size());
    return true;
  }
  int writes = 0;

 private:
  static constexpr int kMore = InputByteStreamInterface::kMore;
  std::string* target_;
  std::string tail_;
};
