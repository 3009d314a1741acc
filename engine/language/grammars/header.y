/* The /HEADER statement: a named header of a number of records, optionally with the record that
   holds the field names, the fields to skip in it and the layout that describes it. Rules in this
   order are the numbers the action vhsahdn switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token WORD 262
%token KW_LAYOUT 506
%token KW_NAMESRECORD 546
%token KW_RECORDS 610
%token KW_SKIPFIELDS 636
%%
header_statement: header_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
header_definition: header_name header_record_count records_keyword names_record_option
                 | error ;
records_keyword: KW_RECORDS ;
names_record_option: %empty
                   | KW_NAMESRECORD names_record_number skip_fields_option KW_LAYOUT header_name
                   | error ;
names_record_number: header_record_count ;
header_record_count: NUMBER ;
skip_fields_option: %empty
                  | KW_SKIPFIELDS NUMBER ;
header_name: WORD
           | error ;
