// Module start and shutdown, peer kill, year windows and small utilities (see ms_rest.h).
#include "bridge/runtime/ms_rest.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "bridge/runtime/ms_proc.h"
#include "bridge/runtime/qrnmsg.h"
#include "bridge/tesscomm/tesscomm.h"

// Brings the message catalogue and the communication library up and down for a host program, asks
// a peer's agent to shut a port, and offers year, text and file helpers. ms_initialize_module
// opens the catalogue first, because later failures are reported through msg_print, then starts
// the communication library through msgen_cm_init. The two status flags record how far that got,
// and ms_terminate_module reads them to end what was started, in reverse order. In the year
// helpers, settings choose a start year or a horizon and ms_year_check_window does the arithmetic.
short vh_ms_status = 0;
short vh_cm_status = 0;
int varn_common_jobid = 0;
char varn_common_modname[4] = "";

// The second row has a null text, so msgen_cm_init passes over it. The size constant must follow
// the number of rows, since the loop there counts and does not look for an end mark.
const vhitesscomm_info vhitesscomm_info_tab[] = {{nullptr, "-lcl no"}, {nullptr, nullptr}};
const int vhitesscomm_info_tab_sz = 2;

const char osvmod_name[] = "libtessjni";
const char osvmod_arch[] = "x86_64-linux";
const char osvmod_build_ver[] = "1.6.3";
const char osvmod_build_time[] = TESS_BUILD_TIME;
const char osvmod_build_date[] = TESS_BUILD_DATE;
// The module version the peers of the module connection layer compare up to its "/".
char vh_mod_version[15] = "2.2/4.1";

namespace {

constexpr int kStartupText = 255;

// Reads a setting; 0 and its value, or the library's code.
int setting(const char* name, std::string& value) {
  char buffer[256] = {0};
  int rc = cm_getenv(name, buffer);
  // A failed lookup empties the value, so a string reused for a second lookup, as in
  // ms_year_check_vhenv, cannot carry over earlier text.
  value = rc == 0 ? buffer : "";
  return rc;
}

// The cut falls at the end, so text appended first wins: msgen_cm_init adds the override before
// the table's rows.
void append(std::string& text, const std::string& more) {
  text += more;
  if (text.size() > kStartupText) text.resize(kStartupText);  // the start-up text's bound
}

}  // namespace

// Works through two lookups: VHICBMOD names a second setting, and the value of that one may hold
// the override. A failure of either lookup only leaves the override out; the result is that of
// cm_init2.
int msgen_cm_init(void* information) {
  std::string startup;
  std::string modName;
  int rc = setting("VHICBMOD", modName);
  if (vhdebug) {
    if (rc != 0) gen_msg_dany("GEN:", "Error from cm_getenv(VHICBMOD), rc = %d", rc);
    else gen_msg_dany("GEN:", "VHICBMOD = %s", modName.c_str());
  }
  if (rc == 0) {
    std::string modValue;
    int rc2 = setting(modName.c_str(), modValue);
    if (vhdebug) {
      if (rc2 != 0) gen_msg_dany("GEN:", "Error from cm_getenv(%s), rc = %d", modName.c_str(), rc2);
      else gen_msg_dany("GEN:", "modname(%s) = modval(%s)", modName.c_str(), modValue.c_str());
    }
    size_t first = rc2 == 0 ? modValue.find("--VHITESSCOMM") : std::string::npos;
    if (first != std::string::npos) {
      // The last part wins when the marker occurs twice: "--VHITESSCOMM a --VHITESSCOMM b" gives
      // "b". Everything up to the end of the value is taken.
      size_t second = modValue.find("--VHITESSCOMM", first + 1);
      size_t at = (second != std::string::npos ? second : first) + std::strlen("--VHITESSCOMM");
      while (at < modValue.size() && std::isspace(static_cast<unsigned char>(modValue[at]))) ++at;
      std::string override = modValue.substr(at);
      std::fprintf(stderr, "VHITESSCOMM override = %s\n", override.c_str());
      append(startup, override);
    }
  }
  std::string keep;
  // Any readable KEEP_VHITESSCOMM, whatever its value, keeps the table's rows out of the start-up
  // text.
  if (setting("KEEP_VHITESSCOMM", keep) != 0) {
    for (int i = 0; i < vhitesscomm_info_tab_sz; ++i) {
      const vhitesscomm_info& row = vhitesscomm_info_tab[i];
      if (row.text == nullptr || (row.pattern && std::strcmp(row.pattern, osvmod_name) != 0)) continue;
      gen_msg_dany("GEN:", "Appending (%s) to VHITESSCOMM (pattern=(mod(%s)))", row.text,
                   row.pattern ? row.pattern : "<NULL>");
      append(startup, std::string(" ") + row.text);
    }
  }
  if (!startup.empty()) gen_msg_dany("GEN:", "Calling cm_init2 with vhenv=(%s)", startup.c_str());
  return cm_init2(information, startup.empty() ? nullptr : startup.c_str());
}

