// The process's Kerberos 5 service: password checks through libkrb5 loaded by name, one at a
// time under the service's mutex.
#pragma once

#include <string>

#include "common/Generic/System/UnixSystemObject.h"

class DynamicLoadableLibrarySystemObject;
class MutexSystemObject;

class UnixKerberosAuthenticationSystemObject : public UnixSystemObject {
 public:
  UnixKerberosAuthenticationSystemObject();
  ~UnixKerberosAuthenticationSystemObject() override;
  UnixKerberosAuthenticationSystemObject(const UnixKerberosAuthenticationSystemObject&) = delete;
  UnixKerberosAuthenticationSystemObject& operator=(
      const UnixKerberosAuthenticationSystemObject&) = delete;

  bool load();
  // Whether the principal of the name gets initial credentials with the password.
  bool verify(const std::string& name, const std::string& password);

  // The process's service; null when none was made or loading failed.
  static UnixKerberosAuthenticationSystemObject* service();

 private:
  DynamicLoadableLibrarySystemObject* library_;  // owned
  MutexSystemObject* mutex_;                     // owned
  void* entries_[7];
};
