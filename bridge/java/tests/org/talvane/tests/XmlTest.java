package org.talvane.tests;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import org.talvane.osv.msg.msgBase;

/** Message XML fragments (checked by xmllint) and member comparison. */
public class XmlTest {
    /** Fails the check unless xmllint reads the fragments inside one root element. */
    static void wellFormed(String fragments, String what) throws Exception {
        File f = File.createTempFile("fragment", ".xml");
        try {
            Files.write(f.toPath(), ("<root>\n" + fragments + "</root>\n").getBytes(StandardCharsets.UTF_8));
            Process p = new ProcessBuilder("xmllint", "--noout", f.getPath()).redirectErrorStream(true).start();
            String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            Check.that(p.waitFor() == 0, what + " is well-formed: " + out);
        } finally {
            f.delete();
        }
    }

    public static void main(String[] args) throws Exception {
        Job job = new Job();
        job.title = "nightly";
        job.count = 3;
        job.owner = new User();
        job.owner.login = "ann";
        String nine = job.dumpXMLFragment(true, "/jobs");
        Check.equal("<CONTENTS TYPE=\"Job\" RSRC=\"nightly\" CTR=\"yes\" URI=\"/jobs/nightly\">\n"
                + "nightly\n"
                + "<PR NM=\"title\" MTY=\"text\" VL=\"s1\" URI=\"u1\">\n"
                + "nightly</PR>\n"
                + "<PR NM=\"count\" MTY=\"num\" VL=\"\" URI=\"\">\n"
                + "3</PR>\n"
                + "<PR NM=\"User.login\" MTY=\"text\" VL=\"\" URI=\"\">\n"
                + "ann</PR>\n"
                + "</CONTENTS>\n", nine, "the Job fragment");
        StringBuilder all = new StringBuilder(nine);

        // Paths, the container flag, escapes in the display text.
        job.title = "a&b";
        job.owner = null;
        String amp = job.dumpXMLFragment(false, null);
        Check.that(amp.startsWith("<CONTENTS TYPE=\"Job\" RSRC=\"a&amp;b\" CTR=\"no\" URI=\"\">\na&amp;b\n"), "escaped name: " + amp);
        Check.that(!amp.contains("User."), "a null nested object gives nothing");
        all.append(amp);
        Check.that(job.dumpXMLFragment(true, "").contains(" URI=\"/a&amp;b\">"), "an empty prefix");
        all.append(job.dumpXMLFragment(true, "/x<y"));
        Check.that(job.dumpXMLFragment(true, "/x<y").contains(" URI=\"/x&lt;y/a&amp;b\">"), "an escaped prefix");

        // Every kind of member, escapes of control bytes, XMLtext, arrays.
        Kinds k = new Kinds();
        String kinds = k.dumpXMLFragment(true, "/k");
        String[] want = {
            "<PR NM=\"d\" MTY=\"v\" VL=\"\" URI=\"\">\n2.500</PR>\n",
            "<PR NM=\"f\" MTY=\"v\" VL=\"\" URI=\"\">\n0.100</PR>\n",
            "<PR NM=\"c\" MTY=\"v\" VL=\"\" URI=\"\">\n65</PR>\n",
            "<PR NM=\"z\" MTY=\"v\" VL=\"\" URI=\"\">\n1</PR>\n",
            "<PR NM=\"b\" MTY=\"v\" VL=\"\" URI=\"\">\n-1</PR>\n",
            "<PR NM=\"j\" MTY=\"v\" VL=\"\" URI=\"\">\n-9223372036854775808</PR>\n",
            "<PR NM=\"k\" MTY=\"v\" VL=\"\" URI=\"\">\n-2</PR>\n",
            "<PR NM=\"ctl\" MTY=\"v\" VL=\"\" URI=\"\">\na&lt;b &amp; &apos;c&apos;&#x9;&#xA;&amp;#x1;&amp;#x1B;\u00e9</PR>\n",
            "<PR NM=\"none\" MTY=\"v\" VL=\"\" URI=\"\">\n</PR>\n",
            "<PR NM=\"raw\" MTY=\"XMLtext\" VL=\"\" URI=\"\">\n<a/></PR>\n",
            "<PR NM=\"cooked\" MTY=\"text\" VL=\"\" URI=\"\">\n&lt;a/&gt;</PR>\n",
            "<PR NM=\"words\" MTY=\"v\" VL=\"\" URI=\"\">\nx</PR>\n<PR NM=\"words\" MTY=\"v\" VL=\"\" URI=\"\">\n</PR>\n"
                + "<PR NM=\"words\" MTY=\"v\" VL=\"\" URI=\"\">\ny</PR>\n",
            "<PR NM=\"ints\" MTY=\"v\" VL=\"\" URI=\"\">\n1</PR>\n<PR NM=\"ints\" MTY=\"v\" VL=\"\" URI=\"\">\n-2</PR>\n"
                + "<PR NM=\"ints\" MTY=\"v\" VL=\"\" URI=\"\">\n3</PR>\n",
            "<PR NM=\"User.login\" MTY=\"text\" VL=\"\" URI=\"\">\nu1</PR>\n<PR NM=\"User.login\" MTY=\"text\" VL=\"\" URI=\"\">\nu2</PR>\n",
            "<PR NM=\"q\" MTY=\"&lt;t&gt;\" VL=\"&amp;\" URI=\"&apos;\">\n7</PR>\n",
        };
        for (String w : want) Check.that(kinds.contains(w), "element " + w.replace("\n", "|") + " in " + kinds);
        Check.that(!kinds.contains("NM=\"hidden\""), "an empty view type shows nothing");
        Check.that(!kinds.contains("NM=\"empty\""), "an empty array shows nothing");
        Check.that(!kinds.contains("NM=\"plain\""), "an object of no message class shows nothing");
        Check.that(!kinds.contains("NM=\"opt\""), "the member holding a nested object has no element");
        Check.that(kinds.contains("<PR NM=\"User.login\" MTY=\"text\" VL=\"\" URI=\"\">\nopt</PR>\n"), "an optional nested object");
        Check.that(kinds.startsWith("<CONTENTS TYPE=\"Kinds&lt;1&gt;\" RSRC=\"\" CTR=\"yes\" URI=\"/k/\">\n\n"), "an array display member: " + kinds);
        all.append(kinds);
        wellFormed(all.toString(), "the fragments");

        // No display member.
        Check.equal(null, new NoDisplay().dumpXMLFragment(true, "/p"), "no _dispFieldIdx");
        Check.equal(null, new Negative().dumpXMLFragment(true, "/p"), "a negative _dispFieldIdx");
        Check.equal(null, new PastEnd().dumpXMLFragment(true, "/p"), "_dispFieldIdx at the member count");

        // compareAttr, as a table: member, value, expected.
        Kinds c = new Kinds();
        c.i = 12;
        c.d = 16;
        Object[][] cases = {
            {"i", "12", true}, {"i", " 12", true}, {"i", "+12", true}, {"i", "12abc", true}, {"i", "0x0C", false},
            {"i", "", false}, {"I", "12", false}, {"i", String.valueOf((1L << 32) + 12), true},
            {"b", "255", true}, {"b", "-1", true}, {"z", "1", true}, {"z", "true", false},
            {"f", "0.1", true}, {"d", "16", true}, {"d", "1.6e1", true}, {"d", "0x10", true},
            {"c", "A", true}, {"c", "ABC", true}, {"c", "65", false},
            {"s", "-70000", true}, {"s", "-4464", true}, {"s", "4464", false}, {"j", "-9223372036854775809", true},
            {"cooked", "<a/>", true}, {"cooked", "<a/> ", false}, {"none", "", false},
            {"k", "-2", false}, {"opt", "", false}, {"ints", "1", false}, {"nosuch", "1", false},
        };
        for (Object[] row : cases)
            Check.equal(row[2], c.compareAttr((String) row[0], (String) row[1]), "compareAttr(" + row[0] + ", \"" + row[1] + "\")");
        Check.finish();
    }
}

