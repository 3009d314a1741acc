// The tape layer (see ms_tapio.h).
#include "bridge/tape/ms_tapio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mtio.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/runtime/ms_common.h"
#include "bridge/runtime/ms_rest.h"
#include "bridge/runtime/qrnmsg.h"
#include "bridge/tape/ms_tapio_sim.h"
#include "bridge/tape/tio_seam.h"
#include "bridge/tesscomm/tesscomm.h"

namespace tio {
namespace {
int systemFstat(int fd, struct stat* status) { return ::fstat(fd, status); }
// The system's ioctl is variadic; this fixed three-argument form can be stored as a plain function
// pointer beside fstat.
int systemIoctl(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }
}  // namespace
SystemCalls systemCalls() { return SystemCalls{systemFstat, systemIoctl}; }
// Replaceable at run time. The fstat and ioctl calls of this layer go through it, while open,
// close, read, write and fcntl reach the system directly.
SystemCalls calls = systemCalls();
}  // namespace tio

short tio_bsd = 1;
const char tio_mod[] = "TIO";
// Stands in for the path in messages, since most calls know just a descriptor.
const char tio_null[] = "<NULL>";
const char tio_str_rewind[] = "rewind";
const char tio_str_unload[] = "unload";
const char tio_str_fsf[] = "fsf";
const char tio_str_bsf[] = "bsf";
const char tio_str_fsr[] = "fsr";
const char tio_str_bsr[] = "bsr";
const char tio_str_wfm[] = "wfm";
const char tio_str_iocget[] = "mtiocget";
const char tio_str_set_variable_length_block_mode[] = "tio_set_variable_length_mode";
const char tio_str_getEncryptionStatus[] = "Get Encryption Status";
const char tio_str_setEncryptionStatus[] = "Set Encryption Status";
const char tio_str_setEncryptionKey[] = "Set Encryption Key";
const char tio_str_access_denied[] = "Access denied";
const char tio_str_physical_io_error[] = "Physical I/O error";
const char tio_str_set_no_compress_mode[] = "tio_set_no_compress_mode";
const char tio_str_set_compress_mode[] = "tio_set_compress_mode";
const char tio_str_is_tape_write_protected[] = "tio_is_tape_write_protected";
const char tio_str_set_tape_media_information[] = "SET_TAPE_MEDIA_INFORMATION";
const char tio_str_set_tape_drive_information[] = "SET_TAPE_DRIVE_INFORMATION";
const char tio_str_get_tape_drive_information[] = "GET_TAPE_DRIVE_INFORMATION";
const char tio_str_get_tape_media_information[] = "GET_TAPE_MEDIA_INFORMATION";
const char tio_str_set_no_wfm_at_close[] = "tio_set_no_wfm_at_close";
const char tio_str_modfm_nofm[] = "MTIOC_MODFM_NOFM";
const char tio_str_early_warning[] = "DETECTED EARLY WARNING AREA NON FATAL";
const char tio_str_end_of_tape[] = "HIT END OF TAPE";
const char tio_str_fatal_error[] = "FATAL_ERROR";
const char tio_str_block_size_mismatch[] = "BLOCK SIZE MISMATCH";
const char tio_str_file_mark[] = "HIT FILE MARK";
const char tio_str_sequential_write[] = "SEQUENTIAL_WRITE";
const char tio_str_sequential_read[] = "SEQUENTIAL_READ";
const char tio_str_logical_device_mount[] = "LOGICAL_DEVICE_MOUNT";
const char tio_str_change_blocksize[] = "Change Blocksize";
const char tio_str_device_release[] = "DeviceRelease";
const char tio_str_logical_device_dismount[] = "LOGICAL_DEVICE_DISMOUNT";
const char tio_str_device_unlock[] = "DeviceUnlock";
const char tio_str_reserve_device[] = "ReserveDevice";
const char tio_str_return_device_info[] = "RETURN_DEVICE_INFO";

