package org.talvane.osv.util;

/** The counters of one sort run and the engine's version, filled by Sorter.vhsort. */
public class SortStats {
    public int inRec, procRec, outRec, inData, procData, outData;
    public int inLRL, procLRL, outLRL, inDeleted, outDeleted, workspace;
    public String version;
}
