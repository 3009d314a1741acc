/* The external functions of the GetExternalFunctionValue tests, built by gcc in the test into
   libtfun.so. The argument list and result block as the engine hands them over. */
#include <stdint.h>
#include <string.h>

typedef struct {
  int32_t* count;
  void** data;
  int32_t** lengths;
  int32_t** nulls;
  uint64_t* reserved;
} Arguments;

typedef struct {
  void* data;
  int32_t* length;
  int32_t* null;
  uint64_t reserved;
} Result;

/* Twice its one 4-byte integer argument. */
int twice(Arguments* a, Result* r) {
  int32_t v;
  if (*a->count != 1 || *a->nulls[0] != 0 || *a->lengths[0] != 4) return 1;
  memcpy(&v, a->data[0], 4);
  v *= 2;
  memcpy(r->data, &v, 4);
  *r->length = 4;
  return 0;
}

/* 100 times the argument count, plus 1 for no data array and 2 for no null array. */
int counted(Arguments* a, Result* r) {
  int32_t v = *a->count * 100 + (a->data == 0 ? 1 : 0) + (a->nulls == 0 ? 2 : 0);
  memcpy(r->data, &v, 4);
  *r->length = 4;
  return 0;
}

/* Fails when its second argument is null. */
int failsecond(Arguments* a, Result* r) {
  if (*a->count >= 2 && *a->nulls[1] != 0) return 7;
  memcpy(r->data, "ok", 2);
  *r->length = 2;
  return 0;
}

/* Writes into its first argument's buffer and gives that text back. */
int changes(Arguments* a, Result* r) {
  ((char*)a->data[0])[0] = 'Z';
  memcpy(r->data, a->data[0], 2);
  *r->length = 2;
  return 0;
}

/* States a result longer than any buffer. */
int badlength(Arguments* a, Result* r) {
  (void)a;
  *r->length = 1 << 20;
  return 0;
}

/* Sets the null flag on its first call only. */
static int calls = 0;
int nullonce(Arguments* a, Result* r) {
  (void)a;
  if (calls++ == 0) *r->null = 1;
  memcpy(r->data, "ok", 2);
  *r->length = 2;
  return 0;
}

/* The number of its calls so far, this one included. */
static int32_t counted_calls = 0;
int counter(Arguments* a, Result* r) {
  (void)a;
  ++counted_calls;
  memcpy(r->data, &counted_calls, 4);
  *r->length = 4;
  return 0;
}

/* States a negative result length. */
int negativelength(Arguments* a, Result* r) {
  (void)a;
  *r->length = -1;
  return 0;
}

/* The first byte of its one argument. */
int firstbyte(Arguments* a, Result* r) {
  int32_t v;
  if (*a->count != 1 || *a->nulls[0] != 0) return 1;
  v = *(const unsigned char*)a->data[0];
  memcpy(r->data, &v, 4);
  *r->length = 4;
  return 0;
}
