/* Calls the tlv family of libtalvane from C: task settings and queries, connection settings and
   nested invocations, each checked for its return value and error number. Exits with the number
   of failed checks. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "talvane/tlv.h"

/* Builds small tasks from text with define, changes or queries them through their handle, and
   compares the return value, the stored result and the error number. No task is run, so the files
   and descriptors named need not exist or be open. Sources and targets are numbered from 1, and a
   lookup by name that finds nothing succeeds with 0. Each refused setting gets a newly defined
   task. The groups share the failure count and the process environment, which memory_limit changes
   and then restores to having no job memory variable. */
static int failures = 0;

/* The condition, with the library call in it, is evaluated before check is entered, so the number
   printed is the one the library holds after that call. */
static void check(int condition, const char *what) {
  if (!condition) {
    fprintf(stderr, "failed: %s (error %d)\n", what, tlv_get_error_number());
    ++failures;
  }
}

/* A defined task from a text; 0 when the definition failed. */
static int define(const char *text) {
  /* Starting from 0 asks for a new invocation. If the definition fails the caller gets 0 and goes
     on, so its later checks can fail as well and one bad text may count several times. */
  int handle = 0;
  if (tlv_define_application(text, (int)strlen(text), NULL, 0, &handle) != 0) {
    fprintf(stderr, "failed: definition of \"%s\" (error %d)\n", text, tlv_get_error_number());
    ++failures;
    return 0;
  }
  return handle;
}

static void memory_limit(void) {
  /* An inherited value would override the limits set below, so it is removed first. */
  unsetenv("VARNHOLT_JOB_MEMORY");
  int h = define("/COPY");
  double limit = -1;
  check(tlv_set_memory_limit(100, h) == 0, "first memory limit");
  check(tlv_get_memory_limit(&limit, h) == 0 && limit == 104857600.0, "limit in bytes");
  /* The second call succeeds but changes nothing: the limit stays at 100 * 1048576 = 104857600
     bytes. */
  check(tlv_set_memory_limit(200, h) == 0, "second memory limit");
  check(tlv_get_memory_limit(&limit, h) == 0 && limit == 104857600.0, "first limit kept");
  tlv_clear(h);

  setenv("VARNHOLT_JOB_MEMORY", "64", 1);
  h = define("/COPY");
  check(tlv_set_memory_limit(100, h) == 0, "memory limit beside the environment's");
  /* limit still held 104857600 from the first half, so 0.0 shows that the query stored it. The
     setter reports success although its 100 is not used. */
  check(tlv_get_memory_limit(&limit, h) == 0 && limit == 0.0, "the environment's job memory wins");
  tlv_clear(h);
  /* Taken out again so that the tasks of later groups are defined without it. */
  unsetenv("VARNHOLT_JOB_MEMORY");
}

static void refused_settings(void) {
  struct {
    const char *what;
    int type;
    const char *connection;
    const char *server;
    int error;
  } cases[] = {
      /* the type is looked at before the connection */
      {"type 4", 4, "conn", "server", 2882},
      {"undefined connection before an empty server", 1, "conn", "", 3115},
      {"empty connection name", 1, "", "server", 2855},
  };
  /* The numbers fix the order of the tests: type 4 gives 2882 although "conn" is undefined, and
     the undefined connection gives 3115 although the server is empty. An empty connection name has
     a number of its own and is not reported as undefined. */
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    int h = define("/COPY");
    int returned = tlv_set_database_server(cases[i].connection, (int)strlen(cases[i].connection),
                                           cases[i].type, cases[i].server,
                                           (int)strlen(cases[i].server), h);
    check(returned == -1 && tlv_get_error_number() == cases[i].error, cases[i].what);
  }
  int h = define("/COPY");
  check(tlv_set_database_user("conn", 4, "user", 4, "pw", 2, h) == -1 &&
            tlv_get_error_number() == 3115,
        "user of an undefined connection");
  h = define("/INFILE in 100 /COPY /OUTFILE out");
  /* The text has one /INFILE, so source 2 is one past the end. */
  check(tlv_set_source_file_descriptor(2, 0, h) == -1 && tlv_get_error_number() == 1833,
        "descriptor for a source that does not exist");
  /* The message is fetched before the next definition, while it still belongs to the refusal
     above. The error number is the message number plus 1000: message 833 is reported as 1833. */
  char text[256];
  int length = (int)sizeof text;
  tlv_get_error_message(text, &length);
  check(strstr(text, "source or target 2 does not exist") != NULL, "message 833 has its text");
  h = define("/INFILE in 100 /COPY /OUTFILE out");
  /* Source 1 exists, so this refusal is about its kind and not its number. */
  check(tlv_set_source_database_table(1, "t", 1, h) == -1 && tlv_get_error_number() == 2873,
        "a file source has no table");
  h = define("/INFILE in 100 /COPY /OUTFILE out");
  check(tlv_set_target_sql_text(3, "select", 6, h) == -1 && tlv_get_error_number() == 2896,
        "no such target for an SQL text");
}

