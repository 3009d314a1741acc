/* The /AGGREGATE statement: a named aggregate (total, running total, maximum, minimum, average,
   count, running count) over a field by name or written in place, with an optional result format
   (a data type and length, or an edit mask in parentheses). Each of the four forms of a type and
   length marks its form with an empty rule once its first part is read, so that the result rule
   knows which part stands where. Rules in this order are the numbers the action vhsaagg switches
   on. Conflicts are resolved as yacc does. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261  /* declared with the statement tokens; no rule reads it */
%token WORD 262
%token KW_AN 374
%token KW_ASCII 380
%token KW_BIGENDIAN 384
%token KW_CHARACTER 401
%token KW_DFLOAT 441
%token KW_EBCDIC 450
%token KW_EN 451
%token KW_FASCII 466
%token KW_FEBCDIC 468
%token KW_FLOAT 474
%token KW_INTEGER 501
%token KW_LP 517
%token KW_LS 518
%token KW_LZ 520
%token KW_MULTINATIONAL 544
%token KW_NOBLANK 553
%token KW_PD 599
%token KW_TP 671
%token KW_TS 675
%token KW_UINTEGER 676
%token KW_ZD 709
%token KW_AVERAGE 381
%token KW_COUNT 422
%token KW_MAXIMUM 527
%token KW_MINIMUM 533
%token KW_RUNCOUNT 622
%token KW_RUNTOTAL 623
%token KW_TOTAL 670
%%
aggregate_statement: aggregate_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
aggregate_definition: aggregate_name aggregate_start aggregate_function_spec result_format_option ;
aggregate_name: WORD
              | error ;
aggregate_start: %empty ;
aggregate_function_spec: value_function aggregate_operand
                       | count_function ;
value_function: KW_TOTAL | KW_RUNTOTAL | KW_MAXIMUM | KW_MINIMUM | KW_AVERAGE
              | error ;
count_function: KW_COUNT | KW_RUNCOUNT ;
aggregate_operand: WORD
                 | inline_field
                 | error ;
inline_field: inline_field_spec ;
inline_field_spec: start_position inline_positional_type
                 | inline_delimited_field ;
inline_positional_type: inline_character_type collating_sequence_option
                      | inline_numeric_type ;
inline_character_type: KW_CHARACTER
                     | KW_CHARACTER field_length
                     | field_length KW_CHARACTER ;
inline_numeric_type: aggregate_type
                   | aggregate_type field_length
                   | field_length aggregate_type
                   | field_length error
                   | error ;
inline_delimited_field: inline_delimited_character collating_sequence_option
                      | delimited_position en_keyword ;
inline_delimited_character: delimited_position default_character_type ;
delimited_position: field_number colon byte_offset_option noblank_option delimited_end_option ;
delimited_end_option: %empty
                    | '-' end_field_number colon byte_offset_option noblank_option ;
aggregate_type: KW_AN | KW_LS | KW_TS | KW_LP | KW_TP | KW_PD | KW_ZD | KW_LZ | KW_EN | KW_FLOAT
              | KW_DFLOAT
              | KW_INTEGER byte_order_option
              | big_endian KW_INTEGER
              | KW_UINTEGER byte_order_option
              | big_endian KW_UINTEGER
              | big_endian error ;
en_keyword: KW_EN ;
field_length: NUMBER ;
result_format_option: %empty
                    | aggregate_type type_first_form result_length
                    | field_length length_first_form result_type
                    | KW_CHARACTER character_first_form result_length
                    | field_length KW_CHARACTER character_last_form
                    | edit_mask_open edit_mask_close ;
result_length: NUMBER
             | error ;
result_type: aggregate_type
           | error ;
edit_mask_open: '(' ;
type_first_form: %empty ;
length_first_form: %empty ;
character_first_form: %empty ;
character_last_form: %empty ;
edit_mask_close: ')'
               | error ;
start_position: NUMBER ;
field_number: NUMBER ;
byte_offset_option: %empty
                  | NUMBER
                  | error ;
noblank_option: %empty
              | KW_NOBLANK ;
end_field_number: NUMBER
                | error ;
colon: ':'
     | error ;
default_character_type: %empty
                      | KW_CHARACTER ;
byte_order_option: %empty
                 | big_endian ;
big_endian: KW_BIGENDIAN ;
collating_sequence: KW_ASCII | KW_EBCDIC | KW_FASCII | KW_FEBCDIC | KW_MULTINATIONAL
                  | WORD
                  | error ;
collating_sequence_option: %empty
                         | collating_sequence ;
%%
