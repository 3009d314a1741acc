// The virtual base of every architecture whose bytes are characters: an encoding info and a
// null-terminated flag.
#pragma once

#include "common/ValueHandling/CharBasedEncodingInfo.h"
#include "common/ValueHandling/ValueArchitecture.h"

class CharBasedValueArchitecture : public virtual ValueArchitecture {
 public:
  ~CharBasedValueArchitecture() override { delete encodingInfo_; }

  // Replaces the encoding info by one for the id (9 takes the default encoding); returns 0.
  int setEncoding(EncodingEnum encoding);
  // Installs the architecture's default encoding (here ASCII).
  virtual void setDefaultEncoding();
  // The info (not a copy); null only before an encoding was set.
  const CharBasedEncodingInfo* getEncodingInfo() const { return encodingInfo_; }
  bool isNullTerminated() const { return nullTerminated_; }
  void setNullTerminated(bool flag) { nullTerminated_ = flag; }

  // Same class, same terminator flag and (when this has an info) the same encoding.
  bool isSameArchitecture(const ValueArchitecture& other) const override;
  // Blanks (the byte 0x20 in any encoding), the last byte 0 when null-terminated.
  void fillDefault(unsigned char* buffer, std::uint32_t length) const override;

 protected:
  CharBasedValueArchitecture() = default;
  CharBasedValueArchitecture(const CharBasedValueArchitecture& other);
  CharBasedValueArchitecture& operator=(const CharBasedValueArchitecture&) = delete;
  // Installs `info` (ownership), deleting the one held.
  void replaceEncodingInfo(CharBasedEncodingInfo* info);
  // The info's encoding with byte order, 9 without an info.
  EncodingEnum encodingWithByteOrder() const;

 private:
  bool nullTerminated_ = false;
  CharBasedEncodingInfo* encodingInfo_ = nullptr;  // owned
};
