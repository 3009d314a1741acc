/* The source statement /INPROCEDURE: records the calling program releases one at a time;
   options in any order. Rules in this order are the numbers the action vhsaipc switches on
   (engine/language/vhsaipc.cpp). */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token KW_BYTES 396
%token KW_ENCLOSEDBY 452
%token KW_FIELDSEPARATOR 473
%token KW_GIGABYTES 486
%token KW_KILOBYTES 504
%token KW_MEGABYTES 528
%token KW_NONE 560
%token KW_RECORDS 610
%token KW_TERABYTES 662
%token KW_UNIXSORTDEFAULT 679
%expect 2
%%
inprocedure_statement: procedure_source trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
procedure_source: new_procedure_entry procedure_options ;
new_procedure_entry: %empty ;
procedure_options: %empty | procedure_options procedure_option ;
procedure_option: NUMBER | NUMBER size_unit | KW_FIELDSEPARATOR field_separator | STRING | KW_ENCLOSEDBY enclosing_characters | error ;
field_separator: STRING | KW_UNIXSORTDEFAULT | KW_NONE | error ;
size_unit: KW_RECORDS | byte_size_unit ;
byte_size_unit: KW_GIGABYTES | KW_TERABYTES | small_byte_unit ;
small_byte_unit: KW_BYTES | KW_KILOBYTES | KW_MEGABYTES | error ;
enclosing_characters: enclosing_character closing_character_option ;
enclosing_character: STRING | error ;
closing_character_option: %empty | ',' enclosing_character ;
%%
