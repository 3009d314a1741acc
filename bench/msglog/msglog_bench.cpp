// The message runtime's costs, against plain C doing the same work in the same run:
//  1. catalogue lines: msg_print of one message with the message log and the common log on (the
//     common log flushed per line), against a C loop that formats the message-log prefix
//     (strftime of the local time, snprintf) and the common-log prefix (local time with
//     milliseconds, snprintf), and writes and flushes each line to two files;
//  2. msglog messages built and parsed token by token with the tracing token functions (X_TOK_*)
//     at debug level 0, against the same with the plain ones (TOK_*); and built and parsed by the
//     message families (which trace their members the same way), against the plain loop.
// Prints lines/s and messages/s of each and their ratios.
//   msglog_bench <folder> <lines> <messages>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "bridge/runtime/mdat.h"
#include "bridge/runtime/ms_toks.h"
#include "bridge/runtime/qrnmsg.h"

namespace {

// Uses the steady clock, so a change of the system time during a run can't distort the interval.
// Callers divide a count by the result to get a rate.
double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Returns catalogue lines per second through the message runtime. The catalogues, environment
// variables and logs folder are in place before msg_init, and only the msg_print loop is timed.
// The folder dir must already exist, because only its logs subfolder is created here.
double runtimeLines(const std::string& dir, long lines) {
  std::string catalogue = dir + "/qrnmsg.txt";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before msg_init is given its path.
  std::ofstream(catalogue) << "0042 E 0 Cannot open %s\n"
                           << "1110 I 0 LogFile(%s) opened by Module(%s)\n"
                           << "1111 I 0 Module Build ID:[arch(%s) ver(%s) build_time(%s) build_date(%s)]\n"
                           << "1112 I 0 Env:%s(%s)\n"
                           << "1113 I 0 Process Info:[pid(%ld) user(%s) cmdline(%s)]\n";
  // Carries the same message number as the first catalogue, plus the TIO and KB12345 fields that
  // plainLines writes as literals into its common-log line.
  std::ofstream(dir + "/qrncmsg.txt") << "0042 TIO E KB12345 Cannot open %s\n";
  ::setenv("VHCOMMONLOG", "1", 1);
  ::setenv("VHPRODIR", dir.c_str(), 1);
  ::mkdir((dir + "/logs").c_str(), 0755);
  // A non-zero result ends the whole process with status 1, so no ratios are printed from a
  // partial run.
  if (msg_init(catalogue.c_str(), (dir + "/runtime.log").c_str(), "MODULE=tlvtest STDERR_MSGCLASS=") != 0) {
    std::fprintf(stderr, "msg_init failed\n");
    std::exit(1);
  }
  auto start = std::chrono::steady_clock::now();
  // Number 42 selects the 0042 entry, and the path fills its single %s.
  for (long i = 0; i < lines; ++i) msg_print(42, "TIO", 0, "/data/volume/file.dat");
  // The time is taken before msg_term, so neither start-up nor shutdown counts towards the rate.
  double s = seconds(start);
  msg_term();
  return lines / s;
}

// The C baseline for runtimeLines: it formats the same message text and writes one line to each of
// two files. plain.log is truncated on each call, while plain_common.log is opened for append and
// so grows over the rounds.
double plainLines(const std::string& dir, long lines) {
  FILE* log = std::fopen((dir + "/plain.log").c_str(), "w");
  FILE* common = std::fopen((dir + "/plain_common.log").c_str(), "a");
  char line[4096], text[4096];
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < lines; ++i) {
    time_t now = std::time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char when[32];
    std::strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y", &t);
    // The text carries its own newline and is reused by both log lines below, so neither format
    // string ends with one.
    int n = std::snprintf(text, sizeof text, "Cannot open %s\n", "/data/volume/file.dat");
    // After the 24-character time this gives "QRNTIO0042E Cannot open /data/volume/file.dat":
    // %-3.3s holds the component to three characters and %04d pads 42 to 0042.
    int m = std::snprintf(line, sizeof line, "%24.24s %s%-3.3s%04d%c %s", when, "QRN", "TIO", 42, 'E', text);
    std::fwrite(line, 1, static_cast<size_t>(m), log);
    // Flushing inside the loop hands each line to the system separately; without it stdio would
    // batch many lines into one write and the baseline would look much faster.
    std::fflush(log);
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    time_t sec = tv.tv_sec;
    localtime_r(&sec, &t);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. Dividing microseconds by
    // 1000 gives milliseconds, so 123456 prints as 123. The precision in %6.6d pads with zeros,
    // making the message field TIO000042E, and %8.8s right-aligns "tlvtest" behind one space.
    m = std::snprintf(line, sizeof line,
                      "%04d/%02d/%02d %02d:%02d:%02d.%03d|%8.8s|xxxxxxxxxx|xxxxxxxx|%08u|%08d|%3.3s%6.6d%c|%7.7s|%s",
                      t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                      static_cast<int>(tv.tv_usec / 1000), "tlvtest", static_cast<unsigned>(::getpid()), 0, "TIO", 42,
                      'E', "KB12345", text);
    (void)n;
    std::fwrite(line, 1, static_cast<size_t>(m), common);
    std::fflush(common);
  }
  double s = seconds(start);
  std::fclose(log);
  std::fclose(common);
  return lines / s;
}

