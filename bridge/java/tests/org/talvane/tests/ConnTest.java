package org.talvane.tests;

import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.net.InetAddress;
import java.util.Arrays;
import org.talvane.osv.cm.cmBase;
import org.talvane.osv.cm.cmCancelled;
import org.talvane.osv.cm.cmClient;
import org.talvane.osv.cm.cmException;
import org.talvane.osv.cm.cmServer;

/** Connections over the stand-in on 127.0.0.1: records, waits, cancels, failures, datagrams. */
public class ConnTest {
    static final String HOST = "127.0.0.1";

    /** A client whose cancel() answers true from its n-th call on, counting the calls and their times. */
    static class Cancelling extends cmClient {
        int calls, after;
        long firstAt, lastAt;
        Cancelling(int after) { this.after = after; }
        @Override public boolean cancel() {
            calls++;
            lastAt = System.nanoTime();
            if (calls == 1) firstAt = lastAt;
            return calls >= after;
        }
        double waited() { return (lastAt - firstAt) / 1e9; }
    }

    public static void main(String[] args) throws Exception {
        cmClient c0 = new cmClient();
        c0.init(null);
        c0.init("ignored");  // once per process
        c0.initialize();
        Check.equal("TCP", c0.pkg_name, "package name");
        Check.equal("TESSJAVA-1.6.3", c0.tessjnVersion(), "version");
        Check.equal("a/b|c", c0.osvUnmask("a|2Fb|7Cc"), "unmask");
        Check.equal(null, c0.osvUnmask(null), "unmask null");
        String big = "x".repeat(5000);
        Check.that(c0.osvUnmask(big) == big, "an over-long text comes back unchanged");

        // Records both ways through a reusable service.
        cmServer server = new cmServer();
        server.peerString = "the server";
        server.reusableServer("recsvc");
        cmClient client = new cmClient();
        client.peerString = "the client";
        Thread t = new Thread(() -> client.connectReusable(HOST, "recsvc"));
        t.start();
        int h = server.accept();
        t.join();
        Check.equal("the client", server.peerString, "server sees the client's peer string");
        Check.equal("the server", client.peerString, "client sees the server's peer string");
        Check.equal(HOST, client.peerIP, "peer address");
        cmBase conn = new cmBase();
        conn.socket = h;
        for (int size : new int[] {0, 1, 100 * 1024, 2097144}) {
            byte[] rec = new byte[size];
            for (int i = 0; i < size; i++) rec[i] = (byte) (i * 31 + 4);
            if (size > 0) rec[0] = 4;
            Thread s = new Thread(() -> client.sendRecord(rec));
            s.start();
            byte[] got = conn.recvRecord();
            s.join();
            Check.that(Arrays.equals(rec, got), "record of " + size + " bytes arrives whole");
        }
        conn.lastToken = 77;
        client.sendRecord(Check.unhex("04 02 00 61 00"));
        conn.recvRecord();
        Check.equal(77, conn.lastToken, "a record starting with a STRING leaves lastToken");
        client.sendRecord(Check.unhex("01 FF FF 00"));
        conn.recvRecord();
        Check.equal(-1, conn.lastToken, "a record starting with keyword FFFF sets lastToken -1");
        client.sendRecord(Check.unhex("41 42 00 43"));
        Check.equal("AB", conn.recvRecordS(), "recvRecordS cuts at the first zero");
        client.sendRecord("text record");
        Check.equal("text record", conn.recvRecordS(), "a text record");
        Thread s2 = new Thread(() -> conn.sendRecord(new byte[2097145]));
        s2.start();
        cmException tooBig = Check.raises(cmException.class, () -> client.recvRecord(), "record beyond the capacity");
        s2.join();
        if (tooBig != null) Check.equal(12003, tooBig.code, "12003 beyond the capacity");
        client.closeConnection();
        Check.equal(-1, client.socket, "closed");
        cmException closed = Check.raises(cmException.class, () -> conn.recvRecord(), "closed peer");
        if (closed != null) {
            Check.equal("12004 cm_recv_rec true", closed.code + " " + closed.text + " " + closed.transfer, "closed peer exception");
            Check.that(closed.connection == conn, "the exception names the connection");
            Check.equal(12004, conn.errorState, "errorState");
        }

        // Single and multi-use services, and a by-port connect.
        cmServer single = new cmServer();
        single.singleServer("onesvc");
        cmClient sc = new cmClient();
        Thread st = new Thread(() -> sc.connectSingle(HOST, "onesvc"));
        st.start();
        single.accept2(5000);
        st.join();
        Check.that(sc.socket >= 0, "single connect");
        Check.raises(cmException.class, () -> new cmClient().connectSingle(HOST, "onesvc"), "a single service serves once");
        cmServer multi = new cmServer();
        multi.multiuseServer("multisvc");
        cmClient m1 = new cmClient(), m2 = new cmClient();
        Thread mt = new Thread(() -> { m1.connectSingleNB(HOST, "multisvc"); m2.connectReusableNB(HOST, "multisvc"); });
        mt.start();
        multi.accept();
        multi.accept();
        mt.join();
        Check.that(m1.socket >= 0 && m2.socket >= 0, "two non-blocking connects to a multi-use service");
        cmClient direct = new cmClient();
        Thread dt = new Thread(() -> direct.connectDirect(HOST, "multisvc", multi.localPort));
        dt.start();
        multi.accept();
        dt.join();
        Check.that(direct.socket >= 0, "connect by port");
        cmException range = Check.raises(cmException.class, () -> new cmClient().connectDirect(HOST, "x", 70000), "port 70000");
        if (range != null) Check.equal("10022 cm_ap_reconnect_enc_str(x@127.0.0.1:70000)", range.code + " " + range.text, "port out of range");
        cmException unknown = Check.raises(cmException.class, () -> new cmClient().connectSingle(HOST, "nosvc"), "unregistered service");
        if (unknown != null) Check.equal("cm_ap_connect_str(nosvc@127.0.0.1)", unknown.text, "unregistered service text");
        cmException timeout = Check.raises(cmException.class, () -> server.accept2(100), "accept time-out");
        if (timeout != null) Check.equal(10060, timeout.code, "accept time-out code");
        cmClient agent = new cmClient();
        agent.connectAgent(HOST);
        Check.equal("cmagent", agent.peerString, "connect to the agent");

        // connectReusable calls of two threads run one after the other.
        cmServer slow = new cmServer(), fast = new cmServer();
        slow.reusableServer("slowsvc");
        fast.reusableServer("fastsvc");
        long[] done = new long[2];
        cmClient ra = new cmClient(), rb = new cmClient();
        Thread ta = new Thread(() -> { ra.connectReusable(HOST, "slowsvc"); done[0] = System.nanoTime(); });
        ta.start();
        Thread.sleep(300);
        Thread fa = new Thread(() -> fast.accept());
        fa.start();
        Thread tb = new Thread(() -> { rb.connectReusable(HOST, "fastsvc"); done[1] = System.nanoTime(); });
        tb.start();
        Thread.sleep(700);
        Check.that(done[1] == 0, "the second connectReusable waits while the first is connecting");
        // The first connect ends only once its server accepts; the second, which waits for it,
        // returns after that (the first thread's own clock reading may come later still).
        long accepting = System.nanoTime();
        slow.accept();
        ta.join();
        tb.join();
        fa.join();
        Check.that(done[1] >= accepting && rb.socket >= 0, "the second connects after the first was accepted");

        // A pending connect waits 3 s per step, 2 s with wakeupValue 2, and cancel() ends it.
        Cancelling pending = new Cancelling(2);
        cmCancelled cancelled = Check.raises(cmCancelled.class, () -> pending.connectSingleNB(HOST, "stuck"), "cancelled connect");
        double seconds = pending.waited();
        Check.that(seconds >= 2.9 && seconds < 4.5, "one wait of 3 s between the two cancel questions: " + seconds);
        if (cancelled != null) Check.equal(10004, cancelled.code, "cmCancelled(10004)");
        Check.that(pending.errorState == 10036 || pending.errorState == 10060, "errorState " + pending.errorState);
        cmBase.wakeupValue = 2;
        Cancelling pending2 = new Cancelling(2);
        Check.raises(cmCancelled.class, () -> pending2.connectReusableNB(HOST, "stuck"), "cancelled connect, 2 s waits");
        seconds = pending2.waited();
        Check.that(seconds >= 1.9 && seconds < 2.9, "one wait of 2 s: " + seconds);
        cmBase.wakeupValue = -1;

        // A receive waits in steps and asks cancel() after each time-out.
        cmBase.wakeupValue = 1;
        Cancelling idle = new Cancelling(2);
        idle.socket = m1.socket;
        idle.errorState = 5;
        Check.raises(cmCancelled.class, () -> idle.recvRecord(), "cancelled receive");
        seconds = idle.waited();
        Check.that(seconds >= 0.95 && seconds < 1.9, "one wait of 1 s between the cancel questions: " + seconds);
        Check.equal(5, idle.errorState, "a cancelled receive leaves errorState");
        cmBase.wakeupValue = -1;

        // Datagrams to the logger's service, located on the first call.
        DatagramSocket logger = new DatagramSocket(0, InetAddress.getByName(HOST));
        logger.setSoTimeout(5000);
        agent.sendRecord("REG vhlogudp " + logger.getLocalPort() + " 6");
        Check.equal("OK", agent.recvRecordS(), "logger registered");
        c0.sendLogger(HOST, "first".getBytes());
        c0.sendLogger("no-such-host.invalid", "second".getBytes());
        c0.sendLoggerString(HOST, "third");
        DatagramPacket p = new DatagramPacket(new byte[100], 100);
        for (String want : new String[] {"first", "second", "third"}) {
            logger.receive(p);
            Check.equal(want, new String(p.getData(), 0, p.getLength()), "datagram");
        }
        Check.finish();
    }
}
