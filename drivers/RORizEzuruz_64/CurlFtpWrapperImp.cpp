// The FTP driver over libcurl. A control handle is a multi handle with the logon and one easy
// handle for commands (SYST, SITE, MKD, DELE, NOOP as quote commands, SIZE through a body-less
// request); every data transfer is an easy handle of its own in the same multi handle, so it
// takes the logged-on control connection when that is idle and opens another when it is busy.
// Transfers are streamed: a read or write drives the multi handle only until bytes came or
// went. Reply lines are collected from the header callback; the last whole reply is what
// getLastResponse answers.
//
// A host may be "host:port". Paths are sent as given (no CWD): "/a/b" as /a/b, "'HLQ.DS'" as
// it stands.
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "common/RemoteFileAccess/FtpWrapperObject.h"

struct FtpControlHandle {
  CURLM* multi;
  CURL* command;         // quote commands and sizes
  std::string base;      // "ftp://host:port"
  std::string user;
  std::string password;
  std::string partial;   // reply lines of a reply not yet complete
  std::string lastReply;
  std::string awaited;   // the quote command whose reply is awaited ("sent" once out), or empty
  std::string commandReply;
  bool active;
  bool loggedOn;
  std::set<FtpDataHandle*> transfers;  // open, ended by quit when their owner did not
};

struct FtpDataHandle {
  FtpControlHandle* control;
  CURL* easy;
  bool store;
  bool started;    // the server opened the data transfer (a 1xx reply) or it finished
  bool done;
  CURLcode result;
  std::string received;  // bytes retrieved and not handed out
  size_t receivedAt;
  const char* pending;   // bytes of the current write not yet taken
  size_t pendingLength;
  bool paused;
  bool endOfData;        // the store has no more bytes
};

namespace {

size_t onHeader(char* text, size_t size, size_t count, void* user) {
  auto* control = static_cast<FtpControlHandle*>(user);
  const size_t length = size * count;
  std::string line(text, length);
  control->partial += line;
  // A reply ends with a line of its code followed by a blank.
  if (line.size() >= 4 && isdigit(static_cast<unsigned char>(line[0])) && line[3] == ' ') {
    control->lastReply = control->partial;
    control->partial.clear();
    if (control->awaited == "sent") {
      control->commandReply = control->lastReply;
      control->awaited.clear();
    }
  }
  return length;
}

// Notes when the awaited quote command goes out: the next whole reply is its answer.
int onDebug(CURL*, curl_infotype type, char* text, size_t length, void* user) {
  auto* control = static_cast<FtpControlHandle*>(user);
  if (type != CURLINFO_HEADER_OUT || control->awaited.empty() || control->awaited == "sent") {
    return 0;
  }
  const std::string sent(text, length);
  if (sent.compare(0, control->awaited.size(), control->awaited) == 0) control->awaited = "sent";
  return 0;
}

size_t onTransferHeader(char* text, size_t size, size_t count, void* user) {
  auto* data = static_cast<FtpDataHandle*>(user);
  if (size * count >= 1 && text[0] == '1') data->started = true;
  return onHeader(text, size, count, data->control);
}

size_t onData(char* bytes, size_t size, size_t count, void* user) {
  auto* data = static_cast<FtpDataHandle*>(user);
  data->started = true;
  data->received.append(bytes, size * count);
  return size * count;
}

size_t onUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* data = static_cast<FtpDataHandle*>(user);
  data->started = true;
  if (data->pendingLength == 0) {
    if (data->endOfData) return 0;
    data->paused = true;
    return CURL_READFUNC_PAUSE;
  }
  const size_t n = std::min(size * count, data->pendingLength);
  std::memcpy(buffer, data->pending, n);
  data->pending += n;
  data->pendingLength -= n;
  return n;
}

// The URL of a path on the server: every byte but "/" escaped, a leading "/" as "%2F" so that
// the path stays absolute.
std::string urlOf(const FtpControlHandle* control, const char* path) {
  std::string url = control->base + "/";
  if (path == nullptr) return url;
  for (const char* p = path; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '/' && p != path) {
      url += '/';
    } else if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

void commonOptions(FtpControlHandle* control, CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_USERNAME, control->user.c_str());
  curl_easy_setopt(easy, CURLOPT_PASSWORD, control->password.c_str());
  curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(easy, CURLOPT_FTPPORT, control->active ? "-" : nullptr);
  curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 0L);
  curl_easy_setopt(easy, CURLOPT_FTP_USE_EPRT, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
}

