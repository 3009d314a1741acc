/* A wrapper library that needs a symbol no library defines: it does not load with immediate
   binding. */
extern int tlvtestSymbolDefinedNowhere(void);
static int wrapperObject;
void* getOciServiceWrapperObject(void) {
  wrapperObject = tlvtestSymbolDefinedNowhere();
  return &wrapperObject;
}
void deleteOciServiceWrapperObject(void* object) { (void)object; }
