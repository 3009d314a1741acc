/* A wrapper library that has every entry point of the wrapper tables. Each factory answers
   the same wrapper object; each release counts the objects it took back. */
static int wrapperObject = 63;
static int released = 0;

static void* wrapper(void) { return &wrapperObject; }
static void release(void* object) {
  if (object == &wrapperObject) ++released;
}

void* getOciServiceWrapperObject(void) { return wrapper(); }
void deleteOciServiceWrapperObject(void* object) { release(object); }
void* getSybaseServiceWrapperObject(void) { return wrapper(); }
void* getCLIEnvironment(void) { return wrapper(); }
void deleteCLIEnvironment(void* object) { release(object); }
void* getTeradataCLIEnvironment(void) { return wrapper(); }
void* getSapCLIEnvironment(void) { return wrapper(); }
void deleteSapCLIEnvironment(void* object) { release(object); }
int tlvtestReleasedWrappers(void) { return released; }
