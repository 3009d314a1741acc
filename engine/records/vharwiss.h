// Queuing a started read or write of a worker-served file to the I/O worker of its device.
#pragma once

#include "engine/records/EngineFile.h"

// Counts the transfer as in progress and appends it, as an I/O request of operation 2 (read) or
// 3 (write), to the queue of the worker that serves the file's device. The worker's reply
// completes the request. Internal error "VHARWISS" unless the run's I/O kind is direct (9).
void vharwiss(FileRequest* request);
