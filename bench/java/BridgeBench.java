import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.ObjectInputStream;
import java.io.ObjectOutputStream;
import java.io.Serializable;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import org.talvane.osv.cm.cmBase;
import org.talvane.osv.cm.cmClient;
import org.talvane.osv.cm.cmServer;
import org.talvane.osv.msg.msgBase;

/**
 * The bridge's speed against plain Java: a 20-member message flattened and unflattened against an
 * ObjectOutputStream/ObjectInputStream round trip of the same object, and records over the
 * stand-in library against length-prefixed records over java.net.Socket endpoints.
 */
public class BridgeBench {
    public static class Message extends msgBase implements Serializable {
        public static String[] _signature = {"I", "I", "I", "I", "I", "S", "S", "S", "J", "J", "D", "D", "B", "Z",
            "Ljava/lang/String;", "Ljava/lang/String;", "Ljava/lang/String;", "Ljava/lang/String;", "[I", "K"};
        public static String[] _memberNames = {"i1", "i2", "i3", "i4", "i5", "s1", "s2", "s3", "j1", "j2", "d1", "d2",
            "b", "z", "t1", "t2", "t3", "t4", "ai", "k"};
        public int i1 = 1, i2 = 2, i3 = 3, i4 = 4, i5 = 5;
        public short s1 = 6, s2 = 7, s3 = 8, k = 300;
        public long j1 = 9, j2 = 10;
        public double d1 = 1.5, d2 = 2.5;
        public byte b = 11;
        public boolean z = true;
        public String t1 = "node-0001", t2 = "backup job of the night", t3 = "/var/data/files", t4 = "operator";
        public int[] ai = {1, 2, 3, 4, 5, 6, 7, 8};
    }

    static double seconds(long start) { return (System.nanoTime() - start) / 1e9; }

    static double marshalling(int n) {
        Message m = new Message(), back = new Message();
        for (int i = 0; i < n / 10; i++) back.unflatten(5, m.flatten(5));
        long start = System.nanoTime();
        for (int i = 0; i < n; i++) back.unflatten(5, m.flatten(5));
        return n / seconds(start);
    }

    static double serialization(int n) throws Exception {
        Message m = new Message();
        for (int round = 0; round < 2; round++) {
            long start = System.nanoTime();
            int count = round == 0 ? n / 10 : n;
            for (int i = 0; i < count; i++) {
                ByteArrayOutputStream bytes = new ByteArrayOutputStream();
                try (ObjectOutputStream out = new ObjectOutputStream(bytes)) { out.writeObject(m); }
                try (ObjectInputStream in = new ObjectInputStream(new ByteArrayInputStream(bytes.toByteArray()))) {
                    in.readObject();
                }
            }
            if (round == 1) return n / seconds(start);
        }
        return 0;
    }

    static double bridgeRecords(int size, long total, String service) throws Exception {
        cmServer server = new cmServer();
        server.reusableServer(service);
        cmClient client = new cmClient();
        Thread t = new Thread(() -> client.connectReusable("127.0.0.1", service));
        t.start();
        cmBase conn = new cmBase();
        conn.socket = server.accept();
        t.join();
        byte[] record = new byte[size];
        long count = total / size;
        Thread sender = new Thread(() -> { for (long i = 0; i < count; i++) client.sendRecord(record); });
        long start = System.nanoTime();
        sender.start();
        for (long i = 0; i < count; i++) conn.recvRecord();
        sender.join();
        double mbs = count * (double) size / 1e6 / seconds(start);
        client.closeConnection();
        conn.closeConnection();
        server.closeConnection();
        return mbs;
    }

    static double socketRecords(int size, long total) throws Exception {
        try (ServerSocket listener = new ServerSocket(0, 1, InetAddress.getByName("127.0.0.1"))) {
            Socket out = new Socket("127.0.0.1", listener.getLocalPort());
            Socket in = listener.accept();
            out.setTcpNoDelay(true);
            in.setTcpNoDelay(true);
            byte[] record = new byte[size];
            long count = total / size;
            Thread sender = new Thread(() -> {
                try {
                    DataOutputStream o = new DataOutputStream(new BufferedOutputStream(out.getOutputStream(), 65536));
                    for (long i = 0; i < count; i++) {
                        o.writeInt(size);
                        o.write(record);
                        o.flush();
                    }
                } catch (Exception e) { throw new RuntimeException(e); }
            });
            DataInputStream r = new DataInputStream(new BufferedInputStream(in.getInputStream(), 65536));
            long start = System.nanoTime();
            sender.start();
            for (long i = 0; i < count; i++) {
                byte[] got = new byte[r.readInt()];
                r.readFully(got);
            }
            sender.join();
            double mbs = count * (double) size / 1e6 / seconds(start);
            out.close();
            in.close();
            return mbs;
        }
    }

    public static void main(String[] args) throws Exception {
        new cmClient().init(null);
        int messages = args.length > 0 ? Integer.parseInt(args[0]) : 200000;
        double ours = marshalling(messages), java = serialization(messages / 4);
        System.out.printf("%-34s %12.0f messages/s%n", "flatten+unflatten (20 members)", ours);
        System.out.printf("%-34s %12.0f messages/s   bridge/java %.2f%n", "ObjectOutput/InputStream", java, ours / java);
        int[] sizes = {100, 4096, 1 << 20};
        long[] totals = {20_000_000L, 400_000_000L, 1_000_000_000L};
        for (int i = 0; i < sizes.length; i++) {
            double bridge = bridgeRecords(sizes[i], totals[i], "bench" + i);
            double socket = socketRecords(sizes[i], totals[i]);
            System.out.printf("records of %7d B: stand-in %9.1f MB/s, java.net.Socket %9.1f MB/s   bridge/java %.2f%n",
                sizes[i], bridge, socket, bridge / socket);
        }
    }
}
