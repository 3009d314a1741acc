// Reads a CHAR column's blank-padded value into a shorter fixed character field (encodings
// whose blank is the byte 0x20): a value whose bytes past the field's length are all blanks is
// taken without them, so not reported as cut; any other value goes whole to the inner
// converter, which reports it cut when the field cannot hold it.
#pragma once

#include <cstdint>

#include "common/ValueHandling/ValueFormatConverter.h"

class OracleCharColumnConverter : public ValueFormatConverter {
 public:
  // Takes ownership of inner; room is the field's length in bytes.
  OracleCharColumnConverter(ValueFormatConverter* inner, uint32_t room)
      : inner_(inner), room_(room) {}
  ~OracleCharColumnConverter() override { delete inner_; }
  OracleCharColumnConverter(const OracleCharColumnConverter&) = delete;
  OracleCharColumnConverter& operator=(const OracleCharColumnConverter&) = delete;

  // The length of a value of length bytes once the blanks past room are left out: room when
  // every byte from room on is a blank, length otherwise.
  static uint32_t keptLength(const unsigned char* value, uint32_t length, uint32_t room) {
    if (length <= room) return length;
    for (uint32_t i = room; i < length; ++i) {
      if (value[i] != ' ') return length;
    }
    return room;
  }

  const ValueFormatConverter& inner() const { return *inner_; }
  uint32_t room() const { return room_; }

  bool getOutputLength(uint32_t inputLength, uint32_t& outputLength) override {
    return inner_->getOutputLength(inputLength, outputLength);
  }
  ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                           uint32_t& targetLength) override {
    const uint32_t given = sourceLength;
    uint32_t kept = keptLength(static_cast<const unsigned char*>(source), given, room_);
    const ConversionStatus status = inner_->convert(source, kept, target, targetLength);
    // The blanks left out were read with the value.
    sourceLength = kept == room_ && given > room_ ? given : kept;
    return status;
  }

 private:
  ValueFormatConverter* inner_;  // owned
  uint32_t room_;
};
