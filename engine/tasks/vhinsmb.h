// The summary work area of a record procedure, carved out of the summary memory the
// record-processing control reserves: a procedure that summarises gets its current and spare
// summary record buffers there instead of allocating them, so the plan's count of the summary
// memory holds.
#pragma once

struct SummaryControl;
struct MemoryReservation;

// Places the summary's current record buffer at the start of the area the caller put in the
// reservation just before (vhrpini_set_summary_buffer), the spare buffer one record further,
// and counts one procedure's size (summaryBufferBytes) off the bytes left. Fewer bytes left
// than that, or a size that cannot hold the two record buffers, is internal error "VHINSMB"
// case 1 or 2. The area pointer does not move: every call needs a freshly placed area.
void vhinsmb(SummaryControl* summary, MemoryReservation* reservation);

// The bytes of one summary record buffer of the summary: its length word, key area and data.
long long vhinsmb_record_bytes(const SummaryControl* summary);
