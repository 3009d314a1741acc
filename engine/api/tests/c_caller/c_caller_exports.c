/* Calls the error and version exports of libtalvane from C and checks their results. Exits with
   the number of failed checks. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "talvane/varn.h"
#include "talvane/vhutil.h"

static int failures = 0;

static void check(int condition, const char *what) {
  if (!condition) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

static void version_lengths(void) {
  struct {
    int length;
    int returned;
    const char *text; /* NULL: nothing written */
  } cases[] = {{0, 0, NULL}, {-4, 0, NULL}, {1, 0, ""}, {4, 3, "6.3"}, {16, 15, "6.3            "},
               {64, 15, "6.3            "}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char buffer[64];
    int length = cases[i].length;
    memset(buffer, '#', sizeof buffer);
    int returned = varn_get_library_version(buffer, &length);
    check(returned == cases[i].returned, "version: returned count");
    if (cases[i].text == NULL) {
      check(buffer[0] == '#' && length == cases[i].length, "version: nothing written");
    } else {
      check(strcmp(buffer, cases[i].text) == 0, "version: text");
      check(length == cases[i].returned, "version: length written back");
    }
  }
}

static void error_state_of_a_fresh_process(void) {
  check(varn_get_error_number() == 0, "no error before any call");
  char buffer[32];
  int length = (int)sizeof buffer;
  memset(buffer, '#', sizeof buffer);
  check(varn_get_error_message(buffer, &length) == 0, "empty message count");
  check(buffer[0] == '\0' && length == 0, "empty message text");
  length = 0;
  buffer[0] = '#';
  check(varn_get_error_message(buffer, &length) == 0 && buffer[0] == '#', "length 0 writes nothing");
  length = -2;
  check(varn_get_error_message(buffer, &length) == -2 && length == -2, "negative length unchanged");
  length = 1;
  check(varn_get_error_message(buffer, &length) == 0 && buffer[0] == '\0', "length 1 gives the NUL");
}

static void errno_of_the_thread(void) {
  int value = -1;
  errno = 1389;
  check(varn_get_errno(&value) == 1389 && value == 1389, "errno read back");
  errno = 0;
  check(varn_get_errno(&value) == 0 && value == 0, "errno zero");
}

static void packed_decimal_compare(void) {
  static const unsigned char plus_zero[] = {0x00, 0x0C}, minus_zero[] = {0x00, 0x0D};
  static const unsigned char minus_five[] = {0x00, 0x5D}, minus_three[] = {0x00, 0x3D};
  static const unsigned char twelve[] = {0x01, 0x2C}, nine[] = {0x00, 0x9F};
  check(vhcmppdd(plus_zero, 2, minus_zero, 2) == 0, "pd: +0 equals -0");
  check(vhcmppdd(minus_five, 2, minus_three, 2) == -1, "pd: -5 below -3");
  check(vhcmppdd(twelve, 2, nine, 2) == 1, "pd: 12 above 9");
  check(vhcmppdd(minus_three, 2, nine, 2) == -1, "pd: -3 below 9");
}

static void command_line_filter(void) {
  char program[] = "caller", keyword[] = "/CLIENT_SERVER", task[] = "/COPY";
  char *plain[] = {program, task, NULL};
  char *client[] = {program, keyword, task, NULL};
  check(vhclargi(2, plain) == 0, "clargi: no client-server mode");
  check(vhclargi(3, client) == 1, "clargi: client-server mode");
  check(vhclargi(2, plain) == 1, "clargi: the mode stays");
}

int main(void) {
  version_lengths();
  error_state_of_a_fresh_process();
  errno_of_the_thread();
  packed_decimal_compare();
  command_line_filter();
  if (failures == 0) printf("all checks passed\n");
  return failures;
}
