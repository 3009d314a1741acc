/* Calls the error and version exports of libtalvane from C and checks their results. Exits with
   the number of failed checks. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "talvane/varn.h"
#include "talvane/varn_settings.h"
#include "talvane/varn_statistics.h"
#include "talvane/vhutil.h"

/* Runs all its groups in one process, so what one group leaves behind can reach the next: the
   error number, errno and the client-server mode outlive the call that set them. main therefore
   puts the fresh-state checks near the front and the mode switch last. A failed check is reported
   and counted but does not stop the run, and the count becomes the exit status. The groups pin
   down how lengths and missing buffers are treated, how a refused call ends its invocation, and
   which calls are refused while no task is defined. No task is run here. */
static int failures = 0;

static void check(int condition, const char *what) {
  if (!condition) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

/* The length variable goes in as the room in the buffer, NUL included, and comes back as the
   number of characters written. Room 4 holds "6.3" and its NUL; room 16 holds the whole
   blank-padded text of 15, so 64 gives no more. Room 1 takes only the NUL. At 0 or below neither
   the buffer nor the length changes. */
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
    /* The fill has no NUL and matches no expected text, so an untouched buffer can be told from
       one that holds an empty string. */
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

/* Has to run before any call that fails, because it expects error number 0. The version calls
   ahead of it in main must therefore leave that number at 0 too. */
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
  /* A negative length is handed back as the return value and stays as it is. The version call
     differs: it returns 0 for a negative length. */
  length = -2;
  check(varn_get_error_message(buffer, &length) == -2 && length == -2, "negative length unchanged");
  length = 1;
  check(varn_get_error_message(buffer, &length) == 0 && buffer[0] == '\0', "length 1 gives the NUL");
}

/* The value comes back twice, as the return value and through the pointer, which may be NULL.
   errno is set right before each call, since library calls in between, such as the fprintf of a
   failed check, may change it. */
static void errno_of_the_thread(void) {
  int value = -1;
  errno = 1389;
  check(varn_get_errno(&value) == 1389 && value == 1389, "errno read back");
  errno = 0;
  check(varn_get_errno(&value) == 0 && value == 0, "errno zero");
  errno = 1217;
  check(varn_get_errno(NULL) == 1217, "errno returned without a variable");
}

/* A missing buffer or length variable is a buffer of no room: nothing is written, 0 returned. */
static void missing_buffers(void) {
  char buffer[16];
  int length = (int)sizeof buffer;
  check(varn_get_error_message(NULL, &length) == 0 && length == (int)sizeof buffer,
        "message without a buffer");
  check(varn_get_error_message(buffer, NULL) == 0, "message without a length");
  check(varn_get_library_version(NULL, &length) == 0 && length == (int)sizeof buffer,
        "version without a buffer");
  check(varn_get_library_version(buffer, NULL) == 0, "version without a length");
}

/* Each byte holds two digits, except that the low half of the last byte is the sign: 0x01 0x2C is
   012 with C for plus, 0x5D ends in 5 with D for minus, and the F in 0x9F counts as plus.
   Comparing raw bytes would go wrong: 0x5D is above 0x3D though -5 is below -3, and the two zeros
   differ only in their sign. */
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
  /* The arguments that gave 0 at first now give 1, because the mode is kept for the process and
     not worked out anew from each command line. */
  check(vhclargi(2, plain) == 1, "clargi: the mode stays");
}

static void task_definition_calls(void) {
  int handle = 0;
  /* The length decides, not the NUL: the text is there, but a length of 0 makes it empty. */
  check(varn_define_application("/COPY", 0, NULL, 0, &handle) == -1, "empty text fails");
  check(varn_get_error_number() == 1217 && errno == 1217, "empty text: error 1217");
  check(handle == 0, "empty text: handle back to 0");

  /* Room for six characters and no NUL, so the name is compared with memcmp; strcmp would read
     past the array. */
  char name[6];
  int type = 1;
  /* handle is 0 here, so this call makes the invocation and stores its number. The second
     definition goes to the same invocation and gets the next name. */
  check(varn_define_sequence(&type, "x", name, &handle) == 0 && handle != 0, "sequence defined");
  check(memcmp(name, "K_0000", 6) == 0, "first sequence name");
  check(varn_define_sequence(&type, "y", name, &handle) == 0 && memcmp(name, "K_0001", 6) == 0,
        "second sequence name");
  int severity = -1;
  check(varn_get_highest_severity(&severity, handle) == 0 && severity == 0, "no warnings yet");
  /* The handle is passed by value, so the caller's variable keeps its number when the refusal ends
     the invocation. varn_end then answers 1006 for a number no longer in use. */
  check(varn_verify_application_type(15, handle) == -1 && varn_get_error_number() == 1389,
        "type query refused before a task is defined");
  check(varn_end(&handle) == -1 && varn_get_error_number() == 1006,
        "the refused call freed the invocation");

  int other = 0;
  check(varn_define_sequence(&type, "z", name, &other) == 0, "another invocation");
  /* varn_clear also takes the handle by value; other keeps the old number, which lets the next
     call show that the invocation is gone. */
  check(varn_clear(other) == 0, "clear ends it");
  check(varn_end(&other) == -1 && varn_get_error_number() == 1006, "ended invocation is gone");
}