// Builds the one message that all the msglog loops use. The texts are static because the returned
// structure keeps pointers to them after this function ends. The initialiser is positional, so its
// values must follow the member order of mdat_msglog.
mdat_msglog sample() {
  static char requestor[] = "admin", cls[] = "E", node[] = "10.1.2.3", mod[] = "tlvtest", text[] = "a line of text",
              cmd[] = "mail", addr[] = "op@example", job[] = "nightly", drive[] = "DRV1";
  // The length counts the terminating null, so "admin" is stored with length 6 and "E" with 2.
  auto sv = [](char* t) { return string_vr{static_cast<short_vr>(std::strlen(t) + 1), t}; };
  return mdat_msglog{1, sv(requestor), 1765000000, 42, sv(cls), sv(node), sv(mod), 3, 17, 100000, sv(text), 5, 6,
                     sv(cmd), sv(addr), sv(job), 2, 0, sv(drive)};
}

// Being volatile, each update must really be carried out, which keeps the compiler from dropping
// the parsed results as unused.
volatile long sink = 0;

// Messages per second when one create call and one parse call handle the whole message. Its
// baseline is plainMessages.
double familyMessages(long count) {
  mdat_msglog m = sample();
  char buffer[512];
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    // Changes the message on each pass. The value ends up in a short, so long runs wrap round:
    // pass 65536 stores 0 again.
    m.reqid = static_cast<REQID>(i);
    int n = msg_create_msglog_mailone(&m, buffer, buffer + sizeof buffer);
    mdat_msglog back;
    // Parsing starts past the three bytes of the leading keyword, at the first member, reqid.
    msg_parse_msglog_mailone(buffer + 3, &back);
    sink += n + back.reqid;
  }
  return count / seconds(start);
}

