package org.talvane.tests;

import java.io.BufferedReader;
import java.io.File;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import org.talvane.osv.cm.cmBase;
import org.talvane.osv.cm.cmClient;
import org.talvane.osv.cm.cmException;
import org.talvane.osv.cm.cmServer;

/** sendFile to the fake receiver, isEOF and killPeer over the stand-in on 127.0.0.1. */
public class SendFileTest {
    static final String HOST = "127.0.0.1";
    static int services;

    /** The receiver program, started and ready, and its output once it ended. */
    static class Receiver {
        final Process process;
        final BufferedReader out;
        final String service = "filerecv" + (++services);
        final List<String> lines = new ArrayList<>();

        Receiver(String answer, String output, String... more) throws Exception {
            List<String> command = new ArrayList<>(List.of(System.getenv("SENDFILE_RECEIVER"), service, answer, output));
            command.addAll(Arrays.asList(more));
            process = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.INHERIT).start();
            out = new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8));
            Check.equal("ready", out.readLine(), "receiver ready");
        }

        cmClient connect() {
            cmClient c = new cmClient();
            c.connectReusable(HOST, service);
            return c;
        }

        String finish() throws Exception {
            for (String l; (l = out.readLine()) != null;) lines.add(l);
            process.waitFor();
            return String.join("\n", lines);
        }
    }

    public static void main(String[] args) throws Exception {
        new cmClient().init(null);
        File dir = Files.createTempDirectory("sendfile").toFile();
        // The announcement names the file by the text after its last backslash: a plain name here.
        File name = new File("name.txt");
        byte[] data = new byte[3 * 1024 * 1024 + 17];
        new Random(7).nextBytes(data);
        Files.write(name.toPath(), data);
        File got = new File(dir, "got");
        try {
            Receiver r = new Receiver("0", got.getPath());
            cmClient c = r.connect();
            c.sendFile("a", "name.txt", "c", "d");
            c.closeConnection();
            String out = r.finish();
            Check.that(out.contains("digest ok"), "the digest of secret and challenge: " + out);
            Check.that(out.contains("announce a;name.txt;" + data.length + ";c;d"), "the announcement: " + out);
            Check.that(Arrays.equals(data, Files.readAllBytes(got.toPath())), "the file's bytes arrive exactly");

            // A refusal: cmException with the answer, and no file bytes.
            r = new Receiver("17", got.getPath());
            cmClient refused = r.connect();
            cmException e = Check.raises(cmException.class, () -> refused.sendFile("a", "name.txt", "c", "d"), "refused");
            if (e != null) Check.equal(17, e.code, "the peer's answer");
            refused.closeConnection();
            Check.that(r.finish().contains("after refusal 0"), "no file bytes after a refusal: " + r.lines);

            // An empty file announces 0; a challenge beyond the old 203-byte room still verifies.
            Files.write(name.toPath(), new byte[0]);
            r = new Receiver("0", got.getPath(), "", "700");
            cmClient empty = r.connect();
            empty.sendFile("x", "name.txt", "y", "no tab");
            empty.closeConnection();
            String out2 = r.finish();
            Check.that(out2.contains("digest ok") && out2.contains("announce x;name.txt;0;y;no tab"), "empty file, long challenge: " + out2);
            Check.that(!new File("127.0.0.1.remoteout.log").exists(), "no tab: no remote log");

            // A tab in the fourth field: the peer's output goes to <address>.remoteout.log.
            File log = new File("127.0.0.1.remoteout.log");
            r = new Receiver("0", "-", "remote says hi\n");
            cmClient withLog = r.connect();
            withLog.sendFile("a", "name.txt", "c", "d\t1");
            withLog.closeConnection();
            r.finish();
            Check.equal("remote says hi\n", log.exists() ? new String(Files.readAllBytes(log.toPath()), StandardCharsets.UTF_8) : null, "the remote log");
            log.delete();
            r = new Receiver("0", "-", "");
            cmClient quiet = r.connect();
            quiet.sendFile("a", "name.txt", "c", "\t");
            quiet.closeConnection();
            r.finish();
            Check.that(!log.exists(), "an empty remote log is removed");

            // A link planted under the log's name is not followed.
            File target = new File(dir, "target");
            Files.createSymbolicLink(log.toPath(), target.toPath());
            r = new Receiver("0", "-", "x");
            cmClient planted = r.connect();
            e = Check.raises(cmException.class, () -> planted.sendFile("a", "name.txt", "c", "\t"), "a planted link");
            if (e != null) Check.equal(40, e.code, "ELOOP");
            planted.closeConnection();
            r.finish();
            Check.that(!target.exists(), "nothing written through the link");
            log.delete();

            // A missing file.
            e = Check.raises(cmException.class, () -> new cmClient().sendFile("a", dir + "/none", "c", "d"), "a missing file");
            if (e != null) Check.equal(2, e.code, "ENOENT");
        } finally {
            name.delete();
            got.delete();
            new File("127.0.0.1.remoteout.log").delete();
            for (File f : dir.listFiles()) f.delete();
            dir.delete();
        }

        // isEOF: a record that arrived is kept for the next receive; a closed peer is the end.
        cmServer server = new cmServer();
        server.reusableServer("eofsvc");
        cmClient client = new cmClient();
        Thread t = new Thread(() -> client.connectReusable(HOST, "eofsvc"));
        t.start();
        int h = server.accept();
        t.join();
        cmBase conn = new cmBase();
        conn.socket = h;
        client.sendRecord("first");
        Check.equal(false, conn.isEOF(), "a live connection");
        Check.equal(false, conn.isEOF(), "still live, the record still kept");
        client.sendRecord("second");
        Check.equal("first", conn.recvRecordS(), "the probe's record comes first");
        Check.equal("second", new String(conn.recvRecord(), StandardCharsets.UTF_8), "then the next");

        // killPeer: the agent is asked twice, a second apart, to shut the peer's stream port.
        int port = client.peerPort;
        Check.equal(0, client.killPeer(), "the agent's answer");
        List<String> requests = Files.readAllLines(new File(System.getenv("CM_AGENT_REQUESTS")).toPath());
        Check.equal(2, requests.size(), "two requests");
        if (requests.size() == 2) {
            String want = "SHUTPORT STREAM " + port + " HARD";
            Check.equal(want, requests.get(0).substring(requests.get(0).indexOf(' ') + 1), "first request");
            Check.equal(want, requests.get(1).substring(requests.get(1).indexOf(' ') + 1), "second request");
            long apart = Long.parseLong(requests.get(1).split(" ")[0]) - Long.parseLong(requests.get(0).split(" ")[0]);
            Check.that(apart >= 950, "a second apart: " + apart);
        }
        client.closeConnection();
        Check.equal(true, conn.isEOF(), "the peer closed");
        conn.closeConnection();
        server.cleanup2();
        Check.finish();
    }
}
