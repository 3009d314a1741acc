package org.talvane.osv.cm;

/** A failure of the communication library: its code, the connection, the failed call. */
public class cmException extends RuntimeException {
    public final int code;
    public final cmBase connection;
    public final String text;
    public final boolean transfer;

    public cmException(int code, cmBase connection, String text, boolean transfer) {
        super(text + " (" + code + ")");
        this.code = code;
        this.connection = connection;
        this.text = text;
        this.transfer = transfer;
    }

    public cmException(int code) {
        this(code, null, null, false);
    }
}