// Answers 0 even when uname fails; then only kind and the plain "UNIX" name are set. number1 and
// number2 are not written here, so the caller clears the record first, as ms_initialize_module
// does.
int ms_get_sysinfo(ms_sysinfo* info) {
  info->kind = 2;
  std::snprintf(info->sysname, sizeof info->sysname, "UNIX");
  struct utsname u;
  if (::uname(&u) != 0) return 0;
  struct Row {
    const char* name;
    int type;
    const char* suffix;
  };
  // Names are matched without regard to case: uname's "SunOS" finds "sunos" and gives "UNIX
  // SUNOS".
  static const Row rows[] = {{"sunos", 4, " SUNOS"},     {"hp-ux", 5, " HPUX"},       {"aix", 7, " AIX"},
                             {"sco", 6, " SCO"},         {"dgux", 8, " DGUX"},        {"osf1", 12, " OSF1"},
                             {"irix", 13, " IRIX"},      {"unix_sv", 14, " UNIX_SV"}, {"sinix-n", 15, " SINIX-N"}};
  info->os_type = 99;
  const char* suffix = " ???";
  for (const Row& r : rows)
    if (ms_stricmp(u.sysname, r.name) == 0) {
      info->os_type = r.type;
      suffix = r.suffix;
    }
  std::snprintf(info->sysname, sizeof info->sysname, "UNIX%s", suffix);
  std::snprintf(info->release, sizeof info->release, "%.63s", u.release);
  std::snprintf(info->version, sizeof info->version, "%.63s", u.version);
  std::snprintf(info->machine, sizeof info->machine, "%.63s", u.machine);
  std::snprintf(info->nodename, sizeof info->nodename, "%.63s", u.nodename);
  return 0;
}

// A failing step returns -1 at once without undoing earlier ones; the status flags stay set for
// what did start, so ms_terminate_module can still end it.
int ms_initialize_module(const char* module, const char* message_file, const char* log_name, const char* log_suffix,
                         const char* log_backup, int log_backup_num, const char* stderr_classes,
                         const char* clog_classes, const char* log_classes, const char* flush_immediate,
                         const char* thread_id, const char* critical_sections) {
  std::string dir;
  if (int rc = setting("VHPRODIR", dir)) {
    std::fprintf(stderr, "Error calling fn (%s) rc (%d)\n", "cm_getenv", rc);
    return -1;
  }
  char pidName[16];
  long_vr pid = 0;
  ms_getpid(&pid);
  std::snprintf(pidName, sizeof pidName, "%08lx", static_cast<unsigned long>(pid));
  // No slash is added after "bin": the default name brings its own, and a caller's message_file
  // must do the same.
  std::string messages = dir + "/" + "bin" + (message_file ? message_file : "/qrnmsg.txt");
  // With neither name nor suffix given, process id 4660 logs to "00001234.log".
  std::string log = dir + "/" + "logs" + "/" + (log_name ? log_name : pidName) + (log_suffix ? log_suffix : ".log");
  char options[1024];
  // Null arguments become empty values, because passing a null pointer for %s is undefined.
  std::snprintf(options, sizeof options,
                "MODULE=%s LOGBACKUP=%s LOGBACKUPNUM=%d STDERR_MSGCLASS=%s CLOG_MSGCLASS=%s LOG_MSGCLASS=%s "
                "FLUSHIMMEDIATE=%s NTTHREADID=%s NTCRITSEC=%s ",
                module ? module : "", log_backup ? log_backup : "", log_backup_num, stderr_classes ? stderr_classes : "",
                clog_classes ? clog_classes : "", log_classes ? log_classes : "", flush_immediate ? flush_immediate : "",
                thread_id ? thread_id : "", critical_sections ? critical_sections : "");
  if (vhdebug) std::fprintf(stderr, "%s; Message file: %s; Log file: %s\n", options, messages.c_str(), log.c_str());
  if (int rc = msg_init(messages.c_str(), log.c_str(), options)) {
    std::fprintf(stderr, "Error calling fn (%s) rc (%d)\n", "msg_init", rc);
    return -1;
  }
  vh_ms_status = 1;
  unsigned char information[64] = {0};
  if (int rc = msgen_cm_init(information)) {
    msg_print(1101, vh_mod_id, 0, "cm_init", rc, 0);
    return -1;
  }
  vh_cm_status = 1;
  ms_sysinfo info{};
  ms_get_sysinfo(&info);
  char size[64];
  // Whole kilobytes, rounded down: 1536 is shown as "1 KB", 1000 as "1000 Bytes".
  if (info.number2 / 1024 != 0) std::snprintf(size, sizeof size, "%ld %s", static_cast<long>(info.number2 / 1024), "KB");
  else std::snprintf(size, sizeof size, "%ld %s", static_cast<long>(info.number2), "Bytes");
  unsigned short version = 0;
  int socketLimit = 0;
  // The version is read from bytes 0 and 1 of the start information and the socket limit from
  // bytes 4 to 7; memcpy avoids any alignment demand on the byte array. Message 7 shows the
  // version's high and low byte apart, 0x0102 as 1 and 2.
  std::memcpy(&version, information, 2);
  std::memcpy(&socketLimit, information + 4, 4);
  msg_print(1, vh_mod_id, 0, vh_mod_version);
  msg_print(2, vh_mod_id, 0, info.nodename, info.machine, info.number1, size);
  msg_print(3, vh_mod_id, 0, info.sysname, info.release, info.version);
  msg_print(7, vh_mod_id, 0, version >> 8, version & 0xFF);
  msg_print(8, vh_mod_id, 0, socketLimit);
  return 0;
}

