/* The /PARTITION statement: a partition scheme's name, its distribution (at random, by field or
   by conditions) and an optional partition size or count. unselected_target_start is an empty
   marker reduced before the target name, which the lexer then reads as a free item. Rules in this
   order are the numbers the action vhsaprt switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token WORD 262
%token KW_BYCONDITION 389
%token KW_BYFIELD 391
%token KW_BYTES 396
%token KW_GIGABYTES 486
%token KW_KILOBYTES 504
%token KW_MEGABYTES 528
%token KW_NOEMPTY 556
%token KW_PARTITIONCOUNT 597
%token KW_PARTITIONSIZE 598
%token KW_RANDOM 607
%token KW_RECORDS 610
%token KW_TERABYTES 662
%token KW_UNSELECTEDRECORDS 681
%%
partition_statement: partition_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
partition_definition: partition_name partition_method partition_size_option ;
partition_size_option: %empty
                     | KW_PARTITIONSIZE NUMBER size_unit
                     | KW_PARTITIONCOUNT NUMBER ;
partition_method: KW_RANDOM random_size_option
                | KW_BYCONDITION partition_condition_list unselected_records_option noempty_option
                | KW_BYFIELD
                | error ;
random_size_option: %empty
                  | NUMBER size_unit ;
partition_condition_list: partition_name
                        | partition_condition_list ',' partition_name ;
unselected_records_option: %empty
                         | KW_UNSELECTEDRECORDS unselected_records_target ;
noempty_option: %empty
              | KW_NOEMPTY ;
partition_name: WORD
              | error ;
unselected_records_target: unselected_target_start WORD ;
unselected_target_start: %empty ;
size_unit: KW_RECORDS
         | byte_size_unit ;
byte_size_unit: KW_GIGABYTES
              | KW_TERABYTES
              | small_byte_unit ;
small_byte_unit: KW_BYTES
               | KW_KILOBYTES
               | KW_MEGABYTES
               | error ;
