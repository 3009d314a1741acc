// Messages about one record: the numbered message with its inserts, followed by message 1888
// (RECORD) showing the record when one is given and the caller asks for it (see
// engine/api/RecordMessageReport.h).
#pragma once

#include "engine/api/RecordMessageReport.h"