// The communication library ends first, while the catalogue can still report a cm_term failure;
// that failure does not reach the result. Each flag is cleared even after an error, so a second
// call does nothing and returns 0.
int ms_terminate_module(void) {
  if (vh_cm_status) {
    if (int rc = cm_term()) msg_print(1101, vh_mod_id, 0, "cm_term", rc, 0);
    vh_cm_status = 0;
  }
  int result = 0;
  if (vh_ms_status) {
    result = msg_term();
    if (result != 0) std::fprintf(stderr, "Error calling fn (%s) rc (%d)\n", "msg_term", result);
    vh_ms_status = 0;
  }
  return result;
}

// Takes the peer's address and port from handle, then talks to the agent at that address over a
// connection of its own. The handle itself stays open here.
int ms_kill_module(int handle, int datagram) {
  ms_msg_debug("Killing module on socket %d", handle);
  char address[256] = {0};
  if (int rc = cm_getpeeraddr(handle, address, sizeof address)) return msg_print(1101, vh_mod_id, 0, "CM_GETPEERADDR", rc, handle);
  unsigned short port = 0;
  if (int rc = cm_getpeerport(handle, &port)) return msg_print(1101, vh_mod_id, 0, "CM_GETPEERPORT", rc, handle);
  char request[64];
  std::snprintf(request, sizeof request, "SHUTPORT %s %u HARD", datagram ? "DGRAM" : "STREAM", port);
  unsigned short agentPort = 0;
  int connection = CM_NOHANDLE;
  int rc = cm_get_agent_port(&agentPort);
  if (rc == 0) rc = cm_ap_reconnect_enc_str(address, "CMAGENT", 0, agentPort, nullptr, &connection);
  if (rc != 0) return msg_print(1101, vh_mod_id, 0, "CM_AP_RECONNECT", rc, agentPort);
  // Twice, a second apart. A failed exchange is the result: the caller must see that the peer's
  // port was not shut.
  int failure = 0;
  for (int round = 0; round < 2 && failure == 0; ++round) {
    if (round == 1) ::sleep(1);
    // The length counts the terminating zero, so it travels with the text.
    if ((rc = cm_send_rec(connection, request, static_cast<int>(std::strlen(request)) + 1, nullptr)) != 0) {
      msg_print(1101, vh_mod_id, 0, "CM_SEND_REC", rc, connection);
      failure = rc;
      break;
    }
    char reply[481] = {0};
    int length = 0;
    // The limit of 480 keeps the last byte of the buffer free for the zero stored below.
    if ((rc = cm_recv_rec(connection, reply, 480, &length)) != 0) {
      msg_print(1101, vh_mod_id, 0, "CM_RECV_REC", rc, connection);
      failure = rc;
      break;
    }
    reply[length] = 0;
    if (vhdebug > 2) ms_msg_debug("vh_reply(%s)", reply);
  }
  // Reached after a failed exchange too, so the agent connection is closed on both paths; the
  // exchange's error takes precedence over the close result.
  int closed = cm_closesocket(connection);
  return failure != 0 ? failure : closed;
}

