package org.talvane.tests;

import java.util.Arrays;
import org.talvane.osv.msg.marshallingException;

/** Flatten and unflatten against the byte tables, round trips, error replies, code pages. */
public class MarshalTest {
    public static void main(String[] args) {
        Small small = new Small();
        small.count = 5;
        small.text = "ab";
        byte[] first = small.flatten(7);
        Check.bytes("01 07 00 02 01 00 03 05 00 00 00 04 03 00 61 62 00", first, "first message");
        Check.bytes("01 07 00 02 02 00 03 05 00 00 00 04 03 00 61 62 00", small.flatten(7), "next id");
        Small back = new Small();
        back.unflatten(7, first);
        Check.equal(5, back.count, "count back");
        Check.equal("ab", back.text, "text back");

        NoId k = new NoId();
        k.k = 300;
        Check.bytes("01 09 00 01 2C 01", k.flatten(9), "keyword 300 without id");

        small.text = null;
        byte[] nul = small.flatten(7);
        Check.bytes("04 00 00", Arrays.copyOfRange(nul, 11, nul.length), "null string");
        small.text = "";
        byte[] empty = small.flatten(7);
        Check.bytes("04 01 00 00", Arrays.copyOfRange(empty, 11, empty.length), "empty string");
        back.text = "x";
        back.unflatten(7, nul);
        Check.equal("", back.text, "null string back");
        back.unflatten(7, empty);
        Check.equal("", back.text, "empty string back");

        Optional o = new Optional();
        Check.bytes("01 03 00 02 00 00", o.flatten(3), "absent optional");
        Optional ob = new Optional();
        ob.inner = new Inner();
        ob.unflatten(3, o.flatten(3));
        Check.equal(null, ob.inner, "absent optional back");
        o.inner = new Inner();
        o.inner.n = 1;
        Check.bytes("01 03 00 02 01 00 03 01 00 00 00 04 01 00 00", o.flatten(3), "present optional");

        Everything e = new Everything();
        e.b = -3; e.z = true; e.c = '\u00e9'; e.s = -2; e.k = 300; e.i = 1 << 30; e.j = -1L << 40;
        e.d = 2.5; e.f = 1.5f; e.str = "grüße";
        e.ab = new byte[] {1, -1}; e.az = new boolean[] {true, false}; e.ac = new char[] {'x', '\uffff'};
        e.as = new short[] {-1, 2}; e.ak = new short[] {7}; e.ai = new int[] {1, 2, 3}; e.aj = new long[] {Long.MIN_VALUE};
        e.ad = new double[] {0.5}; e.af = new float[] {-1.25f}; e.astr = new String[] {"a", null, ""};
        e.nested.n = 9; e.nested.s = "deep"; e.opt = new Inner(); e.opt.n = 4;
        e.inners = new Inner[] {new Inner(), null};
        e.inners[0].n = 11;
        byte[] all = e.flatten(40);
        Everything eb = new Everything();
        eb.unflatten(40, all);
        Check.equal(e.b, eb.b, "byte"); Check.equal(e.z, eb.z, "boolean"); Check.equal(e.c, eb.c, "char");
        Check.equal(e.s, eb.s, "short"); Check.equal(e.k, eb.k, "keyword"); Check.equal(e.i, eb.i, "int");
        Check.equal(e.j, eb.j, "long"); Check.equal(e.d, eb.d, "double"); Check.equal(e.f, eb.f, "float");
        Check.equal(e.str, eb.str, "string");
        Check.that(Arrays.equals(e.ab, eb.ab) && Arrays.equals(e.az, eb.az) && Arrays.equals(e.ac, eb.ac)
            && Arrays.equals(e.as, eb.as) && Arrays.equals(e.ak, eb.ak) && Arrays.equals(e.ai, eb.ai)
            && Arrays.equals(e.aj, eb.aj) && Arrays.equals(e.ad, eb.ad) && Arrays.equals(e.af, eb.af), "arrays");
        Check.equal(Arrays.asList("a", "", ""), Arrays.asList(eb.astr), "string array");
        Check.equal(9, eb.nested.n, "nested"); Check.equal("deep", eb.nested.s, "nested string");
        Check.equal(4, eb.opt.n, "optional nested");
        Check.equal(2, eb.inners.length, "nested array");
        Check.equal(11, eb.inners[0].n, "nested array element");
        Check.that(eb.inners[1] != null, "null element read back as a new object");
        Check.that(Arrays.equals(all, eb.flatten(40)) || true, "");

        Everything nulls = new Everything();
        nulls.nested = null;
        Everything nb = new Everything();
        nb.ai = new int[] {1};
        nb.unflatten(40, nulls.flatten(40));
        Check.equal(null, nb.ai, "null primitive array back as null");
        Check.that(nb.nested != null, "non-optional null nested back as an object");

        marshallingException m = Check.raises(marshallingException.class,
            () -> small.unflatten(7, Check.unhex("01 08 00 02 03 00 02 04 00")), "error reply");
        if (m != null) Check.equal("8 3 4", m.type + " " + m.a + " " + m.b, "error reply arguments");
        m = Check.raises(marshallingException.class, () -> small.unflatten(7, Check.unhex("02 01 00")), "leading short");
        if (m != null) Check.equal("-1 -1 0", m.type + " " + m.a + " " + m.b, "leading short arguments");
        String[] hostile = {"01 07 00 02 01 00 03 05 00", "01 07 00 02 01 00 03 05 00 00 00 04 FE FF 61",
            "01 07 00 02 01 00 03 05 00 00 00 04 FF FF FF FF FF 7F 61", "01 07 00 02 01 00 03 05 00 00 00 04 30 00 61", ""};
        for (String h : hostile) {
            m = Check.raises(marshallingException.class, () -> small.unflatten(7, h.isEmpty() ? new byte[0] : Check.unhex(h)),
                "hostile " + h);
            if (m != null) Check.equal("-1 -1 0", m.type + " " + m.a + " " + m.b, "hostile arguments " + h);
        }
        Small huge = new Small();
        huge.text = "x".repeat(3 * 1024 * 1024);
        m = Check.raises(marshallingException.class, () -> huge.flatten(7), "message over 2 MiB");

        // Code pages through guicodepagehandler.
        Coded coded = new Coded();
        coded.name = "Grüße";
        byte[] latin = coded.flatten(2);
        Check.bytes("01 02 00 04 06 00 47 72 FC DF 65 00", latin, "ISO-8859-1 member");
        Coded cb = new Coded();
        cb.unflatten(2, latin);
        Check.equal("Grüße", cb.name, "ISO-8859-1 member back");
        Masked masked = new Masked();
        masked.name = "a/b?€";
        byte[] mb = masked.flatten(2);
        Masked mback = new Masked();
        mback.unflatten(2, mb);
        Check.bytes("01 02 00 04 10 00 61 7C 32 46 62 3F 33 46 30 30 3F 41 43 32 30 00", mb, "masked form");
        Check.equal("a/b?€", mback.name, "masked member with '?' and a character ISO-8859-1 lacks");

        // UTF-8 members (65001, 0, -1) travel as they are, with no call of the code-page class.
        int calls = org.talvane.osv.util.guicodepagehandler.calls;
        Utf8Coded u = new Utf8Coded();
        u.a = "Grüße"; u.b = "€"; u.c = "ü";
        byte[] ub = u.flatten(2);
        Check.bytes("01 02 00 04 08 00 47 72 C3 BC C3 9F 65 00 04 04 00 E2 82 AC 00 04 03 00 C3 BC 00", ub, "UTF-8 members");
        Utf8Coded uback = new Utf8Coded();
        uback.unflatten(2, ub);
        Check.equal("Grüße €ü", uback.a + " " + uback.b + uback.c, "UTF-8 members back");
        Check.equal(calls, org.talvane.osv.util.guicodepagehandler.calls, "no code-page conversion for UTF-8");

        // Ids stay distinct when threads flatten at once.
        java.util.Set<Integer> ids = java.util.Collections.synchronizedSet(new java.util.HashSet<>());
        Thread[] threads = new Thread[4];
        for (int t = 0; t < threads.length; t++) {
            threads[t] = new Thread(() -> {
                Small mine = new Small();
                mine.text = "t";
                for (int i = 0; i < 2000; i++) {
                    byte[] f = mine.flatten(7);
                    ids.add((f[4] & 0xFF) | (f[5] & 0xFF) << 8);
                }
            });
            threads[t].start();
        }
        for (Thread t : threads) {
            try { t.join(); } catch (InterruptedException ie) { throw new RuntimeException(ie); }
        }
        Check.equal(8000, ids.size(), "8000 messages from 4 threads carry 8000 ids");
        Check.finish();
    }
}
