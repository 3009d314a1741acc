// The creators of the built-in machine type converters, one per target type: each is given the
// source architecture's class and length and answers the converter of that pair, or null when
// the source is no built-in type.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "common/ValueHandling/ValueFormatConverterCreator.h"

class ValueFormatConverter;

// The common part of the ten target creators: the source side they choose from.
class DesignatedTargetFormatBuiltInConverterCreator : public ValueFormatConverterCreator {
 public:
  // Stores the source architecture's exact class and its length in bytes.
  void setSource(const std::type_info* sourceType, uint32_t sourceLength) {
    sourceType_ = sourceType;
    sourceLength_ = sourceLength;
  }

 protected:
  // The converter from the stored source to T, or null; a creator without source is a
  // programming error reported with the given place.
  template <class T>
  ValueFormatConverter* createTo(const char* file, int line) const;

  const std::type_info* sourceType_ = nullptr;
  uint32_t sourceLength_ = 0;
};

// The ten target creators, one per built-in type.
class BuiltInCTypeToBuiltInCCharConverterCreator : public DesignatedTargetFormatBuiltInConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};

class BuiltInCTypeToBuiltInCUnsignedCharConverterCreator : public DesignatedTargetFormatBuiltInConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};

class BuiltInCTypeToBuiltInCShortConverterCreator : public DesignatedTargetFormatBuiltInConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};

class BuiltInCTypeToBuiltInCUnsignedShortConverterCreator : public DesignatedTargetFormatBuiltInConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};

class BuiltInCTypeToBuiltInCIntConverterCreator : public DesignatedTargetFormatBuiltInConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};

class BuiltInCTypeToBuiltInCUnsignedIntConverterCreator : public DesignatedTargetFormatBuiltInConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};

class BuiltInCTypeToBuiltInCLongConverterCreator : public DesignatedTargetFormatBuiltInConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};

class BuiltInCTypeToBuiltInCUnsignedLongConverterCreator : public DesignatedTargetFormatBuiltInConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};

class BuiltInCTypeToBuiltInCFloatConverterCreator : public DesignatedTargetFormatBuiltInConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};

class BuiltInCTypeToBuiltInCDoubleConverterCreator : public DesignatedTargetFormatBuiltInConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};
