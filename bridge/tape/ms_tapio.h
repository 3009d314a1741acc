// The tape layer: open a device, read and write one block, write file marks, space over files and
// records, rewind, unload, read the drive status and drive the drive's data encryption, over a
// plain file descriptor that the caller owns. Every call decides anew what the descriptor is:
//  - a tape drive (majors 9, 12, 27, or a descriptor whose MTIOCGET names a drive type): the
//    magnetic-tape ioctls, and the IBM Atape driver's parameter, encryption and sense ioctls;
//  - a simulated tape: a file opened through a directory with O_NONBLOCK, on which the
//    positioning calls run the tio_sim_* forms (ms_tapio_sim.h);
//  - anything else (a plain file, a pipe): reads and writes go straight through and positioning
//    succeeds without effect.
// Failures answer -1 with errno as the failing call set it, after catalogue messages of module
// "TIO" (the operation's message and the system error's). No state is kept per descriptor.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
// 1 (initially): a read that meets a file mark stops there; 0: it also spaces past it.
TESS_EXPORT extern short tio_bsd;
TESS_EXPORT extern const char tio_mod[];
TESS_EXPORT extern const char tio_null[];
TESS_EXPORT extern const char tio_str_rewind[], tio_str_unload[], tio_str_fsf[], tio_str_bsf[], tio_str_fsr[],
    tio_str_bsr[], tio_str_wfm[], tio_str_iocget[], tio_str_set_variable_length_block_mode[],
    tio_str_getEncryptionStatus[], tio_str_setEncryptionStatus[], tio_str_setEncryptionKey[];
TESS_EXPORT extern const char tio_str_access_denied[], tio_str_physical_io_error[], tio_str_set_no_compress_mode[],
    tio_str_set_compress_mode[], tio_str_is_tape_write_protected[], tio_str_set_tape_media_information[],
    tio_str_set_tape_drive_information[], tio_str_get_tape_drive_information[],
    tio_str_get_tape_media_information[], tio_str_set_no_wfm_at_close[], tio_str_modfm_nofm[],
    tio_str_early_warning[], tio_str_end_of_tape[], tio_str_fatal_error[], tio_str_block_size_mismatch[],
    tio_str_file_mark[], tio_str_sequential_write[], tio_str_sequential_read[], tio_str_logical_device_mount[],
    tio_str_change_blocksize[], tio_str_device_release[], tio_str_logical_device_dismount[],
    tio_str_device_unlock[], tio_str_reserve_device[], tio_str_return_device_info[];

// The status record of tio_status (32 bytes).
struct tio_status_rec {
  short code;   // 28
  short flags;  // 1 at the beginning of the tape, 4 write-protected
  int file;
  int block;
  char rest[20];
};

// Opens path (a directory: its first entry as a simulated tape), rewinds it and sets a drive to
// variable blocks. A new descriptor or -1.
TESS_EXPORT int tio_opendev(const char* path, short read_only);
TESS_EXPORT int tio_opendirdev(const char* path, short read_only);
TESS_EXPORT int tio_closedev(int fd);
TESS_EXPORT int tio_readtape(int fd, void* buffer, int size);
TESS_EXPORT int tio_writetape(int fd, const void* data, int length);
TESS_EXPORT int tio_writefilemark(int fd, int count);
TESS_EXPORT int tio_fsf(int fd, int count);
TESS_EXPORT int tio_bsf(int fd, int count);
// Unlike the other positioning calls, a drive that lacks the operation (ENOTTY) is a failure.
TESS_EXPORT int tio_fsr(int fd, int count);
TESS_EXPORT int tio_bsr(int fd, int count);
TESS_EXPORT int tio_rewind(int fd);
TESS_EXPORT int tio_unload(int fd);
TESS_EXPORT int tio_status(int fd, tio_status_rec* status);
// 1 tape, 0 not a tape, -1 the descriptor cannot be examined.
TESS_EXPORT int tio_is_tape(int fd);
// 1 when the descriptor carries O_NONBLOCK (a simulated tape).
TESS_EXPORT int tio_is_vjb(int fd);
TESS_EXPORT int tio_getEncryptionStatus(int fd, unsigned char* method, unsigned char* state);
TESS_EXPORT int tio_setEncryptionStatus(int fd, unsigned char state);
TESS_EXPORT int tio_setEncryptionKey(int fd, const unsigned char* key);
TESS_EXPORT int tio_GetRequestSense(int fd);
TESS_EXPORT const char* tio_GetEncryptionStateStr(unsigned char state);
TESS_EXPORT const char* tio_GetEncryptionMethodStr(unsigned char method);
TESS_EXPORT void tio_dumpstatus(int fd);
// Locking, reservation and release do nothing and answer 0.
TESS_EXPORT int tio_lock(...);
TESS_EXPORT int tio_unlock(...);
TESS_EXPORT int tio_lock_path(...);
TESS_EXPORT int tio_unlock_path(...);
TESS_EXPORT int tio_reserve(...);
TESS_EXPORT int tio_release(...);
}
