// Small routines of the command path: whether the banner is wanted and the completion record a
// controlling process reads in client-server mode.
#pragma once

// 0 when the command's first argument, upper-cased, is the statement keyword /NOPRODUCTID (or
// one of its accepted abbreviations); 1 otherwise and when there is no argument.
int vhcmd_show_product_id();

// The completion code of a run's status: 1 for 0 and 1, 2 for 100, 3 for 111, 6 for any other.
int vhcmd_status_code(int status);

// In client-server mode writes the 8-byte completion record {code, 0} (two int32, machine
// order) to standard error; otherwise writes nothing.
void vhcmd_status_record(int status);
