package org.talvane.tests;

import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import org.talvane.osv.util.Sorter;

/** The Sorter against talvane, GNU sort and a C caller's statistics, on generated lines. */
public class SorterTest {
    static String run(List<String> command, Path dir, String stdin) throws Exception {
        ProcessBuilder pb = new ProcessBuilder(command).directory(dir.toFile()).redirectErrorStream(true);
        Process p = pb.start();
        if (stdin != null) p.getOutputStream().write(stdin.getBytes());
        p.getOutputStream().close();
        String out = new String(p.getInputStream().readAllBytes());
        p.waitFor();
        return out;
    }

    public static void main(String[] args) throws Exception {
        Path dir = Files.createTempDirectory("sorter");
        Random random = new Random(73);
        StringBuilder data = new StringBuilder();
        String[] cities = {"Osaka     ", "Uppsala   ", "Lima      ", "Quito     ", "Oslo      ", "Accra     "};
        for (int i = 0; i < 200000; i++) {
            StringBuilder name = new StringBuilder();
            for (int k = 0; k < 12; k++) name.append((char) ('a' + random.nextInt(6)));
            data.append(name).append(cities[random.nextInt(cities.length)]).append('\n');
        }
        Files.writeString(dir.resolve("in"), data.toString());
        String in = dir.resolve("in").toString(), out = dir.resolve("out").toString();
        String task = "/INFILE " + in + " STREAM LF /FIELDS name 1 CHARACTER 12, city 13 CHARACTER 10 "
            + "/KEYS city, name /OUTFILE " + out + " STREAM LF";
        Sorter sorter = new Sorter();
        Check.equal(0, sorter.vhsort(task), "sort status");
        Check.equal(0, sorter.errnum, "errnum after success");
        Check.equal("", sorter.errmsg, "errmsg after success");
        Check.equal("6.3" + " ".repeat(12), sorter.sstats.version, "version");
        byte[] ours = Files.readAllBytes(dir.resolve("out"));

        String talvaneOut = dir.resolve("talvane.out").toString();
        run(List.of(System.getenv("TALVANE_CMD")), dir, task.replace(out, talvaneOut) + "\n/END\n");
        Check.that(java.util.Arrays.equals(ours, Files.readAllBytes(Path.of(talvaneOut))), "output equals talvane's");
        List<String> sort = new ArrayList<>(List.of("env", "LC_ALL=C", "sort", "-s", "-k1.13,1.22", "-k1.1,1.12", in));
        Check.that(run(sort, dir, null).equals(new String(ours)), "output equals GNU sort's");

        String[] c = run(List.of(System.getenv("SORT_STATS"), task.replace(out, out + ".c")), dir, null).trim().split(" ");
        int[] mine = {sorter.sstats.inRec, sorter.sstats.procRec, sorter.sstats.outRec, sorter.sstats.inData,
            sorter.sstats.procData, sorter.sstats.outData, sorter.sstats.inLRL, sorter.sstats.procLRL,
            sorter.sstats.outLRL, sorter.sstats.inDeleted, sorter.sstats.outDeleted, sorter.sstats.workspace};
        Check.equal("0", c[0], "C caller's status");
        for (int i = 0; i < 12; i++) {
            if (i == 11) continue;  // the work space is the memory of that run
            Check.equal(Long.parseLong(c[i + 1]), (long) (mine[i] & 0xFFFFFFFFL), "counter " + i);
        }
        Check.equal(200000, sorter.sstats.inRec, "records read");

        // A missing input: the engine's status, error and message; the statistics untouched.
        Sorter failing = new Sorter();
        failing.sstats.inRec = 12345;
        int status = failing.vhsort("/INFILE " + dir.resolve("missing") + " STREAM LF /KEYS 1 CHARACTER 4 /OUTFILE "
            + dir.resolve("never") + " STREAM LF");
        Check.equal(-1, status, "missing input status");
        Check.equal(1012, failing.errnum, "missing input errnum");
        Check.that(failing.errmsg.length() > 0 && failing.errmsg.length() <= 1023, "missing input message: " + failing.errmsg);
        Check.equal(12345, failing.sstats.inRec, "statistics untouched");
        Check.that(!new File(dir.resolve("never").toString()).exists(), "no output made");

        // A join that would exchange records with its caller is refused before it runs, with the
        // numbered message (1883 a side the caller feeds, 1380 a target the caller fetches): status
        // -1, nothing written, the statistics untouched, and the next run goes ahead.
        Files.writeString(dir.resolve("side"), "aaaa1\nbbbb2\n");
        String side = dir.resolve("side") + " STREAM LF /JOINKEYS 1 CHARACTER 4 ";
        String[][] joins = {
            {"/INPROCEDURE /JOINKEYS 1 CHARACTER 4 /OUTFILE " + dir.resolve("j.out")
                + " STREAM LF /REFORMAT LEFTSIDE:1 4", "2883",
                "(JPUNSUP) inprocedure is not supported for a join"},
            {"/INFILE " + side + "/INFILE " + side + "/OUTPROCEDURE /REFORMAT LEFTSIDE:1 4", "2380",
                "(JTARGETUNSUPPORTED) only file targets are supported for a join"},
        };
        for (String[] join : joins) {
            Sorter refused = new Sorter();
            refused.sstats.inRec = 54321;
            Check.equal(-1, refused.vhsort(join[0]), "join status " + join[1]);
            Check.equal(Integer.parseInt(join[1]), refused.errnum, "join errnum " + join[1]);
            Check.that(refused.errmsg.contains(join[2]),
                "join message " + join[1] + ": " + refused.errmsg);
            Check.equal(54321, refused.sstats.inRec, "join statistics untouched " + join[1]);
        }
        Check.that(!new File(dir.resolve("j.out").toString()).exists(),
            "the refused join wrote nothing");
        Sorter joining = new Sorter();
        Check.equal(0, joining.vhsort("/INFILE " + side + "/INFILE " + side + "/OUTFILE "
            + dir.resolve("j2.out") + " STREAM LF /REFORMAT LEFTSIDE:1 5, RIGHTSIDE:5 1"),
            "a file join after them");
        Check.equal("aaaa11\nbbbb22\n", Files.readString(dir.resolve("j2.out")),
            "the file join's records");

        // Warning runs end their invocations: many of them in one JVM keep working.
        Files.writeString(dir.resolve("short"), "12345678  7\n1\n");
        String warned = "/INFILE " + dir.resolve("short") + " STREAM LF /FIELDS n 9 EN 3 /CONDITION c n EQ 7 "
            + "/INCLUDE c /OUTFILE " + dir.resolve("w.out") + " OVERWRITE STREAM LF";
        int first = new Sorter().vhsort(warned);
        System.out.println("warning run status " + first);
        boolean all = true;
        for (int i = 0; i < 1100 && all; i++) {
            Sorter s = new Sorter();
            int st = s.vhsort(warned);
            all = st == first && s.sstats.inRec == 2;
            if (!all) System.out.println("run " + i + ": " + st + " " + s.errnum + " " + s.errmsg);
        }
        Check.that(first == 100, "a warning run answers 100");
        Check.that(all, "1,100 warning runs in one JVM");
        Check.that(new Sorter().vhsort(task.replace(out, out + ".2")) == 0, "a sort after them");

        // Two threads, one failing and one succeeding: each reads its own run's error.
        Files.writeString(dir.resolve("tiny"), "bbbb\naaaa\n");
        final boolean[] wrong = {false, false};
        Thread failingThread = new Thread(() -> {
            for (int i = 0; i < 100; i++) {
                Sorter s = new Sorter();
                s.vhsort("/INFILE " + dir.resolve("missing") + " STREAM LF /KEYS 1 CHARACTER 4 /OUTFILE "
                    + dir.resolve("never") + " STREAM LF");
                if (s.errnum != 1012) wrong[0] = true;
            }
        });
        Thread succeedingThread = new Thread(() -> {
            for (int i = 0; i < 100; i++) {
                Sorter s = new Sorter();
                int st = s.vhsort("/INFILE " + dir.resolve("tiny") + " STREAM LF /KEYS 1 CHARACTER 4 /OUTFILE "
                    + dir.resolve("tiny.out") + " OVERWRITE STREAM LF");
                if (st != 0 || s.errnum != 0 || !s.errmsg.isEmpty()) wrong[1] = true;
            }
        });
        failingThread.start();
        succeedingThread.start();
        failingThread.join();
        succeedingThread.join();
        Check.that(!wrong[0], "the failing thread always reads its own error");
        Check.that(!wrong[1], "the succeeding thread never reads the other's error");
        for (File f : dir.toFile().listFiles()) f.delete();
        Check.that(dir.toFile().delete(), "the work folder is removed");
        Check.finish();
    }
}
