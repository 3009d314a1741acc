// The account data of a local user (ids, home directory, login shell) and the check of a
// password for a user name: mode 1 by crypt against the shadow or password entry (with a
// Kerberos fall-back when the process has a Kerberos service), mode 2 by PAM.
#pragma once

#include <string>

#include "common/Generic/System/SystemObject.h"

class UserAccountSystemObject : public virtual SystemObject {
 public:
  // A new account object; with currentUser filled from the calling process's real user.
  static UserAccountSystemObject* create(bool currentUser);
  // The check mode new objects take (initially 1).
  static void setDefaultCheckMode(int mode);
  // "DEFAULT" 1, "PAM" 2 (any case), anything else 0.
  static int parseCheckMode(const std::string& text);

  // 0 keeps the mode; 1 or 2 becomes it.
  virtual void setCheckMode(int mode) = 0;
  virtual void setName(const std::string& name) = 0;
  virtual const std::string& getName() const = 0;
  virtual bool getShell(std::string& shell) = 0;
  virtual bool getHomeDirectory(std::string& home) = 0;
  virtual void setSecondText(const std::string& text) = 0;
  virtual const std::string& getSecondText() const = 0;
  // Refreshes the account data from the password database and checks the password.
  virtual bool verifyPassword(const std::string& password) = 0;
};

// Makes a Kerberos service for the process (replacing one made before); false when the
// Kerberos library cannot be loaded, and the process then has none.
bool initializeKerberos();