namespace {

// The IBM Atape requests the layer uses.
constexpr unsigned long kAtapeQueryParameters = 0x80587a31;  // read, 'z', 0x31, 88 bytes
constexpr unsigned long kAtapeSetParameters = 0x40587a30;    // write, 'z', 0x30, 88 bytes
constexpr unsigned long kAtapeEncryptionStatus = 0x80104330;  // read, 'C', 0x30, 16 bytes
constexpr unsigned long kAtapeSetEncryption = 0xC0104331;     // read-write, 'C', 0x31, 16 bytes
constexpr unsigned long kAtapeSetDataKey = 0xC06C4332;        // read-write, 'C', 0x32, 108 bytes
constexpr unsigned long kAtapeRequestSense = 0xC1447A35;      // read-write, 'z', 0x35, 324 bytes
// This and kWriteProtected are bits of mt_gstat, tested in tio_status.
constexpr unsigned kBeginningOfTape = 0x40000000;
constexpr unsigned kWriteProtected = 0x04000000;

// Reports the system error of a failure, keeping errno for the caller.
void syserr(int error, int job = 0) {
  // Printing may itself change errno, so it is set again afterwards.
  msg_print_syserr(error, tio_mod, job);
  errno = error;
}

// The ioctl check: 0 for success and for a device that lacks the operation (ENOTTY); else the
// failure is reported and returned.
int check_ioctl_rc(int rc, int fd, const char* operation) {
  if (rc == 0) return 0;
  // Taken before any message is printed, because msg_print could overwrite it.
  int error = errno;
  // The caller gets 0 here although errno stays ENOTTY. Code that needs the result of the ioctl
  // cannot rely on the 0 alone: the output buffer may never have been filled.
  if (error == ENOTTY) {
    if (vhdebug) msg_print(1058, tio_mod, 0);
    errno = error;
    return 0;
  }
  msg_print(1057, tio_mod, varn_common_jobid, operation, fd, rc);
  syserr(error, varn_common_jobid);
  return rc;
}

int tapeOp(int fd, short operation, int count) {
  struct mtop op;
  op.mt_op = operation;
  op.mt_count = count;
  return tio::calls.ioctl(fd, MTIOCTOP, &op);
}

// The shared pattern of the positioning calls.
int position(int fd, short operation, int count, const char* text, int (*simulated)(int, int), bool checked = true) {
  // The tape test comes first, so a drive whose descriptor also carries O_NONBLOCK still gets the
  // ioctl and not the simulated form.
  if (tio_is_tape(fd) == 1) {
    int rc = tapeOp(fd, operation, count);
    if (checked) return check_ioctl_rc(rc, fd, text);
    // Reached from tio_fsr, which passes checked as false: here ENOTTY is reported and returned
    // like other errors instead of becoming 0.
    if (rc != 0) {
      int error = errno;
      msg_print(1057, tio_mod, varn_common_jobid, text, fd, rc);
      syserr(error, varn_common_jobid);
    }
    return rc;
  }
  if (tio_is_vjb(fd)) return simulated(fd, count);
  if (vhdebug) msg_print(1058, tio_mod, 0);
  return 0;
}

// Rewind and unload take no count; these two adapters drop it to fit the signature that position
// expects.
int simRewind(int fd, int) { return tio_sim_rewind(fd); }
int simUnload(int fd, int) { return tio_sim_unload(fd); }

// The encryption calls end here for a descriptor that is not a tape. Positioning lets such a
// descriptor pass with 0, but a caller must not believe that encryption was switched on, so this
// fails with ENOTTY.
int notATape() {
  errno = ENOTTY;
  msg_print(1058, tio_mod, 0);
  syserr(ENOTTY);
  return -1;
}

void atapeSettings(int fd) {
  char value[256];
  // A result of 0 from cm_getenv is taken to mean that the variable is there; the whole adjustment
  // is then skipped.
  if (cm_getenv("VHNOATAPESETTING", value) == 0) return;
  unsigned char parameters[88] = {0};
  // A driver that does not answer the Atape query is left as it is, without a message. When it
  // answers, the block goes back with a few bytes changed, so the other parameters keep the
  // drive's current values.
  if (tio::calls.ioctl(fd, kAtapeQueryParameters, parameters) != 0) return;
  std::memset(parameters, 0, 4);  // block size 0: variable
  parameters[20] = 0;
  parameters[17] = 1;
  parameters[18] = 1;
  if (cm_getenv("VHNOHWCOMPRESS", value) == 0) {
    msg_print(1279, tio_mod, 0, value);
    // Byte 18 was set to 1 just above; VHNOHWCOMPRESS turns it back to 0 before the block is sent.
    parameters[18] = 0;
  }
  int rc = tio::calls.ioctl(fd, kAtapeSetParameters, parameters);
  if (rc == 0) {
    msg_print(1279, tio_mod, 0, "IBM Atape parameters setting succeeds.");
  } else {
    // A failure is reported but not returned, so tio_opendev still hands out the descriptor.
    int error = errno;
    msg_print(1057, tio_mod, 0, "IBM Atape parameters setting fails:", fd, rc);
    syserr(error);
  }
}

}  // namespace

