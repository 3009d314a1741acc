/* The /GROUPBY statement: the dimension set that drives a multi-level aggregate task, and
   whether its input is already aggregated. Rules in this order are the numbers the action
   vhsagrp switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token WORD 262
%token KW_PREAGGREGATED 600
%%
groupby_statement: groupby_definition trailing_errors statement_end ;
trailing_errors: %empty | trailing_errors error ;
statement_end: STATEMENT_KEYWORD | END_OF_TEXT ;
groupby_definition: simple_name preaggregated_option ;
preaggregated_option: %empty | KW_PREAGGREGATED ;
simple_name: WORD | error ;
%%
