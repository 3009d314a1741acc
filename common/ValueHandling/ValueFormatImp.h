// The one implementation of ValueFormat.
#pragma once

#include "common/ValueHandling/ValueFormat.h"

// Adds behaviour to the state kept in ValueFormat and declares no fields of its own, so the
// defaulted copy behind clone is just the base's copy. A format becomes usable once
// setArchitecture and one of the two length setters have run, in either order.
class ValueFormatImp : public ValueFormat {
 public:
  ValueFormatImp() = default;
  ValueFormatImp(const ValueFormatImp& other) = default;

  Cloneable* clone() const override;
  std::uint32_t adjustLength(std::int32_t delta) override;
  bool isInterpretedData() const override;
  bool equals(const ValueFormat& other) const override;
  void designateInto(ValueFormatDesignator& designator) const override;
  void fillDefault(unsigned char* buffer, std::uint32_t length) const override;
  void clearUnusedBytes(unsigned char* buffer, std::uint32_t length) const override;
  LOBObject* getLobInfo() const override;
  void setLobInfo(LOBObject* object) override;

  // Takes ownership; the previous architecture is deleted unless it is the same object.
  void setArchitecture(ValueArchitecture* architecture);
  // Only unit 0 lengths can later go through adjustLength.
  void setFixedLength(std::uint32_t length, std::uint32_t unit);
  void setVariableLength(std::uint32_t maximumLength);
};
