// System-call checks and host queries: thin, stateless, safe from any thread.
#include "common/Generic/Utilities/SystemCallHelper.h"

#include <stdio.h>
#include <string.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "common/Generic/Utilities/InternalError.h"

void SystemCallHelper::assertSucceeded(bool succeeded) {
  if (!succeeded) reportInternalError("SystemCallHelper", 38);
}

int get_host_name(char* buffer, int* length) {
  struct utsname names;
  if (call_uname(&names) != 0) {
    buffer[0] = '\0';
    *length = 0;
    return 0;
  }
  size_t n = strnlen(names.nodename, sizeof names.nodename);
  if (n > 256) n = 256;
  memcpy(buffer, names.nodename, n);
  buffer[n] = '\0';
  *length = static_cast<int>(n);
  return 1;
}

int call_uname(struct utsname* record) { return uname(record); }

long get_page_size() { return sysconf(_SC_PAGESIZE); }

long get_resident_set_size() {
  char path[64];
  snprintf(path, sizeof path, "/proc/%lu/stat", static_cast<unsigned long>(getpid()));
  FILE* file = fopen(path, "r");
  if (file == nullptr) return 0;
  // The 24th field is the resident page count. Fields are counted after the command name's
  // closing parenthesis, so a name holding spaces does not shift them.
  char text[4096];
  size_t used = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  text[used] = '\0';
  const char* nameEnd = strrchr(text, ')');
  if (nameEnd == nullptr) return 0;
  long pages = 0;
  // After the name come fields 3..; the resident count is the 22nd of those.
  if (sscanf(nameEnd + 1,
             " %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s "
             "%*s %*s %ld",
             &pages) != 1)
    return 0;
  return pages * get_page_size();
}

int get_host_byte_order() {
  const unsigned int probe = 1;
  unsigned char first;
  memcpy(&first, &probe, 1);
  return first == 1 ? 2 : 1;
}

void init_mutex(pthread_mutex_t* mutex) { memset(mutex, 0, sizeof *mutex); }

int lock_mutex(pthread_mutex_t* mutex) { return pthread_mutex_lock(mutex); }

int unlock_mutex(pthread_mutex_t* mutex) { return pthread_mutex_unlock(mutex); }

int destroy_mutex(pthread_mutex_t* mutex) { return pthread_mutex_destroy(mutex); }
