/* The /NULLIF statement: pairs of a value class and EMPTY. It has no trailing-error list. Rules
   in this order are the numbers the action vhsanlf switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token KW_ALL 368
%token KW_CHARACTER 401
%token KW_DATETIME 430
%token KW_EMPTY 457
%token KW_LOB 514
%token KW_NUMBER 573
%%
nullif_statement: nullif_item_list statement_end ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
nullif_item_list: nullif_item
                | nullif_item_list ',' nullif_item ;
nullif_item: KW_NUMBER KW_EMPTY
           | KW_CHARACTER KW_EMPTY
           | KW_DATETIME KW_EMPTY
           | KW_ALL KW_EMPTY
           | KW_LOB KW_EMPTY
           | error ;
