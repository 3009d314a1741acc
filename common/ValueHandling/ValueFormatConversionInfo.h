// The parameters of one converter, filled when the converter is made and read afterwards.
#pragma once

class ValueEncodingOptions;
class ValueDecodingOptions;

class ValueFormatConversionInfo {
 public:
  virtual ~ValueFormatConversionInfo() {}
  // The options a target architecture fills (null: none).
  virtual ValueEncodingOptions* getEncodingOptions() { return nullptr; }
  // The options a source architecture fills (null: none).
  virtual ValueDecodingOptions* getDecodingOptions() { return nullptr; }
};
