package org.talvane.tests;

import org.talvane.osv.cm.cmClient;
import org.talvane.osv.cm.cmException;

/** Starting the library: a failed start raises once; a VHICBMOD setting overrides the text. */
public class InitTest {
    public static void main(String[] args) {
        cmClient c = new cmClient();
        if (args[0].equals("fail")) {
            cmException e = Check.raises(cmException.class, () -> c.init("text"), "a failed start");
            if (e != null) Check.equal("10091 cm_init2", e.code + " " + e.text, "start failure");
            c.init("again");
            Check.that(true, "a second init raises nothing");
        } else {
            c.init("from java");
            c.initialize();
            Check.equal("loopback b", c.variant_name, "started with the text after the second marker");
        }
        Check.finish();
    }
}
