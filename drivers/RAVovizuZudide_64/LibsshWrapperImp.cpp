// The Secure FTP driver over libssh: SSH sessions on the caller's socket, known-hosts checks
// and updates in the file the caller names, password and public-key logons, and SFTP files.
//
// Reads keep up to kReadsInFlight requests of 32 KiB outstanding, so a sequential read does not
// wait one round trip per block; the replies are handed out in order through one staging
// buffer per file. Requests still outstanding when a file closes are collected first.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/RemoteFileAccess/LibsshWrapperObject.h"

// One SSH connection and the text lent out from it. The strings live here because
// getAuthenticationList and getHostKeyDescription return pointers into them, so such a pointer
// holds only until the next call of the same method or until freeSession.
struct SshSessionHandle {
  ssh_session session;
  bool authenticated;
  std::string methods;      // the list last handed out
  std::string description;  // the host key's description last handed out
};

struct SftpFileHandle;

struct SftpSessionHandle {
  sftp_session sftp;
  std::set<SftpFileHandle*> files;  // open, closed by the shutdown when their owner did not
};

// Read state of one open file. Bytes go from inFlight to staged to the caller, and new replies are
// taken only once staged is used up, so file order is kept.
struct SftpFileHandle {
  SftpSessionHandle* owner;
  sftp_file file;
  std::deque<std::pair<uint32_t, uint64_t>> inFlight;  // read requests (id, offset), oldest first
  uint64_t nextOffset;            // where the next request reads
  std::vector<char> staged;       // a reply not yet handed out whole
  // Index of the first byte in staged not yet handed out; when it equals staged.size(), the next
  // read has to take a reply.
  size_t stagedAt;
  // Set by an empty reply, after which reads return 0 without asking the server.
  bool atEnd;
  // Set by the first read error and not reset, so each later read of this handle returns -1.
  bool failed;
};

namespace {

constexpr int kReadsInFlight = 16;

// Turns the interface's open flags into the POSIX ones that sftp_open takes. Read, write and
// create together give O_RDWR | O_CREAT; with neither read nor write the result starts from
// O_RDONLY.
int accessFlags(int flags) {
  int result = (flags & kSftpOpenWrite) != 0 ? ((flags & kSftpOpenRead) != 0 ? O_RDWR : O_WRONLY)
                                             : O_RDONLY;
  if ((flags & kSftpOpenCreate) != 0) result |= O_CREAT;
  if ((flags & kSftpOpenTruncate) != 0) result |= O_TRUNC;
  return result;
}

class LibsshWrapperImp : public LibsshWrapperObject {
 public:
  SshSessionHandle* createSession() override {
    auto* handle = new SshSessionHandle{ssh_new(), false, {}, {}};
    // Keeps ssh_connect from reading the user's and the system's SSH configuration files, so the
    // settings come from this class alone. It has to be set before startupSession.
    bool no = false;
    ssh_options_set(handle->session, SSH_OPTIONS_PROCESS_CONFIG, &no);
    return handle;
  }

  int startupSession(SshSessionHandle* session, int socketDescriptor) override {
    socket_t descriptor = socketDescriptor;
    // Each SFTP write waits for its status reply: without this the kernel holds back the tail
    // of every write request until the server's delayed acknowledgement comes.
    const int on = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // With a descriptor set, ssh_connect runs the handshake over that socket instead of opening a
    // connection of its own.
    if (ssh_options_set(session->session, SSH_OPTIONS_FD, &descriptor) != SSH_OK) return -1;
    return ssh_connect(session->session) == SSH_OK ? 0 : -1;
  }

  int disconnectSession(SshSessionHandle* session, const char*) override {
    // The check lets this be called on a session that never connected or has already dropped. The
    // handle stays valid until freeSession.
    if (ssh_is_connected(session->session)) ssh_disconnect(session->session);
    return 0;
  }

  void freeSession(SshSessionHandle* session) override {
    ssh_free(session->session);
    delete session;
  }

  // The text belongs to the libssh session, so it must be copied if it is needed after
  // freeSession.
  int getSessionError(SshSessionHandle* session, const char** text) override {
    *text = ssh_get_error(session->session);
    return 0;
  }

