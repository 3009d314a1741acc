/* The source statement /INBUFFER: records the calling program hands over in buffers; at least
   one option, in any order. Rules in this order are the numbers the action vhsaibf switches on
   (engine/language/vhsaibf.cpp). */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token KW_ALIGNED2 366
%token KW_ALIGNED4 367
%token KW_CR 423
%token KW_CRLF 425
%token KW_CUSTOMSTREAM 427
%token KW_ENCLOSEDBY 452
%token KW_FIXED 472
%token KW_FIELDSEPARATOR 473
%token KW_FORTRANUNFORMATTED 477
%token KW_LF 511
%token KW_MFFIXED 530
%token KW_MFVARIABLE 532
%token KW_NONE 560
%token KW_RDW4 608
%token KW_STCR 650
%token KW_STLF 651
%token KW_STREAM 652
%token KW_UNALIGNED 677
%token KW_UNIXSORTDEFAULT 679
%token KW_VARIABLE 694
%expect 1
%%
inbuffer_statement: buffer_source trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
buffer_source: new_buffer_entry buffer_option_list ;
new_buffer_entry: %empty ;
buffer_option_list: buffer_option | buffer_option_list buffer_option ;
buffer_option: NUMBER | KW_FIELDSEPARATOR field_separator | STRING | buffer_record_format | record_alignment | rdw_size | KW_ENCLOSEDBY enclosing_characters | error ;
buffer_record_format: KW_FIXED | KW_VARIABLE | KW_MFFIXED | KW_MFVARIABLE | KW_FORTRANUNFORMATTED | KW_STREAM stream_terminator | KW_STCR | KW_STLF | KW_CUSTOMSTREAM custom_terminator ;
stream_terminator: %empty | KW_CR | KW_CRLF | KW_LF ;
custom_terminator: STRING | error ;
field_separator: STRING | KW_UNIXSORTDEFAULT | KW_NONE | error ;
record_alignment: KW_ALIGNED2 | KW_ALIGNED4 | KW_UNALIGNED ;
rdw_size: KW_RDW4 ;
enclosing_characters: enclosing_character closing_character_option ;
enclosing_character: STRING | error ;
closing_character_option: %empty | ',' enclosing_character ;
%%
