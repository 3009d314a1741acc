/*
 * Drives file, pipe and socket objects against the running system, in scratch directories and over
 * the loopback interface. Failed calls are followed by getLastError() on the same object, which
 * must give the matching error number or text. The lock test forks a second process and steps it
 * through two pipes, and the socket test talks to a server thread inside the test process.
 */
#include "common/Generic/System/UnixFileSystemObject.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "common/Generic/System/tests/SystemTestSupport.h"

namespace TALVANE_UNITY_ID {

int lastError(SystemObject& object, std::string* text = nullptr) {
  std::string t;
  int number = 0;
  object.getLastError(t, number);
  if (text != nullptr) *text = t;
  return number;
}

TEST(UnixFileSystemObjectTest, OpenModes) {
  ScratchDirectory dir;
  // Mode 26 appears in two rows: it creates a missing file but fails with EEXIST on an existing
  // one, so only existsBefore separates them.
  struct Case {
    const char* what;
    bool existsBefore;
    int mode;
    bool opens;
    int error;
  } cases[] = {
      {"read a missing file", false, 1, false, ENOENT},
      {"create a new file", false, 26, true, 0},
      {"create exclusively over an existing file", true, 26, false, EEXIST},
      {"read an existing file", true, 1, true, 0},
      {"truncate an existing file", true, 42, true, 0},
  };
  for (const auto& c : cases) {
    std::string path = dir / "f";
    // All rows share one path, so whatever the previous row left there has to go first. On the
    // first row nothing exists and the ignored call simply fails.
    unlink(path.c_str());
    if (c.existsBefore) writeText(path, "old");
    std::unique_ptr<FileSystemObject> file(FileSystemObject::create());
    file->setPath(path);
    EXPECT_EQ(file->open(c.mode, false), c.opens) << c.what;
    EXPECT_EQ(file->isOpen(), c.opens) << c.what;
    if (!c.opens) {
      EXPECT_EQ(lastError(*file), c.error) << c.what;
    }
  }
}

TEST(UnixFileSystemObjectTest, AFileAnotherProcessHoldsLockedFailsAtOnceAndKeepsItsContents) {
  ScratchDirectory dir;
  std::string path = dir / "locked";
  writeText(path, "precious contents\n");
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  // The lock needs another process: POSIX record locks belong to a process, so one held by the
  // test itself would not conflict with its own open.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(path.c_str(), O_RDWR);
    // The zeroed start and length make the lock cover the whole file.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    char byte = fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
    // The byte tells the parent whether the lock was obtained. The child then sleeps in read()
    // with the lock held, and leaves through _exit() so that the parent's cleanup, such as that of
    // the scratch directory, does not run twice.
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    if (read(release[0], &byte, 1) < 0) _exit(3);
    _exit(0);
  }
  char locked = 0;
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 1);
  UnixFileSystemObject file;
  file.setPath(path);
  // Cleared so that a value left by an earlier call cannot pass for the lock error.
  errno = 0;
  EXPECT_FALSE(file.open(42, false));
  EXPECT_TRUE(SystemObject::isLockUnavailableError()) << errno;
  int number = lastError(file);
  // POSIX allows either number for a lock that is already held.
  EXPECT_TRUE(number == EACCES || number == EAGAIN) << number;
  EXPECT_FALSE(file.isOpen());
  // Mode 42 truncates, so intact contents show that the lock is tried before anything is cut off.
  EXPECT_EQ(readText(path), "precious contents\n");
  char go = 1;
  ASSERT_EQ(write(release[1], &go, 1), 1);
  int status = 0;
  // The system drops the child's lock when it exits, so waiting for that makes the next open
  // certain to find the file free.
  waitpid(child, &status, 0);
  // Once the other process is gone the lock is free and the truncation happens.
  EXPECT_TRUE(file.open(42, false));
  EXPECT_EQ(readText(path), "");
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST(UnixFileSystemObjectTest, ReadWriteSeekAndWholeFiles) {
  ScratchDirectory dir;
  UnixFileSystemObject file;
  file.setPath(dir / "data");
  ASSERT_TRUE(file.open(3 | FileSystemObject::kCreate, false));
  EXPECT_TRUE(writeAll(file, "hello world", 11));
  EXPECT_TRUE(writeAll(file, "", 0));
  // Eleven bytes were written, so the position is 11. Reading "world" next shows that this seek
  // counts from the start of the file: 6 skips "hello ".
  EXPECT_TRUE(file.seek(6, 1));
  char buffer[16] = {};
  EXPECT_EQ(file.read(buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(file.read(buffer, sizeof buffer), 0);
  EXPECT_EQ(file.blockingRead(buffer, 0), 0);
  std::string all;
  // The position is at the end by now, yet readAll() still returns the text from its first byte.
  EXPECT_TRUE(file.readAll(all));
  EXPECT_EQ(all, "hello world");
  bool regular = false;
  EXPECT_TRUE(file.isRegularFile(regular));
  EXPECT_TRUE(regular);
  EXPECT_TRUE(file.exists());
  EXPECT_TRUE(file.close());
  EXPECT_FALSE(file.isOpen());
}

TEST(UnixFileSystemObjectTest, DirectoryPrefixesAndUniqueNames) {
  UnixFileSystemObject file;
  EXPECT_EQ(file.getDirectoryPrefix("/tmp///"), "/tmp/");
  EXPECT_EQ(file.getDirectoryPrefix("dir"), "dir/");
  std::string prefix = file.getDirectoryPrefix("");
  EXPECT_NE(prefix, "/usr/tmp/");
  EXPECT_EQ(prefix.back(), '/');

  ScratchDirectory dir;
  UnixFileSystemObject first, second;
  ASSERT_TRUE(first.createUniqueFile("work", ".tmp", 2, dir.path()));
  ASSERT_TRUE(second.createUniqueFile("work", ".tmp", 2, dir.path()));
  EXPECT_NE(first.getPath(), second.getPath());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(first.getPath().rfind(dir.path() + "/work_", 0), 0u) << first.getPath();
  UnixFileSystemObject missing;
  EXPECT_FALSE(missing.createUniqueFile("work", ".tmp", 2, dir / "no/such"));
  EXPECT_EQ(lastError(missing), ENOENT);
}

TEST(UnixFileSystemObjectTest, PipesAndStandardStreams) {
  UnixFileSystemObject reader, writer;
  ASSERT_TRUE(reader.createPipe(writer));
  EXPECT_EQ(writer.write("x", 1), 1);
  char c = 0;
  EXPECT_EQ(reader.read(&c, 1), 1);
  EXPECT_EQ(c, 'x');
  int descriptor = -1;
  ASSERT_TRUE(reader.getDescriptor(descriptor));
  // With close-on-exec set, a program started later does not inherit this end and keep the pipe
  // open.
  EXPECT_NE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
  UnixFileSystemObject standard;
  EXPECT_FALSE(standard.openStandardStream(4));
  EXPECT_TRUE(standard.openStandardStream(2));
  // Gives up the descriptor before the object goes out of scope, so the test process keeps its own
  // stream.
  standard.detachDescriptor();
}

// A loopback server that echoes one message, started by the test on a free port.
class EchoServer {
 public:
  // Port 0 in the zeroed address lets the system pick a free port, which getsockname() reads back.
  // The socket already listens before the thread starts, so a client may connect as soon as the
  // constructor returns, even if accept() has not been reached.
  EchoServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<struct sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      char buffer[64];
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n > 0) send(connection, buffer, static_cast<size_t>(n), 0);
      // Wait for the client to finish before closing.
      recv(connection, buffer, sizeof buffer, 0);
      close(connection);
    });
  }
  ~EchoServer() {
    // The thread uses the listener, so it is joined before the close. It ends only after a client
    // has connected and finished.
    thread_.join();
    close(listener_);
  }
  uint16_t port() const { return port_; }

 private:
  int listener_;
  uint16_t port_ = 0;
  std::thread thread_;
};

