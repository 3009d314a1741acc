// Job options: the table of the 96 options a job's preferences and the global job settings may
// name, the options record they fill, the parser of option texts and its error report, and the
// pass options, the two texts and ten chosen settings carried between processes as tokens.
//
// An option text is statements ended by ";" or a line end: an option name (or its short name, in
// any case) and one value, separated by blanks; "#" comments to the end of the line; "<" ">" or
// "(" ")" bracket a value with blanks. Unknown names are skipped. Text options point into the
// parser's copy of the text, which the error record hands to the caller on success: the copy must
// outlive the record's use.
//
// The stored defaults SYSADMIN_NAME "VHIADMIN" and SYSADMIN_PASSWD "KOLBATRINE" stay as peers and
// stored options expect them; no report shows a SYSADMIN_PASSWD value (excerpts and dumps print
// "********" in its place).
//
// The table is constant; the records belong to the caller. Nothing here keeps state.
#pragma once

#include <cstddef>
#include <string>

#include "bridge/runtime/ms_types.h"
#include "bridge/runtime/tessexport.h"

extern "C" {
// One field per option, of the option's kind: int16 short_vr, int32 long_vr, int64 vlong_vr, char
// the value's upper-cased first character, text a pointer to the value.
struct ms_options {
  short_vr maxjobs;
  const char* sysadmin_name;
  const char* sysadmin_passwd;
  char netcompress;
  char datacompress;
  char encryption;
  char skipnfs;
  short_vr maxtasks;
  short_vr maxdrives;
  char twin;
  char twintapeoffsite;
  char origtapeoffsite;
  short_vr retention;
  char dest_path;
  char replace;
  char resetumask;
  char parentprivilege;
  short_vr tapewaitinterval;
  short_vr tapemountretry;
  char labelnewtape;
  char eoj_action;
  char hardcompress;
  char appending;
  const char* exclusions;
  short_vr fileretrycount;
  short_vr taskretrycount;
  char checksum;
  short_vr verifylevel;
  char removenonbackupjobs;
  char catalogopenfiles;
  char catalogtaskeoj;
  short_vr chunkchoke;
  const char* mailcmd;
  const char* mailaddr;
  const char* operatormailaddr;
  char multithread;
  vlong_vr splitthreshold;
  char finishfbfirst;
  char multfs;
  char asyncsends;
  char nodriveclean;
  char skipincompletefiles;
  char retryfailedblocks;
  char exchangemdbrestore;
  char exchangerestoreremovelogs;
  char exchangebackuptruncatelogs;
  char exchangerestorerestartservices;
  char reconstructed;
  char cancelkeep;
  char mssqlcheckdb;
  char mssqlwithreplace;
  char delete_snapshots;
  char include_incr;
  char backupmountpoints;
  char restoremountpoints;
  char preservemountpoints;
  char restorediskquota;
  char backuprsm;
  char backupspf;
  char primreplica;
  char restclust;
  char forcerestclust;
  char restopenfile;
  char restsecurity;
  char exchangebackuplevel;
  char ex2krestorehandling;
  char inclexpiredjob;
  char incloffsitemedia;
  char ndmpfilehistory;
  char ndmplogmessage;
  char ndmprecovermode;
  const char* ndmpenvstring;
  const char* lotusrecvpointintime;
  char novexpand;
  char forcerest;
  short_vr taskretrywaitinterval;
  char sprestoreoriginalpaths;
  char earlydriverelease;
  short_vr mindrives;
  char autosched;
  long_vr throttle;
  long_vr trycount;
  char takesnapshot;
  char restartrelationship;
  const char* mssqlnewlocation;
  const char* mssqlnewlocationlogs;
  char mssqlstandby;
  const char* mssqlstandbyundodir;
  char dpbackup;
  char encryptdataontape;
  const char* encryptkeyringname;
  char enablecatalogbackupencrypt;
  char migrationretention;
  char autoexpire;
  const char* jobprefs;    // the job preferences text
  const char* jobglobals;  // the job globals text
  char encryptiontype;
  char ndmplatestsnapshot;
};

struct ms_opt_entry {
  const char* name;
  const char* short_name;
  int (*check)(const char* value);                      // true when the value is accepted
  int (*store)(const char* value, ms_options* options);  // stores the value into its field
  const char* default_value;                            // null: none (a null text)
};
// The option table in its fixed order, ended by an all-null entry.
TESS_EXPORT extern const ms_opt_entry ms_opt_goptarr[];

// The parser's report. Codes: 0 no error, 2 invalid value, 3 parse error (with the field
// scanner's result), 4 more than one option and one value in a statement, 5 no memory for the
// parser's copy, 6 no options record. Code 1 (unknown option) is never set.
struct ms_opt_error {
  int code;
  const char* start;  // the failing statement in the caller's text
  const char* end;    // the parser's position, within the caller's text
  short field_rc;     // the field scanner's result for code 3
  char* copy;         // on success the parser's copy (a tracked block), the caller's to free
};

// Stores every default; 0, or -1 when a default fails its own check.
TESS_EXPORT int msg_init_options(ms_options* options);
// The defaults, with MAILADDR and OPERATORMAILADDR "DEFAULT"; 0.
TESS_EXPORT int msg_default_options(ms_options* options);
// Parses text into options: 0 (also for a null text); -1 with the report filled; -2 (code 6)
// without a record. Options stored before a failing statement keep their values.
TESS_EXPORT int msg_parse_options(const char* text, ms_options* options, ms_opt_error* error);
// As msg_parse_options, skipping MAXJOBS, SYSADMIN_NAME and SYSADMIN_PASSWD.
TESS_EXPORT int msg_parse_job_options(const char* text, ms_options* options, ms_opt_error* error);
// Prints the report as message 3205 of module varn_common_modname for job.
TESS_EXPORT int msg_parse_options_errinfo(int job, const ms_opt_error* error);

// Writes the pass options at *cursor (before end): the bytes written, or -1 to -12 for the first
// token that does not fit (preferences, globals, EXCHANGERESTOREREMOVELOGS, NDMPENVSTRING,
// OPERATORMAILADDR, MAILCMD, SKIPNFS, RECONSTRUCTED, MULTITHREAD, TWIN, REPLACE, DEST_PATH).
TESS_EXPORT int msg_create_pass_options(const ms_options* options, char** cursor, char* end);
// Reads pass options into options: the defaults, the preferences text, the globals text (without
// the first three options), then the ten settings. Every copy lives on list. 0, or -1 to -12 for
// a missing token, -10x for its copy, -201/-202 for a text the parser refuses (reported), -203/-204
// when the parser's copy cannot be put on the list.
TESS_EXPORT int msg_parse_pass_options(char* text, ms_options* options, int list, int job);
// The pass options as debug lines (message 3066) when vhdebug is above 2.
TESS_EXPORT void debug_pass_options(const ms_options* options);
// A long text as debug lines of at most 1000 characters; "<null>" for a null text.
TESS_EXPORT void debug_long_str(const char* text);

// The value checks.
TESS_EXPORT int ms_opt_chkpositive(const char* value);
TESS_EXPORT int ms_opt_chknonnegative(const char* value);
TESS_EXPORT int ms_opt_nochk(const char* value);
TESS_EXPORT int ms_opt_chkbool(const char* value);
TESS_EXPORT int ms_opt_chkar(const char* value);
TESS_EXPORT int ms_opt_chkreplace(const char* value);
TESS_EXPORT int ms_opt_chkrul(const char* value);
TESS_EXPORT int ms_opt_chknse(const char* value);
TESS_EXPORT int ms_opt_chkvlong(const char* value);
TESS_EXPORT int ms_opt_chkaru(const char* value);
TESS_EXPORT int ms_opt_chkdfb(const char* value);
TESS_EXPORT int ms_opt_chkex2krestorehandling(const char* value);
TESS_EXPORT int ms_opt_chknlrd(const char* value);
TESS_EXPORT int ms_opt_chkxdt(const char* value);
TESS_EXPORT int ms_opt_chkedot(const char* value);
TESS_EXPORT int ms_opt_chkenctype(const char* value);

// The store functions, in table order; each answers 0.
TESS_EXPORT int ms_opt_putmaxjobs(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putsaname(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putsapasswd(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putnc(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putdc(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putne(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putskipnfs(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmaxtasks(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmaxdrives(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_puttwinning(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putttos(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putotos(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putret(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putdestpath(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putreplace(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putreset(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putparpriv(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_puttwt(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_puttr(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putlnt(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_puteoj(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_puthardc(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putappend(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putexclusions(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putfileretrycount(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_puttaskretrycount(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_puttapecrc(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putverifylevel(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putremovenonbackupjobs(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putcatalogopenfiles(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putcatalogtaskeoj(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putchunkchoke(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmailcmd(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmailaddr(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putoperatormailaddr(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmultithread(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putsplitthreshold(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putfinishfbfirst(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmultfs(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putasyncsends(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putnodriveclean(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putskipincompletefiles(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putretryfailedblocks(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putexchangemdbrestore(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putexchangerestoreremovelogs(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putexchangebackuptruncatelogs(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putexchangerestorerestartservices(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putreconstructed(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putcancelkeep(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmssqlcheckdb(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmssqlwithreplace(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putdelete_snapshots(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putinclude_incr(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putbackup_mntdrv(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putrest_jnpts(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putpreserve_mntpts(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putrest_diskquota(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putbackup_rsm(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putbackup_spf(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putrest_prim_replica(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putrest_clusdb(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putrest_force_clusdb(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putrest_open_file(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putrest_security(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putforce_rest(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putexchangebackuplevel(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putex2krestorehandling(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putincludeexpiredjob(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putincludeoffsitemedia(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putndmpfh(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putndmplog(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putndmprecv(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putndmpenv(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putlotusrpit(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putnovexpand(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_puttskretrywait(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putsprestoreoriginalpaths(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putearlydriverelease(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmindrives(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putautosched(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putthrottle(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_puttrycount(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_puttake_snapshot(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putrestart_relationship(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmssqlnewlocation(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmssqlnewlocationlogs(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmssqlstandby(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmssqlstandbyundodir(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putdpbackup(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putencryptdataontape(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putencryptkeyringname(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putenablecatalogbackupencrypt(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putencryptiontype(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putmigrretn(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putautoexpire(const char* value, ms_options* options);
TESS_EXPORT int ms_opt_putndmplatestss(const char* value, ms_options* options);
}

namespace tessrt {
// A copy of n bytes of an option text in which the value of every SYSADMIN_PASSWD statement reads
// "********", for reports.
std::string maskedOptionText(const char* text, size_t n);
}  // namespace tessrt
