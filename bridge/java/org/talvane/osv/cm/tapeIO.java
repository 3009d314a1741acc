package org.talvane.osv.cm;

/** One tape device, simulated tape (a directory) or plain file, through the native tape layer. */
public class tapeIO {
    static {
        System.loadLibrary("tessjni");
    }

    /** The device's descriptor; -1 when none is open. */
    public int fd = -1;

    public native void open(String path, boolean readOnly);
    public native void close();
    /** One block of at most size bytes, in an array of size bytes (zero past the block). */
    public native byte[] read(int size);
    public native void write(byte[] data);
    public native void writeMark(int count);
    public native void fsf(int count);
    public native void bsf(int count);
    public native void fsr(int count);
    public native void bsr(int count);
    public native void rewind();
    public native void unload();
    public native boolean isTape();
    public native void dump();
}
