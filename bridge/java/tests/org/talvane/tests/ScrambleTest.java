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
        // A cipher with a zero byte inside is sent whole, so it can be decoded.
        p.password = "qza";
        b = p.flatten(1);
        Check.bytes("04 04 00 A4 00 FE 00", Arrays.copyOfRange(b, 12, b.length), "a cipher holding a zero byte");
        // A class without a key member scrambles with the key captured last.
        PasswordOnly only = new PasswordOnly();
        only.Password = "secret";
        b = only.flatten(1);
        Check.bytes("04 07 00 A6 E7 17 8C 28 0A 00", Arrays.copyOfRange(b, 3, b.length), "the last key is kept");
        // A null password is the cipher of nothing: a STRING of its zero alone.
        only.Password = null;
        b = only.flatten(1);
        Check.bytes("04 01 00 00", Arrays.copyOfRange(b, 3, b.length), "null password");
        Check.finish();
    }
}
