package org.talvane.osv.msg;

/**
 * Base of the message classes. A message class declares its members in the statics
 * _signature (JNI type signatures; "K" a keyword, a trailing "*" an optional nested message)
 * and _memberNames.
 */
public class msgBase {
    static {
        System.loadLibrary("tessjni");
    }

    /** The message as a token stream of the given type. */
    public native byte[] flatten(int type);

    /** Fills this message from a token stream of the expected type. */
    public native void unflatten(int type, byte[] bytes);
}
