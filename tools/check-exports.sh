#!/usr/bin/env bash
# Fails when a shared library exports anything but its entry points.
#   check-exports.sh <libtalvane.so>            the system's C entry points
#   check-exports.sh <libtessjni.so> tessjni    the bridge's natives, load entries, the six names of
#                                               the raw native interface and the runtime's routines
set -euo pipefail
lib="$1"
kind="${2:-talvane}"
if [ "$kind" = tessjni ]; then
  unexpected=$(nm -D --defined-only -C "$lib" | cut -d' ' -f3- |
    grep -v -E '^(Java_org_talvane_osv_|JNI_OnLoad$|JNI_OnUnload$)' |
    grep -v -E '^(FindClass|AddPathClassSource|execute_java_constructor|exceptionSet|SignalError|is_subclass_of)$' |
    grep -v -E '^(sha_(init|update|transform|final|stream|print)|byte_reverse|ms_sha|ms_sha_se|ms_sha_pi)$' |
    grep -v -E '^(ms_crypt_init|ms_encode|ms_decode|xor_crypt|ms_err|globEncryptPassword|globEncKey|connect_lock)$' |
    grep -v -E '^(VARN_|vh_|ms_|msg_|emsg_|qrnmsg_|gen_msg_|MEM_|list_|tio_|osvmod_)' |
    grep -v -E '^(vhdebug|syserr_gettext|ismsg(num|class|classes)|cmsg_setopt|return_messages_enabled|mem_check|mem_str_id|mdat_malloc_list|debug_buf|handle_wrapped|varn_list_size|varn_mktemp|varn_common_jobid|varn_common_modname|osvfstable|init_name_separator_positions|TOK_getenv|ov_atexit|Now)$' |
    grep -v -E '^(tk_big_flag|tk_assign_big_flag2?|TOK_swap_(double|vlong|jlong)|TOK_bigendian_short)$' |
    grep -v -E '^(istpoolname|is(node|jobdef|job|device|dpool|seldir)name|isrequestor|isdeviceid|tk_special_flag|debug_pass_options|debug_long_str)$' |
    grep -v -E '^(X_TOK_|TOK_|UDP_|udp_|is_UDP_|remove_(first|last)_UDP_|free_UDP_|display_UDP_|isbuff_|osbuff_|stree_|mdat_|msg_create_|msg_parse_|cmsg_|db_|is_|get_|nodetype_|jobtype_|resourcetype_)' |
    grep -v -E '^(buff_get_qstr|buff_put_qstr|cistrcmp|rsmsgd|emsgmsgd|msglogmsgd|svc_x_glob|logsd|msgsp|msgep|mail_msg_print|isdevicetype|iscomment|vh_mod_name)$' |
    grep -v -E '^(checkValidCondition|checkAndClearJNIException|isDebug|getIntField|derivedFromMsgBase|setSortError|setSortStats|flatten|unflatten|putVar|getVar|ms_err)\(' |
    grep -v -E '^(CLocaleParser::|drel::|(typeinfo|typeinfo name|vtable) for drel::msg_exception)' || true)
else
  unexpected=$(nm -D --defined-only "$lib" | awk '{print $3}' |
    grep -v -E '^(varn_|tlv_|vh|xsortf_$|xsortr_$|initializeCustomDebugReporting$)' || true)
fi
if [ -n "$unexpected" ]; then
  echo "unexpected exports:"; echo "$unexpected"; exit 1
fi
echo "exports: $(nm -D --defined-only "$lib" | wc -l) entry points"
