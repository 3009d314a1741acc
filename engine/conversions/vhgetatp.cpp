// File attributes from access programs; see vhgetatp.h.
#include "engine/conversions/vhgetatp.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhsmallutil.h"

// Asks an external access program about a file and turns its fixed-size binary reply into
// AccessAttributes. vhgetatp builds the command line for a mode, start spawns the program with
// three pipes, and finish closes the pipes and reaps the process once the reply is read. xuanum
// calls vhgetatp for one mode after another until a program claims the file.
extern char** environ;

namespace {

// The reply is read by fixed offsets, and the 48 bytes copied from offset 16 reach exactly to this
// length.
constexpr int kReplyLength = 64;
constexpr int kRequestDescriptor = 3;  // where the program finds its pipes
constexpr int kReplyDescriptor = 4;

// Indexed by mode. The names have no path, so posix_spawnp looks them up through PATH.
const char* const kPrograms[4] = {"keldrun", "pomvert", "triskel", "fendrol"};

// A started program: its data stream (our end), the reply pipe (our end) and its process.
struct Started {
  pid_t pid = -1;
  int stream = -1;
  int reply = -1;
};

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Closes the program's stream, waits for the program to end and closes the reply descriptor.
void finish(Started& s) {
  // The stream must close before the wait: a program still blocked on it would otherwise never
  // end, and waitpid would hang.
  closeIfOpen(s.stream);
  if (s.pid > 0) {
    int status = 0;
    while (::waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  closeIfOpen(s.reply);
}

// Starts the program with its arguments: the data stream on its standard output (reading) or
// input (writing), the request pipe on descriptor 3 and the reply pipe on descriptor 4.
bool start(const std::vector<std::string>& arguments, bool reading, int requestOption,
           bool sendRequest, Started* s) {
  int data[2], request[2], reply[2];
  // Close-on-exec keeps the original pipe ends out of the program; the copies made by the dup2
  // actions lose the flag and stay open there.
  if (::pipe2(data, O_CLOEXEC) != 0) return false;
  if (::pipe2(request, O_CLOEXEC) != 0) {
    ::close(data[0]);
    ::close(data[1]);
    return false;
  }
  if (::pipe2(reply, O_CLOEXEC) != 0) {
    for (int fd : {data[0], data[1], request[0], request[1]}) ::close(fd);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, reading ? data[1] : data[0], reading ? 1 : 0);
  posix_spawn_file_actions_adddup2(&actions, request[0], kRequestDescriptor);
  posix_spawn_file_actions_adddup2(&actions, reply[1], kReplyDescriptor);
  std::vector<char*> argv;
  // The pointers lead into the caller's strings, which must live until the spawn returns.
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  // The program's ends are closed on this side next, on failure too. If the reply pipe's write end
  // stayed open here, reading would not see end of file after the program exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(reading ? data[1] : data[0]);
  ::close(request[0]);
  ::close(reply[1]);
  s->stream = reading ? data[0] : data[1];
  s->reply = reply[0];
  if (failed != 0) {
    ::close(request[1]);
    closeIfOpen(s->stream);
    closeIfOpen(s->reply);
    return false;
  }
  s->pid = pid;
  if (sendRequest) {
    // The request is six native 32-bit words, 24 bytes, with the caller's option as the fourth.
    const int32_t words[6] = {5, 1, 0, requestOption, 0, 0};
    // A program that left without reading its request shows as a short reply below.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    vh_write_whole(request[1], words, sizeof words);
    ::sigaction(SIGPIPE, &previous, nullptr);
  }
  ::close(request[1]);
  return true;
}

int32_t word32(const unsigned char* reply, int at) {
  int32_t v;
  std::memcpy(&v, reply + at, 4);
  return v;
}

}  // namespace

int vhgetatp(int direction, const char* endpoint, const char* name, int32_t nameLength,
             int32_t* access, int32_t mode, int32_t requestOption, int32_t blockSize,
             AccessAttributes* attributes) {
  // Must precede the use of mode as an index into kPrograms.
  if (mode < 0 || mode > 3) vhinterr("VHGETATP", 3);
  const bool reading = direction == 1;
  std::vector<std::string> arguments{kPrograms[mode]};
  // The name comes with a length, so it need not end in a zero byte.
  const std::string file = name != nullptr ? std::string(name, static_cast<size_t>(nameLength)) : "";
  if (mode != 3) {
    char resolved[4096];
    // When the path can't be resolved, as with an output file that does not exist yet, the name is
    // passed as given.
    arguments.push_back(name != nullptr && ::realpath(file.c_str(), resolved) != nullptr ? resolved
                                                                                          : file);
    arguments.push_back(reading ? "r" : "w");
    arguments.push_back(std::to_string(kRequestDescriptor));
    arguments.push_back(std::to_string(kReplyDescriptor));
  } else {
    // Mode 3 takes options instead of positions: writing file f with block size 512 gives -b 512
    // -w -p 4 -o f.
    if (blockSize > 0) {
      arguments.push_back("-b");
      arguments.push_back(std::to_string(blockSize));
    }
    if (!reading) arguments.push_back("-w");
    arguments.push_back(reading ? "-r" : "-p");
    arguments.push_back(std::to_string(kReplyDescriptor));
    if (name != nullptr) {
      arguments.push_back("-o");
      arguments.push_back(file);
    } else {
      arguments.push_back("-d");
      arguments.push_back(reading ? "0" : "1");
    }
  }
  Started program;
  // A failed start returns 0 and leaves the attributes untouched, so a caller must check the
  // answer before reading a claim.
  if (!start(arguments, reading, requestOption, mode != 3, &program)) return 0;
  unsigned char reply[kReplyLength];
  const auto got = static_cast<ssize_t>(vh_read_whole(program.reply, reply, sizeof reply));
  // Only the descriptor numbers are recorded; both descriptors are closed before a normal return.
  const int32_t streamAtQuery = program.stream;
  const int32_t replyAtQuery = program.reply;
  if (got != kReplyLength || word32(reply, 0) != 1) {
    // A broken program is the file's problem, reported as such: the run goes on to its end.
    finish(program);
    const char* shown = name != nullptr ? name : (endpoint != nullptr ? endpoint : "");
    const int32_t shownLength = name != nullptr ? nameLength : static_cast<int32_t>(std::strlen(shown));
    vhperr_raise(139, 32, 1, kInsertText, shown, shownLength);
  }
  std::memset(attributes, 0, sizeof *attributes);
  const int32_t claim = word32(reply, 56);
  attributes->claim[0] = claim;
  attributes->claim[1] = claim;
  attributes->answered = 1;
  // Only this reply carries the full attributes and sets access; otherwise just the claim and the
  // answered mark are filled in.
  if (word32(reply, 4) == 42) {
    double quantity;
    std::memcpy(&quantity, reply + 40, 8);
    attributes->quantity[0] = quantity;
    attributes->quantity[1] = quantity;
    std::memcpy(&attributes->control[0], reply + 32, 8);
    std::memcpy(&attributes->control[1], reply + 48, 8);
    const int32_t formatWord = word32(reply, 20);
    const int32_t shortest = word32(reply, 24);
    const int32_t longest = word32(reply, 28);
    // In modes 0 to 2, lengths 80 and 80 give format 1, while 80 and 120 give 2. Mode 0 with a
    // zero format word is 2 whatever the lengths, and mode 3 keeps the 0 from the clearing.
    if (mode == 0 && formatWord == 0) attributes->recordFormat = 2;
    else if (mode <= 2) attributes->recordFormat = shortest == longest ? 1 : 2;
    attributes->formatWord = formatWord;
    attributes->shortest = shortest;
    attributes->longest = longest;
    std::memcpy(attributes->words, reply + 16, 48);
    attributes->mode = mode;
    attributes->replyDescriptor = replyAtQuery;
    attributes->streamDescriptor = streamAtQuery;
    const std::string shown = name != nullptr ? file : (endpoint != nullptr ? endpoint : "");
    std::snprintf(attributes->displayName, sizeof attributes->displayName, "%s", shown.c_str());
    *access = 1;
    finish(program);
    return 1;
  }
  finish(program);
  // Without full attributes, writing in modes 0 to 2 is refused, and so is a claim of 1. A caller
  // that sees answer 1 with claim 1 therefore has the attributes filled.
  if (!reading && mode <= 2) return 0;
  return claim == 1 ? 0 : 1;
}

int xuanum(int direction, const char* endpoint, const char* name, int32_t nameLength,
           int32_t* access, AccessAttributes* attributes) {
  int answer = vhgetatp(direction, endpoint, name, nameLength, access, 1, 2, 0, attributes);
  if (answer == 1 && attributes->claim[0] == 1) return 1;
  const bool firstUnclaimed = answer == 1 && attributes->claim[0] == 0;
  // Cleared before each further try, because a failed start would leave the previous program's
  // answer in place.
  std::memset(attributes, 0, sizeof *attributes);
  answer = vhgetatp(direction, endpoint, name, nameLength, access, 0, 2, 0, attributes);
  if (answer == 1 && attributes->claim[0] == 1) return 1;
  // Two answers with claim 0, from modes 1 and 0, still count as success.
  const int r = answer == 1 && attributes->claim[0] == 0 && firstUnclaimed ? 1 : 0;
  // The third program is asked only when the variable exists, even if empty. Its claim wins, its
  // answer without a claim keeps r, and its refusal turns the result into 0.
  if (std::getenv("XUANUM") == nullptr) return r;
  std::memset(attributes, 0, sizeof *attributes);
  answer = vhgetatp(direction, endpoint, name, nameLength, access, 2, 2, 0, attributes);
  if (answer == 1 && attributes->claim[0] == 1) return 1;
  if (answer == 1) return r;
  return 0;
}