  // Only type 1, the host key algorithms, is accepted. The list takes part in the key exchange
  // inside ssh_connect, so it must be set before startupSession.
  int setMethodPreference(SshSessionHandle* session, int type, const char* list) override {
    if (type != 1) return -1;
    return ssh_options_set(session->session, SSH_OPTIONS_HOSTKEYS, list) == SSH_OK ? 0 : -1;
  }

  int reserved8() override { return -1; }
  int reserved9() override { return -1; }

  // Needs a connected session, since the key being compared is the one the server presented in the
  // handshake. The host is set here because startupSession is given only a socket and no name to
  // look up.
  int checkKnownHost(SshSessionHandle* session, const char* file, const char* host) override {
    ssh_options_set(session->session, SSH_OPTIONS_KNOWNHOSTS, file);
    ssh_options_set(session->session, SSH_OPTIONS_HOST, host);
    switch (ssh_session_is_known_server(session->session)) {
      case SSH_KNOWN_HOSTS_OK: return kHostKnown;
      case SSH_KNOWN_HOSTS_CHANGED: return kHostKeyChanged;
      case SSH_KNOWN_HOSTS_OTHER: return kHostOtherKeyType;
      case SSH_KNOWN_HOSTS_UNKNOWN: return kHostNotKnown;
      default: return kHostNoFile;  // no file, or one that cannot be read
    }
  }

  // Stores the current server key under the host name without comparing it first; the decision to
  // accept the key is the caller's, usually after checkKnownHost.
  int addKnownHost(SshSessionHandle* session, const char* file, const char* host) override {
    ssh_options_set(session->session, SSH_OPTIONS_KNOWNHOSTS, file);
    ssh_options_set(session->session, SSH_OPTIONS_HOST, host);
    return ssh_session_update_known_hosts(session->session) == SSH_OK ? 0 : -1;
  }

