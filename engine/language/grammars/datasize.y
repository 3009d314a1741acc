/* The /DATASIZE statement: the size of the sources' data in bytes (with a unit) or in records.
   Rules in this order are the numbers the action vhsafsz switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261  /* a unit written as a string: no unit */
%token KW_BYTES 396
%token KW_GIGABYTES 486
%token KW_KILOBYTES 504
%token KW_MEGABYTES 528
%token KW_RECORDS 610
%token KW_TERABYTES 662
%%
datasize_statement: datasize_value trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
datasize_value: size_number size_unit
              | error ;
size_number: NUMBER ;
size_unit: KW_RECORDS
         | byte_size_unit ;
byte_size_unit: KW_GIGABYTES
              | KW_TERABYTES
              | small_byte_unit ;
small_byte_unit: KW_BYTES
               | KW_KILOBYTES
               | KW_MEGABYTES
               | STRING
               | error ;
