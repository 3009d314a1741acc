/* The /DOCUMENTATION statement: lines of text and line breaks kept with the task. Rules in this
   order are the numbers the action vhsadoc switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token NUMBER 260
%token STRING 261
%token KW_NEWLINE 549
%%
documentation_statement: documentation_body trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
documentation_body: documentation_item_list ;
documentation_item_list: documentation_item
                       | documentation_item_list ',' documentation_item ;
documentation_item: repeat_count STRING
                  | repeat_count KW_NEWLINE
                  | repeat_count error ;
repeat_count: %empty | NUMBER ;
%%
