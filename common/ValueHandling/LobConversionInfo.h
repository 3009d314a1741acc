// State of the converter between two large-object formats: copies of both objects, the three
// answers the target gave about the pair, and whether the target pads to a fixed length.
#pragma once

#include "common/ValueHandling/ValueFormatConverter.h"

class LOBObject;

class LobConversionInfo : public ValueFormatConversionInfo {
 public:
  LobConversionInfo() = default;
  ~LobConversionInfo() override;
  LobConversionInfo(const LobConversionInfo&) = delete;
  LobConversionInfo& operator=(const LobConversionInfo&) = delete;

  // Takes ownership of both objects and asks the target about the pair.
  void setUp(LOBObject* source, LOBObject* target, bool targetFixed);
  LOBObject* getSourceObject() const { return source_; }
  LOBObject* getTargetObject() const { return target_; }
  bool getFlagA() const { return flagA_; }
  bool getFlagB() const { return flagB_; }
  bool getFlagC() const { return flagC_; }
  bool isTargetFixed() const { return targetFixed_; }

 private:
  LOBObject* source_ = nullptr;  // owned
  LOBObject* target_ = nullptr;  // owned
  bool flagA_ = false;
  bool flagB_ = false;
  bool flagC_ = false;
  bool targetFixed_ = false;
};

LobConversionInfo* newLobConversionInfo();