int tio_is_tape(int fd) {
  struct stat st;
  if (tio::calls.fstat(fd, &st) != 0) {
    int error = errno;
    msg_print(1027, tio_mod, 0, tio_null, -1);
    syserr(error);
    return -1;
  }
  // The right-hand side is the function-like macro from sys/sysmacros.h. The variable may share
  // its name because the macro expands only when a parenthesis follows.
  unsigned major = major(st.st_rdev);
  // These majors are settled without asking the driver; other descriptors are probed with
  // MTIOCGET.
  if (major == 9 || major == 12 || major == 27) return 1;
  if (vhdebug > 0) ms_msg_debug("tio_is_tape: Testing mt_type for fd(%d)", fd);
  struct mtget status{};
  // A refused probe just means "not a tape", so errno is put back. Otherwise a harmless call on a
  // plain file would leave ENOTTY behind.
  int saved = errno;
  if (tio::calls.ioctl(fd, MTIOCGET, &status) != 0) {
    errno = saved;
    return 0;
  }
  if (vhdebug > 0) ms_msg_debug("tio_is_tape: The value of mt_type is %d", static_cast<int>(status.mt_type));
  // A driver that answers but reports type 0 counts as no tape.
  return status.mt_type != 0 ? 1 : 0;
}

int tio_is_vjb(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  // The test against -1 is needed because -1 has every bit set and would look like O_NONBLOCK.
  return flags != -1 && (flags & O_NONBLOCK) ? 1 : 0;
}

