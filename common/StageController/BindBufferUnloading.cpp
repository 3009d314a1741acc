// The unloading of one bind buffer as an activity.
#include "common/StageController/BindBufferUnloading.h"

#include "common/DatabaseIo/ReadSqlStatement.h"

void BindBufferUnloading::doWork() { statement_->unloadBindBuffer(buffer_, *getMessageWriter()); }
