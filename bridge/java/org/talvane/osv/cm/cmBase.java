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
}
