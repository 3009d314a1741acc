// Makes the converter for the pair of formats or architectures it was set up with.
#pragma once

class ValueFormatConverter;

class ValueFormatConverterCreator {
 public:
  virtual ~ValueFormatConverterCreator() {}
  // A new converter owned by the caller, or null when this creator cannot convert the pair.
  virtual ValueFormatConverter* createConverter() = 0;
};
