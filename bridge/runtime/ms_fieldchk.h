// Field checks of the product's request records: whether a counted string (string_vr, whose
// length counts its NUL; 0 absent) is well formed, whether its character count lies in a range,
// which characters it may hold (the character levels), and named checks of single values that
// print a catalogue message of module "GEN" when they refuse.
//
// Character levels (set A: line feed, "*", ";", "?"; set B: '"', bytes 0xD0 and 0xFD):
//   0 nothing refused; 1 and 12 and above A and B; 2 B; 3 "/", "\", "@", a leading "#", A, B;
//   4 "<", ">", a leading "#", A, B; 5 ":", "/", "\", "(", ")", "<", ">", a leading "#", A, B;
//   6, 7, 10, 11 a leading "#", A, B; 8, 9 "@", a leading "#", A, B.
// The regular form is well formed, counted within min-max and free of the level's characters; the
// no-blank form adds that no blank (0x20) stands in the text; the digit form that every character
// is a digit. The plain checks use level 1, the _ncrc ones level 0, the _level ones the argument.
//
// A present field (length not 0) must point to its text: the checks read it without testing the
// pointer. Nothing here keeps state; istpoolname writes into the caller's text.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
// 1 when length is 0, or text[length - 1] is the text's first NUL.
TESS_EXPORT int is_msg_valid_string(const char* text, unsigned short length);
// 1 when strlen(text) (0 when absent) lies in min-max and no character is refused by level.
TESS_EXPORT int is_msg_good_string(const char* text, unsigned short length, unsigned short min, unsigned short max,
                                   unsigned short level);
// 1 when length is 0 or every character before it (a trailing NUL not counted) is white space.
TESS_EXPORT int is_msg_empty(const char* text, short length);
// Ends text at text[length] (the caller gives that byte), then 1 when it holds 1 to 14 characters,
// none of them white space. A negative length gives 0 and writes nothing.
TESS_EXPORT int istpoolname(char* text, short length);
// Length-only tests of the named fields; the text is not read.
TESS_EXPORT int isnodename(const char* text, short length);
TESS_EXPORT int isjobdefname(const char* text, short length);
TESS_EXPORT int isjobname(const char* text, short length);
TESS_EXPORT int isrequestor(const char* text, short length);
TESS_EXPORT int isdeviceid(const char* text, short length);
TESS_EXPORT int isdpoolname(const char* text, short length);
TESS_EXPORT int isdevicename(const char* text, short length);
TESS_EXPORT int isseldirname(const char* text, short length);
// 1 for every value.
TESS_EXPORT int is_media_status_flags(unsigned short status);
// 1 for "ACSLS", "ADIC_AML" and "IBMATL" exactly.
TESS_EXPORT int ms_is_tape_library(const char* text);

// The string checks: 0 accepted, -1 refused.
TESS_EXPORT short msg_check_regular_string(const char* text, unsigned short length, unsigned short min,
                                           unsigned short max);
TESS_EXPORT short msg_check_regular_string_ncrc(const char* text, unsigned short length, unsigned short min,
                                                unsigned short max);
TESS_EXPORT short msg_check_regular_string_level(const char* text, unsigned short length, unsigned short min,
                                                 unsigned short max, unsigned short level);
TESS_EXPORT short msg_check_nospace_string(const char* text, unsigned short length, unsigned short min,
                                           unsigned short max);
TESS_EXPORT short msg_check_nospace_string_ncrc(const char* text, unsigned short length, unsigned short min,
                                                unsigned short max);
TESS_EXPORT short msg_check_nospace_string_level(const char* text, unsigned short length, unsigned short min,
                                                 unsigned short max, unsigned short level);
TESS_EXPORT short msg_check_digit_string(const char* text, unsigned short length, unsigned short min,
                                         unsigned short max);
TESS_EXPORT short msg_check_digit_string_ncrc(const char* text, unsigned short length, unsigned short min,
                                              unsigned short max);
TESS_EXPORT short msg_check_digit_string_level(const char* text, unsigned short length, unsigned short min,
                                               unsigned short max, unsigned short level);

// The named checks: 0 accepted; else a message of module "GEN" (the text, or "<NULL>" for an
// absent one) and the error number.
TESS_EXPORT short ms_chk_requestor(const char* text, short length);       // 2018 (no insert), 3001
TESS_EXPORT short ms_chk_node_name(const char* text, short length);       // 2122, 3160
TESS_EXPORT short ms_chk_node_addr(const char* text, short length);       // 2123, 3162
TESS_EXPORT short ms_chk_job_name(const char* text, short length);        // 2078, 3309
TESS_EXPORT short ms_chk_jobdef_name(const char* text, short length);     // 2092, 3279
TESS_EXPORT short ms_chk_seldir_name(const char* text, short length);     // 2096, 3379
TESS_EXPORT short ms_chk_preference_name(const char* text, short length); // 2142, 3349
TESS_EXPORT short ms_chk_device_id(const char* text, short length);       // 2115, 3131
TESS_EXPORT short ms_chk_device_name(const char* text, short length);     // 2113, 3129
TESS_EXPORT short ms_chk_device_cluster_name(const char* text, short length);  // 2106, 3101
TESS_EXPORT short ms_chk_media_pool_name(const char* text, short length); // 2040, 3441
TESS_EXPORT short ms_chk_volume_name(const char* text, short length);     // 2058, 3069
TESS_EXPORT short ms_chk_keyring_name(const char* text, int length);      // 1775, 3895
TESS_EXPORT short ms_chk_job_id(const char* text, short length);          // 1983, 2993
TESS_EXPORT short ms_chk_partition(const char* text, short length);       // 1982, 2994
TESS_EXPORT short ms_chk_seldir_list(const char* text, short length);     // 1981, 2992
TESS_EXPORT short ms_chk_file_path(const char* text, short length);       // 1985, 2996
// The option parser accepts text; else 1984 with an excerpt of the failing part (at most 128
// characters and "...") and 2995.
TESS_EXPORT short ms_chk_options(const char* text);
// A null text 1984 and 2995; an unknown job type 2079 (its number) and 3310; then ms_chk_options.
TESS_EXPORT short ms_chk_job_options(const char* text, unsigned char jobtype);
}
