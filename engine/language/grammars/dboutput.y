/* The /DBOUTPUT statement: a database target, either a table of a named connection with its
   write mode, the bulk-load utility's options (in this fixed order) and a COLUMNS list that maps
   each column to a value of the output record, or an SQL statement sent through a named
   connection followed by the values of its parameters; both take COMMITINTERVAL and ABORTIF
   ERROR. A value is a field of the record by name or written in place, optionally of a join
   side, or the record number. Everything from field_spec down is the field sub-grammar of
   fields.y in the same order (the action hands those rules to vhfld60). Rules in this order are
   the numbers the action vhsadbo switches on. Conflicts are resolved as yacc does: shift before
   reduce, the earlier rule of two reductions. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token WORD 262
%token BIT_STRING 265  /* declared with the statement tokens; no rule reads it */
%token KW_ABORTIF 362
%token KW_ALL 368
%token KW_AN 374
%token KW_ASCII 380
%token KW_BIGENDIAN 384
%token KW_BITS 385
%token KW_CHARACTER 401
%token KW_COLUMNS 416
%token KW_COMMITINTERVAL 418
%token KW_DATETIME 430
%token KW_DFLOAT 441
%token KW_EBCDIC 450
%token KW_EN 451
%token KW_ENDOFTASK 455
%token KW_EQ 458
%token KW_ERRLIMIT 459
%token KW_ERROR 460
%token KW_FASCII 466
%token KW_FASTLOAD 467
%token KW_FEBCDIC 468
%token KW_FLOAT 474
%token KW_GENERATEJOBSCRIPT 485
%token KW_INSERT 500
%token KW_INTEGER 501
%token KW_LEFTSIDE 509
%token KW_LOB 514
%token KW_LP 517
%token KW_LS 518
%token KW_LZ 520
%token KW_MATCH 526
%token KW_MULTINATIONAL 544
%token KW_NOBLANK 553
%token KW_OFF 575
%token KW_PD 599
%token KW_PRIMARYKEY 606
%token KW_RECORDNUMBER 609
%token KW_RECORDS 610
%token KW_RIGHTSIDE 619
%token KW_SESSIONS 630
%token KW_SIDE1 633
%token KW_SIDE2 634
%token KW_SLEEP 637
%token KW_SN 638
%token KW_SQL 644
%token KW_TABLE 657
%token KW_TENACITY 661
%token KW_TP 671
%token KW_TREATAS 672
%token KW_TRUNCATEANDINSERT 673
%token KW_TS 675
%token KW_UINTEGER 676
%token KW_UPDATE 682
%token KW_UTILITY 692
%token KW_WHENMATCHED 702
%token KW_WHENNOTMATCHED 703
%token KW_WORKDATABASE 705
%token KW_ZD 709
%%
dboutput_statement: dboutput_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
dboutput_definition: table_target column_mapping_option commit_option abort_option
                   | sql_target value_list commit_option abort_option
                   | error ;
table_target: table_target_spec target_treat_as_option ;
sql_target: sql_target_spec target_treat_as_option ;
target_treat_as_option: %empty
                      | KW_TREATAS KW_OFF ;
table_target_spec: db_object_name fastload_option table_clause ;
sql_target_spec: db_object_name fastload_option sql_text ;
table_clause: KW_TABLE db_object_name write_mode load_utility_options ;
write_mode: %empty
          | KW_INSERT
          | KW_TRUNCATEANDINSERT
          | KW_MATCH KW_PRIMARYKEY update_clause insert_clause ;
update_clause: update_option ;
update_option: %empty
             | KW_WHENMATCHED KW_UPDATE KW_ALL
             | KW_WHENMATCHED KW_UPDATE update_column_list ;
update_column_list: column_names ;
insert_clause: insert_option ;
insert_option: %empty
             | KW_WHENNOTMATCHED KW_INSERT KW_ALL ;
load_utility_options: utility_option sessions_option sleep_option tenacity_option error_limit_option work_database_option job_script_option ;
utility_option: %empty
              | KW_UTILITY STRING ;
sessions_option: %empty
               | KW_SESSIONS NUMBER ;
sleep_option: %empty
            | KW_SLEEP NUMBER ;
tenacity_option: %empty
               | KW_TENACITY NUMBER ;
error_limit_option: %empty
                  | KW_ERRLIMIT NUMBER ;
work_database_option: %empty
                    | KW_WORKDATABASE STRING ;
job_script_option: %empty
                 | KW_GENERATEJOBSCRIPT ;
column_mapping_option: KW_COLUMNS column_mappings
                     | error
                     | %empty ;
column_mappings: column_mapping
               | column_mappings ',' column_mapping ;
