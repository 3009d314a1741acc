// XML of message objects: the members of a live Java message object as escaped property elements
// "<PR NM=.. MTY=.. VL=.. URI=..>value</PR>", the CONTENTS fragment of msgBase.dumpXMLFragment that
// names an object by its display member, and msgBase.compareAttr, which tells whether a member
// holds a value given as text. Everything is read through JNI from the class's description
// statics (_name, _signature, _memberNames, _vtypes, _scripts, _uris, _dispFieldIdx) and the
// member fields; a member whose view type is empty is not shown. The attribute values and the
// class name are escaped like the values, so a fragment stays well-formed whatever they hold; a
// string member of view type "XMLtext" is XML already and is copied unescaped.
#pragma once

#include <jni.h>

#include <string>

#include "bridge/runtime/tessexport.h"

// The text with the bytes 0x00-0x1F and < > " & ' replaced: tab, line feed and carriage return by
// character references, the other control bytes by the escaped text of one ("&amp;#x1B;").
std::string StringToXML(const std::string& text);
// The property element of a primitive member.
std::string toStringPrimitive(JNIEnv* env, jobject object, const std::string& name, const std::string& signature,
                              const std::string& vtype, const std::string& script, const std::string& uri);
// The elements of one member (none, one, or one per array entry; a nested message object gives
// the elements of its own shown members).
std::string toString(JNIEnv* env, jobject object, const std::string& name, std::string signature,
                     const std::string& vtype, const std::string& script, const std::string& uri);
// The elements of all shown members of a nested message object; "" for null.
std::string toStringDeep(JNIEnv* env, jobject object);
// The bare value text of member index: a number, an escaped string, or "" (null, object, array).
std::string toStringElement(JNIEnv* env, jobject object, jobjectArray signatures, jobjectArray names, int index);

extern "C" {
TESS_EXPORT jstring JNICALL Java_org_talvane_osv_msg_msgBase_dumpXMLFragment(JNIEnv* env, jobject self,
                                                                            jboolean container, jstring path);
TESS_EXPORT jboolean JNICALL Java_org_talvane_osv_msg_msgBase_compareAttr(JNIEnv* env, jobject self, jstring name,
                                                                         jstring value);
}