int tio_opendirdev(const char* path, short read_only) {
  DIR* dir = path ? ::opendir(path) : nullptr;
  std::string device;
  if (dir) {
    // Skips "." and ".." along with hidden files. The order of readdir is not sorted, so a
    // directory should hold one visible entry: with "vol1" in /t the device is /t/vol1.
    while (struct dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') {
        device = std::string(path) + "/" + entry->d_name;
        break;
      }
  }
  // Saved before closedir, which may change errno.
  int error = errno;
  if (dir) ::closedir(dir);
  if (device.empty()) {
    msg_print(1020, tio_mod, 0, path ? path : tio_null);
    // Reaching the end of a directory sets no errno, so an opened directory without a usable entry
    // is reported as ENOENT.
    syserr(dir ? ENOENT : error);
    return -1;
  }
  // O_NONBLOCK is the mark that tio_is_vjb looks for later. Without it the file would count as
  // plain and positioning would silently do nothing.
  int fd = ::open(device.c_str(), O_NONBLOCK | (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    msg_print(1021, tio_mod, 0, device.c_str(), fd);
    syserr(error);
    return -1;
  }
  return fd;
}

int tio_opendev(const char* path, short read_only) {
  ms_gen_stat_rec record;
  if (ms_varn_stat(path, &record) == 201) {
    int error = errno;
    msg_print(1027, tio_mod, 0, path ? path : tio_null, 201);
    errno = error;
    return -1;
  }
  // The directory route returns at once, without the rewind and block setup below.
  if (record.mode & 0x4) return tio_opendirdev(path, read_only);
  // Both halves of the size are compared, so a large file whose low half happens to be 1 is not
  // refused.
  if (record.size.low == 1 && record.size.high == 0) {
    std::printf("tio_opendev : one byte file ( %s ) regard as temp cannot open\n", path);
    return -1;
  }
  // O_NONBLOCK is left out on purpose of the flags: a plain file opened here must not be taken for
  // a simulated tape.
  int flags = (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  int fd = ::open(path, flags);
  if (fd < 0) {
    int error = errno;
    msg_print(1021, tio_mod, 0, path, fd);
    syserr(error);
    return -1;
  }
  if (tio_rewind(fd) < 0) {
    // Closing can change errno, so the rewind's error is kept across it.
    int error = errno;
    tio_closedev(fd);
    errno = error;
    return -1;
  }
  if (tio_is_tape(fd) == 1) {
    // Block size 0 selects variable blocks, where the length of each write sets the size of its
    // block. A failure is only logged and the open goes on.
    int rc = tapeOp(fd, MTSETBLK, 0);
    if (rc != 0) {
      int error = errno;
      msg_print(1057, tio_mod, 0, tio_str_set_variable_length_block_mode, fd, rc);
      syserr(error);
      msg_print(1279, tio_mod, 0, "Failed to SetBlk to 0");
    } else {
      msg_print(1279, tio_mod, 0, "Success on SetBlk to 0");
    }
    // Only the presence of SA_ENABLE_BLKLIMS counts, not its value.
    if (std::getenv("SA_ENABLE_BLKLIMS") == nullptr) {
      rc = tapeOp(fd, MTSETDRVBUFFER, 0x10000200);  // MT_ST_BOOLEANS with MT_ST_NO_BLKLIMS alone
      msg_print(1279, tio_mod, 0, rc == 0 ? "MT_ST_NO_BLKLIMS set successfully" : "Failed to set MT_ST_NO_BLKLIMS");
      // The driver takes the setting at the next open.
      ::close(fd);
      // The same flags are used, but the descriptor may have another number; the old one must not
      // be used after this.
      fd = ::open(path, flags);
      if (fd < 0) {
        int error = errno;
        msg_print(1021, tio_mod, 0, path, fd);
        syserr(error);
        return -1;
      }
    }
  }
  if (tio_is_tape(fd) != 1) return fd;
  // Runs last, so the parameters go to the descriptor that the caller receives and not to one
  // closed above.
  atapeSettings(fd);
  return fd;
}

int tio_closedev(int fd) {
  int rc = ::close(fd);
  if (rc != 0) {
    int error = errno;
    msg_print(1026, tio_mod, 0, tio_null, rc);
    syserr(error);
    return -1;
  }
  return 0;
}

// Unlike positioning, this does not turn to the tio_sim_ forms: bytes come straight from the
// descriptor. A negative size is read as 0, and a read broken off by a signal is repeated.
int tio_readtape(int fd, void* buffer, int size) {
  if (vhdebug > 1) msg_print(1070, tio_mod, 0, buffer, size, fd);
  ssize_t n;
  do n = ::read(fd, buffer, static_cast<size_t>(size < 0 ? 0 : size));
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    int error = errno;
    msg_print(1025, tio_mod, varn_common_jobid, tio_null, static_cast<int>(n));
    syserr(error, varn_common_jobid);
    tio_dumpstatus(fd);
    // Set again so that the status dump cannot disturb the error the caller sees.
    errno = error;
    return -1;
  }
  // On a drive a count of 0 means a file mark. With tio_bsd at 0 the tape is also spaced forward
  // one file, and the read fails if that does; with the initial 1 the 0 is simply returned.
  if (n == 0 && tio_bsd == 0 && tio_fsf(fd, 1) != 0) return -1;
  if (vhdebug) msg_print(1059, tio_mod, 0, fd, size, static_cast<int>(n), static_cast<int>(n));
  return static_cast<int>(n);
}

int tio_writetape(int fd, const void* data, int length) {
  if (vhdebug > 1) msg_print(1070, tio_mod, 0, data, length, fd);
  ssize_t n;
  do n = ::write(fd, data, static_cast<size_t>(length < 0 ? 0 : length));
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    int error = errno;
    msg_print(1024, tio_mod, varn_common_jobid, tio_null, static_cast<int>(n));
    syserr(error, varn_common_jobid);
    return -1;
  }
  if (vhdebug) msg_print(1061, tio_mod, 0, fd, length, static_cast<int>(n), static_cast<int>(n));
  // A short count is returned as it is. On a drive one write makes one block, so writing the
  // remainder here would start a second block.
  return static_cast<int>(n);
}

