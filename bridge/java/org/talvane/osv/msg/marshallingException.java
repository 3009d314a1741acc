package org.talvane.osv.msg;

/** A message that could not be flattened or unflattened, or an error reply of another type. */
public class marshallingException extends RuntimeException {
    public final int type, a, b;

    public marshallingException(int type, int a, int b) {
        super("marshalling failed (" + type + ", " + a + ", " + b + ")");
        this.type = type;
        this.a = a;
        this.b = b;
    }
}
