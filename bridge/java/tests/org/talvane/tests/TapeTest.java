package org.talvane.tests;

import java.io.File;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.util.Arrays;
import org.talvane.osv.cm.tapeIO;
import org.talvane.osv.cm.tapeIOException;

/** tapeIO over plain files and simulated tapes. */
public class TapeTest {
    static final int ENOENT = 2, EBADF = 9, EINVAL = 22;

    public static void main(String[] args) throws Exception {
        File dir = Files.createTempDirectory("tape").toFile();
        tapeIO t = new tapeIO();
        t.fd = 77;
        tapeIOException e = Check.raises(tapeIOException.class, () -> t.open(dir + "/missing", false), "open of a missing path");
        if (e != null) Check.equal(ENOENT, e.errno, "errno of the failed open");
        Check.equal(77, t.fd, "fd keeps its value");

        // A plain file: blocks go straight through, positioning succeeds without effect.
        File plain = new File(dir, "plain");
        Files.write(plain.toPath(), new byte[] {'x', 'y'});
        t.open(plain.getPath(), false);
        Check.that(t.fd >= 0, "opened");
        Check.equal(false, t.isTape(), "a plain file is no tape");
        t.write("hello".getBytes());
        t.write(new byte[0]);
        t.fsr(1);
        t.fsf(1);
        t.writeMark(1);
        t.rewind();
        Check.bytes("00 00 00 00", t.read(4), "a plain file's rewind has no effect: at its end");
        t.close();
        t.open(plain.getPath(), true);
        Check.bytes("68 65 6C 6C 6F 00 00 00", t.read(8), "the block and zeros past it");
        e = Check.raises(tapeIOException.class, () -> t.read(-1), "a negative size");
        if (e != null) Check.equal(EINVAL, e.errno, "EINVAL");
        t.dump();
        t.close();
        Check.equal(-1, t.fd, "a closed tapeIO holds no descriptor");
        e = Check.raises(tapeIOException.class, () -> t.close(), "a second close");
        if (e != null) Check.equal(EBADF, e.errno, "EBADF");
        Check.equal(false, t.isTape(), "a closed descriptor is no tape");

        // A directory opens its first entry as a simulated tape: records ab, cde, a file mark, f.
        File vjb = new File(dir, "vjb");
        vjb.mkdir();
        ByteBuffer sim = ByteBuffer.allocate(62).order(ByteOrder.nativeOrder());
        for (String r : new String[] {"ab", "cde"}) sim.putInt(0).putInt(r.length()).put(r.getBytes()).putInt(0).putInt(r.length());
        sim.putInt(1).putInt(0);
        sim.putInt(0).putInt(1).put((byte) 'f').putInt(0).putInt(1);
        Files.write(new File(vjb, "tape0").toPath(), sim.array());
        tapeIO s = new tapeIO();
        s.open(vjb.getPath(), true);
        s.fsf(1);
        Check.bytes("00 00 00 00 01 00 00 00 66", s.read(9), "after fsf(1): the mark and byte of record f");
        s.rewind();
        s.fsr(2);
        Check.bytes("01 00 00 00 00 00 00 00", s.read(8), "after two records: the file mark");
        e = Check.raises(tapeIOException.class, () -> s.fsf(1), "no file mark ahead");
        s.unload();
        Check.equal(-1, s.fd, "an unloaded simulated tape holds no descriptor");
        Check.raises(tapeIOException.class, () -> s.close(), "unloading closed the simulated tape");

        // A one-byte file is taken for a temporary file and refused.
        File one = new File(dir, "one");
        Files.write(one.toPath(), new byte[] {1});
        Check.raises(tapeIOException.class, () -> new tapeIO().open(one.getPath(), true), "a one-byte file");
        for (File f : vjb.listFiles()) f.delete();
        for (File f : dir.listFiles()) f.delete();
        dir.delete();
        Check.finish();
    }
}
