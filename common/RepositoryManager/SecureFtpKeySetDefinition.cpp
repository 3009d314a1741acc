// Key sets; see SecureFtpKeySetDefinition.h.
#include "common/RepositoryManager/SecureFtpKeySetDefinition.h"

#include "common/Generic/Serialization/SerializationStream.h"
#include "common/Generic/Serialization/SerializationUnsupportedException.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/Generic/Utilities/StringHelper.h"

namespace {

// A value in the locale's encoding, written as the scrambled form of its UTF-8 text.
void writeValue(SerializationStream& stream, const std::string& value) {
  // The order matters: the text becomes UTF-8 first and is scrambled afterwards, and readValue()
  // undoes the two steps in reverse.
  std::string bytes = scramble_string(StringHelper::convertLocaleToUtf8(value));
  stream.serializeBytes(bytes);
}

std::string readValue(SerializationStream& stream) {
  std::string bytes;
  stream.serializeBytes(bytes);
  return StringHelper::convertUtf8ToLocale(unscramble_string(bytes));
}

}  // namespace

SecureFtpKeySetDefinition::SecureFtpKeySetDefinition(const std::string& name,
                                                     const std::string& publicKeyFile,
                                                     const std::string& privateKeyFile,
                                                     const std::string& passPhrase)
    : name_(name),
      publicKeyFile_(publicKeyFile),
      privateKeyFile_(privateKeyFile),
      passPhrase_(passPhrase) {}

void SecureFtpKeySetDefinition::serialize(SerializationStream& stream) {
  // Tested before a field is touched. The exception is a heap object thrown by pointer, so whoever
  // catches it has to delete it.
  if (stream.getVersion() != 0) throw new SerializationUnsupportedException();
  if (stream.isLoading()) {
    // The strings carry no tags, so this order must match the writing order below; a swap on one
    // side would silently exchange fields.
    name_ = readValue(stream);
    publicKeyFile_ = readValue(stream);
    privateKeyFile_ = readValue(stream);
    // readValue() yields the plain pass phrase while the member holds the scrambled form, so it is
    // scrambled again.
    passPhrase_ = scramble_string(readValue(stream));
    return;
  }
  writeValue(stream, name_);
  writeValue(stream, publicKeyFile_);
  writeValue(stream, privateKeyFile_);
  // Without unscrambling here the file would hold the pass phrase scrambled twice.
  writeValue(stream, unscramble_string(passPhrase_));
}

void SecureFtpKeySetDefinition::getClassName(std::string& name) const {
  name = "SecureFtpKeySetDefinition";
}

// An empty pass phrase does not make a key set incomplete.
bool SecureFtpKeySetDefinition::isComplete() const {
  return !name_.empty() && !publicKeyFile_.empty() && !privateKeyFile_.empty();
}

// Pass phrases are compared in their scrambled form.
bool SecureFtpKeySetDefinition::operator==(const SecureFtpKeySetDefinition& other) const {
  return name_ == other.name_ && publicKeyFile_ == other.publicKeyFile_ &&
         privateKeyFile_ == other.privateKeyFile_ && passPhrase_ == other.passPhrase_;
}
