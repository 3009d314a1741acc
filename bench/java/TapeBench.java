import org.talvane.osv.cm.tapeIO;

/**
 * tapeIO's throughput on a plain file in the page cache: writes, or reads, the given number of
 * MiB in 64 KiB blocks and prints "tapeIO write <MB/s>" or "tapeIO read <MB/s>".
 *   java TapeBench <file> <MiB> write|read
 */
public class TapeBench {
    public static void main(String[] args) {
        String path = args[0];
        int blocks = Integer.parseInt(args[1]) * 16;
        boolean write = args[2].equals("write");
        tapeIO t = new tapeIO();
        t.open(path, !write);
        long total = 0;
        long start = System.nanoTime();
        if (write) {
            byte[] block = new byte[65536];
            for (int i = 0; i < block.length; i++) block[i] = (byte) (i * 31);
            for (int i = 0; i < blocks; i++) t.write(block);
            total = blocks * 65536L;
        } else {
            for (int i = 0; i < blocks; i++) total += t.read(65536).length;
        }
        long took = System.nanoTime() - start;
        t.close();
        if (total != blocks * 65536L) throw new IllegalStateException("short transfer");
        System.out.printf("tapeIO %s %.0f%n", args[2], total / 1e6 / (took / 1e9));
    }
}
