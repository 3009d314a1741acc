/* An LD_PRELOAD allocation counter for the comparison scripts: counts the calls of malloc, calloc,
   realloc and the C++ allocation functions that reach them (operator new calls malloc) and prints
   "allocations N" to the file named by TLV_MALLOC_COUNT when the process ends. Built by the script
   that uses it: cc -O2 -shared -fPIC -o malloc_count.so malloc_count.c -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static atomic_long calls;
static void* (*real_malloc)(size_t);
static void* (*real_calloc)(size_t, size_t);
static void* (*real_realloc)(void*, size_t);

/* dlsym itself may call calloc before the real one is known: a small static area serves it. */
static char bootstrap[4096];
static size_t bootstrapUsed;

static void* bootstrapAlloc(size_t size) {
  size = (size + 15) & ~(size_t)15;
  if (bootstrapUsed + size > sizeof bootstrap) return NULL;
  void* p = bootstrap + bootstrapUsed;
  bootstrapUsed += size;
  return p;
}

static void resolve(void) {
  if (real_malloc != NULL) return;
  real_calloc = (void* (*)(size_t, size_t))dlsym(RTLD_NEXT, "calloc");
  real_malloc = (void* (*)(size_t))dlsym(RTLD_NEXT, "malloc");
  real_realloc = (void* (*)(void*, size_t))dlsym(RTLD_NEXT, "realloc");
}

void* malloc(size_t size) {
  resolve();
  atomic_fetch_add_explicit(&calls, 1, memory_order_relaxed);
  return real_malloc(size);
}

void* calloc(size_t n, size_t size) {
  if (real_calloc == NULL) {
    static int resolving;
    if (resolving) {
      void* p = bootstrapAlloc(n * size);
      if (p != NULL) memset(p, 0, n * size);
      return p;
    }
    resolving = 1;
    resolve();
    resolving = 0;
  }
  atomic_fetch_add_explicit(&calls, 1, memory_order_relaxed);
  return real_calloc(n, size);
}

void* realloc(void* p, size_t size) {
  resolve();
  atomic_fetch_add_explicit(&calls, 1, memory_order_relaxed);
  return real_realloc(p, size);
}

void free(void* p) {
  static void (*real_free)(void*);
  if ((char*)p >= bootstrap && (char*)p < bootstrap + sizeof bootstrap) return;
  if (real_free == NULL) real_free = (void (*)(void*))dlsym(RTLD_NEXT, "free");
  real_free(p);
}

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("TLV_MALLOC_COUNT");
  if (path == NULL) return;
  FILE* out = fopen(path, "w");
  if (out == NULL) return;
  fprintf(out, "allocations %ld\n", (long)atomic_load(&calls));
  fclose(out);
}
