/* The page headers, section headers and titles (/PAGEHEADER, /SECTIONHEADER, /TITLE): a list of
   report line items (a field by name or written in place, optionally TRUNCATE; a text, new lines
   or new pages with a repeat count; the page number; today's date), then PAGETOP. Everything from
   field_spec to collating_sequence_option is the field sub-grammar of fields.y in the same order.
   Rules in this order are the numbers the action vhsahdr switches on. Conflicts are resolved as
   yacc does. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token BIT_STRING 265  /* declared with the statement tokens; no rule reads it */
%token WORD 262
%token KW_AN 374
%token KW_ASCII 380
%token KW_BIGENDIAN 384
%token KW_BITS 385
%token KW_CHARACTER 401
%token KW_DATETIME 430
%token KW_DFLOAT 441
%token KW_EBCDIC 450
%token KW_EN 451
%token KW_FASCII 466
%token KW_FEBCDIC 468
%token KW_FLOAT 474
%token KW_INTEGER 501
%token KW_LOB 514
%token KW_LP 517
%token KW_LS 518
%token KW_LZ 520
%token KW_MULTINATIONAL 544
%token KW_NOBLANK 553
%token KW_PD 599
%token KW_SN 638
%token KW_TP 671
%token KW_TS 675
%token KW_UINTEGER 676
%token KW_ZD 709
%token KW_NEWLINE 549
%token KW_NEWPAGE 550
%token KW_PAGENUMBER 588
%token KW_PAGETOP 590
%token KW_TODAY 669
%token KW_TRUNCATE 674
%%
report_line_statement: report_line trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
report_line: line_item_list pagetop_option ;
pagetop_option: %empty
              | KW_PAGETOP ;
line_item_list: line_item
              | line_item_list ',' line_item ;
line_item: item_field truncate_option
         | repeat_count STRING
         | repeat_count KW_NEWLINE
         | repeat_count KW_NEWPAGE
         | KW_PAGENUMBER
         | KW_TODAY ;
item_field: WORD
          | inline_item_field
          | error ;
inline_item_field: field_spec ;
truncate_option: %empty
               | KW_TRUNCATE
               | error ;
repeat_count: %empty
            | NUMBER ;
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