static void built_messages(void) {
  varn_message_descriptor d;
  /* Zeroed first so that the descriptor fields not set below have a defined value. */
  memset(&d, 0, sizeof d);
  d.number = 12;
  d.insert_count = 1;
  d.inserts[0].type = 2;
  d.inserts[0].value = "data.txt";
  d.inserts[0].length = 8;
  char buffer[256];
  int length = (int)sizeof buffer;
  int full = -1;
  check(varn_build_message(&d, buffer, &length, &full) == 0, "message built");
  check(strstr(buffer, "unable to open \"data.txt\"") != NULL, "message text");
  /* Neither length counts the NUL, and the two agree for a message that fits the buffer. */
  check(full == length && length == (int)strlen(buffer), "message lengths");
  d.insert_count = 9;
  /* The first call replaced length with the length of the message, so the room has to be set
     again. */
  length = (int)sizeof buffer;
  check(varn_build_message(&d, buffer, &length, &full) == -1, "nine inserts refused");
  check(varn_get_error_number() == 1246, "nine inserts: numbered error");
}

static void message_log_and_status(void) {
  int handle = 0;
  const char log[] = "/nonexistent-talvane-dir/messages.log";
  check(varn_define_application("/COPY", 5, log, (int)strlen(log), &handle) == -1,
        "log in a missing directory fails");
  check(varn_get_error_number() == 3171, "log in a missing directory: error 3171");
  check(handle == 0, "log in a missing directory: invocation freed");
  check(vhtrnstc(-1) == 111 && vhtrnstc(100) == 100 && vhtrnstc(-5) == -5, "status translation");
}

/* The error number and errno may still be 1389 from the refusal before, so only the -1 shows that
   this call failed. The call is evaluated as the argument, which means both numbers are read after
   it. */
static int refused_as_undefined(int returned) {
  return returned == -1 && varn_get_error_number() == 1389 && errno == 1389;
}

/* A handle of 0 makes a new invocation in state 0, where no setter is allowed. */
static void settings_need_a_defined_task(void) {
  char name[] = "in.dat", buffer[8];
  int number = 0, length = 8;
  struct varn_source_reader reader = {buffer, 0, 1, NULL};
  struct varn_target_writer writer = {buffer, 8, NULL};
  check(refused_as_undefined(varn_add_source_file(name, 6, &number, 0)), "add source file");
  check(number == 0, "add source file: no number written");
  check(refused_as_undefined(varn_add_work_space_directory("/tmp", 4, 0)), "work space");
  check(refused_as_undefined(varn_add_datetime_format("YEAR", 4, &number, 0)), "date format");
  check(refused_as_undefined(varn_add_key("F", 1, 1, NULL, 0, 0)), "named key");
  check(refused_as_undefined(varn_add_positional_key(1, 4, 7, 1, NULL, 0, 0)), "positional key");
  check(refused_as_undefined(varn_add_delimited_key(1, 7, 1, NULL, 0, 0)), "delimited key");
  check(refused_as_undefined(varn_set_source_file(1, name, 6, 0)), "source file");
  check(refused_as_undefined(varn_set_target_file(1, name, 6, 0)), "target file");
  check(refused_as_undefined(varn_set_source_buffer(buffer, 8, 0)), "source buffer");
  check(refused_as_undefined(varn_set_target_buffer(buffer, &length, 0)), "target buffer");
  check(length == 8, "target buffer: length untouched");
  check(refused_as_undefined(varn_set_source_reader(1, &reader, 0)), "source reader");
  check(refused_as_undefined(varn_set_target_writer(1, &writer, 0)), "target writer");
  check(refused_as_undefined(varn_set_text_value("V", 1, "t", 1, 0)), "text value");
  /* Here and in the two input calls below the handle comes before the value, not last as in the
     calls above. */
  check(refused_as_undefined(varn_set_numeric_value("V", 1, 0, 2.5)), "numeric value");
  check(refused_as_undefined(varn_set_input_data_bytes(0, 100.0)), "input bytes");
  check(refused_as_undefined(varn_set_input_record_count(0, 10.0)), "input records");
}

/* Statistics are read from state 2 on: an invocation that only defined a sequence refuses them. */
static void statistics_need_a_defined_task(void) {
  int handle = 0, type = 1;
  char name[6];
  check(varn_define_sequence(&type, "x", name, &handle) == 0, "statistics: invocation made");
  /* This entry takes every argument by address, the id and output as short. The 7 in value is a
     marker that a refused call must leave alone. */
  short id = 1, output = 1;
  unsigned int value = 7;
  check(varn_statistic(&id, &value, &output, &handle) == -1 && varn_get_error_number() == 1389,
        "statistic refused before a task is defined");
  check(value == 7, "statistic: nothing stored");
  double figure = 0;
  /* The last argument is the literal handle 1, not the variable handle, and only the return value
     is checked. */
  check(varn_get_statistic(1, &figure, 1, 1) == -1, "double form refused on an undefined task");
}

int main(void) {
  version_lengths();
  error_state_of_a_fresh_process();
  errno_of_the_thread();
  missing_buffers();
  packed_decimal_compare();
  task_definition_calls();
  built_messages();
  message_log_and_status();
  settings_need_a_defined_task();
  statistics_need_a_defined_task();
  command_line_filter(); /* last: client-server mode stays on for the rest of the process */
  if (failures == 0) printf("all checks passed\n");
  return failures;
}
