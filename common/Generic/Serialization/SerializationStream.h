// One code path for both directions: a class's serialize calls these typed operations in a fixed
// order, and the stream writes the variables or loads them, by its mode. Objects are numbered in
// the order the stream first meets them, so shared references and cycles come back as the same
// object. Format errors throw SerializationException pointers that the catcher deletes.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class SerializableInterface;
class SerializableObjectFactory;
class SerializationArchive;

class SerializationStream {
 public:
  struct RegisteredObject {
    SerializableInterface* object;
    bool owned;  // made by this loading stream, deleted with it
    int64_t number;
  };

  SerializationStream();
  // A loading stream deletes the objects it made.
  virtual ~SerializationStream();
  SerializationStream(const SerializationStream&) = delete;
  SerializationStream& operator=(const SerializationStream&) = delete;

  virtual void serializeBytes(std::string& bytes) = 0;
  // Texts travel as UTF-8 and come back in the locale's encoding.
  virtual void serializeText(std::string& text) = 0;
  virtual void serializeDouble(double& value) = 0;
  virtual void serializeUInt64(uint64_t& value) = 0;
  virtual void serializeInt32(int32_t& value) = 0;
  virtual void serializeBool(bool& value) = 0;
  virtual void serializeInt64(int64_t& value) = 0;
  // An object reference: 0 for null, a new number with class name and contents, or a number
  // seen before. Loading a new object needs a factory.
  virtual void serializeObject(SerializableInterface*& object);

  // The characters and a terminating zero; loading makes a new array the caller owns.
  void serializeCString(char*& text);
  void serializeChar(char& value);
  // A count, then each element as text (asText) or as a byte string.
  void serializeTextList(std::vector<std::string>& list, bool asText);
  // A count, then the elements in ascending order.
  void serializeInt64Set(std::set<int64_t>& values);

  // Saving; with writeVersion the version is written first.
  void startSaving(SerializationArchive* archive, int32_t version, bool writeVersion);
  // Loading; the version is read first.
  void startLoading(SerializationArchive* archive, SerializableObjectFactory* factory);
  // Loading with a version known from outside.
  void startLoadingVersion(SerializationArchive* archive, int32_t version,
                           SerializableObjectFactory* factory);

  bool isLoading() const { return loading_ != 0; }
  int32_t getVersion() const { return version_; }
  SerializationArchive* getArchive() const { return archive_; }
  SerializableObjectFactory* getFactory() const { return factory_; }
  // The version when it is at least minimum; else throws SerializationUnsupportedException.
  int32_t requireVersion(int32_t minimum) const;
  // Gives the object the next number.
  const RegisteredObject& registerObject(SerializableInterface* object);

 protected:
  SerializationArchive* archive_;  // borrowed
  int loading_;

 private:
  int32_t version_;
  SerializableObjectFactory* factory_;  // borrowed; may be null
  int64_t objectCount_;
  std::vector<RegisteredObject> objects_;
  std::map<int64_t, SerializableInterface*> byNumber_;
  std::map<const SerializableInterface*, int64_t> byObject_;
};
