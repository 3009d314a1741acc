package org.talvane.osv.cm;

/** The server side: a registered service and the connections accepted on it. */
public class cmServer extends cmBase {
    public native void cleanup2();
    public native void singleServer(String service);
    public native void reusableServer(String service);
    public native void multiuseServer(String service);
    public native int accept();
    public native int accept2(int timeout);
}
