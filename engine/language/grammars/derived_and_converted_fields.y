/* The /DERIVEDFIELD and /CONVERTEDFIELD statements: a field name and its derivation (an
   expression or a choice with an optional result type, or a record number, page number or today's
   date with theirs). The value productions from expression down are shared with /CONDITION; the
   numeric types, slash, date mask and collating sequence are the field sub-grammar's of fields.y
   in the same order. A keyword read as a field name stands where the lexer would retry it as a
   word. Rules in this order are the numbers the action vhsacaf switches on. Conflicts are
   resolved as yacc does. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token WORD 262
%token BIT_STRING 265
%token REGULAR_EXPRESSION 266
%token KW_AN 374
%token KW_ASCII 380
%token KW_BIGENDIAN 384
%token KW_BITS 385
%token KW_CHARACTER 401
%token KW_COMPRESSED 417
%token KW_DATETIME 430
%token KW_DFLOAT 441
%token KW_EBCDIC 450
%token KW_ELSE 456
%token KW_EN 451
%token KW_EXTRACT 464
%token KW_FASCII 466
%token KW_FEBCDIC 468
%token KW_FLOAT 474
%token KW_FUNCTIONCALL 483
%token KW_IF 495
%token KW_INTEGER 501
%token KW_LEFTSIDE 509
%token KW_LOB 514
%token KW_LP 517
%token KW_LS 518
%token KW_LZ 520
%token KW_MULTINATIONAL 544
%token KW_NOBLANK 553  /* declared with the field sub-grammar's tokens; no rule reads it */
%token KW_NULL 570
%token KW_PAGENUMBER 588
%token KW_PD 599
%token KW_RECORDNUMBER 609
%token KW_RIGHTSIDE 619
%token KW_SIDE1 633
%token KW_SIDE2 634
%token KW_SN 638
%token KW_SUBSTRING 654
%token KW_THEN 665
%token KW_TODAY 669
%token KW_TP 671
%token KW_TRUNCATE 674
%token KW_TS 675
%token KW_UINTEGER 676
%token KW_UPPER 683
%token KW_VIEWAS 697
%token KW_ZD 709
%%
derived_field_statement: derived_field_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
derived_field_definition: derived_field_name derivation ;
derived_field_name: WORD
                  | error ;
derivation: value_expression result_type_option
          | KW_RECORDNUMBER special_value_type
          | KW_PAGENUMBER special_value_type
          | KW_TODAY today_mask ;
value_expression: expression
                | choice else_keyword value_expression ;
choice: KW_IF condition_name then_keyword value_expression ;
condition_name: derived_field_name ;
then_keyword: KW_THEN
            | error ;
else_keyword: KW_ELSE
            | error ;
result_type_option: %empty
                  | character_result
                  | edited_result
                  | numeric_result
                  | bit_result
                  | lob_result ;
character_result: character_length_spec
                | character_length_spec length_handling
                | character_length_spec collating_sequence
                | character_length_spec length_handling collating_sequence
                | collating_sequence
                | length_handling collating_sequence
                | length_handling
                | extraction view_type_option length_handling_option collating_sequence_option
                | substring view_type_option collating_sequence_option ;
extraction: regex_expected KW_EXTRACT regex_literal format_string_option ;
substring: KW_SUBSTRING substring_range ;
substring_range: substring_start
               | substring_start substring_length
               | error ;
substring_start: NUMBER ;
substring_length: NUMBER ;
character_length_spec: KW_CHARACTER result_length
                     | leading_length KW_CHARACTER
                     | leading_length ;
result_length: NUMBER
             | error ;
leading_length: NUMBER ;
length_handling: KW_COMPRESSED
               | KW_TRUNCATE ;
length_handling_option: %empty
                      | length_handling ;
regex_expected: %empty ;
regex_literal: REGULAR_EXPRESSION
             | error ;
format_string_option: %empty
                    | STRING ;
view_type_option: %empty
                | KW_VIEWAS view_type ;
view_type: KW_EN
         | KW_CHARACTER
         | KW_DATETIME date_mask
         | error ;
edited_result: edited_length_spec compression_option ;
edited_length_spec: en_length_spec
                  | en_length_spec decimal_count slash decimal_count
                  | digit_total slash decimal_count ;
en_length_spec: KW_EN result_length
              | leading_length KW_EN ;
decimal_count: NUMBER
             | error ;
digit_total: NUMBER ;
compression_option: %empty
                  | KW_COMPRESSED ;
numeric_result: numeric_length_spec compression_option
              | mask_open close_parenthesis ;
numeric_length_spec: numeric_type result_length
                   | leading_length numeric_type
                   | leading_length error ;
mask_open: '(' ;
close_parenthesis: ')'
                 | error ;
special_value_type: numeric_result
                  | edited_result
                  | error ;
today_mask: today_mask_open close_parenthesis upper_option ;
today_mask_open: '('
               | error ;
upper_option: %empty
            | KW_UPPER ;
bit_result: KW_BITS result_length
          | leading_length KW_BITS ;
lob_result: KW_LOB result_length
          | leading_length KW_LOB ;
expression: term
          | expression '+' term
          | expression '-' term ;
term: factor
    | term '*' factor
    | term '/' factor ;
factor: field_reference
      | side ':' field_reference
      | NUMBER
      | STRING
      | repeat_count STRING
      | BIT_STRING
      | repeat_count BIT_STRING
      | KW_NULL
      | function_call
      | '+' factor
      | '-' factor
      | open_parenthesis expression close_parenthesis
      | error ;
repeat_count: NUMBER ;
open_parenthesis: '(' ;
function_call: KW_FUNCTIONCALL function_name function_open argument_list_option function_close ;
field_reference: WORD
               | KW_FUNCTIONCALL
               | KW_TRUNCATE
               | KW_SUBSTRING
               | KW_UPPER ;
side: KW_SIDE1
    | KW_LEFTSIDE
    | KW_SIDE2
    | KW_RIGHTSIDE ;
function_name: derived_field_name
             | KW_TRUNCATE
             | KW_SUBSTRING ;
function_open: '('
             | error ;
function_close: ')'
              | error ;
argument_list_option: %empty
                    | argument_list ;
argument_list: expression
             | argument_list ',' expression ;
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
slash: '/'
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
