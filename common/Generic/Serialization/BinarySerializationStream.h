// The binary stream format: integers big-endian, bools as "1" or "0", doubles as a 63-bit
// mantissa and an exponent, byte strings and texts with an int32 length in front.
#pragma once

#include "common/Generic/Serialization/SerializationStream.h"

class BinarySerializationStream : public SerializationStream {
 public:
  BinarySerializationStream() = default;

  void serializeBytes(std::string& bytes) override;
  void serializeText(std::string& text) override;
  void serializeDouble(double& value) override;
  void serializeUInt64(uint64_t& value) override;
  void serializeInt32(int32_t& value) override;
  void serializeBool(bool& value) override;
  void serializeInt64(int64_t& value) override;
};