  // Builds the key type, a space and the SHA-256 fingerprint, in the form "ssh-ed25519
  // SHA256:...". It returns 0 even when the key cannot be had, and the text is then empty, so
  // callers must test the text and not the result.
  int getHostKeyDescription(SshSessionHandle* session, const char** text) override {
    session->description.clear();
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session->session, &key) == SSH_OK) {
      unsigned char* hash = nullptr;
      size_t length = 0;
      if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
        char* fingerprint = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
        session->description = std::string(ssh_key_type_to_char(ssh_key_type(key))) + " " +
                               (fingerprint != nullptr ? fingerprint : "");
        ssh_string_free_char(fingerprint);
        ssh_clean_pubkey_hash(&hash);
      }
      ssh_key_free(key);
    }
    *text = session->description.c_str();
    return 0;
  }

  int isAuthenticated(SshSessionHandle* session) override {
    return session->authenticated ? 1 : 0;
  }

  // Null has three meanings here: the server let the user in without credentials, the request
  // failed, or no known method is offered. Only the first sets authenticated, so a caller that
  // gets null asks isAuthenticated next.
  const char* getAuthenticationList(SshSessionHandle* session, const char* user) override {
    // The "none" attempt must come first: the server names its methods in the refusal, and
    // ssh_userauth_list only reports what that reply held.
    const int answer = ssh_userauth_none(session->session, user);
    if (answer == SSH_AUTH_SUCCESS) {
      session->authenticated = true;
      return nullptr;
    }
    if (answer == SSH_AUTH_ERROR) return nullptr;
    const int methods = ssh_userauth_list(session->session, user);
    session->methods.clear();
    // Appends a name if its bit is set, with a comma before all but the first. Public-key and
    // password bits give "publickey,password"; the order is that of the calls below, not the
    // server's.
    auto add = [&](int bit, const char* name) {
      if ((methods & bit) == 0) return;
      if (!session->methods.empty()) session->methods += ",";
      session->methods += name;
    };
    add(SSH_AUTH_METHOD_PUBLICKEY, "publickey");
    add(SSH_AUTH_METHOD_PASSWORD, "password");
    add(SSH_AUTH_METHOD_INTERACTIVE, "keyboard-interactive");
    add(SSH_AUTH_METHOD_HOSTBASED, "hostbased");
    return session->methods.empty() ? nullptr : session->methods.c_str();
  }

  int authenticateWithPassword(SshSessionHandle* session, const char* user,
                               const char* password) override {
    if (ssh_userauth_password(session->session, user, password) != SSH_AUTH_SUCCESS) return -1;
    session->authenticated = true;
    return 0;
  }

  // The public key file argument is ignored, as the key pair is taken from the private key file.
  // An unreadable key, a wrong passphrase and a refusal by the server all give -1.
  int authenticateWithPublicKey(SshSessionHandle* session, const char* user, const char*,
                                const char* privateKeyFile, const char* passPhrase) override {
    ssh_key key = nullptr;
    if (ssh_pki_import_privkey_file(privateKeyFile,
                                    passPhrase != nullptr && *passPhrase != '\0' ? passPhrase
                                                                                 : nullptr,
                                    nullptr, nullptr, &key) != SSH_OK) {
      return -1;
    }
    const int answer = ssh_userauth_publickey(session->session, user, key);
    ssh_key_free(key);
    if (answer != SSH_AUTH_SUCCESS) return -1;
    session->authenticated = true;
    return 0;
  }

  // Opens the SFTP channel on an authenticated session. The channel belongs to that session, so
  // shutdownSftp has to run before freeSession.
  SftpSessionHandle* initSftp(SshSessionHandle* session) override {
    sftp_session sftp = sftp_new(session->session);
    if (sftp == nullptr) return nullptr;
    if (sftp_init(sftp) != SSH_OK) {
      sftp_free(sftp);
      return nullptr;
    }
    return new SftpSessionHandle{sftp, {}};
  }

  // Closes the files still open, taking the first one anew each time because closeFile erases it
  // from the set and would invalidate a running iterator. Their handles are deleted, so callers
  // must not use them afterwards.
  void shutdownSftp(SftpSessionHandle* sftp) override {
    while (!sftp->files.empty()) closeFile(*sftp->files.begin());
    sftp_free(sftp->sftp);
    delete sftp;
  }

  unsigned long getSftpLastError(SftpSessionHandle* sftp) override {
    return static_cast<unsigned long>(sftp_get_error(sftp->sftp));
  }

  int reserved20() override { return -1; }
  int reserved21() override { return -1; }
  int reserved22() override { return -1; }

  int removeFile(SftpSessionHandle* sftp, const char* path) override {
    return sftp_unlink(sftp->sftp, path) == SSH_OK ? 0 : -1;
  }

  int reserved24() override { return -1; }

  int statFile(SftpSessionHandle* sftp, const char* path,
               SftpFileAttributes* attributes) override {
    sftp_attributes found = sftp_stat(sftp->sftp, path);
    if (found == nullptr) return -1;
    // Flag 1 tells the caller that the server sent a size; without it the size field means
    // nothing.
    attributes->flags = (found->flags & SSH_FILEXFER_ATTR_SIZE) != 0 ? 1u : 0u;
    attributes->size = found->size;
    attributes->permissions = found->permissions;
    sftp_attributes_free(found);
    return 0;
  }

  // Copies the server's absolute form of the path, cut to fit and always terminated when size is
  // positive. The result is the length copied, not the full length: "/home/a" with size 5 gives
  // "/hom" and 4. A size of 0 writes nothing and returns 0.
  int resolvePath(SftpSessionHandle* sftp, const char* path, char* buffer, int size) override {
    char* resolved = sftp_canonicalize_path(sftp->sftp, path);
    if (resolved == nullptr) return -1;
    const size_t n = std::min(std::strlen(resolved), static_cast<size_t>(size > 0 ? size - 1 : 0));
    if (size > 0) {
      std::memcpy(buffer, resolved, n);
      buffer[n] = '\0';
    }
    ssh_string_free_char(resolved);
    return static_cast<int>(n);
  }

  SftpFileHandle* openFile(SftpSessionHandle* sftp, const char* path, int flags,
                           int permissions) override {
    sftp_file file = sftp_open(sftp->sftp, path, accessFlags(flags),
                               static_cast<mode_t>(permissions));
    if (file == nullptr) return nullptr;
    auto* handle = new SftpFileHandle{sftp, file, {}, 0, {}, 0, false, false};
    sftp->files.insert(handle);
    // readFile counts every negative result as a failure, so sftp_async_read must wait for its
    // reply and not answer that it would block.
    if ((flags & kSftpOpenWrite) == 0) sftp_file_set_blocking(file);
    return handle;
  }

  // The outstanding replies are taken while the file is still open, and the handle leaves its
  // owner's set before it is deleted, so shutdownSftp cannot close it twice. The owner must still
  // exist.
  int closeFile(SftpFileHandle* file) override {
    collect(file);
    file->owner->files.erase(file);
    const int status = sftp_close(file->file);
    delete file;
    return status == SSH_NO_ERROR ? 0 : -1;
  }

  // Returns bytes from a single reply at most, so a result below size does not mean the end of the
  // file; only 0 does.
  int64_t readFile(SftpFileHandle* file, void* buffer, int64_t size) override {
    if (file->failed) return -1;
    if (file->stagedAt < file->staged.size()) return handOut(file, buffer, size);
    if (file->atEnd) return 0;
    // Tops the queue up to 16. The first call asks for offsets 0, 32768 and so on up to 491520,
    // leaving nextOffset at 524288; later calls normally add one request for each reply taken.
    while (static_cast<int>(file->inFlight.size()) < kReadsInFlight) {
      const int id = sftp_async_read_begin(file->file, kSftpLargestTransfer);
      // A request that cannot be sent is no error yet while older ones are in flight; their
      // replies are still used.
      if (id < 0) break;
      file->inFlight.emplace_back(static_cast<uint32_t>(id), file->nextOffset);
      file->nextOffset += kSftpLargestTransfer;
    }
    if (file->inFlight.empty()) {
      file->failed = true;
      return -1;
    }
    const auto [id, offset] = file->inFlight.front();
    file->inFlight.pop_front();
    // Room for a full block is needed before the read; afterwards staged shrinks to the bytes
    // received, since handOut takes its size as the limit.
    file->staged.resize(kSftpLargestTransfer);
    const int n = sftp_async_read(file->file, file->staged.data(), kSftpLargestTransfer, id);
    if (n < 0) {
      file->failed = true;
      file->staged.clear();
      return -1;
    }
    file->staged.resize(static_cast<size_t>(n));
    file->stagedAt = 0;
    if (n == 0) {
      file->atEnd = true;
      return 0;
    }
    if (n < kSftpLargestTransfer) {
      // A short reply leaves a gap before the requests behind it: they are dropped and reading
      // goes on behind the bytes that came.
      collect(file);
      // If the request at offset 0 brings 1000 bytes, the 15 behind it are dropped and the next
      // one starts at 1000. libssh keeps its own file position, already moved on by the dropped
      // requests, so it must be set back to match.
      file->nextOffset = offset + static_cast<uint64_t>(n);
      sftp_seek64(file->file, file->nextOffset);
    }
    return handOut(file, buffer, size);
  }

  // Sends at most 32 KiB per call and returns the count written, so the caller loops over larger
  // buffers: 100000 bytes take three full blocks and a last one of 1696.
  int64_t writeFile(SftpFileHandle* file, const void* buffer, int64_t size) override {
    const ssize_t n = sftp_write(file->file, buffer,
                                 static_cast<size_t>(std::min<int64_t>(size, kSftpLargestTransfer)));
    return n < 0 ? -1 : static_cast<int64_t>(n);
  }

 private:
  // Takes the replies of the requests still outstanding, which are not wanted.
  static void collect(SftpFileHandle* file) {
    std::vector<char> scratch(kSftpLargestTransfer);
    for (const auto& request : file->inFlight) {
      sftp_async_read(file->file, scratch.data(), kSftpLargestTransfer, request.first);
    }
    file->inFlight.clear();
  }

  // Copies the smaller of size and what is left in staged. With 32768 bytes staged and a size of
  // 10000, four calls return 10000, 10000, 10000 and 2768.
  static int64_t handOut(SftpFileHandle* file, void* buffer, int64_t size) {
    const size_t n = std::min(static_cast<size_t>(size), file->staged.size() - file->stagedAt);
    std::memcpy(buffer, file->staged.data() + file->stagedAt, n);
    file->stagedAt += n;
    return static_cast<int64_t>(n);
  }
};

}  // namespace

// C linkage gives the loader an unmangled name to look up, and default visibility keeps it
// exported in a build that hides symbols. The object holds no state of its own; that lives in the
// handles.
extern "C" __attribute__((visibility("default"))) LibsshWrapperObject* getLibsshWrapperObject() {
  return new LibsshWrapperImp();
}

// Frees the wrapper in the module that allocated it. Open session, SFTP and file handles are not
// touched and must be released before, through the wrapper's own methods.
extern "C" __attribute__((visibility("default"))) void deleteLibsshWrapperObject(
    LibsshWrapperObject* wrapper) {
  delete wrapper;
}