class User extends msgBase {
    public static String _name = "User";
    public static String[] _signature = {"Ljava/lang/String;"};
    public static String[] _memberNames = {"login"};
    public static String[] _vtypes = {"text"};
    public static String[] _scripts = {""};
    public static String[] _uris = {""};
    public String login;
}

class Job extends msgBase {
    public static String _name = "Job";
    public static int _dispFieldIdx = 0;
    public static String[] _signature = {"Ljava/lang/String;", "I", "Lorg/talvane/tests/User;"};
    public static String[] _memberNames = {"title", "count", "owner"};
    public static String[] _vtypes = {"text", "num", "obj"};
    public static String[] _scripts = {"s1", "", ""};
    public static String[] _uris = {"u1", "", ""};
    public String title;
    public int count;
    public User owner;
}

class Kinds extends msgBase {
    public static String _name = "Kinds<1>";
    public static int _dispFieldIdx = 12;
    public static String[] _signature = {"D", "F", "C", "Z", "B", "J", "K", "Ljava/lang/String;", "Ljava/lang/String;",
        "Ljava/lang/String;", "Ljava/lang/String;", "[Ljava/lang/String;", "[I", "[Lorg/talvane/tests/User;", "I",
        "[I", "Ljava/lang/Object;", "Lorg/talvane/tests/User;*", "I", "S", "I"};
    public static String[] _memberNames = {"d", "f", "c", "z", "b", "j", "k", "ctl", "none", "raw", "cooked", "words",
        "ints", "users", "hidden", "empty", "plain", "opt", "q", "s", "i"};
    public static String[] _vtypes = {"v", "v", "v", "v", "v", "v", "v", "v", "v", "XMLtext", "text", "v", "v", "t",
        "", "v", "v", "t", "<t>", "", ""};
    public static String[] _scripts = {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "&", "", ""};
    public static String[] _uris = {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "'", "", ""};
    public double d = 2.5;
    public float f = 0.1f;
    public char c = 'A';
    public boolean z = true;
    public byte b = -1;
    public long j = Long.MIN_VALUE;
    public short k = -2, s = -4464;
    public String ctl = "a<b & 'c'\t\n\u0001\u001b\u00e9", none, raw = "<a/>", cooked = "<a/>";
    public String[] words = {"x", null, "y"};
    public int[] ints = {1, -2, 3}, empty = {};
    public User[] users = {new User(), new User()};
    public int hidden = 9, i;
    public Object plain = new Object();
    public User opt = new User();
    public int q = 7;

    Kinds() {
        users[0].login = "u1";
        users[1].login = "u2";
        opt.login = "opt";
    }
}

class NoDisplay extends msgBase {
    public static String _name = "NoDisplay";
    public static String[] _signature = {"I"};
    public static String[] _memberNames = {"n"};
    public static String[] _vtypes = {"v"};
    public static String[] _scripts = {""};
    public static String[] _uris = {""};
    public int n;
}

class Negative extends NoDisplay {
    public static int _dispFieldIdx = -1;
}

class PastEnd extends NoDisplay {
    public static int _dispFieldIdx = 1;
}
