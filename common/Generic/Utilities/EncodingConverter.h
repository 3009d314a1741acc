// A converter between ASCII and UTF-16 that delegates to the Unicode-services wrapper object.
// Made by createEncodingConverter, given the wrapper, then opened; wrapper failures show only in
// the success flag and the error text.
#pragma once

#include <stdint.h>

#include <string>

#include "common/Generic/Utilities/Cloneable.h"
#include "common/Generic/Utilities/EncodingEnum.h"

class IcuWrapper;
struct IcuConverterHandle;

class EncodingConverter : public Cloneable {
 public:
  // Closes an open handle through the wrapper.
  ~EncodingConverter() override;
  EncodingConverter& operator=(const EncodingConverter&) = delete;

  // A converter of the same class with its own duplicate of the handle.
  Cloneable* clone() const override = 0;
  // Converts source into target; targetLength is the capacity on entry and the produced length
  // on return, each in the units of its side (bytes for ASCII, 16-bit units for UTF-16).
  // Returns the success flag as the wrapper left it.
  virtual bool convert(const void* source, int32_t sourceLength, void* target,
                       int32_t* targetLength) = 0;

  // Stores the wrapper (not owned); once only.
  void setWrapper(IcuWrapper* wrapper);
  // Opens the wrapper's converter; needs a wrapper and no open handle.
  void open();
  // The success flag of the last operation.
  bool isOk() const { return ok_; }
  // The error text of the last operation.
  std::string getErrorText() const { return errorText_; }

 protected:
  EncodingConverter() = default;
  // The clone's state: same wrapper and error text, a duplicate handle.
  EncodingConverter(const EncodingConverter& other);

  IcuWrapper* wrapper_ = nullptr;         // not owned
  IcuConverterHandle* handle_ = nullptr;  // owned through the wrapper; null before open
  std::string errorText_;                 // of the last operation
  bool ok_ = false;                       // success of the last operation
};

// A new converter for (8, 1) or (1, 8), with no wrapper yet; null for any other pair.
EncodingConverter* createEncodingConverter(EncodingEnum source, EncodingEnum target);
