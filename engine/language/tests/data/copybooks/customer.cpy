      * A customer record: display, packed and binary numbers, a repeated
      * group and a redefinition of it.
       01  CUST-REC.
           05  CUST-ID             PIC 9(6).
           05  BALANCE             PIC S9(7)V99 COMP-3.
           05  VISITS              PIC S9(4) COMP.
           05  DELTA               PIC S9(5).
           05  ITEM-LIST.
               10  ITEMS           OCCURS 3 TIMES.
                   15  ITEM-CODE   PIC X(2).
                   15  QTY         PIC 9(3) COMP-3.
           05  ITEMS-RAW REDEFINES ITEM-LIST PIC X(12).
           05  FLAG                PIC X.