int tio_writefilemark(int fd, int count) { return position(fd, MTWEOF, count, tio_str_wfm, tio_sim_writefilemark); }
int tio_fsf(int fd, int count) { return position(fd, MTFSF, count, tio_str_fsf, tio_sim_fsf); }
int tio_bsf(int fd, int count) { return position(fd, MTBSF, count, tio_str_bsf, tio_sim_bsf); }
int tio_fsr(int fd, int count) { return position(fd, MTFSR, count, tio_str_fsr, tio_sim_fsr, false); }
int tio_bsr(int fd, int count) { return position(fd, MTBSR, count, tio_str_bsr, tio_sim_bsr); }
int tio_rewind(int fd) { return position(fd, MTREW, 1, tio_str_rewind, simRewind); }
// The simulated form ends by closing fd, so the caller must not use or close it again. On a drive
// the descriptor stays open and still has to be closed.
int tio_unload(int fd) { return position(fd, MTOFFL, 1, tio_str_unload, simUnload); }

int tio_status(int fd, tio_status_rec* status) {
  // The simulated form answers 0 without filling the record, so status holds drive data only for a
  // real tape.
  if (tio_is_tape(fd) != 1) return tio_sim_status(fd, status);
  struct mtget drive{};
  int rc = tio::calls.ioctl(fd, MTIOCGET, &drive);
  if (rc != 0) {
    int error = errno;
    msg_print(1057, tio_mod, 0, tio_str_iocget, fd, rc);
    syserr(error);
    return rc;
  }
  // Cleared only after the ioctl succeeded; on failure the caller's record is untouched.
  std::memset(status, 0, sizeof *status);
  if (vhdebug > 2) {
    char text[256];
    std::snprintf(text, sizeof text, "Tape Status: type(%d) resid(%ld) erreg(%d) fileno(%ld) blkno(%ld)",
                  static_cast<int>(drive.mt_type), static_cast<long>(drive.mt_resid), static_cast<int>(drive.mt_erreg),
                  static_cast<long>(drive.mt_fileno), static_cast<long>(drive.mt_blkno));
    msg_print(1279, tio_mod, 0, text);
  }
  unsigned long general = static_cast<unsigned long>(drive.mt_gstat);
  if (general & kBeginningOfTape) status->flags |= 1;
  // Kept apart from flags because flags is rebuilt below at file 0, block 0: a write-protected
  // tape there ends with 1 | 4 = 5.
  bool protectedTape = (general & kWriteProtected) != 0;
  if (protectedTape) status->flags |= 4;
  // The driver gives -1 when it does not know the position, and that passes through unchanged.
  status->file = static_cast<int>(drive.mt_fileno);
  status->block = static_cast<int>(drive.mt_blkno);
  // At file 0, block 0 the tape is at its beginning, whatever the drive says; the write-protect
  // bit still tells whether the tape may be written.
  if (status->file == 0 && status->block == 0) status->flags = static_cast<short>(1 | (protectedTape ? 4 : 0));
  status->code = 28;
  return 0;
}

const char* tio_GetEncryptionStateStr(unsigned char state) {
  switch (state) {
    case 0: return "Encryption State Off";
    case 1: return "Encryption State On";
    default: return "Encryption State NA";
  }
}

