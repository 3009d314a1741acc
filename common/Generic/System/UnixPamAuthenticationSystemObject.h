// One PAM check (service "tlvd") through libpam loaded by name.
#pragma once

#include <string>

#include "common/Generic/System/UnixSystemObject.h"

class DynamicLoadableLibrarySystemObject;

class UnixPamAuthenticationSystemObject : public UnixSystemObject {
 public:
  UnixPamAuthenticationSystemObject();
  ~UnixPamAuthenticationSystemObject() override;
  UnixPamAuthenticationSystemObject(const UnixPamAuthenticationSystemObject&) = delete;
  UnixPamAuthenticationSystemObject& operator=(const UnixPamAuthenticationSystemObject&) = delete;

  // Loads libpam and its five entry points.
  bool load();
  // Authenticates and checks the account; the password is kept only during the call and wiped.
  bool authenticate(const std::string& name, const std::string& password);

  // The conversation's answer to a password prompt.
  const std::string& keptPassword() const { return password_; }

 private:
  std::string password_;
  DynamicLoadableLibrarySystemObject* library_;  // owned
  void* start_;
  void* authenticate_;
  void* accountManagement_;
  void* errorText_;
  void* end_;
};
