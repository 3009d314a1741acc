// Local user accounts from the password database, and password checks by crypt, PAM or
// Kerberos (both libraries, and libcrypt, loaded by name at run time).
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/System/UnixSystemObject.h"
#include "common/Generic/System/UserAccountSystemObject.h"

class UnixUserAccountSystemObject : public UnixSystemObject, public UserAccountSystemObject {
 public:
  explicit UnixUserAccountSystemObject(bool currentUser);

  void setCheckMode(int mode) override;
  void setName(const std::string& name) override { name_ = name; }
  const std::string& getName() const override { return name_; }
  bool getShell(std::string& shell) override;
  bool getHomeDirectory(std::string& home) override;
  void setSecondText(const std::string& text) override { secondText_ = text; }
  const std::string& getSecondText() const override { return secondText_; }
  bool verifyPassword(const std::string& password) override;

  // Looks the name up in the password database and fills ids, home and shell; false (with the
  // last error) when there is no entry.
  bool lookUp();
  int32_t getUserId() const { return userId_; }
  int32_t getGroupId() const { return groupId_; }

 private:
  // The stored encrypted password (shadow entry when readable, else the password entry's).
  bool checkByCrypt(const std::string& password, const std::string& stored);

  std::string name_;
  std::string secondText_;
  bool valid_;
  int32_t userId_;
  int32_t groupId_;
  std::string shell_;
  std::string home_;
  int32_t checkMode_;
};
