/* The /SERVERCONNECTION statement: a server reached by FTP or Secure FTP, with the user's
   credentials, an alias and a mainframe job card host. Rules in this order are the numbers the
   action vhsasvc switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token STRING 261
%token WORD 262
%token KW_ALIAS 365
%token KW_ENCRYPTEDPASSWORD 454
%token KW_FTP 481
%token KW_MAINFRAMEJOBCARD 502
%token KW_NONE 560
%token KW_PUBLICKEY 602
%token KW_SFTP 631
%token KW_USER 684
%%
serverconnection_statement: server_connection_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
server_connection_definition: server_name server_protocol server_credentials_option server_alias_option job_card_option
                            | error ;
server_protocol: KW_FTP
               | KW_SFTP ;
server_alias_option: %empty
                   | server_alias ;
server_credentials_option: %empty
                         | server_credentials ;
job_card_option: %empty
               | job_card ;
server_credentials: credential_kind credential_name authentication_option credential_secret_option ;
authentication_option: %empty
                     | KW_NONE
                     | KW_PUBLICKEY ;
credential_kind: KW_USER
               | KW_ENCRYPTEDPASSWORD ;
credential_name: STRING
               | error ;
credential_secret_option: %empty
                        | STRING ;
server_name: STRING
           | WORD
           | error ;
server_alias: KW_ALIAS alias_name ;
alias_name: WORD
          | error ;
job_card: KW_MAINFRAMEJOBCARD server_name ;
