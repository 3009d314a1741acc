// The summary expansion buffer: a bump area of record-sized slots in which the summariser
// rebuilds a summary record that grew beyond its stored place. A slot is taken before a rebuild
// and settled to the rebuilt length afterwards (or given back whole when the record was copied
// back over its stored place); a rebuilt record may instead move into the storage of a record of
// its group that was folded away and is at least as long. hasRoom says whether a further slot can
// be taken; a disabled buffer always has room and reserves nothing.
#pragma once

#include <cstdint>

struct SummaryExpansionBuffer {
  uint32_t enabled;          // 0: no buffer is used (take slot reserves nothing)
  uint32_t hasRoom;          // !enabled || available >= slotSize, kept after every change
  unsigned char* current;    // the slot or record last handed out
  int32_t currentLength;     // bytes reserved for it
  unsigned char* start;      // the area
  unsigned char* cursor;     // next free byte
  int64_t available;         // bytes left after cursor
  int32_t slotSize;          // bytes reserved per slot
  unsigned char* largestFolded;  // the largest record of the group folded away so far
  int32_t largestFoldedLength;   // its stored size
};

// Zeroes the template and sets enabled and slotSize; clearing zeroes it.
void vhsumexp_make_template(SummaryExpansionBuffer* templ, uint32_t enabled, int32_t slotSize);
void vhsumexp_clear_template(SummaryExpansionBuffer* templ);

// Places buffer over [start, cursor + available): no current slot, no folded record.
void vhsumexp_place(SummaryExpansionBuffer* buffer, unsigned char* start, unsigned char* cursor,
                    int64_t available);

// Places buffer over area with the template's enabled flag, slot size and whole size.
void vhsumexp_place_from_template(const SummaryExpansionBuffer* templ,
                                  SummaryExpansionBuffer* buffer, unsigned char* area);

// Gives every slot back (the merge does so at the start of each batch).
void vhsumexp_reset(SummaryExpansionBuffer* buffer);

// Answers the bytes that were available and clears everything but enabled and slotSize.
int64_t vhsumexp_drain(SummaryExpansionBuffer* buffer);

inline uint32_t vhsumexp_has_room(const SummaryExpansionBuffer* buffer) { return buffer->hasRoom; }

// Sets the bytes a slot reserves from the next slot on (phase 1 reserves exactly what the record
// it rebuilds takes).
void vhsumexp_set_slot_size(SummaryExpansionBuffer* buffer, int32_t slotSize);

// The next slot: the cursor itself when disabled (nothing reserved), a reserved slot of
// slotSize bytes when there is room, else null.
unsigned char* vhsumexp_take_slot(SummaryExpansionBuffer* buffer);

// Settles the current slot after a rebuilt record of length bytes was written into it: 0 gives
// the whole slot back; a folded-away record of at least length bytes takes the rebuilt record
// (the slot goes back whole and that record becomes the current one); otherwise the slot keeps
// length rounded up to alignment (1 none; 2, 4, 8, 16 by masking; others by modulus) and gives
// the rest back. A current slot outside the area is internal error "VHSUMEXP" 1.
void vhsumexp_settle_slot(SummaryExpansionBuffer* buffer, int32_t length, int32_t alignment);

// The current slot's address, which is then forgotten.
unsigned char* vhsumexp_take_current(SummaryExpansionBuffer* buffer);

// Offers a record folded into the current group as a place for its rebuilt summary record:
// kept when larger than the largest offered so far.
void vhsumexp_offer_folded(SummaryExpansionBuffer* buffer, unsigned char* record,
                           int32_t storedSize);