const char* tio_GetEncryptionMethodStr(unsigned char method) {
  switch (method) {
    case 0: return "Encryption Method None";
    case 1: return "Encryption Method Library";
    case 2: return "Encryption Method System";
    case 3: return "Encryption Method Application";
    case 4: return "Encryption Method Custom";
    default: return "Encryption Method Unknown";
  }
}

int tio_GetRequestSense(int fd) {
  unsigned char sense[324] = {0};
  int rc = tio::calls.ioctl(fd, kAtapeRequestSense, sense);
  if (rc == 0)
    ms_msg_error("sense key(%hd) asc(%d) ascq(%d)", static_cast<short>(sense[3] & 0x0F), sense[13], sense[14]);
  return rc;
}

int tio_getEncryptionStatus(int fd, unsigned char* method, unsigned char* state) {
  if (vhdebug) msg_print(1279, tio_mod, 0, "tio_getEncryptionStatus");
  if (tio_is_tape(fd) != 1) return notATape();
  unsigned char block[16] = {0};
  int rc = tio::calls.ioctl(fd, kAtapeEncryptionStatus, block);
  if (rc == 0) {
    // Either pointer may be null. Both outputs stay untouched when the ioctl fails, even for
    // ENOTTY, where the call still answers 0, so callers should set them beforehand.
    if (method) *method = block[1];
    if (state) *state = block[2];
  } else {
    // check_ioctl_rc reads errno below, and the sense request in between may change it.
    int error = errno;
    tio_GetRequestSense(fd);
    errno = error;
  }
  return check_ioctl_rc(rc, fd, tio_str_getEncryptionStatus);
}

int tio_setEncryptionStatus(int fd, unsigned char state) {
  ms_msg_info("tio_setEncryptionStatus(%s)", tio_GetEncryptionStateStr(state));
  if (tio_is_tape(fd) != 1) return notATape();
  // The current block is read first and sent back with byte 2 changed, which keeps the drive's
  // other settings.
  unsigned char block[16] = {0};
  int rc = tio::calls.ioctl(fd, kAtapeEncryptionStatus, block);
  if (check_ioctl_rc(rc, fd, tio_str_getEncryptionStatus) != 0) return rc;
  // Only method 3, application, lets this call set the state. It also stops a drive that lacks the
  // query: ENOTTY passes the check above with the block still zero, so the method reads as 0.
  if (block[1] != 3) {
    ms_msg_error("Encryption Method setting is in <%s>, it should be in METHOD_APPLICATION",
                 tio_GetEncryptionMethodStr(block[1]));
    return -1;
  }
  block[2] = state;
  rc = tio::calls.ioctl(fd, kAtapeSetEncryption, block);
  if (rc != 0) {
    int error = errno;
    tio_GetRequestSense(fd);
    errno = error;
  }
  return check_ioctl_rc(rc, fd, tio_str_setEncryptionStatus);
}

int tio_setEncryptionKey(int fd, const unsigned char* key) {
  if (vhdebug > 2) ms_msg_debug("tio_setEncryptionKey");
  if (tio_is_tape(fd) != 1) return notATape();
  unsigned char block[108] = {0};
  // Exactly 32 bytes are copied, into bytes 28 to 59, so key must point to at least that many;
  // there is no null check. The rest of the block stays zero.
  std::memcpy(block + 28, key, 32);
  int rc = tio::calls.ioctl(fd, kAtapeSetDataKey, block);
  if (rc != 0) {
    int error = errno;
    tio_GetRequestSense(fd);
    errno = error;
  }
  return check_ioctl_rc(rc, fd, tio_str_setEncryptionKey);
}

void tio_dumpstatus(int) {}
// The ellipsis accepts whatever arguments a caller passes, and none is read.
int tio_lock(...) { return 0; }
int tio_unlock(...) { return 0; }
int tio_lock_path(...) { return 0; }
int tio_unlock_path(...) { return 0; }
int tio_reserve(...) { return 0; }
int tio_release(...) { return 0; }
