// One SSH key set: its name, the files of its public and private key, and the pass phrase of
// the private key, held scrambled. Key sets are copied by value and serialised as four strings.
#pragma once

#include <string>

#include "common/Generic/Serialization/SerializableInterface.h"

class SecureFtpKeySetDefinition : public virtual SerializableInterface {
 public:
  SecureFtpKeySetDefinition() = default;
  // passPhrase is the scrambled form.
  SecureFtpKeySetDefinition(const std::string& name, const std::string& publicKeyFile,
                            const std::string& privateKeyFile, const std::string& passPhrase);
  SecureFtpKeySetDefinition(const SecureFtpKeySetDefinition&) = default;
  SecureFtpKeySetDefinition& operator=(const SecureFtpKeySetDefinition&) = default;
  ~SecureFtpKeySetDefinition() override = default;

  // Four strings, each the scrambled UTF-8 form of the value (the pass phrase of its plain
  // text); a stream of another version than 0 throws SerializationUnsupportedException.
  void serialize(SerializationStream& stream) override;
  void getClassName(std::string& name) const override;

  // Name, public key file and private key file all given.
  bool isComplete() const;
  bool operator==(const SecureFtpKeySetDefinition& other) const;

  const std::string& getName() const { return name_; }
  const std::string& getPublicKeyFile() const { return publicKeyFile_; }
  const std::string& getPrivateKeyFile() const { return privateKeyFile_; }
  // The scrambled pass phrase.
  const std::string& getPassPhrase() const { return passPhrase_; }

 private:
  std::string name_;
  std::string publicKeyFile_;
  std::string privateKeyFile_;
  std::string passPhrase_;  // scrambled
};
