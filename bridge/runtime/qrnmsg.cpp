// The message catalogue, its lines and the plain message log (see qrnmsg.h).
//
// Catalogue file: one message a line, "<number> <class> <module ids> <text>"; lines whose first
// token begins with "*" or "#" are comments. A line is taken when its module-id field holds the
// initialising module's id, "0" or "*". The texts are formats whose values are the inserts.
//
// Besides standard error, the message log and the return buffer, a line goes to the common log
// (qrnclog.h) from the message-log step and to the central logger (qrnlogger.h) once its datagram
// socket is open.
#include "bridge/runtime/qrnmsg.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/runtime/ms_common.h"
#include "bridge/runtime/ms_proc.h"
#include "bridge/runtime/ms_rest.h"
#include "bridge/runtime/ms_udp.h"
#include "bridge/runtime/qrnclog.h"
#include "bridge/runtime/qrnlogger.h"
#include "bridge/tesscomm/tesscomm.h"

// Turns a message number and its inserts into one line of text and hands that line to each output
// whose class list admits it. msg_init comes first: it reads the options, loads the catalogue,
// moves the old log away, opens the new one and then reads the environment. The printing functions
// meet in emsg_xprint, which looks up the text, forms the line and routes it. Options, catalogue,
// log and return buffer live in the one object g without a lock. The return buffer has its own
// start and end calls, and msg_term closes the log and frees the catalogue.
int vhdebug = 0;
// The same variable under a name local to this library: read without the indirection an exported
// variable costs, on the token functions' hot path.
extern "C" int tess_vhdebug_local __attribute__((alias("vhdebug"), visibility("hidden")));
// Three characters and the zero; ms_msg_print puts them into its lines as the module.
char vh_mod_id[4] = "---";
// Optional hook that fills a buffer of the given size with the command line; while it is null,
// msg_init logs "N/A".
void (*ms_func_getcmdline)(char*, int) = nullptr;
// msg_init clears this and msg_buffer_init sets it, so the return buffer has to be started after
// msg_init.
int return_messages_enabled = 0;

