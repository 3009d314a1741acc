package org.talvane.osv.util;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.Charset;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;

/**
 * The code-page class the bridge converts member texts through: code-page bytes to UTF-16
 * (little-endian) and back. Code pages: 65001, 0 and -1 are UTF-8, 28591 ISO-8859-1, 1252
 * windows-1252, 20127 US-ASCII; others are looked up as "cp" followed by the number. Characters a
 * code page cannot hold become '?'.
 */
public class guicodepagehandler {
    /** Conversions made so far (a test reads it to see that no conversion was asked for). */
    public static int calls;

    public guicodepagehandler() {}

    static Charset charsetOf(int codePage) {
        switch (codePage) {
            case 65001: case 0: case -1: return StandardCharsets.UTF_8;
            case 28591: return StandardCharsets.ISO_8859_1;
            case 20127: return StandardCharsets.US_ASCII;
            case 1252: return Charset.forName("windows-1252");
            default: return Charset.forName("cp" + codePage);
        }
    }

    public byte[] convertMultiByteToWideChar(byte[] bytes, int length, int codePage) {
        calls++;
        String text = new String(bytes, 0, length, charsetOf(codePage));
        return text.getBytes(StandardCharsets.UTF_16LE);
    }

    public byte[] convertWideCharToMutibyte(byte[] bytes, int length, int codePage) {
        calls++;
        String text = new String(bytes, 0, length, StandardCharsets.UTF_16LE);
        try {
            CharsetEncoder encoder = charsetOf(codePage).newEncoder()
                .onUnmappableCharacter(CodingErrorAction.REPLACE)
                .onMalformedInput(CodingErrorAction.REPLACE)
                .replaceWith(new byte[] {'?'});
            ByteBuffer out = encoder.encode(CharBuffer.wrap(text));
            byte[] result = new byte[out.remaining()];
            out.get(result);
            return result;
        } catch (java.nio.charset.CharacterCodingException e) {
            throw new IllegalArgumentException(e);
        }
    }
}
