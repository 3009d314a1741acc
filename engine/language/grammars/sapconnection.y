/* The /SAPCONNECTION statement: a SAP destination, its client as a string, the logon user and an
   alias. Rules in this order are the numbers the action vhsaspc switches on. */
%token END_OF_TEXT 258
%token STATEMENT_KEYWORD 259
%token STRING 261
%token WORD 262
%token KW_ALIAS 365
%token KW_CLIENT 402
%token KW_ENCRYPTEDPASSWORD 454
%token KW_USER 684
%%
sapconnection_statement: sap_connection_definition trailing_errors statement_end ;
trailing_errors: %empty
               | trailing_errors error ;
statement_end: STATEMENT_KEYWORD
             | END_OF_TEXT ;
sap_connection_definition: sap_connection_name sap_client sap_credentials_option sap_alias_option
                         | error ;
sap_client: KW_CLIENT sap_client_number
          | error ;
sap_client_number: STRING ;
sap_credentials_option: %empty
                      | sap_credentials ;
sap_alias_option: %empty
                | sap_alias ;
sap_credentials: credential_kind credential_name credential_secret ;
credential_kind: KW_USER
               | KW_ENCRYPTEDPASSWORD ;
credential_name: STRING
               | error ;
credential_secret: STRING
                 | error ;
sap_connection_name: STRING
                   | WORD
                   | error ;
sap_alias: KW_ALIAS alias_name ;
alias_name: WORD
          | error ;
