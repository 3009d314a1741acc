package org.talvane.osv.cm;

/** The client side: six ways to connect to a named service. */
public class cmClient extends cmBase {
    public native void initialize();
    public native int authenticateClient();
    public native void connectReusable(String host, String service);
    public native void connectSingle(String host, String service);
    public native void connectReusableNB(String host, String service);
    public native void connectSingleNB(String host, String service);
    public native void connectAgent(String host);
    public native void connectDirect(String host, String service, int port);
    /** Asks the peer's agent to shut the peer's port; the agent's answer. */
    public native int killPeer();
}
