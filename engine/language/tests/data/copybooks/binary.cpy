      * Binary items of every size, signed and unsigned.
       01  BIN-REC.
           05  S1                  PIC S9 COMP.
           05  S3                  PIC S9(3) BINARY.
           05  S5                  PIC S9(5) COMP-4.
           05  S7                  PIC S9(7) COMP.
           05  S10                 PIC S9(10) COMP.
           05  S12                 PIC S9(12) COMP.
           05  S15                 PIC S9(15) COMP.
           05  S18                 PIC S9(18) COMP.
           05  U2                  PIC 9(2) COMP.
           05  U5                  PIC 9(5) COMP.
           05  U7                  PIC 9(7) COMP.
           05  U9                  PIC 9(9) COMP.
           05  U13                 PIC 9(13) COMP.
           05  U17                 PIC 9(17) COMP.
