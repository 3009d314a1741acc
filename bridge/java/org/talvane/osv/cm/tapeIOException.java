package org.talvane.osv.cm;

/** A failure of the tape layer, with the system's error number. */
public class tapeIOException extends RuntimeException {
    public final int errno;

    public tapeIOException(int errno) {
        super("tape I/O failed (errno " + errno + ")");
        this.errno = errno;
    }
}