namespace {

constexpr int kMessages = 10000;
constexpr int kBlocks = 20;
// The size of a whole line with newline and zero. Buffers that callers pass to msg_printb and
// msg_gettext must be this large too, as neither function is told their size.
constexpr int kLine = 4096;
constexpr const char kClasses[] = "012345ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char kModuleIdChars[] = "*012345678ABCDEFGPRMNU";

// One catalogue slot, found by using the message number as index. The length has to fit one byte,
// which is why loadCatalogue cuts texts to 254 characters: 254 and the zero make 255.
struct Entry {
  char msg_class;
  char module_first;
  unsigned char length;  // of the text with its terminating zero; 0: no entry
  const char* text;
};

// The valid modules: the product's programs and their one-character ids.
struct ModuleRow {
  char name[15];
  char id;
};
// Several names may share one id, and they then take the same catalogue lines. The row with the
// empty name ends the search in msg_setopt and must stay last.
const ModuleRow kValidModules[] = {
    {"tlvjni", 'A'},     {"tlvagent", 'B'},  {"tlvadmin", 'C'}, {"tlvbackup", 'D'}, {"tlvrestore", 'E'},
    {"tlvsched", 'F'},   {"tlvcatalog", 'G'}, {"tlvtape", 'P'},  {"tlvjuke", 'P'},   {"tlvlogger", 'R'},
    {"tlvmail", 'R'},    {"tlvnode", 'M'},   {"tlvjob", 'N'},   {"tlvquery", 'U'},  {"tlvdb", '1'},
    {"tlvdbrepair", '1'}, {"tlvcondense", '2'}, {"tlvmedia", '3'}, {"tlvverify", '4'}, {"tlvcopy", '5'},
    {"tlvsort", '6'},    {"tlvgui", '7'},    {"tlvcli", '7'},   {"tlvupgrade", '8'}, {"tlvtest", 'U'},
    {"tlvmonitor", 'M'}, {"", 0}};

// The shared state of this code. Options keep their values from one msg_setopt call to the next,
// and a second msg_init starts from what the first one left. Each class list has room for 32
// characters, one for every class in kClasses, and the zero.
struct State {
  Entry* catalogue = nullptr;
  char* blocks[kBlocks] = {};
  // Options.
  char log_msgclass[33] = "*";
  char stderr_msgclass[33] = "*";
  char centrallog_msgclass[33] = "*";
  // Empty, so that no class reaches the return buffer until BUFFER_MSGCLASS is set, which
  // msg_buffer_init does.
  char buffer_msgclass[33] = "";
  char modulename[15] = "";
  // '0' means that no valid module has been set, and msg_init refuses to go on with it.
  char moduleid = '0';
  // Neither "YES" nor "NO", so qrnmsg_logbackup keeps the existing log and appends to it.
  char log_backup[49] = " ";
  int num_of_backup_logs = 9;
  bool flush_immediate = false;
  bool nt_thread_id = false;
  int circular_log_kb = 0;
  // From the environment at msg_init.
  bool showmilliseconds = false;
  bool reducerepeatmsgs = true;
  char accepted_msg_class[16] = "";
  // The message log.
  FILE* log = nullptr;
  char log_path[4096] = "";
  char open_mode[2] = "a";
  // write_position is where the next line goes, and furthest_position the end reached before the
  // log last wrapped. They differ only in a circular log.
  long write_position = 0, furthest_position = 0;
  // The return buffer.
  char* buffer = nullptr;
  char* buffer_copy = nullptr;
  int buffer_position = 0, buffer_copy_length = 0;
  bool buffer_copied = false;
  bool printing = false;  // msg_print's re-entry guard
};
State g;

constexpr int kReturnBuffer = 29696;
// A line is taken only while position plus length stays below this limit, so the text ends at
// 29693 at the latest and its zero still lies inside the 29696 bytes.
constexpr int kReturnLimit = 29694;

bool holdsClass(const char* list, char c) { return std::strchr(list, '*') != nullptr || std::strchr(list, c) != nullptr; }

// Sets each freed pointer to null, so a second call does no harm and later prints see that there
// is no catalogue. Texts handed out by emsg_gettext end here.
void freeCatalogue() {
  std::free(g.catalogue);
  g.catalogue = nullptr;
  for (char*& b : g.blocks) {
    std::free(b);
    b = nullptr;
  }
}

// Splits off the next blank-separated token of p; null at the end.
const char* nextToken(const char*& p, std::string& token) {
  while (*p == ' ') ++p;
  // p is left on the blank after the token or on the final zero; loadCatalogue relies on this to
  // find where the message text begins.
  if (*p == 0) return nullptr;
  const char* start = p;
  while (*p && *p != ' ') ++p;
  token.assign(start, p);
  return start;
}

// Ends a failed load. A half-filled catalogue must not stay, because emsg_xprint takes a non-null
// pointer as ready for use. file is null when the caller has already closed it.
int formatError(FILE* file) {
  std::fputs("QRNMSGI: Invalid error message file format\n", stderr);
  if (file) std::fclose(file);
  freeCatalogue();
  return 4;
}

// Loads the catalogue file for the module id; 0 or 4 after the report on standard error.
int loadCatalogue(const char* path) {
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    std::fprintf(stderr, "QRNMSGI: Error opening message file %s RC=%d\n", path, errno);
    return 4;
  }
  // calloc matters here: length 0 marks a free slot, both for the duplicate test and for
  // emsg_gettext.
  g.catalogue = static_cast<Entry*>(std::calloc(kMessages, sizeof(Entry)));
  if (g.catalogue == nullptr) {
    std::fprintf(stderr, "QRNMSGI: Error from (calloc) function RC=%d\n", errno);
    std::fclose(file);
    return 4;
  }
  // The texts wait here by number until the file is read, because the size of the blocks depends
  // on the sum of their lengths.
  std::vector<std::string> texts(kMessages);
  char line[256];
  std::string token;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') line[--n] = 0;
    if (n == 0) continue;
    const char* p = line;
    if (!nextToken(p, token)) continue;
    if (token[0] == '*' || token[0] == '#') continue;
    std::string number = token;
    if (!ismsgnum(number.c_str())) {
      std::fprintf(stderr, "QRNMSGI: Invalid message number: %s\n", number.c_str());
      return formatError(file);
    }
    // Numbers of more than 6 digits are not converted but mapped to 100000, which the next test
    // refuses. "000012" has 6 digits and becomes 12.
    long value = number.size() > 6 ? 100000 : std::strtol(number.c_str(), nullptr, 10);
    if (value > 9999) {
      std::fprintf(stderr, "QRNMSGI: Invalid message number: %ld\n", value);
      return formatError(file);
    }
    if (g.catalogue[value].length != 0) {
      std::fprintf(stderr, "QRNMSGI: Duplicate error message: %04ld %s", value, number.c_str());
      return formatError(file);
    }
    std::string cls, ids;
    if (!nextToken(p, cls) || !ismsgclass(cls.c_str())) {
      std::fprintf(stderr, "QRNMSGI: Invalid message class %s\n", cls.c_str());
      return formatError(file);
    }
    if (!nextToken(p, ids) || ids.find_first_not_of(kModuleIdChars) != std::string::npos) {
      std::fprintf(stderr, "QRNMSGI: Invalid message modulid %s\n", ids.c_str());
      return formatError(file);
    }
    // For module id 'D' a field "CD" is taken, "AB" is skipped, and "0" or "*" is taken for any
    // module. The fields before this were already checked, so a malformed line for another module
    // still fails the load.
    if (ids.find(g.moduleid) == std::string::npos && ids.find('0') == std::string::npos &&
        ids.find('*') == std::string::npos)
      continue;
    // p stands on the blank after the module ids or at the end of the line, so the text is missing
    // when nothing follows that one blank.
    if (*p == 0 || p[1] == 0) {
      std::fprintf(stderr, "Missing error message text for message: %ld\n", value);
      return formatError(file);
    }
    texts[value].assign(p + 1);  // the text follows the one separator after the module ids
    if (texts[value].size() > 254) texts[value].resize(254);
    g.catalogue[value].msg_class = cls[0];
    g.catalogue[value].module_first = ids[0];
    g.catalogue[value].length = static_cast<unsigned char>(texts[value].size() + 1);
  }
  std::fclose(file);
  // The texts go into blocks of at most 65535 bytes, in number order.
  size_t remaining = 100;
  for (int i = 0; i < kMessages; ++i) remaining += g.catalogue[i].length;
  int block = -1;
  size_t used = 0, size = 0;
  for (int i = 0; i < kMessages; ++i) {
    Entry& e = g.catalogue[i];
    if (e.length == 0) continue;
    if (block < 0 || used + e.length > size) {
      // The load fails when the texts need more than 20 blocks; the file is closed by now, hence
      // the null.
      if (++block >= kBlocks) return formatError(nullptr);
      size = remaining < 65535 ? remaining : 65535;
      g.blocks[block] = static_cast<char*>(std::malloc(size));
      if (g.blocks[block] == nullptr) {
        std::fprintf(stderr, "QRNMSGI: Error from (malloc) function rc=%d\n", errno);
        freeCatalogue();
        return 4;
      }
      remaining -= size;
      used = 0;
    }
    char* at = g.blocks[block] + used;
    // The length counts the zero, so the copied text is complete and can be used as a format.
    std::memcpy(at, texts[i].c_str(), e.length);
    e.text = at;
    used += e.length;
  }
  return 0;
}

// The time text of a line: ctime's 24 characters, or Now's 28 with milliseconds.
void timeText(char* out) {
  // out needs at least 29 bytes for the longer form. emsg_xprint must choose its field width by
  // the same flag, or the time would be cut or padded.
  if (g.showmilliseconds) {
    Now(out);
    return;
  }
  time_t now = vh_time(nullptr);
  const char* text = vh_ctime(&now);
  std::snprintf(out, 25, "%s", text ? text : "");
}

