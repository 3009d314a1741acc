package org.talvane.tests;

import java.io.File;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import org.talvane.osv.cm.cmBase;

/** The small natives of cmBase. */
public class UtilTest {
    public static void main(String[] args) throws Exception {
        cmBase b = new cmBase();
        Check.equal("", b.getEnv("NO_SUCH"), "an unset setting is empty");
        Check.equal(System.getenv("PATH"), b.getEnv("PATH"), "a setting");
        Check.equal(1, b.LE(), "LE");

        // The secure hash as ms_sha_pi gives it (the standard SHA-0 test values).
        Check.bytes("01 64 B8 A9 14 CD 2A 5E 74 C4 F7 FF 08 2C 4D 97 F1 ED F8 80", b.hash("abc"), "hash of abc");
        Check.equal(20, b.hash(null).length, "a null text hashes as empty");
        Check.equal(Check.hex(b.hash("")), Check.hex(b.hash(null)), "null and empty");
        // Every byte counts, also past 32767.
        String big = "a".repeat(40000);
        Check.that(!Check.hex(b.hash(big)).equals(Check.hex(b.hash(big.substring(0, 32768)))), "a long text is hashed whole");

        // The scrambling of password members, undone.
        char[] cipher = {0xA6, 0xE7, 0x17, 0x8C, 0x28, 0x0A};
        Check.equal("secret", b.decryptPassword("alice", cipher), "decryptPassword");
        Check.equal(null, b.decryptPassword("", cipher), "no key");
        Check.equal(null, b.decryptPassword("alice", new char[0]), "no bytes");
        char[] longer = new char[300];
        Check.that(b.decryptPassword("alice", longer) != null, "a long array is decoded within its bytes");

        // Dump files.
        File dir = Files.createTempDirectory("util").toFile();
        String missing = dir + "/no/such/dump.txt";
        FileNotFoundException fnf = Check.raises(FileNotFoundException.class, () -> b.nativeDump(missing, "x"), "dump into a missing folder");
        if (fnf != null) Check.equal(missing, fnf.getMessage(), "the message is the path");
        String dump = dir + "/dump.txt";
        b.nativeDump(dump, "hello\u00e9");
        Check.equal("hello\u00e9", b.nativeRead(dump), "dump and read back");
        Files.write(new File(dir, "zero").toPath(), new byte[] {'a', 'b', 0, 'c', 'd'});
        Check.equal("ab", b.nativeRead(dir + "/zero"), "read stops at a zero byte");
        Check.raises(FileNotFoundException.class, () -> b.nativeRead(missing), "read of a missing file");

        // The device command: both commands written at offset 0, the reply read from 0.
        File device = new File(dir, "device");
        Files.write(device.toPath(), new byte[0]);
        Check.equal("SECOND", b.XMLCommand(device.getPath(), "FIRST-LONGER", "SECOND").substring(0, 6), "reply");
        Check.equal("SECONDLONGER", new String(Files.readAllBytes(device.toPath()), StandardCharsets.UTF_8), "the device's bytes");
        Check.raises(IOException.class, () -> b.XMLCommand(missing, "a", "b"), "an unopenable device");
        byte[] full = new byte[70000];
        java.util.Arrays.fill(full, (byte) 'x');
        Files.write(device.toPath(), full);
        Check.equal(65535, b.XMLCommand(device.getPath(), "", "").length(), "a full reply is ended");
        for (File f : dir.listFiles()) f.delete();
        dir.delete();
        Check.finish();
    }
}
