/* A wrapper library without the Oracle factory entry point. */
void deleteOciServiceWrapperObject(void* object) { (void)object; }
