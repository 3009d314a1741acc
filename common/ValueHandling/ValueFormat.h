// The description of a field value: its architecture, its length and whether that is fixed.
//
// Formats are built only through a designator (ValueFormatCreatorImp), are copied with clone
// whenever another object keeps one, and own their architecture. The byte length is `length`, or
// (length + 7) / 8 when the length counts bits.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/Cloneable.h"
#include "common/Generic/Utilities/EncodingEnum.h"

class ValueArchitecture;
class ValueFormatDesignator;
class LOBObject;

class ValueFormat : public Cloneable {
 public:
  Cloneable* clone() const override = 0;
  ~ValueFormat() override;

  // Adds `delta` to a byte length and returns the new length.
  virtual std::uint32_t adjustLength(std::int32_t delta) = 0;
  virtual bool isInterpretedData() const = 0;
  virtual bool equals(const ValueFormat& other) const = 0;
  virtual void designateInto(ValueFormatDesignator& designator) const = 0;
  virtual void fillDefault(unsigned char* buffer, std::uint32_t length) const = 0;
  virtual void clearUnusedBytes(unsigned char* buffer, std::uint32_t length) const = 0;
  // The large object of a large-object format (not a copy), else null.
  virtual LOBObject* getLobInfo() const = 0;
  // Hands a large object (ownership) to a large-object format.
  virtual void setLobInfo(LOBObject* object) = 0;

  bool isLengthDefined() const { return lengthDefined_; }
  bool isFixedLength() const { return fixedLength_; }
  bool hasLengthDescriptor() const { return lengthDescriptor_; }
  // Marks values as stored behind a 2-byte length descriptor (database column formats).
  void setLengthDescriptor(bool flag) { lengthDescriptor_ = flag; }
  std::uint32_t getLength() const { return length_; }
  // 0: the length counts bytes; 1: it counts bits.
  std::uint32_t getLengthUnit() const { return lengthUnit_; }
  std::uint32_t getByteLength() const {
    return lengthUnit_ == 1 ? (length_ + 7) / 8 : length_;
  }
  std::uint32_t getBitLength() const { return lengthUnit_ == 1 ? length_ : length_ * 8; }
  // The architecture (not a copy); null only in a format not yet designated.
  ValueArchitecture* getArchitecture() const { return architecture_; }
  bool hasArchitecture() const { return architecture_ != nullptr; }

  // The null-terminated flag of a char-based architecture; false for the others.
  static bool isNullTerminated(const ValueFormat& format);
  // Makes a char-based format null-terminated (once), its length growing by the terminator.
  static void addNullTerminator(ValueFormat& format);
  // Sets the encoding of a char-based architecture and returns its answer; 0 for the others.
  static int setEncoding(ValueFormat& format, EncodingEnum encoding);
  // The encoding with byte order of a char-based architecture; 9 for the others.
  static EncodingEnum getEncoding(const ValueFormat& format);
  // The scale of a packed-decimal format.
  static int getPackedDecimalDigits(const ValueFormat& format);
  // The date and time parts of a character-date format (1 day ... 128 second).
  static int getDateTimeParts(const ValueFormat& format);

 protected:
  ValueFormat() = default;
  ValueFormat(const ValueFormat& other);
  ValueFormat& operator=(const ValueFormat&) = delete;

  ValueArchitecture* architecture_ = nullptr;  // owned
  bool lengthDefined_ = false;
  bool fixedLength_ = true;
  bool lengthDescriptor_ = false;
  std::uint32_t length_ = 0;
  std::uint32_t lengthUnit_ = 0;
};

// The value type of the format's architecture (1 character ... 6 large object).
int getValueType(const ValueFormat& format);