TEST(UnixFileSystemObjectTest, SocketsTalkToALoopbackServer) {
  EchoServer server;
  std::unique_ptr<SocketSystemObject> socket(SocketSystemObject::create());
  ASSERT_TRUE(socket->connect("127.0.0.1", server.port()));
  EXPECT_EQ(socket->getPeerAddress(), "127.0.0.1");
  bool timedOut = false;
  char buffer[16];
  // Nothing was sent yet: a zero-second wait finds nothing.
  EXPECT_EQ(socket->readWithTimeout(buffer, sizeof buffer, 0, timedOut), -1);
  // This flag tells a timeout from a failed read, since both could return -1.
  EXPECT_TRUE(timedOut);
  EXPECT_TRUE(writeAll(*socket, "ping", 4));
  int64_t got = 0;
  // TCP keeps no message boundaries, so the four bytes may arrive in several pieces.
  while (got < 4) {
    int64_t n = socket->read(buffer + got, sizeof buffer - got);
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(std::string(buffer, 4), "ping");
  // Ends the stream towards the server, whose second recv() then returns and lets its thread
  // finish.
  EXPECT_TRUE(socket->shutdownWrite());
  EXPECT_TRUE(socket->close());
}

TEST(UnixFileSystemObjectTest, UnresolvableHostsCarryTheResolverText) {
  std::unique_ptr<SocketSystemObject> first(SocketSystemObject::create());
  std::unique_ptr<SocketSystemObject> second(SocketSystemObject::create());
  EXPECT_FALSE(first->connect("no-such-host.invalid", 80));
  // This failure falls between the first object's failure and the reading of its error, which must
  // survive it. The .invalid domain is reserved and never resolves.
  EXPECT_FALSE(second->connect("another-missing-host.invalid", 80));
  std::string text;
  EXPECT_NE(lastError(*first, &text), 0);
  EXPECT_FALSE(text.empty());
  EXPECT_FALSE(first->isOpen());
}

}  // namespace TALVANE_UNITY_ID