// Writes at the current position and, in a circular log, first goes back to the start when the
// line would reach the limit. With a limit of 1 KB, position 1000 and a line of 30 bytes, 1030 /
// 1024 is 1, so the line goes to position 0. The caller has checked that g.log is open.
void writeLog(const char* line, int length) {
  if (g.circular_log_kb > 0 && (g.write_position + length) / 1024 >= g.circular_log_kb) {
    if (g.furthest_position < g.write_position) g.furthest_position = g.write_position;
    // Blanks cover what an earlier round left behind this point. If the first round ended at 1000
    // and this one ends at 990, 10 blanks are written; in the first round both positions are equal
    // and none are.
    emsg_fill_spaces(g.log, g.furthest_position - g.write_position);
    std::fflush(g.log);
    std::fseek(g.log, 0, SEEK_SET);
    g.write_position = 0;
  }
  std::fwrite(line, 1, static_cast<size_t>(length), g.log);
  g.write_position += length;
}

// Forms and routes one line (system error when syserr is set); out receives a copy when given.
int emsg_xprint(int number, const char* module, int job, bool syserr, char* out, int* out_length, va_list* args) {
  // This is the state before msg_init and after msg_term: the caller gets -1, and a note on
  // standard error is the only trace of the message.
  if (g.catalogue == nullptr) {
    std::fprintf(stderr, "QRNMSG: Message system not properly initialized  %s: (%d)\n", module ? module : "???",
                 number);
    return -1;
  }
  char cls;
  const char* text;
  // A system error takes its text from strerror and needs no catalogue entry, though the catalogue
  // must still be loaded.
  if (syserr) syserr_gettext(number, &cls, &text);
  else if (emsg_gettext(number, &cls, &text) != 0) return -1;
  const char* mod = module ? module : "???";
  char when[32];
  timeText(when);
  char line[kLine];
  int n;
  // Builds the prefix: the time, then QRN, the module in exactly three places, the number with at
  // least four digits and the class. Module "DBI", number 1034 and a class E would read
  // "QRNDBI1034E ". With NTTHREADID the kernel's thread id follows.
  if (g.nt_thread_id)
    n = std::snprintf(line, sizeof line, g.showmilliseconds ? "%28.28s %s%-3.3s%04d%c %ld: " : "%24.24s %s%-3.3s%04d%c %ld: ",
                      when, "QRN", mod, number, cls, static_cast<long>(::syscall(SYS_gettid)));
  else
    n = std::snprintf(line, sizeof line, g.showmilliseconds ? "%28.28s %s%-3.3s%04d%c " : "%24.24s %s%-3.3s%04d%c ",
                      when, "QRN", mod, number, cls);
  if (n < 0 || n >= kLine - 1) return -1;
  // Kept because the common log writes a prefix of its own and gets only the part of the line
  // after this one.
  int prefix_length = n;
  int room = kLine - 1 - n;  // one byte kept for the newline
  int t;
  // The system's text goes through "%s" so that a percent sign in it is not read as a format; this
  // is also why args may be null for a system error.
  if (syserr) t = std::snprintf(line + n, static_cast<size_t>(room), "%s", text);
  else t = std::vsnprintf(line + n, static_cast<size_t>(room), text, *args);
  if (t < 0) return -1;
  // vsnprintf returns the length it wanted, not the length written. With a prefix of 37, room is
  // 4058 and at most 4057 characters are stored, so n ends at 4094, the newline goes there and the
  // zero takes the last byte, 4095.
  n += t < room ? t : room - 1;  // a longer text is cut
  line[n++] = '\n';
  line[n] = 0;
  // The copy is made before any class list is looked at, so the caller gets the line even when no
  // output takes it.
  if (out) {
    std::memcpy(out, line, static_cast<size_t>(n) + 1);
    if (out_length) *out_length = n;
  }
  if (holdsClass(g.stderr_msgclass, cls)) std::fputs(line, stderr);
  // The common log depends on the message log: without an open log, or with a class outside
  // LOG_MSGCLASS, it gets nothing.
  if (g.log && holdsClass(g.log_msgclass, cls)) {
    writeLog(line, n);
    if (tessrt::cmsgOpen()) tessrt::cmsgWriteLine(number, syserr, mod, job, g.modulename, g.log_msgclass,
                                                  line + prefix_length);
  }
  // A line that does not fit is left out whole, never cut, and a shorter one after it may still be
  // taken. Clearing buffer_copied makes the next msg_buffer_getinfo copy again.
  if (return_messages_enabled && g.buffer && holdsClass(g.buffer_msgclass, cls) &&
      g.buffer_position + n < kReturnLimit) {
    std::memcpy(g.buffer + g.buffer_position, line, static_cast<size_t>(n) + 1);
    g.buffer_position += n;
    g.buffer_copied = false;
  }
  // The socket handle is the switch: until msg_logger_init has opened it, this step is skipped.
  // The accepted list is passed as the array itself, because loggerSendLine fills in its default
  // there.
  if (logsd != CM_NOHANDLE && holdsClass(g.centrallog_msgclass, cls))
    tessrt::loggerSendLine(cls, number, job, line, n, g.accepted_msg_class, g.reducerepeatmsgs);
  if (g.flush_immediate && g.log) std::fflush(g.log);
  return 0;
}

// A refused value gives -5 and leaves the former list in place.
int setClassList(char* target, const char* value, bool check) {
  if (check && !ismsgclasses(value)) return -5;
  std::snprintf(target, 33, "%s", value);
  return 0;
}

// Reads a setting of the communication library: its value or "" when unset.
std::string setting(const char* name) {
  char value[256] = {0};
  return cm_getenv(name, value) == 0 ? value : "";
}

}  // namespace

