// The engine's remote-file object I/O over a connection's remote file: the answers of its reads
// and writes, and the messages of a failure (2054 with the server's reason; 2847 naming a job
// log followed by the job's messages, 2940).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/RemoteFileAccess/ByteStreamIO.h"
#include "common/RemoteFileAccess/RemoteServerConnectionInterface.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/files/VarnholtRemoteFile.h"
#include "engine/records/EngineFile.h"

namespace TALVANE_UNITY_ID {

// A remote file that hands out its bytes in pieces and then fails or ends as told.
class ScriptedFile : public ByteStreamIO {
 public:
  // The script is set before the object reads. An empty text, or failAtEnd left false, means no
  // failure, so a plain new ScriptedFile acts as an empty file that ends normally.
  std::string bytes;
  size_t at = 0;
  bool failAtEnd = false;
  std::string error;
  std::string logFile;
  std::string written;

  bool openForReading() override { return true; }
  bool openForWriting() override { return true; }
  // Gives min(bytes left, length) per call and moves the position on. A short piece still
  // succeeds; only a call made once everything is handed out can fail, and only with failAtEnd
  // set. Without it that call succeeds with a count of 0, which is how the end shows.
  bool read(void* buffer, int length, int* count) override {
    *count = 0;
    if (at == bytes.size() && failAtEnd) return false;
    const size_t n = std::min(bytes.size() - at, static_cast<size_t>(length));
    std::memcpy(buffer, bytes.data() + at, n);
    at += n;
    *count = static_cast<int>(n);
    return true;
  }
  // Takes all the bytes offered, so a caller never sees a short write.
  bool write(const void* buffer, int length, int* count) override {
    written.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
    *count = length;
    return true;
  }
  bool close() override { return true; }
  // The error flag follows from the text alone, whether or not a read has failed. The returned
  // pointer refers to this object's own member and is good only while the file lives; the log name
  // is copied out, and log may be null.
  const std::string* getLastErrorText(bool* hasError, std::string* log) override {
    *hasError = !error.empty();
    if (log != nullptr) *log = logFile;
    return &error;
  }
  void setPath(const std::string&) override {}
  bool copyToLocalFile(const std::string&) override { return false; }
  bool pathExists(const std::string&) override { return false; }
  bool makeDirectory(const std::string&) override { return false; }
  void setSkipCount(double) override {}
  void setRecordCount(double) override {}
  bool reservedOperation() override { return false; }
  double getRecordCount() override { return 0; }
};

// A connected connection that hands out one scripted file (the remote file object owns it).
class ScriptedConnection : public RemoteServerConnectionInterface {
 public:
  ScriptedFile* next = nullptr;
  int connect() override { return 0; }
  bool transferFile(const std::string&, const std::string&) override { return false; }
  ByteStreamIO* openRemoteFile(const std::string&, int, int*) override {
    // The pointer is given up once: a second open without a new file in next gets null, so no two
    // objects can own the same file.
    ScriptedFile* file = next;
    next = nullptr;
    return file;
  }
  // Answers 42 for every path, whatever the scripted bytes hold, so a size of 42 seen later came
  // from the connection and not from counting the data.
  bool getRemoteFileSize(const std::string&, double* size) override {
    *size = 42;
    return true;
  }
  bool deleteRemoteFile(const std::string&) override { return false; }
  bool makeRemoteDirectory(const std::string&) override { return false; }
  bool isConnected() override { return true; }
  bool reservedOperation() override { return false; }
  bool isMvsDataSet(const std::string&) override { return false; }
  bool getSystemType(std::string&) override { return false; }
  BasicExceptionMessage* getLastErrorMessage() override { return nullptr; }
  BasicExceptionMessage* getLastWarningMessage() override { return nullptr; }
};

struct Message {
  int number;
  std::vector<std::string> texts;
  bool operator==(const Message& other) const {
    return number == other.number && texts == other.texts;
  }
};

// Consumes the chain: the texts are copied out by their lengths first, since the records are freed
// before the return and must not be used afterwards.
std::vector<Message> messagesOf(MessageRecord* chain) {
  std::vector<Message> messages;
  for (MessageRecord* record = chain; record != nullptr; record = record->next) {
    Message message{record->number, {}};
    for (int i = 0; i < record->insertCount; ++i) {
      message.texts.emplace_back(static_cast<const char*>(record->inserts[i].pointer),
                                 static_cast<size_t>(record->inserts[i].length));
    }
    messages.push_back(message);
  }
  vhmsg_free_chain(chain);
  return messages;
}

// Runs the body inside an engine call and then ends the invocations. A failed ASSERT in a body
// returns from the body only, so the cleanup here still runs.
void inCall(const std::function<void()>& body) {
  int handle = 0;
  callMapped([&](StateRecord*) { body(); }, StatePair{0, 7}, &handle);
  endAllInvocations();
}

// A reference already connected to the scripted connection.
ServerConnectionReference connectedReference(ScriptedConnection* connection) {
  ServerConnectionReference reference{};
  reference.name = "box";
  reference.nameLength = 3;
  reference.resolutionState = 1;
  // Static, so that the address stored in the reference stays valid after this function returns.
  static int definition = 0;
  reference.definition = &definition;
  reference.connection = static_cast<RemoteServerConnectionInterface*>(connection);
  return reference;
}

TEST(VarnholtRemoteFile, AnswersReadsWithBytesEndOrFailure) {
  ScriptedConnection connection;
  inCall([&] {
    auto* file = new ScriptedFile;
    file->bytes = "0123456789";
    file->failAtEnd = true;
    file->error = "550 Failed to open file.";
    connection.next = file;
    ServerConnectionReference reference = connectedReference(&connection);
    VarnholtRemoteFile* object = VarnholtRemoteFile::create(&reference, "/d/f", 0);
    FileDefinition definition{};
    object->setupFileBlock(&definition);
    EXPECT_EQ(definition.size, 42);
    EXPECT_EQ(definition.exists[1], 1);
    // Goes through the VarnholtObjectIO base before void*, because a base's address can differ
    // from that of the whole object and a void pointer keeps no type to correct it.
    EXPECT_EQ(definition.objectIo, static_cast<void*>(static_cast<VarnholtObjectIO*>(object)));
    ASSERT_EQ(object->openInput(), 1);
    char buffer[6];
    int count = 0;
    // Ten bytes in a buffer of six: 6 bytes with answer 1, then the 4 left, again with 1, then the
    // file's failure as 0.
    EXPECT_EQ(object->read(buffer, 6, &count), 1);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(object->read(buffer, 6, &count), 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(object->read(buffer, 6, &count), 0);
    // No log name is set, so the report is 2054 with path, connection name and reason, followed by
    // the reason once more as 2940.
    EXPECT_EQ(messagesOf(object->reportError()),
              (std::vector<Message>{{2054, {"/d/f", "box", "550 Failed to open file."}},
                                    {2940, {"550 Failed to open file."}}}));
    std::string text;
    // Starts non-empty so that the check for an empty detail proves the call cleared it.
    std::string detail = "untouched";
    EXPECT_TRUE(vhremotefile_error_text(&detail, object, text));
    EXPECT_EQ(text, "550 Failed to open file.");
    EXPECT_EQ(detail, "");
  });
}

TEST(VarnholtRemoteFile, EndsWithNoBytesAsTheEnd) {
  ScriptedConnection connection;
  inCall([&] {
    connection.next = new ScriptedFile;
    ServerConnectionReference reference = connectedReference(&connection);
    VarnholtRemoteFile* object = VarnholtRemoteFile::create(&reference, "/d/empty", 0);
    char buffer[4];
    int count = -1;
    // The 4 is the answer for the end of the file, not a byte count, though it equals the buffer's
    // length; count starts at -1 to show that the read sets it to 0.
    EXPECT_EQ(object->read(buffer, 4, &count), 4);
    EXPECT_EQ(count, 0);
  });
}

TEST(VarnholtRemoteFile, NamesTheJobLogOfAFailedMainframeCopy) {
  ScriptedConnection connection;
  inCall([&] {
    auto* file = new ScriptedFile;
    // The line feeds at the start and end and the blank line between must yield no messages of
    // their own: two lines of text give two 2940 records.
    file->error = "\nIDC3300I ERROR OPENING HLQ.KSDS\n\nIDC3351I ** VSAM OPEN RETURN CODE IS 160\n";
    // A log name turns the first message from 2054 into 2847, which carries the path and the log
    // but not the connection's name.
    file->logFile = "/tmp/talvane_vsamAccessLog_KSDS_x.log";
    connection.next = file;
    ServerConnectionReference reference = connectedReference(&connection);
    VarnholtRemoteFile* object =
        VarnholtRemoteFile::create(&reference, "/TLV_FTP_MVS/HLQ/KSDS", kRemoteModeVsam);
    EXPECT_EQ(messagesOf(object->reportError()),
              (std::vector<Message>{
                  {2847, {"/TLV_FTP_MVS/HLQ/KSDS", "/tmp/talvane_vsamAccessLog_KSDS_x.log"}},
                  {2940, {"IDC3300I ERROR OPENING HLQ.KSDS"}},
                  {2940, {"IDC3351I ** VSAM OPEN RETURN CODE IS 160"}}}));
  });
}

}  // namespace TALVANE_UNITY_ID
