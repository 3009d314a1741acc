package org.talvane.tests;

import java.util.Arrays;
import org.talvane.osv.cm.cmClient;

/** With CMJENCR set at cmBase.init, password members travel scrambled with the user name as key. */
public class ScrambleTest {
    public static void main(String[] args) {
        new cmClient().init(null);
        Passworded p = new Passworded();
        p.username = "alice";
        p.password = "secret";
        byte[] b = p.flatten(1);
        Check.bytes("04 07 00 A6 E7 17 8C 28 0A 00", Arrays.copyOfRange(b, 12, b.length), "scrambled password");
        Check.finish();
    }
}