// The msglog message written and read token by token with the exported functions, plain or tracing.
template <bool traced>
double tokenMessages(long count) {
  // The template flag is a compile-time constant, so the choice in each lambda below costs nothing
  // at run time. Both variants therefore share one loop and differ just in the token functions
  // called.
  mdat_msglog m = sample();
  char buffer[512];
  char* end = buffer + sizeof buffer;
  // The member name goes to the tracing function alone; the plain branch ignores it.
  auto putShort = [&](char** p, const char* n, int v) { return traced ? X_TOK_putshort(n, p, end, v) : TOK_putshort(p, end, v); };
  auto putLong = [&](char** p, const char* n, int v) { return traced ? X_TOK_putlong(n, p, end, v) : TOK_putlong(p, end, v); };
  auto putString = [&](char** p, const char* n, const string_vr& v) {
    return traced ? X_TOK_putstring(n, p, end, v.bytes, v.length) : TOK_putstring(p, end, v.bytes, v.length);
  };
  auto getShort = [&](char** q, const char* n, short* v) { return traced ? X_TOK_getshort(n, q, v) : TOK_getshort(q, v); };
  auto getLong = [&](char** q, const char* n, int* v) { return traced ? X_TOK_getlong(n, q, v) : TOK_getlong(q, v); };
  auto getString = [&](char** q, const char* n, string_vr& v) {
    return traced ? X_TOK_getstring(n, q, &v.bytes, &v.length) : TOK_getstring(q, &v.bytes, &v.length);
  };
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    m.reqid = static_cast<REQID>(i);
    char* p = buffer;
    // The keyword must come first, because the reading half skips it by a fixed offset. Each put
    // call moves p past what it wrote.
    traced ? X_TOK_putkeyword("keyword", &p, end, 3699) : TOK_putkeyword(&p, end, 3699);
    putShort(&p, "reqid", m.reqid);
    putString(&p, "requestor", m.requestor);
    // The token functions take an int here, so the time is narrowed; the sample's 1765000000 is
    // below the limit of 2147483647.
    putLong(&p, "request_time", static_cast<int>(m.request_time));
    putShort(&p, "emsgnum", m.emsgnum);
    putString(&p, "emsgclass", m.emsgclass);
    putString(&p, "nodeaddr", m.nodeaddr);
    putString(&p, "modulename", m.modulename);
    putShort(&p, "moduleid", m.moduleid);
    putLong(&p, "jobid", m.jobid);
    putLong(&p, "logsize", m.logsize);
    putString(&p, "emsg", m.emsg);
    putLong(&p, "offset", m.offset);
    putShort(&p, "numrecs", m.numrecs);
    putString(&p, "mailcmd", m.mailcmd);
    putString(&p, "mailaddr", m.mailaddr);
    putString(&p, "jobname", m.jobname);
    putShort(&p, "jobtype", m.jobtype);
    putShort(&p, "rc", m.rc);
    putString(&p, "logical_drive_id", m.logical_drive_id);
    // The distance p has moved is the length of the encoded message.
    int n = static_cast<int>(p - buffer);
    mdat_msglog b;
    char* q = buffer + 3;
    // getLong stores through an int pointer, so the time is read into this local and then widened
    // into request_time.
    int when;
    // The gets must repeat the order and kinds of the puts exactly, since q alone says where the
    // next value starts.
    getShort(&q, "reqid", &b.reqid);
    getString(&q, "requestor", b.requestor);
    getLong(&q, "request_time", &when);
    b.request_time = when;
    getShort(&q, "emsgnum", &b.emsgnum);
    getString(&q, "emsgclass", b.emsgclass);
    getString(&q, "nodeaddr", b.nodeaddr);
    getString(&q, "modulename", b.modulename);
    getShort(&q, "moduleid", &b.moduleid);
    getLong(&q, "jobid", &b.jobid);
    getLong(&q, "logsize", &b.logsize);
    getString(&q, "emsg", b.emsg);
    getLong(&q, "offset", &b.offset);
    getShort(&q, "numrecs", &b.numrecs);
    getString(&q, "mailcmd", b.mailcmd);
    getString(&q, "mailaddr", b.mailaddr);
    getString(&q, "jobname", b.jobname);
    getShort(&q, "jobtype", &b.jobtype);
    getShort(&q, "rc", &b.rc);
    getString(&q, "logical_drive_id", b.logical_drive_id);
    sink += n + b.reqid;
  }
  return count / seconds(start);
}