column_mapping: db_object_name equals output_value ;
equals: KW_EQ
      | error ;
value_list: value_items
          | %empty ;
value_items: output_value
           | value_items ',' output_value ;
output_value: KW_RECORDNUMBER
            | field_value
            | join_side ':' field_value ;
join_side: KW_SIDE1
         | KW_SIDE2
         | KW_LEFTSIDE
         | KW_RIGHTSIDE ;
field_value: field_reference_name
           | field_spec ;
field_reference_name: WORD
                    | KW_SIDE1
                    | KW_SIDE2
                    | KW_LEFTSIDE
                    | KW_RIGHTSIDE
                    | error ;
commit_option: %empty
             | KW_COMMITINTERVAL commit_interval ;
commit_interval: KW_ENDOFTASK
               | NUMBER KW_RECORDS
               | error ;
abort_option: %empty
            | KW_ABORTIF KW_ERROR ;
fastload_option: %empty
               | KW_FASTLOAD ;
sql_text: KW_SQL STRING ;
column_names: column_name
            | column_names ',' column_name ;
column_name: db_object_name ;
db_object_name: STRING
              | WORD
              | error ;
field_spec: start_position positional_type_spec
          | start_position collating_sequence_option
          | start_position WORD bit_extent
          | WORD bit_extent_or_error
          | delimited_field_spec
          | error ;
start_position: NUMBER ;
bit_extent: NUMBER bit_extent_tail
          | KW_BITS bit_count_option ;
bit_extent_tail: KW_BITS bit_count_option
               | NUMBER bits_keyword
               | error ;
bit_count_option: %empty
                | NUMBER ;
bits_keyword: KW_BITS
            | error ;
bit_extent_or_error: bit_extent
                   | error ;
delimited_field_spec: delimited_character_field collating_sequence_option
                    | delimited_numeric_field
                    | delimited_datetime_field
                    | delimited_lob_field ;
delimited_character_field: delimited_position default_character_type ;
default_character_type: %empty
                      | KW_CHARACTER ;
delimited_position: field_number colon byte_offset_option noblank_option delimited_end_option ;
field_number: NUMBER ;
byte_offset_option: %empty
                  | NUMBER
                  | error ;
noblank_option: %empty
              | KW_NOBLANK ;
delimited_end_option: %empty
                    | '-' end_field_number colon byte_offset_option noblank_option ;
end_field_number: NUMBER
                | error ;
colon: ':'
     | error ;
delimited_numeric_field: delimited_position delimited_en_type
                       | delimited_position an_type
                       | delimited_position delimited_en_type digit_count slash digit_count ;
an_type: KW_AN ;
delimited_en_type: en_type ;
delimited_datetime_field: delimited_position KW_DATETIME date_mask ;
delimited_lob_field: delimited_position lob_type ;
lob_type: KW_LOB ;
positional_type_spec: character_type_spec collating_sequence_option
                    | numeric_type_spec
                    | edited_numeric_type_spec
                    | datetime_type_spec
                    | lob_type_spec
                    | edited_numeric_type_spec digit_count slash digit_count ;
character_type_spec: KW_CHARACTER
                   | field_length
                   | KW_CHARACTER field_length
                   | field_length KW_CHARACTER ;
numeric_type_spec: numeric_type
                 | numeric_type trailing_length
                 | field_length numeric_type ;
edited_numeric_type_spec: en_type trailing_length
                        | field_length en_type ;
datetime_type_spec: KW_DATETIME date_mask
                  | KW_DATETIME date_mask field_length
                  | field_length KW_DATETIME date_mask ;
lob_type_spec: KW_LOB
             | KW_LOB field_length
             | field_length KW_LOB ;
numeric_type: KW_AN | KW_LS | KW_TS | KW_LP | KW_TP | KW_PD | KW_ZD | KW_LZ | KW_FLOAT
            | KW_DFLOAT | KW_SN
            | KW_INTEGER byte_order_option
            | big_endian KW_INTEGER
            | KW_UINTEGER byte_order_option
            | big_endian KW_UINTEGER
            | big_endian error ;
byte_order_option: %empty
                 | big_endian ;
big_endian: KW_BIGENDIAN ;
en_type: KW_EN ;
digit_count: NUMBER
           | error ;
slash: '/'
     | error ;
field_length: NUMBER ;
trailing_length: NUMBER
               | error ;
date_mask: date_mask_open date_mask_close ;
date_mask_open: '('
              | error ;
date_mask_close: ')'
               | error ;
collating_sequence: KW_ASCII | KW_EBCDIC | KW_FASCII | KW_FEBCDIC | KW_MULTINATIONAL
                  | WORD
                  | error ;
collating_sequence_option: %empty
                         | collating_sequence ;
%%
