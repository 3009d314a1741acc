/* Task texts with lexer-level commands through libtalvane's definition and load calls, from C:
   inserted and run task files, refused commands, and their error numbers. Exits with the number
   of failed checks. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "talvane/tlv.h"

static int failures = 0;

static void write_file(const char *name, const char *text) {
  FILE *file = fopen(name, "w");
  if (file == NULL || fputs(text, file) == EOF || fclose(file) != 0) {
    fprintf(stderr, "failed: cannot write %s\n", name);
    ++failures;
  }
}

int main(void) {
  char directory[] = "/tmp/talvane-commandsXXXXXX";
  if (mkdtemp(directory) == NULL || chdir(directory) != 0) {
    fprintf(stderr, "failed: no scratch directory\n");
    return 1;
  }
  write_file("copy.task", "/COPY\n");
  write_file("input.task", "/INFILE in 100\n/COPY\r\n");
  write_file("nested.task", "/INSERT copy.task\n");
  write_file("source.task", "/INFILE a 100\n");

  struct {
    const char *text;
    int returned;
    int error_number;
  } cases[] = {
      /* the inserted statement is parsed in place */
      {"/INSERT copy.task /MERGE", -1, 1088},
      {"/INSERT copy.task", 0, 0},
      {"/INSERT nested.task /INFILE x 10", 0, 0},
      {"/INSERT missing.task", -1, 1399},
      {"/RUN missing.task", -1, 1741},
      /* no file name follows */
      {"/COPY /INSERT", -1, 1220},
      /* typed-text commands are refused with a warning in a program's text */
      {"/DELETE /COPY", 0, 1013},
      {"/COPY /DISPLAY", 0, 1266},
      {"/COPY /SAVE saved.task", 0, 1111},
      {"/COPY /QUIT", 0, 1359},
      {"/COPY /EDIT", 0, 1064},
      /* a file name that looks like a command is a file name */
      {"/INFILE /EDIT 100 /COPY", 0, 0},
      {"/INFILE \"/INSERT\" 100 /COPY", 0, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    int handle = 0;
    int returned =
        varn_define_application(cases[i].text, (int)strlen(cases[i].text), NULL, 0, &handle);
    int error_number = varn_get_error_number();
    if (returned != cases[i].returned || error_number != cases[i].error_number) {
      fprintf(stderr, "failed: \"%s\" returned %d with error %d, expected %d with %d\n",
              cases[i].text, returned, error_number, cases[i].returned, cases[i].error_number);
      ++failures;
    }
    if (returned != -1) varn_end(&handle);
  }
  if (access("saved.task", F_OK) == 0) {
    fprintf(stderr, "failed: a refused /SAVE wrote its file\n");
    ++failures;
  }

  /* A file inserted twice has its lines in the text twice. */
  int twice = 0;
  const char *text = "/INSERT source.task /INSERT source.task /COPY";
  int count = 0;
  if (varn_define_application(text, (int)strlen(text), NULL, 0, &twice) != 0 ||
      tlv_get_source_count(twice, &count) != 0 || count != 2) {
    fprintf(stderr, "failed: twice inserted file gave %d sources (error %d)\n", count,
            varn_get_error_number());
    ++failures;
  }
  varn_end(&twice);

  /* A task file is loaded through /RUN; a carriage return at a line's end is no part of it. */
  int handle = 0;
  int returned = varn_load_application("input.task", 10, NULL, 0, &handle);
  if (returned != 0) {
    fprintf(stderr, "failed: loading input.task returned %d with error %d\n", returned,
            varn_get_error_number());
    ++failures;
  } else {
    varn_end(&handle);
  }
  handle = 0;
  returned = varn_load_application("missing.task", 12, NULL, 0, &handle);
  if (returned != -1 || varn_get_error_number() != 1741) {
    fprintf(stderr, "failed: loading a missing file returned %d with error %d\n", returned,
            varn_get_error_number());
    ++failures;
  }

  const char *names[] = {"copy.task", "input.task", "nested.task", "source.task"};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) unlink(names[i]);
  if (chdir("/") != 0 || rmdir(directory) != 0) {
    fprintf(stderr, "failed: scratch directory left behind\n");
    ++failures;
  }
  if (failures == 0) printf("all checks passed\n");
  return failures;
}
