// Job options (see ms_opt.h): the option table, the defaults, the option-text parser over the
// field scanner, its report, and the pass options over the token codec.
#include "bridge/runtime/ms_opt.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge/runtime/ms_64bit.h"
#include "bridge/runtime/ms_fieldscan.h"
#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/ms_rest.h"
#include "bridge/runtime/ms_toks.h"
#include "bridge/runtime/qrnmsg.h"
#include "bridge/runtime/sbuff.h"

namespace {
// Turns option text into the fields of ms_options, driven by a table that gives each option its
// two names, a check, a store function and a default. The parser works on a copy of the text, and
// text options keep pointers into that copy, so the copy must live as long as the options do. Pass
// options carry two option texts and some single settings through the token codec; writer and
// reader must keep the same order. Option texts have their password values masked before they are
// reported or traced.
constexpr int kMsgOptionError = 3205, kMsgDebug = 3066;
// The field scanner's return codes as the parser uses them: a field was read, a statement ended,
// or the text ended.
constexpr short kField = 0, kEndOfRecord = 7, kEndOfText = 8;
// An index into ms_opt_goptarr, so those three options have to stay the first three rows.
constexpr int kJobOptionsFirst = 3;  // MAXJOBS, SYSADMIN_NAME and SYSADMIN_PASSWD are not a job's
// Of fixed length, so the output doesn't show how long the password is.
constexpr const char* kMask = "********";

// The texts of the report's codes.
const char* const errtable[] = {
    "no error",
    "unrecognized option name",
    "invalid value for option",
    "parse error",
    "only one option and one value expected per line",
    "could not allocate temporary buffer for parser",
    "invalid function argument",
};

// The code is the index into the table, so its texts must stay in code order; a code outside 0 to
// 6 gives "unknown error".
const char* errorText(int code) {
  return code >= 0 && code < static_cast<int>(sizeof errtable / sizeof errtable[0]) ? errtable[code]
                                                                                    : "unknown error";
}

// Null and empty values both give 0. The cast keeps toupper defined for characters above 127.
int firstUpper(const char* value) { return value ? std::toupper(static_cast<unsigned char>(value[0])) : 0; }
bool firstOneOf(const char* value, const char* letters) {
  int c = firstUpper(value);
  // The test for 0 is needed because strchr also finds the string's closing NUL, which would let
  // an empty value match any set of letters.
  return c != 0 && std::strchr(letters, c) != nullptr;
}
// Reads the leading number and ignores what follows: "12abc" gives 12, and text without a number
// gives 0.
long decimal(const char* value) { return value ? std::strtol(value, nullptr, 10) : 0; }

int storeShort(const char* v, short_vr& field) {
  field = static_cast<short_vr>(decimal(v));
  return 0;
}
int storeLong(const char* v, long_vr& field) {
  field = static_cast<long_vr>(decimal(v));
  return 0;
}
int storeVlong(const char* v, vlong_vr& field) {
  VARN_string_to_vlong_vr(&field, v);
  return 0;
}
// Keeps only the upper-cased first letter, so "yes" is stored as Y and later code can compare with
// capitals.
int storeChar(const char* v, char& field) {
  field = static_cast<char>(firstUpper(v));
  return 0;
}
// Stores the pointer, not the characters, so whoever owns the value must keep it as long as the
// options are used.
int storeText(const char* v, const char*& field) {
  field = v;
  return 0;
}

// The name is a stretch of a longer text without a NUL of its own, so its length is compared
// first, then its letters without regard to case. Both names of the password option are listed; a
// renamed table row has to be changed here as well.
bool isPasswordOption(const char* name, size_t n) {
  for (const char* candidate : {"SYSADMIN_PASSWD", "ADM_PSWD"}) {
    if (std::strlen(candidate) != n) continue;
    size_t i = 0;
    while (i < n && std::toupper(static_cast<unsigned char>(name[i])) == candidate[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

// Parses text from option index first on (see msg_parse_options).
int parse(const char* text, ms_options* options, ms_opt_error* error, int first) {
  ms_opt_error scratch{};
  // With no report from the caller a local one is filled, so the code below needs no null tests.
  ms_opt_error& e = error ? *error : scratch;
  // Clears the copy pointer of an earlier parse too, so a caller that reuses a report must take
  // over that copy first.
  e = ms_opt_error{};
  // No text means no options to change, which counts as success.
  if (text == nullptr) return 0;
  if (options == nullptr) {
    e.code = 6;
    return -2;
  }
  int n = static_cast<int>(std::strlen(text));
  auto* copy = static_cast<char*>(MEM_malloc(n + 1));
  if (copy == nullptr) {
    e.code = 5;
    return -1;
  }
  // The scanner gets a private copy it may cut into fields, and the caller's text stays as it was.
  std::memcpy(copy, text, static_cast<size_t>(n) + 1);
  tok_field_state s{};
  s.cursor = copy;
  s.end = copy + n;
  s.delimiter = ' ';
  bool textStored = false;
  // Translates positions in the copy to the caller's text: a statement 12 bytes into the copy is
  // reported 12 bytes into the text. The copy is freed here, so after a failure the text options
  // stored by this call must not be read.
  auto fail = [&](int code, const char* statement) {
    e.code = code;
    e.start = text + (statement - copy);
    long at = s.cursor - copy;
    // Capped at the text's length, because the cursor may stand past the last character.
    e.end = text + (at < n ? at : n);
    MEM_free(copy);
    return -1;
  };
  for (;;) {
    short rc = TOK_parsenextfield(&s);
    if (rc == kEndOfText) break;
    if (rc == kEndOfRecord) continue;  // an empty statement
    char* name = s.field;
    rc = TOK_parsenextfield(&s);
    // A name must be followed by a value in the same statement; field_rc keeps what the scanner
    // found instead.
    if (rc != kField) {
      e.field_rc = rc;
      return fail(3, name);
    }
    char* value = s.field;
    // When the value didn't end the record, one more field is read to see whether the statement
    // stops there. "TWIN Y N" finds a third field and fails with code 4.
    if (!s.eor) {
      rc = TOK_parsenextfield(&s);
      if (rc == kField) return fail(4, name);
    }
    for (int i = 0; ms_opt_goptarr[i].name; ++i) {
      const ms_opt_entry& o = ms_opt_goptarr[i];
      // Either name selects the row, and the first match ends the search.
      if (cistrcmp(name, o.name) != 0 && cistrcmp(name, o.short_name) != 0) continue;
      // An option before the first allowed row is ignored, not rejected, and its value is left
      // unchecked.
      if (i < first) break;
      if (!o.check(value)) return fail(2, name);
      o.store(value, options);
      // In the table the rows that store text pointers are exactly those checked by ms_opt_nochk,
      // so that check marks a value pointing into the copy. A new text option with another check
      // would have its value freed below when there is no report.
      textStored = textStored || o.check == ms_opt_nochk;
      break;
    }
  }
  if (error) {
    // The caller now owns the copy and must keep it while the text options are in use, then free
    // it or leave it to a list.
    e.copy = copy;
  } else if (!textStored) {
    // Numbers and letters were stored by value, so nothing points into the copy any more.
    MEM_free(copy);
  }
  // Without a report to hand it over in, a copy that text options point into stays allocated.
  return 0;
}

void debugLine(const char* text) { msg_print(kMsgDebug, varn_common_modname, varn_common_jobid, text); }

void debugText(const char* label, const char* text) {
  debugLine(label);
  if (text == nullptr) {
    debug_long_str(nullptr);
    return;
  }
  // Masked as a whole before debug_long_str cuts it into pieces, so a password can't escape the
  // mask by falling across two pieces.
  std::string masked = tessrt::maskedOptionText(text, std::strlen(text));
  debug_long_str(masked.c_str());
}

// Reads a string token and copies it onto list, NUL-ended; readCode or copyCode when that fails.
int readText(char** cursor, int list, const char** out, int readCode, int copyCode) {
  char* bytes = nullptr;
  short length = 0;
  if (TOK_getstring(cursor, &bytes, &length) != 0) return readCode;
  // A text travels with its NUL; one without it would be read past its end.
  if (length > 0 && bytes[length - 1] != 0) return readCode;
  char* copy = nullptr;
  // Copied onto the list so that the text doesn't depend on the message buffer it came in.
  if (TOK_grabstring(list, &copy, bytes, length) != 0) return copyCode;
  *out = copy;
  return 0;
}

// Null travels with length 0 and an empty text with length 1, so the two stay distinct; "abc"
// takes 4 bytes. The NUL is sent because readText rejects a text without one.
short putText(char** cursor, char* end, const char* text) {
  if (text == nullptr) return TOK_putstring(cursor, end, nullptr, 0);
  return TOK_putstring(cursor, end, text, static_cast<short>(std::strlen(text) + 1));
}
}  // namespace

// Goes statement by statement and replaces all that follows a password option's name: "TWIN
// Y;ADM_PSWD abc" becomes "TWIN Y;ADM_PSWD ********". Other statements are copied unchanged.
std::string tessrt::maskedOptionText(const char* text, size_t n) {
  std::string out;
  size_t i = 0;
  while (i < n) {
    // One statement: blanks, the name, the rest up to ";" or a line end.
    size_t j = i;
    while (j < n && (text[j] == ' ' || text[j] == '\t')) ++j;
    // Remembered apart from the statement's start, so leading blanks don't spoil the comparison of
    // the name.
    size_t nameStart = j;
    while (j < n && text[j] != ' ' && text[j] != '\t' && text[j] != ';' && text[j] != '\n') ++j;
    // The value runs to the separator, blanks included, so a password of several words is hidden
    // entirely.
    size_t stop = j;
    while (stop < n && text[stop] != ';' && text[stop] != '\n') ++stop;
    if (isPasswordOption(text + nameStart, j - nameStart)) {
      // Keeps the leading blanks and the name, so the reader still sees which option was given.
      out.append(text + i, j - i);
      out.append(" ").append(kMask);
    } else {
      out.append(text + i, stop - i);
    }
    // Copies the separator and steps past it. This keeps the line layout and makes sure an empty
    // statement still moves the loop forward.
    if (stop < n) out.push_back(text[stop++]);
    i = stop;
  }
  return out;
}

// Each row holds the long name, the short name, the check, the store function and the default
// text. The check must accept the default, or msg_init_options stops at that row. A null default
// is stored unchecked and appears only on text options. The order counts for the first three rows,
// which job options may not set, and the row with a null name ends every walk through the table.
const ms_opt_entry ms_opt_goptarr[] = {
    {"MAXJOBS", "MAXJOBS", ms_opt_chkpositive, ms_opt_putmaxjobs, "5"},
    {"SYSADMIN_NAME", "ADM_NAME", ms_opt_nochk, ms_opt_putsaname, "VHIADMIN"},
    {"SYSADMIN_PASSWD", "ADM_PSWD", ms_opt_nochk, ms_opt_putsapasswd, "KOLBATRINE"},
    {"NETCOMPRESS", "NET_COMP", ms_opt_chkbool, ms_opt_putnc, "N"},
    {"DATACOMPRESS", "DATACOMP", ms_opt_chkbool, ms_opt_putdc, "N"},
    {"ENCRYPTION", "ENCRYPT", ms_opt_chkbool, ms_opt_putne, "N"},
    {"SKIPNFS", "SKIPNFS", ms_opt_chkbool, ms_opt_putskipnfs, "Y"},
    {"MAXTASKS", "MAXTASKS", ms_opt_chkpositive, ms_opt_putmaxtasks, "1"},
    {"MAXDRIVES", "MAXDRIVE", ms_opt_chkpositive, ms_opt_putmaxdrives, "9"},
    {"TWIN", "TWIN", ms_opt_chkbool, ms_opt_puttwinning, "N"},
    {"TWINTAPEOFFSITE", "TWIN_OFF", ms_opt_chkbool, ms_opt_putttos, "N"},
    {"ORIGTAPEOFFSITE", "ORIG_OFF", ms_opt_chkbool, ms_opt_putotos, "N"},
    {"RETENTION", "RETENT_D", ms_opt_chknonnegative, ms_opt_putret, "90"},
    {"DEST_PATH", "DESTPATH", ms_opt_chkar, ms_opt_putdestpath, "A"},
    {"REPLACE", "REPLACE", ms_opt_chkreplace, ms_opt_putreplace, "F"},
    {"RESETUMASK", "SETUMASK", ms_opt_chkbool, ms_opt_putreset, "Y"},
    {"PARENTPRIVILEGE", "PARENT_P", ms_opt_chkbool, ms_opt_putparpriv, "N"},
    {"TAPEWAITINTERVAL", "TAPEWAIT", ms_opt_chknonnegative, ms_opt_puttwt, "60"},
    {"TAPEMOUNTRETRY", "MNTRETRY", ms_opt_chknonnegative, ms_opt_puttr, "60"},
    {"LABELNEWTAPE", "LABEL_T", ms_opt_chkbool, ms_opt_putlnt, "Y"},
    {"EOJ_ACTION", "EOJ_ACT", ms_opt_chkrul, ms_opt_puteoj, "R"},
    {"HARDCOMPRESS", "HW_COMP", ms_opt_chkbool, ms_opt_puthardc, "Y"},
    {"APPENDING", "APPEND", ms_opt_chkbool, ms_opt_putappend, "Y"},
    {"EXCLUSIONS", "EXCLUDE", ms_opt_nochk, ms_opt_putexclusions, nullptr},
    {"FILERETRYCOUNT", "F_RETRY", ms_opt_chknonnegative, ms_opt_putfileretrycount, "5"},
    {"TASKRETRYCOUNT", "TSKRETRY", ms_opt_chknonnegative, ms_opt_puttaskretrycount, "5"},
    {"CHECKSUM", "CHECKSUM", ms_opt_chkbool, ms_opt_puttapecrc, "N"},
    {"VERIFYLEVEL", "VERIFY", ms_opt_chknonnegative, ms_opt_putverifylevel, "0"},
    {"REMOVENONBACKUPJOBS", "RM_JOBS", ms_opt_chkbool, ms_opt_putremovenonbackupjobs, "N"},
    {"CATALOGOPENFILES", "CAT_FILE", ms_opt_chkbool, ms_opt_putcatalogopenfiles, "N"},
    {"CATALOGTASKEOJ", "CAT_EOJ", ms_opt_chkbool, ms_opt_putcatalogtaskeoj, "Y"},
    {"CHUNKCHOKE", "CHOKE", ms_opt_chknonnegative, ms_opt_putchunkchoke, "0"},
    {"MAILCMD", "MAILCMD", ms_opt_nochk, ms_opt_putmailcmd, nullptr},
    {"MAILADDR", "MAILADDR", ms_opt_nochk, ms_opt_putmailaddr, "DEFAULT"},
    {"OPERATORMAILADDR", "OPERATOR", ms_opt_nochk, ms_opt_putoperatormailaddr, "DEFAULT"},
    {"MULTITHREAD", "MULTTHRD", ms_opt_chknse, ms_opt_putmultithread, "N"},
    {"SPLITTHRESHOLD", "SPLIT_SZ", ms_opt_chkvlong, ms_opt_putsplitthreshold, "2"},
    {"FINISHFBFIRST", "FINISHFB", ms_opt_chkbool, ms_opt_putfinishfbfirst, "Y"},
    {"MULTFS", "MULTFS", ms_opt_chkbool, ms_opt_putmultfs, "N"},
    {"ASYNCSENDS", "ASYNCSND", ms_opt_chkbool, ms_opt_putasyncsends, "N"},
    {"NODRIVECLEAN", "NO_CLEAN", ms_opt_chkbool, ms_opt_putnodriveclean, "N"},
    {"SKIPINCOMPLETEFILES", "RM_ERR_F", ms_opt_chkbool, ms_opt_putskipincompletefiles, "Y"},
    {"RETRYFAILEDBLOCKS", "RETRYBLK", ms_opt_chkbool, ms_opt_putretryfailedblocks, "Y"},
    {"EXCHANGEMDBRESTORE", "EXDBREST", ms_opt_chkaru, ms_opt_putexchangemdbrestore, "A"},
    {"EXCHANGERESTOREREMOVELOGS", "EXRMLOGS", ms_opt_chkbool, ms_opt_putexchangerestoreremovelogs, "N"},
    {"EXCHANGEBACKUPTRUNCATELOGS", "EXTRLOGS", ms_opt_chkbool, ms_opt_putexchangebackuptruncatelogs, "Y"},
    {"EXCHANGERESTORERESTARTSERVICES", "EXSRVICE", ms_opt_chkbool, ms_opt_putexchangerestorerestartservices, "Y"},
    {"RECONSTRUCTED", "RECONST", ms_opt_chkbool, ms_opt_putreconstructed, "N"},
    {"CANCELKEEP", "CANCL_KP", ms_opt_chkbool, ms_opt_putcancelkeep, "N"},
    {"MSSQLCHECKDB", "SQLCKDB", ms_opt_chkbool, ms_opt_putmssqlcheckdb, "N"},
    {"MSSQLWITHREPLACE", "SQL_REPL", ms_opt_chkbool, ms_opt_putmssqlwithreplace, "N"},
    {"DELETE_SNAPSHOTS", "DELETE_SNAPSHOTS", ms_opt_chkbool, ms_opt_putdelete_snapshots, "Y"},
    {"INCLUDE_INCR", "INCLINCR", ms_opt_chkbool, ms_opt_putinclude_incr, "N"},
    {"BACKUPMOUNTPOINTS", "BK_MNTPT", ms_opt_chkbool, ms_opt_putbackup_mntdrv, "N"},
    {"RESTOREMOUNTPOINTS", "RSTMNTPT", ms_opt_chkbool, ms_opt_putrest_jnpts, "Y"},
    {"PRESERVEMOUNTPOINTS", "KEEPMTPT", ms_opt_chkbool, ms_opt_putpreserve_mntpts, "Y"},
    {"RESTOREDISKQUOTA", "RSTDSKQT", ms_opt_chkbool, ms_opt_putrest_diskquota, "N"},
    {"BACKUPRSM", "BK_RSM", ms_opt_chkbool, ms_opt_putbackup_rsm, "N"},
    {"BACKUPSPF", "BK_SPF", ms_opt_chkbool, ms_opt_putbackup_spf, "Y"},
    {"PRIMREPLICA", "RSTPREPLICA", ms_opt_chkbool, ms_opt_putrest_prim_replica, "N"},
    {"RESTCLUST", "RSTCLUST", ms_opt_chkbool, ms_opt_putrest_clusdb, "N"},
    {"FORCERESTCLUST", "CLUSFORCE", ms_opt_chkbool, ms_opt_putrest_force_clusdb, "N"},
    {"RESTOPENFILE", "RSTOPENFIL", ms_opt_chkbool, ms_opt_putrest_open_file, "N"},
    {"RESTSECURITY", "RSTSEC", ms_opt_chkbool, ms_opt_putrest_security, "Y"},
    {"FORCEREST", "FORCERST", ms_opt_chkbool, ms_opt_putforce_rest, "N"},
    {"EXCHANGEBACKUPLEVEL", "EXCHBLVL", ms_opt_chkdfb, ms_opt_putexchangebackuplevel, "D"},
    {"EX2KRESTOREHANDLING", "EX2KRH", ms_opt_chkex2krestorehandling, ms_opt_putex2krestorehandling, "B"},
    {"INCLEXPIREDJOB", "INCLEXPJOB", ms_opt_chkbool, ms_opt_putincludeexpiredjob, "N"},
    {"INCLOFFSITEMEDIA", "INCLOFFMED", ms_opt_chkbool, ms_opt_putincludeoffsitemedia, "N"},
    {"NDMPFILEHISTORY", "NDMP_FH", ms_opt_chknlrd, ms_opt_putndmpfh, "L"},
    {"NDMPLOGMESSAGE", "NDMP_LOG", ms_opt_chkbool, ms_opt_putndmplog, "Y"},
    {"NDMPRECOVERMODE", "NDMP_RECV", ms_opt_chkxdt, ms_opt_putndmprecv, "X"},
    {"NDMPENVSTRING", "NDMP_ENV", ms_opt_nochk, ms_opt_putndmpenv, nullptr},
    {"LOTUSRECVPOINTINTIME", "LOTUS_RPIT", ms_opt_nochk, ms_opt_putlotusrpit, nullptr},
    {"NOVEXPAND", "NOV_EXPAND", ms_opt_chkbool, ms_opt_putnovexpand, "N"},
    {"TASKRETRYWAITINTERVAL", "TSKRETRYWAIT", ms_opt_chknonnegative, ms_opt_puttskretrywait, "1"},
    {"SPRESTOREORIGINALPATHS", "SPORIG", ms_opt_chkbool, ms_opt_putsprestoreoriginalpaths, "N"},
    {"EARLYDRIVERELEASE", "ERD", ms_opt_chkbool, ms_opt_putearlydriverelease, "Y"},
    {"MINDRIVES", "MINDRIVE", ms_opt_chkpositive, ms_opt_putmindrives, "1"},
    {"AUTOSCHED", "AUTOSCHED", ms_opt_chkbool, ms_opt_putautosched, "N"},
    {"THROTTLE", "THROTTLE", ms_opt_chknonnegative, ms_opt_putthrottle, "0"},
    {"TRYCOUNT", "TRYCOUNT", ms_opt_chkpositive, ms_opt_puttrycount, "5"},
    {"TAKESNAPSHOT", "TSNAP", ms_opt_chkbool, ms_opt_puttake_snapshot, "N"},
    {"RESTARTRELATIONSHIP", "RSTREL", ms_opt_chkbool, ms_opt_putrestart_relationship, "N"},
    {"MSSQLNEWLOCATION", "SQLNEWLOC", ms_opt_nochk, ms_opt_putmssqlnewlocation, ""},
    {"MSSQLNEWLOCATIONLOGS", "SQLNEWLOCLOGS", ms_opt_nochk, ms_opt_putmssqlnewlocationlogs, ""},
    {"MSSQLSTANDBY", "SQLSTBY", ms_opt_chkbool, ms_opt_putmssqlstandby, "N"},
    {"MSSQLSTANDBYUNDODIR", "SQLSTBYDIR", ms_opt_nochk, ms_opt_putmssqlstandbyundodir, ""},
    {"DPBACKUP", "SQD", ms_opt_chkbool, ms_opt_putdpbackup, "N"},
    {"ENCRYPTDATAONTAPE", "EDOT", ms_opt_chkedot, ms_opt_putencryptdataontape, "N"},
    {"ENCRYPTKEYRINGNAME", "EKRN", ms_opt_nochk, ms_opt_putencryptkeyringname, ""},
    {"ENABLECATALOGBACKUPENCRYPT", "ECBE", ms_opt_chkbool, ms_opt_putenablecatalogbackupencrypt, "N"},
    {"ENCRYPTIONTYPE", "ENCTYPE", ms_opt_chkenctype, ms_opt_putencryptiontype, "N"},
    {"MIGRATIONRETENTION", "MIGRRETN", ms_opt_chkbool, ms_opt_putmigrretn, "N"},
    {"AUTOEXPIRE", "AUTOEXP", ms_opt_chkbool, ms_opt_putautoexpire, "N"},
    {"NDMPLATESTSNAPSHOT", "NDMP_LATESTSS", ms_opt_chkbool, ms_opt_putndmplatestss, "Y"},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Both "0" and text without a leading number read as 0 and are refused; "3x" reads as 3 and
// passes.
int ms_opt_chkpositive(const char* v) { return v && decimal(v) > 0; }
int ms_opt_chknonnegative(const char* v) { return v && decimal(v) >= 0; }
// Accepts everything, null included. The parser also compares against this function's address to
// recognize text options, so it must not be used for an option stored by value.
int ms_opt_nochk(const char*) { return 1; }
// Like the other letter checks it looks at the first letter only, in either case, so "yes" and
// "No" pass while an empty value fails.
int ms_opt_chkbool(const char* v) { return firstOneOf(v, "YN"); }
int ms_opt_chkar(const char* v) { return firstOneOf(v, "AR"); }
int ms_opt_chkreplace(const char* v) { return firstOneOf(v, "NFDER"); }
int ms_opt_chkrul(const char* v) { return firstOneOf(v, "RUL"); }
int ms_opt_chknse(const char* v) { return firstOneOf(v, "NSE"); }
// The first character must be a digit, so a sign or a leading blank is refused: "-1" fails and "2"
// passes.
int ms_opt_chkvlong(const char* v) { return v && v[0] >= '0' && v[0] <= '9'; }
int ms_opt_chkaru(const char* v) { return firstOneOf(v, "ARU"); }
int ms_opt_chkdfb(const char* v) { return firstOneOf(v, "DFB"); }
int ms_opt_chkex2krestorehandling(const char* v) { return firstOneOf(v, "NBC"); }
int ms_opt_chknlrd(const char* v) { return firstOneOf(v, "NLDR"); }
int ms_opt_chkxdt(const char* v) { return firstOneOf(v, "XDT"); }
int ms_opt_chkedot(const char* v) { return firstOneOf(v, "NDBOT"); }
int ms_opt_chkenctype(const char* v) { return firstOneOf(v, "NHS"); }

// The functions from here on tie one field to the conversion its type needs. They test nothing
// themselves, because their callers run the row's check before them whenever there is a value.
int ms_opt_putmaxjobs(const char* v, ms_options* o) { return storeShort(v, o->maxjobs); }
// Keeps a pointer into the parser's copy, or to the table's own string when the default is stored.
int ms_opt_putsaname(const char* v, ms_options* o) { return storeText(v, o->sysadmin_name); }
int ms_opt_putsapasswd(const char* v, ms_options* o) { return storeText(v, o->sysadmin_passwd); }
// Stores one capital letter, so a full word such as "yes" and its first letter have the same
// effect.
int ms_opt_putnc(const char* v, ms_options* o) { return storeChar(v, o->netcompress); }
int ms_opt_putdc(const char* v, ms_options* o) { return storeChar(v, o->datacompress); }
int ms_opt_putne(const char* v, ms_options* o) { return storeChar(v, o->encryption); }
int ms_opt_putskipnfs(const char* v, ms_options* o) { return storeChar(v, o->skipnfs); }
int ms_opt_putmaxtasks(const char* v, ms_options* o) { return storeShort(v, o->maxtasks); }
int ms_opt_putmaxdrives(const char* v, ms_options* o) { return storeShort(v, o->maxdrives); }
int ms_opt_puttwinning(const char* v, ms_options* o) { return storeChar(v, o->twin); }
int ms_opt_putttos(const char* v, ms_options* o) { return storeChar(v, o->twintapeoffsite); }
int ms_opt_putotos(const char* v, ms_options* o) { return storeChar(v, o->origtapeoffsite); }
int ms_opt_putret(const char* v, ms_options* o) { return storeShort(v, o->retention); }
int ms_opt_putdestpath(const char* v, ms_options* o) { return storeChar(v, o->dest_path); }
int ms_opt_putreplace(const char* v, ms_options* o) { return storeChar(v, o->replace); }
int ms_opt_putreset(const char* v, ms_options* o) { return storeChar(v, o->resetumask); }
int ms_opt_putparpriv(const char* v, ms_options* o) { return storeChar(v, o->parentprivilege); }
int ms_opt_puttwt(const char* v, ms_options* o) { return storeShort(v, o->tapewaitinterval); }
int ms_opt_puttr(const char* v, ms_options* o) { return storeShort(v, o->tapemountretry); }
int ms_opt_putlnt(const char* v, ms_options* o) { return storeChar(v, o->labelnewtape); }
int ms_opt_puteoj(const char* v, ms_options* o) { return storeChar(v, o->eoj_action); }
int ms_opt_puthardc(const char* v, ms_options* o) { return storeChar(v, o->hardcompress); }
int ms_opt_putappend(const char* v, ms_options* o) { return storeChar(v, o->appending); }
// Null by default, so code that reads the field has to expect null.
int ms_opt_putexclusions(const char* v, ms_options* o) { return storeText(v, o->exclusions); }
int ms_opt_putfileretrycount(const char* v, ms_options* o) { return storeShort(v, o->fileretrycount); }
int ms_opt_puttaskretrycount(const char* v, ms_options* o) { return storeShort(v, o->taskretrycount); }
int ms_opt_puttapecrc(const char* v, ms_options* o) { return storeChar(v, o->checksum); }
int ms_opt_putverifylevel(const char* v, ms_options* o) { return storeShort(v, o->verifylevel); }
int ms_opt_putremovenonbackupjobs(const char* v, ms_options* o) { return storeChar(v, o->removenonbackupjobs); }
int ms_opt_putcatalogopenfiles(const char* v, ms_options* o) { return storeChar(v, o->catalogopenfiles); }
int ms_opt_putcatalogtaskeoj(const char* v, ms_options* o) { return storeChar(v, o->catalogtaskeoj); }
int ms_opt_putchunkchoke(const char* v, ms_options* o) { return storeShort(v, o->chunkchoke); }
int ms_opt_putmailcmd(const char* v, ms_options* o) { return storeText(v, o->mailcmd); }
int ms_opt_putmailaddr(const char* v, ms_options* o) { return storeText(v, o->mailaddr); }
int ms_opt_putoperatormailaddr(const char* v, ms_options* o) { return storeText(v, o->operatormailaddr); }
int ms_opt_putmultithread(const char* v, ms_options* o) { return storeChar(v, o->multithread); }
// The one option stored as vlong_vr, converted by the library routine instead of strtol.
int ms_opt_putsplitthreshold(const char* v, ms_options* o) { return storeVlong(v, o->splitthreshold); }
int ms_opt_putfinishfbfirst(const char* v, ms_options* o) { return storeChar(v, o->finishfbfirst); }
int ms_opt_putmultfs(const char* v, ms_options* o) { return storeChar(v, o->multfs); }
int ms_opt_putasyncsends(const char* v, ms_options* o) { return storeChar(v, o->asyncsends); }
int ms_opt_putnodriveclean(const char* v, ms_options* o) { return storeChar(v, o->nodriveclean); }
int ms_opt_putskipincompletefiles(const char* v, ms_options* o) { return storeChar(v, o->skipincompletefiles); }
int ms_opt_putretryfailedblocks(const char* v, ms_options* o) { return storeChar(v, o->retryfailedblocks); }
int ms_opt_putexchangemdbrestore(const char* v, ms_options* o) { return storeChar(v, o->exchangemdbrestore); }
int ms_opt_putexchangerestoreremovelogs(const char* v, ms_options* o) {
  return storeChar(v, o->exchangerestoreremovelogs);
}
int ms_opt_putexchangebackuptruncatelogs(const char* v, ms_options* o) {
  return storeChar(v, o->exchangebackuptruncatelogs);
}
int ms_opt_putexchangerestorerestartservices(const char* v, ms_options* o) {
  return storeChar(v, o->exchangerestorerestartservices);
}
int ms_opt_putreconstructed(const char* v, ms_options* o) { return storeChar(v, o->reconstructed); }
int ms_opt_putcancelkeep(const char* v, ms_options* o) { return storeChar(v, o->cancelkeep); }
int ms_opt_putmssqlcheckdb(const char* v, ms_options* o) { return storeChar(v, o->mssqlcheckdb); }
int ms_opt_putmssqlwithreplace(const char* v, ms_options* o) { return storeChar(v, o->mssqlwithreplace); }
int ms_opt_putdelete_snapshots(const char* v, ms_options* o) { return storeChar(v, o->delete_snapshots); }
int ms_opt_putinclude_incr(const char* v, ms_options* o) { return storeChar(v, o->include_incr); }
int ms_opt_putbackup_mntdrv(const char* v, ms_options* o) { return storeChar(v, o->backupmountpoints); }
int ms_opt_putrest_jnpts(const char* v, ms_options* o) { return storeChar(v, o->restoremountpoints); }
int ms_opt_putpreserve_mntpts(const char* v, ms_options* o) { return storeChar(v, o->preservemountpoints); }
int ms_opt_putrest_diskquota(const char* v, ms_options* o) { return storeChar(v, o->restorediskquota); }
int ms_opt_putbackup_rsm(const char* v, ms_options* o) { return storeChar(v, o->backuprsm); }
int ms_opt_putbackup_spf(const char* v, ms_options* o) { return storeChar(v, o->backupspf); }
int ms_opt_putrest_prim_replica(const char* v, ms_options* o) { return storeChar(v, o->primreplica); }
int ms_opt_putrest_clusdb(const char* v, ms_options* o) { return storeChar(v, o->restclust); }
int ms_opt_putrest_force_clusdb(const char* v, ms_options* o) { return storeChar(v, o->forcerestclust); }
int ms_opt_putrest_open_file(const char* v, ms_options* o) { return storeChar(v, o->restopenfile); }
int ms_opt_putrest_security(const char* v, ms_options* o) { return storeChar(v, o->restsecurity); }
int ms_opt_putforce_rest(const char* v, ms_options* o) { return storeChar(v, o->forcerest); }
int ms_opt_putexchangebackuplevel(const char* v, ms_options* o) { return storeChar(v, o->exchangebackuplevel); }
int ms_opt_putex2krestorehandling(const char* v, ms_options* o) { return storeChar(v, o->ex2krestorehandling); }
int ms_opt_putincludeexpiredjob(const char* v, ms_options* o) { return storeChar(v, o->inclexpiredjob); }
int ms_opt_putincludeoffsitemedia(const char* v, ms_options* o) { return storeChar(v, o->incloffsitemedia); }
int ms_opt_putndmpfh(const char* v, ms_options* o) { return storeChar(v, o->ndmpfilehistory); }
int ms_opt_putndmplog(const char* v, ms_options* o) { return storeChar(v, o->ndmplogmessage); }
int ms_opt_putndmprecv(const char* v, ms_options* o) { return storeChar(v, o->ndmprecovermode); }
int ms_opt_putndmpenv(const char* v, ms_options* o) { return storeText(v, o->ndmpenvstring); }
int ms_opt_putlotusrpit(const char* v, ms_options* o) { return storeText(v, o->lotusrecvpointintime); }
int ms_opt_putnovexpand(const char* v, ms_options* o) { return storeChar(v, o->novexpand); }
int ms_opt_puttskretrywait(const char* v, ms_options* o) { return storeShort(v, o->taskretrywaitinterval); }
int ms_opt_putsprestoreoriginalpaths(const char* v, ms_options* o) { return storeChar(v, o->sprestoreoriginalpaths); }
int ms_opt_putearlydriverelease(const char* v, ms_options* o) { return storeChar(v, o->earlydriverelease); }
int ms_opt_putmindrives(const char* v, ms_options* o) { return storeShort(v, o->mindrives); }
int ms_opt_putautosched(const char* v, ms_options* o) { return storeChar(v, o->autosched); }
// This and ms_opt_puttrycount fill long_vr fields; the other plain numbers go into short_vr
// fields.
int ms_opt_putthrottle(const char* v, ms_options* o) { return storeLong(v, o->throttle); }
int ms_opt_puttrycount(const char* v, ms_options* o) { return storeLong(v, o->trycount); }
int ms_opt_puttake_snapshot(const char* v, ms_options* o) { return storeChar(v, o->takesnapshot); }
int ms_opt_putrestart_relationship(const char* v, ms_options* o) { return storeChar(v, o->restartrelationship); }
// A text option, so what it stores lives only as long as the parser's copy.
int ms_opt_putmssqlnewlocation(const char* v, ms_options* o) { return storeText(v, o->mssqlnewlocation); }
int ms_opt_putmssqlnewlocationlogs(const char* v, ms_options* o) { return storeText(v, o->mssqlnewlocationlogs); }
int ms_opt_putmssqlstandby(const char* v, ms_options* o) { return storeChar(v, o->mssqlstandby); }
int ms_opt_putmssqlstandbyundodir(const char* v, ms_options* o) { return storeText(v, o->mssqlstandbyundodir); }
int ms_opt_putdpbackup(const char* v, ms_options* o) { return storeChar(v, o->dpbackup); }
int ms_opt_putencryptdataontape(const char* v, ms_options* o) { return storeChar(v, o->encryptdataontape); }
int ms_opt_putencryptkeyringname(const char* v, ms_options* o) { return storeText(v, o->encryptkeyringname); }
int ms_opt_putenablecatalogbackupencrypt(const char* v, ms_options* o) {
  return storeChar(v, o->enablecatalogbackupencrypt);
}
int ms_opt_putencryptiontype(const char* v, ms_options* o) { return storeChar(v, o->encryptiontype); }
int ms_opt_putmigrretn(const char* v, ms_options* o) { return storeChar(v, o->migrationretention); }
int ms_opt_putautoexpire(const char* v, ms_options* o) { return storeChar(v, o->autoexpire); }
int ms_opt_putndmplatestss(const char* v, ms_options* o) { return storeChar(v, o->ndmplatestsnapshot); }

// Sets every option in the table to its default. Fields without a row, such as jobprefs and
// jobglobals, are left as they were.
int msg_init_options(ms_options* options) {
  for (int i = 0; ms_opt_goptarr[i].name; ++i) {
    const ms_opt_entry& o = ms_opt_goptarr[i];
    // A default refused by its own check ends the walk with -1, and the rows after it stay unset.
    if (o.default_value && !o.check(o.default_value)) return -1;
    // Text defaults point at the table's string constants, so they need no owner and must not be
    // freed.
    o.store(o.default_value, options);
  }
  return 0;
}

int msg_default_options(ms_options* options) {
  msg_init_options(options);
  // Set again here, so both addresses hold this value however far the walk through the table came.
  options->mailaddr = "DEFAULT";
  options->operatormailaddr = "DEFAULT";
  return 0;
}

// Starts at row 0, so every option is open, including the three a job may not set.
int msg_parse_options(const char* text, ms_options* options, ms_opt_error* error) {
  return parse(text, options, error, 0);
}

// Starts behind the first three rows: "MAXJOBS 9" in a job's text is passed over and the field
// keeps its value.
int msg_parse_job_options(const char* text, ms_options* options, ms_opt_error* error) {
  return parse(text, options, error, kJobOptionsFirst);
}

// Prints the statement that failed. The report points into the text that was parsed, so that text
// must still exist when this is called.
int msg_parse_options_errinfo(int job, const ms_opt_error* error) {
  if (error == nullptr) return -1;
  // Stays "NULL" for codes 5 and 6, which are set before any statement has been read and so have
  // no position.
  std::string excerpt = "NULL";
  if (error->start) {
    // An end at or before the start counts as an empty excerpt, so no negative length reaches the
    // masking.
    long n = error->end > error->start ? error->end - error->start : 0;
    // A rejected statement can hold a password, as in "ADM_PSWD a b", which fails for its third
    // field. The excerpt begins at the option's name, so the masking recognizes it.
    excerpt = tessrt::maskedOptionText(error->start, static_cast<size_t>(n));
  }
  return msg_print(kMsgOptionError, varn_common_modname, job, error->code, errorText(error->code), job,
                   static_cast<int>(excerpt.size()), excerpt.c_str());
}

// Writes the two option texts and then the single settings, in the order msg_parse_pass_options
// reads them. Returns the number of bytes written, or a negative code from -1 to -12 that tells
// which item could not be written.
int msg_create_pass_options(const ms_options* o, char** cursor, char* end) {
  char* start = *cursor;
  if (putText(cursor, end, o->jobprefs) != 0) return -1;
  if (putText(cursor, end, o->jobglobals) != 0) return -2;
  if (TOK_putchar(cursor, end, o->exchangerestoreremovelogs) != 0) return -3;
  if (putText(cursor, end, o->ndmpenvstring) != 0) return -4;
  if (putText(cursor, end, o->operatormailaddr) != 0) return -5;
  if (putText(cursor, end, o->mailcmd) != 0) return -6;
  // The same six fields in the same order as in the reader. The tokens carry no names, so a change
  // in one place only would put values into the wrong fields.
  const char settings[] = {o->skipnfs, o->reconstructed, o->multithread, o->twin, o->replace, o->dest_path};
  for (int i = 0; i < 6; ++i) {
    // The position gives the code: multithread has index 2 and fails with -9.
    if (TOK_putchar(cursor, end, settings[i]) != 0) return -7 - i;
  }
  debug_pass_options(o);
  // The cursor has moved past the last token, so its distance from the start is the encoded size.
  return static_cast<int>(*cursor - start);
}

// Rebuilds the options in layers: defaults, then the preferences text, then the globals text, then
// the settings sent singly, each replacing what came before. Codes -1 to -12 mean an unreadable
// item, the -101 to -106 group a text that could not be copied, -201 and -202 a bad option text,
// and -203 and -204 a copy the list did not take.
int msg_parse_pass_options(char* text, ms_options* o, int list, int job) {
  char* cursor = text;
  const char* prefs = nullptr;
  const char* globals = nullptr;
  // Both texts are read before the options are touched, so a failure here leaves them unchanged.
  if (int rc = readText(&cursor, list, &prefs, -1, -101)) return rc;
  if (int rc = readText(&cursor, list, &globals, -2, -102)) return rc;
  // Must come before the parsing, or the defaults would overwrite what the texts set.
  msg_default_options(o);
  ms_opt_error e{};
  if (msg_parse_options(prefs, o, &e) != 0) {
    msg_parse_options_errinfo(job, &e);
    return -201;
  }
  // The text options point into this copy, so the list takes it over and keeps it. This has to
  // happen before the second parse, which clears the report and with it the only other pointer to
  // the copy.
  if (e.copy && list_push(list, e.copy) != 0) {
    // A copy the list did not take has no other owner, so it is freed here and the call fails.
    MEM_free(e.copy);
    return -203;
  }
  // Parsed second, so the globals win over the preferences: MAXTASKS 4 followed by MAXTASKS 2
  // leaves 2. The first three table rows can't be changed from this text.
  if (msg_parse_job_options(globals, o, &e) != 0) {
    msg_parse_options_errinfo(job, &e);
    return -202;
  }
  if (e.copy && list_push(list, e.copy) != 0) {
    MEM_free(e.copy);
    return -204;
  }
  o->jobprefs = prefs;
  o->jobglobals = globals;
  // From here on the values replace whatever the two texts set for the same fields.
  if (TOK_getchar(&cursor, &o->exchangerestoreremovelogs) != 0) return -3;
  if (int rc = readText(&cursor, list, &o->ndmpenvstring, -4, -104)) return rc;
  if (int rc = readText(&cursor, list, &o->operatormailaddr, -5, -105)) return rc;
  if (int rc = readText(&cursor, list, &o->mailcmd, -6, -106)) return rc;
  // Addresses of the fields, in the order msg_create_pass_options writes them.
  char* settings[] = {&o->skipnfs, &o->reconstructed, &o->multithread, &o->twin, &o->replace, &o->dest_path};
  for (int i = 0; i < 6; ++i) {
    if (TOK_getchar(&cursor, settings[i]) != 0) return -7 - i;
  }
  debug_pass_options(o);
  return 0;
}

// Both the writer and the reader call this once they have succeeded, so the two traces can be
// compared line by line.
void debug_pass_options(const ms_options* o) {
  if (vhdebug <= 2) return;
  // Large enough for a label and the 1000 characters the formats below allow for a text.
  char line[1100];
  // A null pointer must not reach a %s conversion, so it is shown as a word.
  auto text = [](const char* t) { return t ? t : "<NULL>"; };
  debugLine("PASS OPTIONS:");
  // The two option texts can contain a password statement, so they go through debugText and its
  // masking.
  debugText("Job Preferences:", o->jobprefs);
  debugText("Job Globals:", o->jobglobals);
  std::snprintf(line, sizeof line, "exchange_restore_remove_logs(%c)", o->exchangerestoreremovelogs);
  debugLine(line);
  std::snprintf(line, sizeof line, "exchange_backup_truncate_logs(%c)", o->exchangebackuptruncatelogs);
  debugLine(line);
  std::snprintf(line, sizeof line, "ndmp_env(%.1000s)", text(o->ndmpenvstring));
  debugLine(line);
  std::snprintf(line, sizeof line, "operator_mailaddr(%.1000s)", text(o->operatormailaddr));
  debugLine(line);
  std::snprintf(line, sizeof line, "mailcmd(%.1000s)", text(o->mailcmd));
  debugLine(line);
  const struct {
    const char* format;
    char value;
  } flags[] = {{"skip_nfs(%c)", o->skipnfs},       {"reconstructed(%c)", o->reconstructed},
               {"multi_thread(%c)", o->multithread}, {"twinning(%c)", o->twin},
               {"restore_replace(%c)", o->replace},  {"restore_dest_path(%c)", o->dest_path}};
  // The formats come from the constant table above, each with a single %c, so they match the one
  // value passed.
  for (const auto& f : flags) {
    std::snprintf(line, sizeof line, f.format, f.value);
    debugLine(line);
  }
}

// Cuts a long text into lines of at most 1000 characters: 2500 characters give lines of 1000, 1000
// and 500. An empty text prints nothing.
void debug_long_str(const char* text) {
  if (text == nullptr) {
    debugLine("<null>");
    return;
  }
  // 1000 characters and the NUL that closes each piece.
  char piece[1001];
  size_t n = std::strlen(text);
  for (size_t at = 0; at < n; at += 1000) {
    // The last piece takes only what is left, so the copy doesn't read past the text.
    size_t k = n - at < 1000 ? n - at : 1000;
    std::memcpy(piece, text + at, k);
    piece[k] = 0;
    debugLine(piece);
  }
}
