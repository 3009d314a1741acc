/* Marks the C entry points that libtalvane exports; everything else stays hidden. */
#ifndef TALVANE_EXPORT_H
#define TALVANE_EXPORT_H

#ifdef __cplusplus
#define TLV_EXTERN_C extern "C"
#else
#define TLV_EXTERN_C
#endif

#define TLV_EXPORT TLV_EXTERN_C __attribute__((visibility("default")))

#endif
