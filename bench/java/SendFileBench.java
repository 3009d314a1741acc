import org.talvane.osv.cm.cmClient;

/**
 * cmBase.sendFile's throughput: connects to the receiver's service on 127.0.0.1, sends the file
 * and prints "sendFile <MB/s>" over the whole exchange (handshake, announcement, bytes).
 *   java SendFileBench <service> <file>
 */
public class SendFileBench {
    public static void main(String[] args) {
        cmClient c = new cmClient();
        c.init(null);
        c.connectReusable("127.0.0.1", args[0]);
        long size = new java.io.File(args[1]).length();
        long start = System.nanoTime();
        c.sendFile("bench", args[1], "", "");
        long took = System.nanoTime() - start;
        c.closeConnection();
        System.out.printf("sendFile %.0f%n", size / 1e6 / (took / 1e9));
    }
}
