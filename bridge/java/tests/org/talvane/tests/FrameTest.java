package org.talvane.tests;

import org.talvane.osv.msg.msgBase;

/** Debug switches and missing fields leave no exception pending (checked by -Xcheck:jni). */
public class FrameTest {
    static class StaticDebug extends msgBase {
        public static int debug = 1;
        public static String[] _signature = {"I"};
        public static String[] _memberNames = {"v"};
        public static int isIdRequired = 1;
        public int v = 1;
    }

    public static void main(String[] args) {
        StaticDebug d = new StaticDebug();
        Check.bytes("01 01 00 03 01 00 00 00", d.flatten(1), "a message with a static debug switch");
        Small s = new Small();
        s.text = "z";
        Check.that(s.flatten(1) != null, "no debug field at all");
        Check.finish();
    }
}
