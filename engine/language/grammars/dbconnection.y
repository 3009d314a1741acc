/* The /DBCONNECTION statement: the kind of database system, the name it is reached by, and in
   any order the user's credentials, an alias and the authentication method. Rules in this order
   are the numbers the action vhsadbc switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token STRING 261
%token WORD 262
%token KW_ALIAS 365
%token KW_AUTHENTICATION 371
%token KW_AUTODETECT 372
%token KW_DB2 382
%token KW_DBMS 433
%token KW_ENCRYPTEDPASSWORD 454
%token KW_ODBC 574
%token KW_ORACLE 583
%token KW_OS 585
%token KW_SYBASE 655
%token KW_TERADATA 663
%token KW_USER 684
%%
dbconnection_statement: connection_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
connection_definition: connection_head connection_option_list ;
connection_head: dbms_kind connection_name
               | error ;
dbms_kind: KW_ORACLE
         | KW_ODBC
         | KW_SYBASE
         | KW_DB2
         | KW_TERADATA ;
connection_name: STRING
               | WORD
               | error ;
connection_option_list: %empty
                      | connection_options ;
connection_options: connection_option
                  | connection_options connection_option ;
connection_option: credentials_option
                 | alias_option
                 | authentication_option ;
authentication_option: KW_AUTHENTICATION authentication_method ;
authentication_method: KW_AUTODETECT
                     | KW_DBMS
                     | KW_OS
                     | error ;
credentials_option: credentials_keyword user_name password ;
credentials_keyword: KW_USER
                   | KW_ENCRYPTEDPASSWORD ;
user_name: STRING
         | error ;
password: STRING
        | error ;
alias_option: KW_ALIAS alias_name ;
alias_name: WORD
          | error ;
