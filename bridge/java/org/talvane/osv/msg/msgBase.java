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

    /** The XML fragment naming this message by its display member, or null without one. */
    public native String dumpXMLFragment(boolean container, String path);

    /** Whether the member holds the value given as text. */
    public native boolean compareAttr(String name, String value);
}
