// Message data in string trees: how each portable type is stored as a value (numbers as decimal
// text, characters as one byte, strings as their bytes without the terminating zero) and how a
// data object, an array or a pointer becomes a folder named by its key. Results are the string
// tree's (stree.h), and 32 for a stored value too long for its type. An absent key loads as
// nothing stored; a value that does not parse leaves the field as it was.
#pragma once

#include <ctime>

#include "bridge/runtime/ms_types.h"
#include "bridge/runtime/stree.h"
#include "bridge/runtime/tessexport.h"

extern "C" {
// The value 65 goes in as the one byte 'A', not as the two digits "65". A field saved here must
// therefore be loaded with the matching character call, because the numeric loads expect decimal
// text.
TESS_EXPORT short mdat_stree_put_char_vr_(stree* t, char_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_uchar_vr_(stree* t, uchar_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_cstring_vr_(stree* t, const char* text, const char* key);
// The caller gives the length because the bytes need not end in a zero and may contain one.
// Nothing in the stored value marks an end, so the loading side hands a length back as well.
TESS_EXPORT short mdat_stree_put_string_vr_(stree* t, const char* bytes, int length, const char* key);
TESS_EXPORT short mdat_stree_put_double_vr_(stree* t, double_vr value, const char* key);
// As decimal text, 305 is stored as the three characters "305", so a tree written on one machine
// does not depend on the byte order or word size of the machine that reads it.
TESS_EXPORT short mdat_stree_put_short_vr_(stree* t, short_vr value, const char* key);
// This call and its neighbours taking short_vr have identical parameters, so the compiler cannot
// notice when the wrong one is called. Choose by the declared type of the field, and use the get
// call of the same name to load it.
TESS_EXPORT short mdat_stree_put_rcode_vr_(stree* t, short_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_keyword_vr_(stree* t, short_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_FSTYPE_(stree* t, short_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_REQID_(stree* t, short_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_ushort_vr_(stree* t, ushort_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_NODETYPE_(stree* t, ushort_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_PARTITION_(stree* t, ushort_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_long_vr_(stree* t, long_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_CHUNKID_(stree* t, long_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_FILEXID_(stree* t, long_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_JOBID_(stree* t, long_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_TASKID_(stree* t, long_vr value, const char* key);
TESS_EXPORT short mdat_stree_put_time_t_(stree* t, time_t value, const char* key);
TESS_EXPORT short mdat_stree_put_TIME_X_(stree* t, time_t value, const char* key);
TESS_EXPORT short mdat_stree_put_ulong_vr_(stree* t, ulong_vr value, const char* key);
// The number is passed by address here, unlike the other numeric put calls, because vlong_vr is a
// two-word structure; it is const and stays unchanged.
TESS_EXPORT short mdat_stree_put_vlong_vr_(stree* t, const vlong_vr* value, const char* key);
// Values put after this call belong to the folder until the matching end call. The end call takes
// no key, so nested objects, arrays and pointers must be closed in the reverse of the order in
// which they were opened.
TESS_EXPORT short mdat_stree_put_mdata_begin(stree* t, const char* key);
TESS_EXPORT short mdat_stree_put_mdata_end(stree* t);
// The element count is given before any element is put, so the caller has to know it up front.
TESS_EXPORT short mdat_stree_put_array_begin(stree* t, int count, const char* key);
TESS_EXPORT short mdat_stree_put_array_end(stree* t);
// has_data lets the loading side tell a null pointer from one that has an object behind it.
TESS_EXPORT short mdat_stree_put_ptr_begin(stree* t, int has_data, const char* key);
TESS_EXPORT short mdat_stree_put_ptr_end(stree* t);

// Give the field a defined value before loading, since a stored value that does not parse leaves
// it untouched.
TESS_EXPORT short mdat_stree_get_char_vr_(stree* t, char_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_uchar_vr_(stree* t, uchar_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_cstring_vr_(stree* t, char** text, const char* key, int list);
// The bytes come back as const and must not be changed through this pointer. Use the length with
// them, as no terminating zero is stored.
TESS_EXPORT short mdat_stree_get_bstring_vr_(stree* t, const char** bytes, short_vr* length, const char* key);
TESS_EXPORT short mdat_stree_get_string_vr_(stree* t, char** bytes, short_vr* length, const char* key, int list);
TESS_EXPORT short mdat_stree_get_double_vr_(stree* t, double_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_short_vr_(stree* t, short_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_rcode_vr_(stree* t, short_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_keyword_vr_(stree* t, short_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_FSTYPE_(stree* t, short_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_REQID_(stree* t, short_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_ushort_vr_(stree* t, ushort_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_NODETYPE_(stree* t, ushort_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_PARTITION_(stree* t, ushort_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_long_vr_(stree* t, long_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_CHUNKID_(stree* t, long_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_FILEXID_(stree* t, long_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_JOBID_(stree* t, long_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_TASKID_(stree* t, long_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_time_t_(stree* t, time_t* value, const char* key);
TESS_EXPORT short mdat_stree_get_TIME_X_(stree* t, time_t* value, const char* key);
TESS_EXPORT short mdat_stree_get_ulong_vr_(stree* t, ulong_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_vlong_vr_(stree* t, vlong_vr* value, const char* key);
TESS_EXPORT short mdat_stree_get_mdata_begin(stree* t, const char* key);
TESS_EXPORT short mdat_stree_get_mdata_end(stree* t);
// count is an output here, whereas the put call takes it as an input; read it before loading the
// elements.
TESS_EXPORT short mdat_stree_get_array_begin(stree* t, short_vr* count, const char* key);
TESS_EXPORT short mdat_stree_get_array_end(stree* t);
TESS_EXPORT short mdat_stree_get_ptr_begin(stree* t, short_vr* has_data, const char* key);
TESS_EXPORT short mdat_stree_get_ptr_end(stree* t);
}