// The same message as tokenMessages, but with the plain token functions called directly instead of
// through lambdas. It is the baseline for the message families; the tracing functions are measured
// against tokenMessages<false>, which has the same loop shape as theirs.
double plainMessages(long count) {
  mdat_msglog m = sample();
  char buffer[512];
  char* end = buffer + sizeof buffer;
  auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    m.reqid = static_cast<REQID>(i);
    char* p = buffer;
    TOK_putkeyword(&p, end, 3699);
    TOK_putshort(&p, end, m.reqid);
    TOK_putstring(&p, end, m.requestor.bytes, m.requestor.length);
    TOK_putlong(&p, end, static_cast<int>(m.request_time));
    TOK_putshort(&p, end, m.emsgnum);
    TOK_putstring(&p, end, m.emsgclass.bytes, m.emsgclass.length);
    TOK_putstring(&p, end, m.nodeaddr.bytes, m.nodeaddr.length);
    TOK_putstring(&p, end, m.modulename.bytes, m.modulename.length);
    TOK_putshort(&p, end, m.moduleid);
    TOK_putlong(&p, end, m.jobid);
    TOK_putlong(&p, end, m.logsize);
    TOK_putstring(&p, end, m.emsg.bytes, m.emsg.length);
    TOK_putlong(&p, end, m.offset);
    TOK_putshort(&p, end, m.numrecs);
    TOK_putstring(&p, end, m.mailcmd.bytes, m.mailcmd.length);
    TOK_putstring(&p, end, m.mailaddr.bytes, m.mailaddr.length);
    TOK_putstring(&p, end, m.jobname.bytes, m.jobname.length);
    TOK_putshort(&p, end, m.jobtype);
    TOK_putshort(&p, end, m.rc);
    TOK_putstring(&p, end, m.logical_drive_id.bytes, m.logical_drive_id.length);
    int n = static_cast<int>(p - buffer);
    mdat_msglog b;
    // As in the other loops, reading begins behind the three-byte keyword, and the calls below
    // mirror the writing order.
    char* q = buffer + 3;
    int when;
    TOK_getshort(&q, &b.reqid);
    TOK_getstring(&q, &b.requestor.bytes, &b.requestor.length);
    TOK_getlong(&q, &when);
    b.request_time = when;
    TOK_getshort(&q, &b.emsgnum);
    TOK_getstring(&q, &b.emsgclass.bytes, &b.emsgclass.length);
    TOK_getstring(&q, &b.nodeaddr.bytes, &b.nodeaddr.length);
    TOK_getstring(&q, &b.modulename.bytes, &b.modulename.length);
    TOK_getshort(&q, &b.moduleid);
    TOK_getlong(&q, &b.jobid);
    TOK_getlong(&q, &b.logsize);
    TOK_getstring(&q, &b.emsg.bytes, &b.emsg.length);
    TOK_getlong(&q, &b.offset);
    TOK_getshort(&q, &b.numrecs);
    TOK_getstring(&q, &b.mailcmd.bytes, &b.mailcmd.length);
    TOK_getstring(&q, &b.mailaddr.bytes, &b.mailaddr.length);
    TOK_getstring(&q, &b.jobname.bytes, &b.jobname.length);
    TOK_getshort(&q, &b.jobtype);
    TOK_getshort(&q, &b.rc);
    TOK_getstring(&q, &b.logical_drive_id.bytes, &b.logical_drive_id.length);
    // Using both the encoded length and a parsed value keeps the writing and the reading half
    // alive.
    sink += n + b.reqid;
  }
  return count / seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] counts too, so three arguments make argc 4.
  if (argc < 4) {
    std::fprintf(stderr, "usage: msglog_bench <folder> <lines> <messages>\n");
    return 2;
  }
  std::string dir = argv[1];
  long lines = std::atol(argv[2]), messages = std::atol(argv[3]);
  // Set before the first round, so the X_TOK_* figures show what the tracing calls cost while
  // tracing is off.
  vhdebug = 0;
  // Rounds alternate between the two sides so that both meet the machine in the same state; the
  // best round of each counts.
  double runtime = 0, plain = 0, family = 0, tokens = 0, traced = 0, untraced = 0;
  for (int round = 0; round < 5; ++round) {
    // These are rates, so the best round is the largest value; starting from 0 lets the first
    // round replace it.
    runtime = std::max(runtime, runtimeLines(dir, lines));
    plain = std::max(plain, plainLines(dir, lines));
    traced = std::max(traced, tokenMessages<true>(messages));
    untraced = std::max(untraced, tokenMessages<false>(messages));
    family = std::max(family, familyMessages(messages));
    tokens = std::max(tokens, plainMessages(messages));
  }
  // A ratio below 1 means the runtime is slower: 400000 against 500000 lines/s prints 0.80.
  std::printf("catalogue lines: msg_print %.0f lines/s, C loop %.0f lines/s, ratio %.2f\n", runtime, plain,
              runtime / plain);
  // Three decimals, because small differences matter here: 0.950 means five per cent fewer
  // messages per second with the tracing functions.
  std::printf("msglog messages: X_TOK_* %.0f msgs/s, TOK_* %.0f msgs/s, ratio %.3f\n", traced, untraced,
              traced / untraced);
  std::printf("msglog messages: families %.0f msgs/s, TOK_* %.0f msgs/s, ratio %.3f\n", family, tokens,
              family / tokens);
  return 0;
}
