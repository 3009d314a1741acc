/* A stand-in vendor client library (soname libclntsh.so.11.1). */
int tlvtestClientVersion(void) { return 111; }