static void queries(void) {
  /* The name a is given to sources 1 and 3, to show that a lookup by name answers with the last
     one. */
  int h = define("/INFILE a 100 /INFILE b 100 /INFILE a 100 /COPY /OUTFILE out /OUTFILE more");
  int value = -1;
  check(tlv_get_source_count(h, &value) == 0 && value == 3, "source count");
  check(tlv_get_target_count(h, &value) == 0 && value == 2, "target count");
  check(tlv_get_input_file_index_by_label("a", 1, &value, h) == 0 && value == 3,
        "the last source of a name");
  check(tlv_get_input_file_index_by_label("c", 1, &value, h) == 0 && value == 0, "no such name");
  check(tlv_get_output_file_index_by_label("more", 4, &value, h) == 0 && value == 2,
        "target by name");
  check(tlv_get_standard_input_index(h, &value) == 0 && value == 0, "no standard input yet");

  /* Giving source 2 a descriptor moves its name b from the file names to the previous-task labels.
     The lookups below find 2 under the label and 0 under the file name; the source keeps its
     number. */
  check(tlv_set_source_file_descriptor(2, 0, h) == 0, "source 2 reads descriptor 0");
  check(tlv_get_standard_input_index(h, &value) == 0 && value == 2, "standard input source");
  check(tlv_get_previous_task_index_by_label("b", 1, &value, h) == 0 && value == 2,
        "former name is the previous-task label");
  check(tlv_get_input_file_index_by_label("b", 1, &value, h) == 0 && value == 0,
        "former name no longer a file name");
  check(tlv_get_previous_task_count(h, &value) == 0 && value == 1, "previous-task count");
  /* Targets behave likewise: out becomes a following-task label and keeps number 1. */
  check(tlv_set_target_file_descriptor(1, 1, h) == 0, "target 1 writes descriptor 1");
  check(tlv_get_standard_output_index(h, &value) == 0 && value == 1, "standard output target");
  check(tlv_get_following_task_index_by_label("out", 3, &value, h) == 0 && value == 1,
        "following-task label");

  int action = -1;
  char *name = NULL;
  int length = -1;
  /* Target 1 now writes to a descriptor, and the query for 1 answers with "more", the second
     target; index 2 is already past the end. These indexes therefore do not match the target
     numbers used above. The caller frees the name. */
  check(tlv_get_cleanup_action_4_restart(1, &action, &name, &length, h) == 0 && action == 2 &&
            length == 4 && memcmp(name, "more", 4) == 0,
        "restart of a target without disposition");
  tlv_free_allocated_memory(name);
  check(tlv_get_cleanup_action_4_restart(2, &action, &name, &length, h) == 0 && action == 0 &&
            length == 0,
        "restart query past the last target");
  /* name is passed on even though the length is 0, so the query must have replaced the pointer
     freed above. */
  tlv_free_allocated_memory(name);
  check(tlv_free_allocated_memory(NULL) == 0, "free of nothing");

  double size = -1;
  int kind = -1;
  check(varn_set_input_record_count(h, 5000) == 0, "record count announced");
  /* Kind 2 goes with a size counted in records, here the 5000 just announced. */
  check(tlv_get_input_size(&size, &kind, h) == 0 && size == 5000 && kind == 2, "announced size");
  check(tlv_is_source_using_BOM(1, &value, h) == 0 && value == 0, "no byte-order mark");
  /* Asking about source 9 of 3 succeeds with 0, whereas setting a descriptor for a missing source
     is refused. */
  check(tlv_is_source_using_wildcard(9, &value, h) == 0 && value == 0, "wildcard of no source");
  tlv_clear(h);
}