int ms_year_current(void) {
  time_t now = std::time(nullptr);
  struct tm* local = now == static_cast<time_t>(-1) ? nullptr : std::localtime(&now);
  if (local == nullptr) {
    // errno is saved before the report, whose own calls may change it. Errors come back below
    // -9000, so callers can tell them from a year by the sign.
    int error = errno;
    msg_print_syserr(error, vh_mod_id, 0);
    return -(9000 + error);
  }
  return local->tm_year + 1900;
}

// Maps 0 to 99 into the hundred years that begin at start; other values pass unchanged. With start
// 1950, 50 gives 1950 and 49, being below 50, gives 2049.
int ms_year_check_window(int year, int start) {
  if (year < 0 || year >= 100) return year;
  int c = start / 100, s = start % 100;
  return year < s ? c * 100 + 100 + year : c * 100 + year;
}

int ms_year_check_horizon(int year, int horizon) {
  int current = ms_year_current();
  if (current < 0) {
    msg_print(1031, vh_mod_id, 0, "ms_current_year", current);
    return current;
  }
  // In 2024 a horizon of 50 starts the window at 1974, so 74 becomes 1974 and 73 becomes 2073.
  return ms_year_check_window(year, current + horizon - 100);
}

// A fixed start year takes precedence over a horizon, and a horizon of 50 applies when neither is
// set.
int ms_year_check_vhenv(int year) {
  std::string value;
  int rc = setting("VH_DEF_CENTURY_YEAR", value);
  if (rc == 0 && !value.empty()) return ms_year_check_window(year, std::atoi(value.c_str()));
  // CM_EINVAL counts as "not set" and falls through to the next choice; any other code is returned
  // negated.
  if (rc != 0 && rc != CM_EINVAL) return -rc;
  rc = setting("VH_DEF_CENTURY_HORIZON", value);
  if (rc == 0 && !value.empty()) return ms_year_check_horizon(year, std::atoi(value.c_str()));
  if (rc != 0 && rc != CM_EINVAL) return -rc;
  return ms_year_check_horizon(year, 50);
}

// Accepts exactly four decimal parts of 0 to 255 with nothing before or after. Leading zeros pass;
// an empty part, as in "1.2.3.", does not.
int ms_is_ipaddr(const char* text) {
  if (text == nullptr || *text == 0 || std::strlen(text) > 256) return 0;
  int parts = 0;
  const char* p = text;
  for (;;) {
    int digits = 0, value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      // Accumulation stops once the value reaches 256, so a long run of digits cannot overflow and
      // is still refused below.
      if (value < 256) value = value * 10 + (*p - '0');
      ++digits;
      ++p;
    }
    if (digits == 0 || value > 255) return 0;
    ++parts;
    if (*p == 0) break;
    if (*p != '.' || parts == 4) return 0;
    ++p;
  }
  return parts == 4 ? 1 : 0;
}

// Judges only the first word, in any case: "Yes please" gives 1. Empty or other text gives -1, and
// null gives -2.
int ms_string_parse_yn(const char* text) {
  if (text == nullptr) return -2;
  while (*text == ' ' || *text == '\t' || *text == '\n') ++text;
  size_t n = std::strcspn(text, " \t\n");
  std::string word(text, n);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (word == "y" || word == "yes") return 1;
  if (word == "n" || word == "no") return 0;
  return -1;
}

int ms_file_exists(const char* path) {
  if (path == nullptr) return -1;
  struct stat st;
  if (::stat(path, &st) == 0) return 1;
  if (errno == ENOENT) return 0;
  // Saved first, since msg_print may overwrite errno before the system error is reported.
  int error = errno;
  msg_print(1027, vh_mod_id, 0, path);
  msg_print_syserr(error, vh_mod_id, 0);
  return -1;
}

short ms_stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = std::toupper(static_cast<unsigned char>(*a)), y = std::toupper(static_cast<unsigned char>(*b));
    // Equal characters with a at its end mean that b has ended too, so neither string is read past
    // its zero.
    if (x != y || *a == 0) return static_cast<short>(x - y);
  }
}

int ms_unlink(const char* path) { return ::unlink(path); }

// A negative count becomes 0; cast to unsigned it would be an enormous wait.
void ms_sleep(short seconds) { ::sleep(static_cast<unsigned>(seconds < 0 ? 0 : seconds)); }
