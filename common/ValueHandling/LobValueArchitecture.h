// Large-object values: a character-based architecture owning one LOBObject as its template and
// taking its encoding from it.
#pragma once

#include "common/ValueHandling/CharBasedValueArchitecture.h"

class LOBObject;

class LobValueArchitecture : public CharBasedValueArchitecture {
 public:
  LobValueArchitecture() = default;
  LobValueArchitecture(const LobValueArchitecture& other);
  ~LobValueArchitecture() override;
  Cloneable* clone() const override { return new LobValueArchitecture(*this); }
  int getValueType() const override { return kValueTypeLargeObject; }
  // The char-based rule and large objects of the same kind.
  bool isSameArchitecture(const ValueArchitecture& other) const override;
  // designateLob(byte length, fixed length or 0, copy of the format's object or null).
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  // True for the file kinds.
  bool isInterpretedData() const override;
  // The locale encoding (id 7).
  void setDefaultEncoding() override;

  LOBObject* getLobObject() const { return object_; }
  // Takes ownership and takes the object's encoding (the default without an object).
  void setLobObject(LOBObject* object);

 private:
  LOBObject* object_ = nullptr;  // owned
};