// Drives the multi handle once: transfers what is ready, then waits up to a tenth of a second
// for more. The results of finished transfers go to their handles.
void drive(FtpControlHandle* control) {
  int running = 0;
  curl_multi_perform(control->multi, &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(control->multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    void* owner = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
    if (owner != nullptr) {
      auto* data = static_cast<FtpDataHandle*>(owner);
      data->done = true;
      data->started = true;
      data->result = message->data.result;
    }
  }
}

void wait(FtpControlHandle* control) { curl_multi_poll(control->multi, nullptr, 0, 100, nullptr); }

// Runs the command handle to its end; true when curl reports success.
bool runCommand(FtpControlHandle* control, const char* url, curl_slist* quote, bool body) {
  CURL* easy = control->command;
  commonOptions(control, easy);
  curl_easy_setopt(easy, CURLOPT_URL, url);
  curl_easy_setopt(easy, CURLOPT_QUOTE, quote);
  curl_easy_setopt(easy, CURLOPT_NOBODY, body ? 0L : 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, control);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);  // what a body-less request prints
  FtpDataHandle done{};
  done.control = control;
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &done);
  curl_multi_add_handle(control->multi, easy);
  while (!done.done) {
    drive(control);
    if (!done.done) wait(control);
  }
  curl_multi_remove_handle(control->multi, easy);
  curl_easy_setopt(easy, CURLOPT_QUOTE, nullptr);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, nullptr);
  return done.result == CURLE_OK;
}

