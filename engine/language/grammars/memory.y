/* The /MEMORY statement: a number and a unit of size. Rules in this order are the numbers the
   action vhsamsz switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token KW_BYTES 396
%token KW_GIGABYTES 486
%token KW_KILOBYTES 504
%token KW_MEGABYTES 528
%token KW_TERABYTES 662
%%
memory_statement: memory_size trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
memory_size: NUMBER byte_size_unit
           | error ;
byte_size_unit: KW_GIGABYTES
              | KW_TERABYTES
              | small_byte_unit ;
small_byte_unit: KW_BYTES
               | KW_KILOBYTES
               | KW_MEGABYTES
               | error ;
