/* A wrapper library linked to the stand-in client library. */
extern int tlvtestClientVersion(void);
static int wrapperObject;
void* getOciServiceWrapperObject(void) {
  wrapperObject = tlvtestClientVersion();
  return &wrapperObject;
}
void deleteOciServiceWrapperObject(void* object) { (void)object; }