static void application_types(void) {
  int h = define("/COPY");
  /* The type is changed in place on the same handle; the queries that follow use 1 for a sort and
     4 for a copy. */
  check(tlv_set_application_type_to_sort(h) == 0, "copy becomes a sort");
  check(varn_verify_application_type(1, h) == 0, "the task is a sort");
  check(tlv_set_application_type_to_copy(h) == 0, "sort becomes a copy");
  check(varn_verify_application_type(4, h) == 0, "the task is a copy");
  check(tlv_set_compress_sortwork_files(1, h) == 0, "compression setting");
  tlv_clear(h);
}

static void invocations(void) {
  int h = 0;
  check(tlv_new_invocation_internal(&h, 0, 0, "") == 0 && h > 1, "nested invocation made");
  /* A copy is passed so that h keeps the number needed to end the invocation, whatever the refused
     call does to its argument. */
  int again = h;
  check(tlv_new_invocation_internal(&again, 0, 0, "") == -1 && tlv_get_error_number() == 1389,
        "a living invocation is not made again");
  int other = 0;
  check(tlv_new_invocation_internal(&other, 1, 0,
                                    ";VALIDATION_SETTING_UNRESOLVED_ENV_VARS="
                                    "VALIDATION_SETTING_VALUE_IGNORE;") == 0 &&
            other > 1,
        "invocation prepared with settings");
  int bad = 0;
  /* This text stops after the equals sign, without the value that the accepted text above gives. */
  check(tlv_new_invocation_internal(&bad, 1, 0, "VALIDATION_SETTING_UNRESOLVED_ENV_VARS=") == -1 &&
            tlv_get_error_number() == 1217,
        "malformed settings text");
  check(tlv_print_copyright_internal(other) == 0, "banner");
  if (h != 0) varn_end(&h);
  if (other != 0) varn_end(&other);
}

static void grid(void) {
  int h = define("/INFILE a 100 /INFILE b 100 /COPY /OUTFILE out");
  int value = -1;
  check(tlv_setup_output_side_for_grid_computing(h) == 0, "output side dropped");
  check(tlv_get_target_count(h, &value) == 0 && value == 0, "no target left");
  check(tlv_add_target_for_grid_computing("next", 4, 7, h) == 0, "descriptor target added");
  check(tlv_get_following_task_index_by_label("next", 4, &value, h) == 0 && value == 1,
        "the grid target is found by its label");
  /* Added sources go to the end: after a and b this one is number 3, and the earlier numbers stay
     valid. */
  check(tlv_add_source_for_grid_computing("prev", 4, 5, h) == 0, "descriptor source added");
  check(tlv_get_source_count(h, &value) == 0 && value == 3, "sources after the added one");
  check(tlv_get_previous_task_index_by_label("prev", 4, &value, h) == 0 && value == 3,
        "the grid source comes last");
  /* All three sources, the added one too, give way to a single one that reads descriptor 0. */
  check(tlv_setup_input_side_for_grid_computing("share", 5, 0, 1, h) == 0, "input side replaced");
  check(tlv_get_source_count(h, &value) == 0 && value == 1, "one source left");
  check(tlv_get_standard_input_index(h, &value) == 0 && value == 1, "it reads descriptor 0");
  check(tlv_get_input_file_index_by_label("a", 1, &value, h) == 0 && value == 0,
        "the old sources are gone");
  tlv_clear(h);
  h = define("/COPY");
  int mask = 0, first = 0, second = 0, third = 0, length = 0;
  char *reason = NULL;
  /* The reason is a comma-separated list: 8 characters, a comma and 10 more make the length of 19.
     Comparing 20 bytes takes in the NUL, which the length does not count. The pointer is tested
     before memcmp reads through it. */
  check(tlv_can_run_on_grid(&mask, &first, &second, &third, &reason, &length, h) == 0 &&
            mask == 0 && length == 19 && reason != NULL &&
            memcmp(reason, "GVSTABLE,GVNOINPUTS", 20) == 0,
        "a copy without sources cannot run on a grid");
  tlv_free_allocated_memory(reason);
}

int main(void) {
  memory_limit();
  refused_settings();
  queries();
  application_types();
  invocations();
  grid();
  if (failures == 0) printf("all checks passed\n");
  return failures;
}
