package org.talvane.osv.cm;

/** One connection of the communication library, held in this object's fields. */
public class cmBase {
    static {
        System.loadLibrary("tessjni");
    }

    /** Seconds per readiness wait; -1 waits 3 seconds. */
    public static int wakeupValue = -1;

    public int socket = -1, errorState, localPort, peerPort, lastToken, versioninfo, max_sockets;
    public String peerIP, peerString, pkg_name, variant_name;

    /** Answers whether a pending wait is to end; never, unless a subclass says so. */
    public boolean cancel() {
        return false;
    }

    public native void init(String startup);
    public native String osvUnmask(String text);
    public native void closeConnection();
    public native String getCmHostAddr();
    public native String getCmHostName();
    public native String tessjnVersion();
    public native void sendRecord(byte[] record);
    public native void sendRecord(String record);
    public native String recvRecordS();
    public native byte[] recvRecord();
    public native void sendLogger(String host, byte[] datagram);
    public native void sendLoggerString(String host, String datagram);

    /** A setting of the communication library; "" when it is not set. */
    public native String getEnv(String name);
    /** The password scrambled with the key, one byte a char; null for no key or no bytes. */
    public native String decryptPassword(String key, char[] cipher);
    /** The 20-byte secure digest of the text's bytes. */
    public native byte[] hash(String text);
    public native int LE();
    public native void nativeDump(String path, String text) throws java.io.FileNotFoundException, java.io.IOException;
    public native String nativeRead(String path) throws java.io.FileNotFoundException, java.io.IOException;
    public native String XMLCommand(String device, String first, String second) throws java.io.IOException;
    /** Sends a file to the peer after the challenge; a tab in fourth brings the peer's output back. */
    public native void sendFile(String first, String path, String third, String fourth);
    /** Whether the peer has ended the connection; a record that arrived is kept for the next receive. */
    public native boolean isEOF();
}
