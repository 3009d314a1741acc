/* The target statement /OUTBUFFER: records written into a buffer of the calling program; at
   least one option, in any order. Rules in this order are the numbers the action vhsaobf switches
   on (engine/language/vhsaobf.cpp). */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token KW_ALIGNED2 366
%token KW_ALIGNED4 367
%token KW_CR 423
%token KW_CRLF 425
%token KW_CUSTOMSTREAM 427
%token KW_FIXED 472
%token KW_FORTRANUNFORMATTED 477
%token KW_LF 511
%token KW_MFFIXED 530
%token KW_MFVARIABLE 532
%token KW_RDW4 608
%token KW_RECORDNUMBER 609
%token KW_START 646
%token KW_STCR 650
%token KW_STLF 651
%token KW_STREAM 652
%token KW_UNALIGNED 677
%token KW_VARIABLE 694
%expect 1
%%
outbuffer_statement: outbuffer_definition trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
outbuffer_definition: outbuffer_start outbuffer_option_list ;
outbuffer_start: %empty ;
outbuffer_option_list: outbuffer_option | outbuffer_option_list outbuffer_option ;
outbuffer_option: NUMBER | STRING | record_format | record_alignment | record_descriptor_word | KW_RECORDNUMBER record_number_start_option | error ;
record_format: KW_FIXED | KW_VARIABLE | KW_STREAM stream_terminator_option | KW_STCR | KW_STLF | KW_CUSTOMSTREAM custom_stream_terminator | KW_MFFIXED | KW_MFVARIABLE | KW_FORTRANUNFORMATTED ;
stream_terminator_option: %empty | KW_CR | KW_CRLF | KW_LF ;
custom_stream_terminator: STRING | error ;
record_alignment: KW_ALIGNED2 | KW_ALIGNED4 | KW_UNALIGNED ;
record_descriptor_word: KW_RDW4 ;
record_number_start_option: %empty | KW_START record_number_start_value ;
record_number_start_value: NUMBER | error ;
%%