// Takes KEY=value tokens separated by blanks and applies them from left to right. It stops at the
// first one that fails, and the options before it stay set. Unknown keys are passed over without
// an error. Null gives -1 and more than 256 characters give -2.
int msg_setopt(const char* options) {
  if (options == nullptr) return -1;
  if (std::strlen(options) > 256) return -2;
  std::string all(options);
  size_t at = 0;
  while (at < all.size()) {
    while (at < all.size() && all[at] == ' ') ++at;
    if (at >= all.size()) break;
    size_t end = all.find(' ', at);
    if (end == std::string::npos) end = all.size();
    std::string token = all.substr(at, end - at);
    at = end;
    size_t eq = token.find('=');
    // The first '=' divides the token, so "A=B=C" has the value "B=C"; a token without one is a
    // key with an empty value.
    std::string key = token.substr(0, eq), value = eq == std::string::npos ? "" : token.substr(eq + 1);
    int rc = 0;
    if (key == "LOG_MSGCLASS") rc = setClassList(g.log_msgclass, value.c_str(), true);
    else if (key == "STDERR_MSGCLASS") rc = setClassList(g.stderr_msgclass, value.c_str(), true);
    else if (key == "CLOG_MSGCLASS") rc = setClassList(g.centrallog_msgclass, value.c_str(), true);
    else if (key == "BUFFER_MSGCLASS") rc = setClassList(g.buffer_msgclass, value.c_str(), false);
    else if (key == "MODULE") {
      // The name is stored even when it is not in the table. The id then stays '0' and the call
      // returns 4, so a failed MODULE also undoes an earlier valid one.
      std::snprintf(g.modulename, sizeof g.modulename, "%s", value.c_str());
      g.moduleid = '0';
      rc = 4;
      for (const ModuleRow* row = kValidModules; row->name[0]; ++row)
        if (value == row->name) {
          g.moduleid = row->id;
          rc = 0;
          break;
        }
    } else if (key == "LOGBACKUP") {
      std::snprintf(g.log_backup, sizeof g.log_backup, "%s", value.c_str());
    } else if (key == "LOGBACKUPNUM") {
      // The number also sets the backup mode: 5 means YES with 5 copies, 12 means YES with 9, and
      // 0 means NO. As LOGBACKUP sets the same mode, the later of the two options wins.
      int n = std::atoi(value.c_str());
      g.num_of_backup_logs = n;
      std::snprintf(g.log_backup, sizeof g.log_backup, "%s", n != 0 ? "YES" : "NO");
      if (n < 1 || n > 9) g.num_of_backup_logs = 9;
    } else if (key == "FLUSHIMMEDIATE") {
      // Only "YES" has an effect; no value switches the flag off again, and the same holds for
      // NTTHREADID.
      if (value == "YES") g.flush_immediate = true;
    } else if (key == "NTTHREADID") {
      if (value == "YES") g.nt_thread_id = true;
    } else if (key == "CIRCULAR_LOG_KB") {
      int kb = std::atoi(value.c_str());
      // Zero, a negative number or a value that is not a number turns the wrapping off.
      g.circular_log_kb = kb > 0 ? kb : 0;
    }
    if (rc != 0) return rc;
  }
  return 0;
}

