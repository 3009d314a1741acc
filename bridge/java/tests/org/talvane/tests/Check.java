package org.talvane.tests;

import java.util.ArrayList;
import java.util.List;

/** A small test harness: named checks, a closing "N passed, N failed" line, exit 1 on failure. */
public final class Check {
    private static int passed, failed;
    private static final List<String> failures = new ArrayList<>();

    public static void that(boolean ok, String what) {
        if (ok) passed++;
        else {
            failed++;
            failures.add(what);
            System.out.println("FAILED: " + what);
        }
    }

    public static void equal(Object want, Object got, String what) {
        that(java.util.Objects.equals(want, got), what + ": want <" + want + "> got <" + got + ">");
    }

    public static void bytes(String wantHex, byte[] got, String what) {
        equal(wantHex, hex(got), what);
    }

    public static String hex(byte[] b) {
        if (b == null) return "null";
        StringBuilder s = new StringBuilder();
        for (int i = 0; i < b.length; i++) s.append(i == 0 ? "" : " ").append(String.format("%02X", b[i] & 0xFF));
        return s.toString();
    }

    public static byte[] unhex(String s) {
        String[] parts = s.trim().split("\\s+");
        byte[] out = new byte[parts.length];
        for (int i = 0; i < parts.length; i++) out[i] = (byte) Integer.parseInt(parts[i], 16);
        return out;
    }

    public interface Body { void run() throws Exception; }

    /** Runs a body that must throw an exception of the class; returns it. */
    public static <T extends Throwable> T raises(Class<T> cls, Body body, String what) {
        try {
            body.run();
            that(false, what + ": nothing raised");
        } catch (Throwable t) {
            if (cls.isInstance(t)) {
                passed++;
                return cls.cast(t);
            }
            that(false, what + ": raised " + t);
        }
        return null;
    }

    public static void finish() {
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
