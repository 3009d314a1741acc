/* An Oracle wrapper library without its release entry point. */
static int wrapperObject = 64;

void* getOciServiceWrapperObject(void) { return &wrapperObject; }
