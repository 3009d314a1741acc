package org.talvane.osv.cm;

/** A wait that the connection object's cancel() ended. */
public class cmCancelled extends cmException {
    public cmCancelled(int code) {
        super(code);
    }
}
