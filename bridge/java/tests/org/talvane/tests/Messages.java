package org.talvane.tests;

import org.talvane.osv.msg.msgBase;

/** Message classes of the marshalling tests. */
public class Messages {}

class Small extends msgBase {
    public static String[] _signature = {"I", "Ljava/lang/String;"};
    public static String[] _memberNames = {"count", "text"};
    public int count;
    public String text;
}

class NoId extends msgBase {
    public static String[] _signature = {"K"};
    public static String[] _memberNames = {"k"};
    public static int isIdRequired = 1;
    public short k;
}

class Inner extends msgBase {
    public static String[] _signature = {"I", "Ljava/lang/String;"};
    public static String[] _memberNames = {"n", "s"};
    public int n;
    public String s = "";
}

class Optional extends msgBase {
    public static String[] _signature = {"Lorg/talvane/tests/Inner;*"};
    public static String[] _memberNames = {"inner"};
    public static int isIdRequired = 1;
    public Inner inner;
}

class Everything extends msgBase {
    public static String[] _signature = {"B", "Z", "C", "S", "K", "I", "J", "D", "F", "Ljava/lang/String;",
        "[B", "[Z", "[C", "[S", "[K", "[I", "[J", "[D", "[F", "[Ljava/lang/String;",
        "Lorg/talvane/tests/Inner;", "Lorg/talvane/tests/Inner;*", "[Lorg/talvane/tests/Inner;"};
    public static String[] _memberNames = {"b", "z", "c", "s", "k", "i", "j", "d", "f", "str",
        "ab", "az", "ac", "as", "ak", "ai", "aj", "ad", "af", "astr", "nested", "opt", "inners"};
    public byte b; public boolean z; public char c; public short s, k; public int i; public long j;
    public double d; public float f; public String str;
    public byte[] ab; public boolean[] az; public char[] ac; public short[] as, ak; public int[] ai;
    public long[] aj; public double[] ad; public float[] af; public String[] astr;
    public Inner nested = new Inner(), opt; public Inner[] inners;
}

class Coded extends msgBase {
    public static String[] _signature = {"Ljava/lang/String;"};
    public static String[] _memberNames = {"name"};
    public static int isIdRequired = 1;
    public static int name_encoding = 28591;
    public static int name_encoding_flag = 0;
    public String name;
}

class Masked extends msgBase {
    public static String[] _signature = {"Ljava/lang/String;"};
    public static String[] _memberNames = {"name"};
    public static int isIdRequired = 1;
    public static int name_encoding = 28591;
    public String name;
}

class Passworded extends msgBase {
    public static String[] _signature = {"Ljava/lang/String;", "Ljava/lang/String;"};
    public static String[] _memberNames = {"username", "password"};
    public static int isIdRequired = 1;
    public String username, password;
}

class PasswordOnly extends msgBase {
    public static String[] _signature = {"Ljava/lang/String;"};
    public static String[] _memberNames = {"Password"};
    public static int isIdRequired = 1;
    public String Password;
}

class Utf8Coded extends msgBase {
    public static String[] _signature = {"Ljava/lang/String;", "Ljava/lang/String;", "Ljava/lang/String;"};
    public static String[] _memberNames = {"a", "b", "c"};
    public static int isIdRequired = 1;
    public static int a_encoding = 65001;
    public static int b_encoding = 0;
    public static int c_encoding = -1;
    public String a, b, c;
}