// A command of its own; the server's reply to it becomes the last reply.
bool quote(FtpControlHandle* control, const std::string& command) {
  curl_slist* list = curl_slist_append(nullptr, command.c_str());
  control->awaited = command;
  control->commandReply.clear();
  curl_easy_setopt(control->command, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(control->command, CURLOPT_DEBUGFUNCTION, onDebug);
  curl_easy_setopt(control->command, CURLOPT_DEBUGDATA, control);
  const bool ok = runCommand(control, urlOf(control, nullptr).c_str(), list, false);
  curl_easy_setopt(control->command, CURLOPT_VERBOSE, 0L);
  curl_slist_free_all(list);
  control->awaited.clear();
  if (!control->commandReply.empty()) control->lastReply = control->commandReply;
  return ok;
}

bool passiveFailure(CURLcode code) {
  return code == CURLE_FTP_WEIRD_PASV_REPLY || code == CURLE_FTP_WEIRD_227_FORMAT ||
         code == CURLE_FTP_CANT_GET_HOST;
}

void finish(FtpDataHandle* data) {
  data->control->transfers.erase(data);
  curl_multi_remove_handle(data->control->multi, data->easy);
  curl_easy_cleanup(data->easy);
  delete data;
}

class CurlFtpWrapperImp : public FtpWrapperObject {
 public:
  void initialize() override { curl_global_init(CURL_GLOBAL_DEFAULT); }

  int connect(const char* host, FtpControlHandle** handle) override {
    std::string name = host;
    std::string port = "21";
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos && name.find(':') == colon) {
      port = name.substr(colon + 1);
      name = name.substr(0, colon);
    }
    // The server must answer on its port; the logon itself opens the control connection.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), port.c_str(), &hints, &found) != 0) return 0;
    bool reached = false;
    for (addrinfo* a = found; a != nullptr && !reached; a = a->ai_next) {
      const int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
      if (s < 0) continue;
      reached = ::connect(s, a->ai_addr, a->ai_addrlen) == 0;
      ::close(s);
    }
    freeaddrinfo(found);
    if (!reached) return 0;
    auto* control = new FtpControlHandle{};
    control->multi = curl_multi_init();
    control->command = curl_easy_init();
    control->base = "ftp://" + (name.find(':') != std::string::npos ? "[" + name + "]" : name) +
                    ":" + port;
    *handle = control;
    return 1;
  }

  int login(const char* user, const char* password, FtpControlHandle* handle) override {
    handle->user = user;
    handle->password = password;
    handle->loggedOn = runCommand(handle, urlOf(handle, nullptr).c_str(), nullptr, false);
    return handle->loggedOn ? 1 : 0;
  }

  void quit(FtpControlHandle* handle) override {
    while (!handle->transfers.empty()) finish(*handle->transfers.begin());
    curl_easy_cleanup(handle->command);
    curl_multi_cleanup(handle->multi);
    std::fill(handle->password.begin(), handle->password.end(), '\0');
    delete handle;
  }

  const char* getLastResponse(FtpControlHandle* handle) override {
    return handle->lastReply.c_str();
  }

  int getSystemType(char* buffer, int size, FtpControlHandle* handle) override {
    if (size <= 0 || !quote(handle, "SYST")) return 0;
    const std::string& reply = handle->lastReply;
    if (reply.compare(0, 4, "215 ") != 0) return 0;
    const size_t end = reply.find_first_of(" \r\n", 4);
    const std::string type = reply.substr(4, end == std::string::npos ? std::string::npos : end - 4);
    std::snprintf(buffer, static_cast<size_t>(size), "%s", type.c_str());
    return 1;
  }

  int site(const char* command, FtpControlHandle* handle) override {
    return quote(handle, std::string("SITE ") + command) ? 1 : 0;
  }

  int reserved9() override { return 0; }
  int reserved10() override { return 0; }

  int makeDirectory(const char* path, FtpControlHandle* handle) override {
    return quote(handle, std::string("MKD ") + path) ? 1 : 0;
  }

  int reserved12() override { return 0; }

  int setOption(int option, int value, FtpControlHandle* handle) override {
    if (option != kFtpOptionConnectionMode) return 0;
    handle->active = value == kFtpModeActive;
    return 1;
  }

  int openTransfer(const char* path, int kind, char type, FtpControlHandle* handle,
                   FtpDataHandle** data) override {
    auto* transfer = new FtpDataHandle{};
    transfer->control = handle;
    transfer->easy = curl_easy_init();
    transfer->store = kind == kFtpTransferStore;
    CURL* easy = transfer->easy;
    commonOptions(handle, easy);
    curl_easy_setopt(easy, CURLOPT_URL,
                     urlOf(handle, kind == kFtpTransferList ? nullptr : path).c_str());
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, type == 'A' ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onTransferHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    if (transfer->store) {
      curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(easy, CURLOPT_READFUNCTION, onUpload);
      curl_easy_setopt(easy, CURLOPT_READDATA, transfer);
    } else {
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onData);
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    }
    curl_multi_add_handle(handle->multi, easy);
    handle->transfers.insert(transfer);
    while (!transfer->started) {
      drive(handle);
      if (!transfer->started) wait(handle);
    }
    if (transfer->done && transfer->result != CURLE_OK) {
      const bool passive = !handle->active && passiveFailure(transfer->result);
      finish(transfer);
      return passive ? kFtpPassiveFailed : 0;
    }
    *data = transfer;
    return 1;
  }

  int deleteFile(const char* path, FtpControlHandle* handle) override {
    return quote(handle, std::string("DELE ") + path) ? 1 : 0;
  }

  int getFileSize(const char* path, double* size, char, FtpControlHandle* handle) override {
    if (!runCommand(handle, urlOf(handle, path).c_str(), nullptr, false)) return 0;
    curl_off_t length = -1;
    curl_easy_getinfo(handle->command, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0) return 0;
    *size = static_cast<double>(length);
    return 1;
  }

  // Retrieves the server's file first into the local file second.
  int transferFile(const char* first, const char* second, char type,
                   FtpControlHandle* handle) override {
    FILE* local = std::fopen(second, "wb");
    if (local == nullptr) return 0;
    FtpDataHandle* data = nullptr;
    bool ok = openTransfer(first, kFtpTransferRetrieve, type, handle, &data) == 1;
    char buffer[65536];
    while (ok) {
      const int n = read(buffer, sizeof buffer, data);
      if (n < 0) ok = false;
      if (n <= 0) break;
      ok = std::fwrite(buffer, 1, static_cast<size_t>(n), local) == static_cast<size_t>(n);
    }
    if (data != nullptr && closeTransfer(data) != 1) ok = false;
    if (std::fclose(local) != 0) ok = false;
    return ok ? 1 : 0;
  }

  int reserved18() override { return 0; }

  int read(void* buffer, int size, FtpDataHandle* data) override {
    while (data->receivedAt == data->received.size() && !data->done) {
      data->received.clear();
      data->receivedAt = 0;
      drive(data->control);
      if (data->received.empty() && !data->done) wait(data->control);
    }
    const size_t available = data->received.size() - data->receivedAt;
    if (available == 0) return data->result == CURLE_OK ? 0 : -1;
    const size_t n = std::min(available, static_cast<size_t>(size));
    std::memcpy(buffer, data->received.data() + data->receivedAt, n);
    data->receivedAt += n;
    return static_cast<int>(n);
  }

  int write(const void* buffer, int size, FtpDataHandle* data) override {
    if (size <= 0 || data->done) return 0;
    data->pending = static_cast<const char*>(buffer);
    data->pendingLength = static_cast<size_t>(size);
    while (data->pendingLength > 0 && !data->done) {
      if (data->paused) {
        data->paused = false;
        curl_easy_pause(data->easy, CURLPAUSE_CONT);
      }
      drive(data->control);
      if (data->pendingLength > 0 && !data->done && !data->paused) wait(data->control);
    }
    const size_t taken = static_cast<size_t>(size) - data->pendingLength;
    data->pending = nullptr;
    data->pendingLength = 0;
    if (data->done && data->result != CURLE_OK) return 0;
    return static_cast<int>(taken);
  }

  int closeTransfer(FtpDataHandle* data) override {
    if (data == nullptr) return 1;
    if (data->store) {
      data->endOfData = true;
      while (!data->done) {
        if (data->paused) {
          data->paused = false;
          curl_easy_pause(data->easy, CURLPAUSE_CONT);
        }
        drive(data->control);
        if (!data->done) wait(data->control);
      }
    }
    // A retrieve left before its end is dropped with its data connection.
    const bool ok = !data->done || data->result == CURLE_OK;
    finish(data);
    return ok ? 1 : 0;
  }

  int isConnected(FtpControlHandle* handle) override {
    return handle != nullptr && handle->loggedOn ? 1 : 0;
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) FtpWrapperObject* getFtpWrapperObject() {
  return new CurlFtpWrapperImp();
}

extern "C" __attribute__((visibility("default"))) void deleteFtpWrapperObject(
    FtpWrapperObject* wrapper) {
  delete wrapper;
}