// Starts the message system and returns 0, 4, or the code of the option or log backup step that
// failed. When the log cannot be opened, the catalogue stays loaded, so messages can still reach
// the other outputs.
int msg_init(const char* message_file, const char* log_file, const char* options) {
  if (options == nullptr) return 4;
  return_messages_enabled = 0;
  if (int rc = msg_setopt(options)) return rc;
  // Must come before the load, which picks catalogue lines by this id.
  if (g.moduleid == '0') return 4;
  if (message_file == nullptr) return 4;
  freeCatalogue();
  if (loadCatalogue(message_file) != 0) return 4;
  if (log_file) {
    std::snprintf(g.log_path, sizeof g.log_path, "%s", log_file);
  } else {
    char cwd[4000];
    if (!::getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    std::snprintf(g.log_path, sizeof g.log_path, "%s/qrnmsg.log", cwd);
  }
  // Must come before the open: it moves or removes the old file and sets g.open_mode, which the
  // open then uses.
  if (int rc = qrnmsg_logbackup(g.log_path, g.log_backup, g.num_of_backup_logs)) return rc;
  if (g.log) std::fclose(g.log);
  g.log = emsg_open_logfile(g.log_path, g.open_mode);
  if (g.log == nullptr) {
    std::printf("QRNMSGI: Error opening message log file %s for writing; RC=%d\n", g.log_path, errno);
    return 4;
  }
  long_vr pid = 0;
  ms_getpid(&pid);
  const char* user = ms_getusername();
  char command[1024] = "N/A";
  if (ms_func_getcmdline) ms_func_getcmdline(command, sizeof command);
  // These first lines are catalogue messages too. If the catalogue lacks one of the numbers,
  // standard error gets a report, the line is missing and msg_init goes on.
  msg_print(1110, "GEN", 0, g.log_path, osvmod_name, osvmod_name);
  msg_print(1111, "GEN", 0, osvmod_arch, osvmod_build_ver, osvmod_build_time, osvmod_build_date);
  msg_print(1113, "GEN", 0, static_cast<long>(pid), user ? user : "N/A", command);
  msg_print(1112, "GEN", 0, "VHPRODIR", setting("VHPRODIR").c_str());
  msg_print(1112, "GEN", 0, "VHITESSCOMM", setting("VHITESSCOMM").c_str());
  char probe[256];
  // Started only now, so the opening lines above do not go into a common log that this call opens.
  // The value of the setting is not looked at, only whether it can be read.
  if (cm_getenv("VHCOMMONLOG", probe) == 0) tessrt::cmsgStart(message_file);
  const char* v = std::getenv("OSVLOGMS");
  // Unlike the settings below, this one must be written exactly "yes". On the first start the
  // lines printed above still carry the time without milliseconds.
  g.showmilliseconds = v && std::strcmp(v, "yes") == 0;
  v = std::getenv("OSV_FLUSH_LOGS");
  if (v && ms_stricmp(v, "yes") == 0) g.flush_immediate = true;
  v = std::getenv("OSV_EXCL_REPEAT_MSG");
  if (v && ms_stricmp(v, "no") == 0) {
    g.reducerepeatmsgs = false;
    ms_msg_info("reducerepeatmsgs=%d", 0);
  }
  v = std::getenv("OSV_ACCEPT_MSGS");
  if (v) {
    // Cut to 15 classes. An empty value leaves the list empty, and loggerSendLine then puts its
    // default there.
    std::snprintf(g.accepted_msg_class, sizeof g.accepted_msg_class, "%s", v);
    ms_msg_info("accepted_msg_class=%s", g.accepted_msg_class);
  }
  v = std::getenv("UDP_MAX_MSG_INTERVAL");
  // Zero, negative and non-numeric values are passed over, so the current interval stays; the
  // repeat count below follows the same rule.
  if (v && std::atoi(v) > 0) {
    udp_max_msg_interval = static_cast<short>(std::atoi(v));
    ms_msg_info("udp_max_msg_interval=%d", udp_max_msg_interval);
  }
  v = std::getenv("UDP_MAX_REPEAT_COUNT");
  if (v && std::atoi(v) > 0) {
    udp_max_repeat_count = static_cast<short>(std::atoi(v));
    ms_msg_info("udp_max_repeat_count=%d", udp_max_repeat_count);
  }
  return 0;
}

namespace tessrt {
// Returns a pointer into g, not a copy; the logger's record keeps it.
const char* catalogueModuleName() { return g.modulename; }
char catalogueModuleId() { return g.moduleid; }
bool catalogueShowsMilliseconds() { return g.showmilliseconds; }
}  // namespace tessrt

// The return buffer is not freed here; that is the task of msg_buffer_term. A message printed
// after this gets -1.
int msg_term(void) {
  if (udp_job_list) {
    display_UDP_job_list();
    free_UDP_job_list();
  }
  cmsg_term();
  if (g.log) std::fclose(g.log);
  g.log = nullptr;
  freeCatalogue();
  return 0;
}

// Works on a copy of args, so the caller's list is not used up, and restores errno, so that code
// can report an error and still read its cause afterwards.
int msg_print_args(int number, const char* module, int job, va_list args) {
  int saved = errno;
  va_list copy;
  va_copy(copy, args);
  int rc = emsg_xprint(number, module, job, false, nullptr, nullptr, &copy);
  va_end(copy);
  errno = saved;
  return rc;
}

// Does not use msg_print's guard, so it also prints while a msg_print call is under way.
int msg_print_x(int number, const char* module, int job, ...) {
  va_list args;
  va_start(args, job);
  int rc = msg_print_args(number, module, job, args);
  va_end(args);
  return rc;
}

// A call made while another is running returns 0 and prints nothing. This ends the recursion that
// would arise if a routine on the way to an output reported something itself.
int msg_print(int number, const char* module, int job, ...) {
  if (g.printing) return 0;
  g.printing = true;
  va_list args;
  va_start(args, job);
  int rc = msg_print_args(number, module, job, args);
  va_end(args);
  g.printing = false;
  return rc;
}

// error is an errno value. The line gets class S and goes through the same class lists as a
// catalogue message.
int msg_print_syserr(int error, const char* module, int job) {
  int saved = errno;
  int rc = emsg_xprint(error, module, job, true, nullptr, nullptr, nullptr);
  errno = saved;
  return rc;
}

// Prints the line like the other functions and also copies it to out. If the call fails, out and
// out_length are not written, so the result has to be checked before out is read.
int msg_printb(int number, const char* module, int job, char* out, int* out_length, ...) {
  va_list args;
  va_start(args, out_length);
  int rc = emsg_xprint(number, module, job, false, out, out_length, &args);
  va_end(args);
  return rc;
}

// The text handed out lies in the catalogue blocks and holds until the catalogue is freed or
// loaded again. On failure neither output is set, so callers must test the result first.
int emsg_gettext(int number, char* msg_class, const char** text) {
  if (number < 0 || number >= kMessages || g.catalogue == nullptr || g.catalogue[number].length == 0) {
    std::fprintf(stderr, "QRNMSG: Invalid error message %d issued\n", number);
    return 4;
  }
  *msg_class = g.catalogue[number].msg_class;
  *text = g.catalogue[number].text;
  return 0;
}

// Returns the text length when expand is 0, but 0 when it is set. An unknown number gives 4 and an
// empty buffer, and without expand that 4 looks the same as a text of four characters.
int msg_gettext(int number, char* msg_class, char* buffer, int expand, va_list args) {
  const char* text;
  if (emsg_gettext(number, msg_class, &text) != 0) {
    buffer[0] = 0;
    return 4;
  }
  int n = std::vsnprintf(buffer, kLine, text, args);
  // vsnprintf returns the full length even when it cuts the text; 4095 is the most that was
  // stored.
  if (n >= kLine) n = kLine - 1;
  if (!expand) return n;
  msg_replace_slash_n(buffer);
  return 0;
}

// Succeeds for any number. The text belongs to strerror, and a later call may overwrite it, so it
// should be used at once.
int syserr_gettext(int error, char* msg_class, const char** text) {
  *msg_class = 'S';
  *text = std::strerror(error);
  return 0;
}

// Replaces a written backslash and n by a blank and a real newline. Two characters become two, so
// the length stays the same and the change can be made in place.
void msg_replace_slash_n(char* text) {
  for (int i = 0; i < 4096 && text[i]; ++i)
    if (text[i] == '\\' && text[i + 1] == 'n') {
      text[i] = ' ';
      text[i + 1] = '\n';
    }
}

// An empty text passes, and a sign does not. loadCatalogue calls it only with tokens that hold at
// least one character.
int ismsgnum(const char* text) {
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return 0;
  return 1;
}

// Takes exactly one character; null, an empty text and "EW" all give 0.
int ismsgclass(const char* text) { return text && text[0] && !text[1] && std::strchr(kClasses, text[0]) ? 1 : 0; }

// Unlike ismsgclass this admits '*' and an empty list, so "LOG_MSGCLASS=" is valid and keeps every
// class out of the log.
int ismsgclasses(const char* text) {
  for (const char* p = text; *p; ++p)
    if (*p != '*' && !std::strchr(kClasses, *p)) return 0;
  return 1;
}

int msg_get_sys_errno(void) { return errno; }

int gen_msg_vany(int number, int job, const char* module, const char* format, va_list args) {
  char text[4096];
  std::vsnprintf(text, sizeof text, format, args);
  // Limits the text to 950 characters before it becomes the insert of the catalogue message. In a
  // shorter text the extra zero lies behind the end and changes nothing.
  text[950] = 0;
  msg_print(number, module, job, text);
  return 0;
}

// Makes one function per message number. They return 0 whatever happens to the line, so a caller
// cannot learn here that a number is not in the catalogue.
#define GEN_MSG(name, number)                                            \
  int name(int job, const char* module, const char* format, ...) {      \
    va_list args;                                                        \
    va_start(args, format);                                              \
    gen_msg_vany(number, job, module, format, args);                     \
    va_end(args);                                                        \
    return 0;                                                            \
  }
GEN_MSG(gen_msg_jany, 3072)
GEN_MSG(gen_msg_iany, 3067)
GEN_MSG(gen_msg_wany, 3068)
GEN_MSG(gen_msg_eany, 3069)
#undef GEN_MSG

int gen_msg_dany(const char* module, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // This function has no job argument and passes 0, the job whose repeated lines the central
  // logger may hold back.
  gen_msg_vany(3066, 0, module, format, args);
  va_end(args);
  return 0;
}

// The text buffer is one for the whole process, so calls must not overlap. The lines carry
// vh_mod_id and job 0, which makes them subject to the logger's repeat reduction.
int ms_msg_print(int number, const char* format, va_list args) {
  static char text[4096];
  std::vsnprintf(text, sizeof text, format, args);
  msg_print(number, vh_mod_id, 0, text);
  return 0;
}

// Like GEN_MSG, but without job and module arguments, since ms_msg_print supplies both.
#define MS_MSG(name, number)                 \
  int name(const char* format, ...) {        \
    va_list args;                            \
    va_start(args, format);                  \
    ms_msg_print(number, format, args);      \
    va_end(args);                            \
    return 0;                                \
  }
MS_MSG(ms_msg_debug, 3066)
MS_MSG(ms_msg_info, 3067)
MS_MSG(ms_msg_warning, 3068)
MS_MSG(ms_msg_error, 3069)
#undef MS_MSG

int msg_buffer_init(void) {
  // The default list is empty, and without this the buffer would stay empty. It also replaces a
  // narrower list set earlier, so BUFFER_MSGCLASS has to be set after this call to have an effect.
  msg_setopt("BUFFER_MSGCLASS=*");
  // A second call keeps the memory it finds and only empties it through msg_buffer_reset.
  if (!g.buffer) g.buffer = static_cast<char*>(std::calloc(kReturnBuffer, 1));
  if (!g.buffer_copy) g.buffer_copy = static_cast<char*>(std::calloc(kReturnBuffer, 1));
  if (!g.buffer || !g.buffer_copy) {
    std::fprintf(stderr, "QRNMSGI: Error from (malloc) function rc=%d\n", errno);
    return -1;
  }
  msg_buffer_reset();
  // Set last, so that emsg_xprint does not store lines before both buffers exist and are empty.
  return_messages_enabled = 1;
  return 0;
}

// Copies the collected lines with their zero, at most 29694 bytes, and destination must have room
// for that. The length given back counts the zero, unlike that of msg_buffer_getinfo. Null as
// destination gives 28.
int msg_buffer_getcopy(char* destination, int* length) {
  if (destination == nullptr) return 28;
  if (!g.buffer) {
    if (length) *length = 0;
    return 0;
  }
  std::memcpy(destination, g.buffer, static_cast<size_t>(g.buffer_position) + 1);
  if (length) *length = g.buffer_position + 1;
  return 0;
}

// Hands out a second buffer, so the text stays as it is while further messages are collected. It
// changes with the next call after a new line, and with a reset. Before msg_buffer_init the text
// is null and the length 0.
int msg_buffer_getinfo(const char** text, int* length) {
  if (g.buffer && g.buffer_copy && !g.buffer_copied) {
    std::memcpy(g.buffer_copy, g.buffer, static_cast<size_t>(g.buffer_position) + 1);
    g.buffer_copy_length = g.buffer_position;
    g.buffer_copied = true;
  }
  if (text) *text = g.buffer_copy;
  if (length) *length = g.buffer_copy_length;
  return 0;
}

// Empties both buffers but leaves collecting switched on; a pointer from msg_buffer_getinfo then
// shows an empty text.
int msg_buffer_reset(void) {
  if (g.buffer) std::memset(g.buffer, 0, kReturnBuffer);
  if (g.buffer_copy) std::memset(g.buffer_copy, 0, kReturnBuffer);
  g.buffer_copy_length = 0;
  g.buffer_position = 0;
  g.buffer_copied = false;
  return 0;
}

// Collecting is switched off before the memory goes. Pointers from msg_buffer_getinfo are invalid
// after this.
int msg_buffer_term(void) {
  return_messages_enabled = 0;
  std::free(g.buffer);
  std::free(g.buffer_copy);
  g.buffer = g.buffer_copy = nullptr;
  g.buffer_position = g.buffer_copy_length = 0;
  return 0;
}

// ---- the message log ----

FILE* emsg_open_logfile(const char* path, const char* mode) {
  if (path == nullptr) return nullptr;
  FILE* file = nullptr;
  // Opens with "r+" and seeks to the end instead of using "a": in append mode each write goes to
  // the end of the file, and writeLog could not start again at the beginning. If this open fails,
  // "w+" below creates the file.
  if (mode && mode[0] == 'a') file = std::fopen(path, "r+");
  if (file == nullptr) file = std::fopen(path, "w+");
  if (file == nullptr) return nullptr;
  std::fseek(file, 0, SEEK_END);
  // Sets the positions of the message log, so the file returned is meant to become g.log at once.
  g.write_position = g.furthest_position = std::ftell(file);
  return file;
}

// Decides what happens to the old log and sets the mode for the next open. "YES" renames it to a
// numbered copy, "NO" deletes it, and any other mode, or null, keeps it for appending.
int qrnmsg_logbackup(const char* path, const char* mode, int count) {
  if (mode && std::strcmp(mode, "YES") == 0) {
    std::string base(path);
    // Drops the last four characters, taken to be the extension: "/a/qrnmsg.log" gives the copies
    // "/a/qrnmsg.lg1", "/a/qrnmsg.lg2" and so on.
    base.resize(base.size() >= 4 ? base.size() - 4 : 0);
    auto copyName = [&](int n) { return base + ".lg" + std::to_string(n); };
    int slot = 1;
    bool any = false;
    struct timespec latest{};
    int latestSlot = 0;
    for (int n = 1; n <= count; ++n) {
      struct stat st;
      // The search ends at the first missing number, so copies behind a gap are not seen.
      if (::stat(copyName(n).c_str(), &st) != 0) break;
      any = true;
      // Looks for the copy with the latest access time; when two are equal, the higher number
      // wins.
      if (latestSlot == 0 || st.st_atim.tv_sec > latest.tv_sec ||
          (st.st_atim.tv_sec == latest.tv_sec && st.st_atim.tv_nsec >= latest.tv_nsec)) {
        latest = st.st_atim;
        latestSlot = n;
      }
    }
    // The slot after the latest copy is used, going round. With count 9, latest copy 3 gives slot
    // 4, and latest copy 9 gives slot 1, whose old file is then replaced. Without any copy the
    // slot is 1.
    if (any) slot = latestSlot + 1 > count ? 1 : latestSlot + 1;
    struct stat st;
    if (::stat(path, &st) == 0) {
      std::string target = copyName(slot);
      ::unlink(target.c_str());
      if (std::rename(path, target.c_str()) != 0) {
        // Saved first, because the printing below may change errno before the number is used for
        // the second message and the result. Error 13 is returned as 9013.
        int error = errno;
        msg_print_syserr(error, "RNF", 0);
        msg_print(1034, "DBI", 0, path, target.c_str(), error);
        return 9000 + error;
      }
    }
    std::strcpy(g.open_mode, "w");
  } else if (mode && std::strcmp(mode, "NO") == 0) {
    ::unlink(path);
    std::strcpy(g.open_mode, "w");
  } else {
    std::strcpy(g.open_mode, "a");
  }
  return 0;
}

// Changes to a new log while the program runs, with up to 9 copies whatever LOGBACKUPNUM says. The
// old stream stays in g.log until the new file is open, so after a failure logging goes on in the
// old file, even if that has been renamed.
int qrnmsg_logbackup_processor(void) {
  FILE* old = g.log;
  std::string path = g.log_path;
  if (int rc = qrnmsg_logbackup(path.c_str(), "YES", 9)) return rc;
  FILE* fresh = emsg_open_logfile(path.c_str(), "a");
  if (fresh == nullptr) {
    std::printf("QRNMSGI: Error opening message log file %s for writing; RC=%d\n", path.c_str(), errno);
    return 3019;
  }
  // The new file takes its place before the old one is closed, so g.log does not point at a closed
  // stream.
  g.log = fresh;
  if (old) {
    std::fflush(old);
    std::fclose(old);
  }
  return 0;
}

FILE* msg_get_logfile_pointer(void) { return g.log; }

// The log takes the file over: msg_term and a later msg_init close it. The former stream is not
// closed here, so a caller who wants to close it must fetch it first.
int msg_set_logfile_pointer(FILE* file) {
  g.log = file;
  return 0;
}

const char* msg_get_logfile_name(void) { return g.log_path; }

// Changes only the stored name; the open file stays in use. The new name takes effect at the next
// qrnmsg_logbackup_processor call.
int msg_set_logfile_name(const char* path) {
  std::snprintf(g.log_path, sizeof g.log_path, "%s", path ? path : "");
  return 0;
}

int msg_flushlog(void) { return g.log ? std::fflush(g.log) : 0; }

// Writes in pieces of up to 1024, so 2500 becomes 1024, 1024 and 452. A count of zero or less
// writes nothing.
void emsg_fill_spaces(FILE* file, long count) {
  static const std::string blanks(1024, ' ');
  while (count > 0) {
    long piece = count < 1024 ? count : 1024;
    std::fwrite(blanks.data(), 1, static_cast<size_t>(piece), file);
    count -= piece;
  }
}

int emsg_count_output_chars(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// ---- explanations of the communication library's codes ----

namespace {
// A code of the communication library and its explanation. A row without text is a known code for
// which the lookup returns null.
struct Explanation {
  int code;
  const char* text;  // null: the row has no text
};
// Sorted by code, for the binary search.
const Explanation kExplanations[] = {
    {10000, nullptr},
    {10001, "The operation is not supported by the communication library."},
    {10002, nullptr},
    {10003, nullptr},
    {10004, "A blocking operation was interrupted."},
    {10005, "The operation was cancelled."},
    {10009, nullptr},
    {10010, "The handle table is full."},
    {10012, "The connection record could not be allocated."},
    {10013, nullptr},
    {10014, nullptr},
    {10017, nullptr},
    {10022, "An invalid argument was supplied."},
    {10024, "Too many open sockets."},
    {10032, "The connection was broken (broken pipe)."},
    {10035, "The operation would block."},
    {10036, "The last operation has not yet completed."},
    {10037, "An operation is already in progress."},
    {10038, "The handle is not a socket."},
    {10039, nullptr},
    {10040, nullptr},
    {10041, nullptr},
    {10042, nullptr},
    {10043, nullptr},
    {10044, nullptr},
    {10045, nullptr},
    {10046, nullptr},
    {10047, nullptr},
    {10048, nullptr},
    {10049, nullptr},
    {10050, "The network is down."},
    {10051, "The network is unreachable."},
    {10052, nullptr},
    {10053, nullptr},
    {10054, "The connection was reset by the peer."},
    {10055, nullptr},
    {10056, nullptr},
    {10057, nullptr},
    {10058, "The socket has been shut down."},
    {10059, nullptr},
    {10060, "An event timeout limit was reached."},
    {10061, "Could not connect to the CMAGENT on the server which was specified."},
    {10062, "Too many levels of symbolic links."},
    {10063, "The name is too long."},
    {10064, "The host is down."},
    {10065, "There is no route to the host."},
    {10066, "The directory is not empty."},
    {10067, "Too many processes."},
    {10068, "Too many users."},
    {10069, "The disk quota was exceeded."},
    {10070, "A stale file handle reference."},
    {10071, "The item is remote."},
    {10077, "The network subsystem is not ready."},
    {10078, "The requested library version is not supported."},
    {10079, "The library has not been started."},
    {10091, "The network subsystem is unavailable."},
    {10092, "The library version is out of range."},
    {10093, "The API has not been initialized."},
    {11001, "The host was not found."},
    {11002, "The host was not found (non-authoritative); try again."},
    {11003, "A non-recoverable name service error occurred."},
    {11004, "The name is valid but has no data record."},
    {12001, "The API has already been initialized."},
    {12002, "The service name is not known to the CMAGENT."},
    {12003, "The message size exceeds the receive buffer size used in cm_recv_rec and has been truncated."},
    {12004, "cm_recv_rec reported 0-len read: peer module closed connection."},
    {12005, "cm_ready return error."},
    {12006, "cm_ready read event (reported on routine ret_sock_err). "},
    {12007, "cm_ready accept event reported on routine ret sock err."},
    {12008, "cm_ready write event reported on routine ret_sock_err."},
    {12009, "cm_ready exception event reported on routine ret_sock_err."},
    {12010, "cm_ready close event reported on routine ret_sock_err."},
    {12011, "Message returned by a cm_ready write or connect event, reported on ret_sock_err."},
    {12012, "The record header is invalid."},
    {12013, "The record length is invalid."},
    {12014, "The peer sent an unexpected greeting."},
    {12015, "The service is already registered."},
    {12016, "The service is not registered."},
    {12017, "The CMAGENT refused the registration."},
    {12018, "The connection kind is invalid."},
    {12019, "The peer string is too long."},
    {12020, "The host name is too long."},
    {12021, "The service name is too long."},
    {12022, "The port is out of range."},
    {12023, "No port is free in the allowed range."},
    {12024, "The datagram is too large."},
    {12025, "The datagram could not be sent."},
    {12026, "The datagram could not be received."},
    {12027, "The handle is not a datagram socket."},
    {12028, "The handle is not a listening socket."},
    {12029, "The handle is not connected."},
    {12032, "Timeout occurred on send or receive operation (via cm_set_send/recvtimeout)"},
    {12033, "The send time-out could not be set."},
    {12034, "The receive time-out could not be set."},
    {12035, "The socket options could not be set."},
    {12036, "The socket could not be made non-blocking."},
    {12037, "The peer address could not be found."},
    {12038, "The peer port could not be found."},
    {12039, "The local port could not be found."},
    {12040, "The local host name could not be found."},
    {12101, "The CMAGENT could not be reached."},
    {12102, "The CMAGENT closed the connection."},
    {12103, "The CMAGENT sent an invalid reply."},
    {12104, "The server on the node did not register with CMAGENT within the timeout setting."},
    {12105, "The CMAGENT could not start the server."},
    {12106, "Agent encountered parse error on command."},
    {12107, "Agent was unable to find module on shutpid/port."},
    {12108, "The CMAGENT could not shut the module's port."},
    {12109, "The CMAGENT refused the command."},
    {12110, "The CMAGENT table is full."},
    {12111, "The CMAGENT does not know the command."},
    {12112, "The CMAGENT is shutting down."},
    {12113, "The CMAGENT version does not match."},
    {12114, "The CMAGENT could not open its configuration."},
    {12115, "The CMAGENT configuration is invalid."},
    {12116, "The CMAGENT could not write its log."},
    {12117, "The CMAGENT could not find the program."},
    {12118, "The CMAGENT could not run the program."},
    {12119, "The program ended before it registered."},
    {12120, "The CMAGENT could not set the user."},
    {12121, "The CMAGENT could not set the directory."},
    {12122, "The CMAGENT could not set the environment."},
    {12123, "The CMAGENT refused the host."},
    {12124, "The CMAGENT refused the user."},
    {12125, "The CMAGENT port is in use."},
    {12126, "The CMAGENT could not bind its port."},
    {12127, "Timeout occurred in non-blocking operation."},
    {12128, "The reusable connection is busy."},
    {12129, "The reusable connection was closed."},
    {12130, "The multi-use connection is busy."},
    {12131, "The multi-use connection was closed."},
    {12132, "The connection is not reusable."},
    {12133, "The connection is not multi-use."},
    {12134, "The reconnect failed."},
    {12135, "The reconnect was refused."},
    {12136, "The reconnect timed out."},
    {12137, "The encryption could not be started."},
    {12138, "The encryption kind is not supported."},
    {12139, "The encryption handshake failed."},
    {12140, "The encryption key is invalid."},
    {12141, "The encrypted record is invalid."},
    {12201, "Authentication is required."},
    {12202, "Authentication is not supported by the peer."},
    {12203, "Authentication timed out."},
    {12204, "Authentication was refused."},
    {12205, "Authentication data is incorrect."},
    {12206, "Authentication data is missing."},
    {14000, "Non-specific error in the cryptology library."},
};
// Stops the build when rows are added or lost without changing the number here. It does not check
// the order, which the search depends on.
static_assert(sizeof kExplanations / sizeof kExplanations[0] == 148, "148 rows");
}  // namespace

// Has three kinds of answer besides a text: "OK" for 0, null for a row without text and a single
// blank for a code not in the table, such as 10011. Callers must test for null before they print
// the result.
const char* msg_get_cm_error_explanation(int code) {
  if (code == 0) return "OK";
  size_t lo = 0, hi = sizeof kExplanations / sizeof kExplanations[0];
  while (lo < hi) {
    // Halves the range lo..hi, in which hi is already outside. For 10004 the rows looked at are
    // 74, 37, 18, 9 and 4, and row 4 matches.
    size_t mid = (lo + hi) / 2;
    if (kExplanations[mid].code == code) return kExplanations[mid].text;
    if (kExplanations[mid].code < code) lo = mid + 1;
    else hi = mid;
  }
  return " ";
}
