/* The /SECTION statement: a control break of the last target's report on a field by name or
   written in place, with ONBREAK NEWPAGE or ONBREAK n LINES. A field in place is the small form of
   the /AGGREGATE grammar: a start position alone (with a collating sequence) or with a character
   or numeric type and length, a bare length being a character field (so a length before an
   unknown word is no error of its own); a delimited field needs its end part. Rules in this order are the numbers the action vhsasct switches on. Conflicts are
   resolved as yacc does. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261  /* declared with the statement tokens; no rule reads it */
%token WORD 262
%token BIT_STRING 265  /* declared with the statement tokens; no rule reads it */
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
%token KW_LINES 512
%token KW_LP 517
%token KW_LS 518
%token KW_LZ 520
%token KW_MULTINATIONAL 544
%token KW_NEWPAGE 550
%token KW_NOBLANK 553
%token KW_ONBREAK 579
%token KW_PD 599
%token KW_TP 671
%token KW_TS 675
%token KW_UINTEGER 676
%token KW_ZD 709
%%
section_statement: section_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
section_definition: section_field break_option ;
section_field: WORD
             | inline_field
             | error ;
break_option: %empty
            | KW_ONBREAK break_spec ;
break_spec: break_lines lines_option
          | KW_NEWPAGE ;
break_lines: NUMBER
           | error ;
lines_option: %empty
            | KW_LINES ;
inline_field: inline_field_spec ;
inline_field_spec: start_position inline_positional_type
                 | start_position collating_sequence_option
                 | inline_delimited_field ;
inline_positional_type: inline_character_type collating_sequence_option
                      | inline_numeric_type ;
inline_character_type: KW_CHARACTER
                     | field_length
                     | KW_CHARACTER field_length
                     | field_length KW_CHARACTER ;
inline_numeric_type: aggregate_type
                   | aggregate_type field_length
                   | field_length aggregate_type
                   | error ;
inline_delimited_field: inline_delimited_character collating_sequence_option
                      | delimited_position en_keyword ;
inline_delimited_character: delimited_position default_character_type ;
delimited_position: field_number colon byte_offset_option noblank_option delimited_end ;
delimited_end: end_dash end_field_number colon byte_offset_option noblank_option ;
end_dash: '-'
        | error ;
aggregate_type: KW_AN | KW_LS | KW_TS | KW_LP | KW_TP | KW_PD | KW_ZD | KW_LZ | KW_EN | KW_FLOAT
              | KW_DFLOAT
              | KW_INTEGER byte_order_option
              | big_endian KW_INTEGER
              | KW_UINTEGER byte_order_option
              | big_endian KW_UINTEGER
              | big_endian error ;
en_keyword: KW_EN ;
field_length: NUMBER ;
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
