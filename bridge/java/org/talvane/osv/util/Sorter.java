package org.talvane.osv.util;

/** Runs one sort task text through the engine libtalvane. */
public class Sorter {
    static {
        System.loadLibrary("tessjni");
        initIDs();
    }

    public int errnum;
    public String errmsg = "";
    public SortStats sstats = new SortStats();

    private static native void initIDs();

    /** Runs the task: 0 on success, the engine's status otherwise, -1 when the text cannot be copied. */
    public native int vhsort(String task);
}
