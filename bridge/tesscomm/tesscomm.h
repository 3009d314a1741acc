/* libtesscomm: the communication library the bridge connects, sends and receives through. This
   folder holds a stand-in over real TCP and UDP sockets on the local machine, written to the
   calls the bridge uses; the maker's library drops in with the same names.

   A connection is an int handle, 65535 meaning none. Each call returns 0 or a code:
     10004 interrupted / not completed   10022 invalid argument      10036 connect pending
     10038 not a handle                  10060 time-out              10061 service refused or unknown
     11001 host not found                12003 record beyond the capacity
     12004 peer closed                   12005 connection closed
   Events of cm_ready: 12006 data ready, 12007 new connection, 12011 connect complete; a wait on a
   connection whose peer has closed answers 12005.

   Services are found by name through an agent program (tesscomm_agent) listening on the host's
   agent port, the setting CM_AGENT_PORT. Settings are read from the environment; the setting
   TESSCOMM_FAIL ("call:code" or "call@service:code", comma-separated) makes a chosen call answer
   a chosen code, for tests of the failure paths. */
#ifndef TESSCOMM_H
#define TESSCOMM_H

#ifdef __cplusplus
extern "C" {
#endif

#define CM_EXPORT __attribute__((visibility("default")))

enum {
  CM_NOHANDLE = 65535,
  CM_KIND_SINGLE = 1, CM_KIND_REUSABLE = 4, CM_KIND_MULTIUSE = 5, CM_KIND_LOGGER = 6,
  CM_INTERRUPTED = 10004, CM_EINVAL = 10022, CM_PENDING = 10036, CM_NOTHANDLE = 10038,
  CM_TIMEOUT = 10060, CM_REFUSED = 10061, CM_HOSTNOTFOUND = 11001, CM_TOOBIG = 12003,
  CM_PEERCLOSED = 12004, CM_CLOSED = 12005,
  CM_EV_DATA = 12006, CM_EV_CONNECTION = 12007, CM_EV_CONNECTED = 12011
};

/* Fills the 64-byte version record: version (16-bit) at 0, socket limit (32-bit) at 4, package
   name at 14, variant name at 18 (NUL-ended; the stand-in names the start-up text there). */
CM_EXPORT int cm_init2(void *version_record, const char *startup);
CM_EXPORT int cm_term(void);
/* Copies the setting's value, at most 255 bytes and a NUL, into buffer (which holds 256). */
CM_EXPORT int cm_getenv(const char *name, char *buffer);

CM_EXPORT int cm_ap_connect_str(const char *host, const char *service, int kind, const char *peer, int *handle);
CM_EXPORT int cm_ap_connect_str_nb(const char *host, const char *service, int kind, const char *peer, int *handle);
CM_EXPORT int cm_ap_connect(const char *host, const char *service, int kind, int *handle);
CM_EXPORT int cm_ap_connect_plim(const char *host, const char *service, int kind, int zero, char *peer_data,
                                 int *handle, int port_limit);
CM_EXPORT int cm_ap_connect_plim_nb(const char *host, const char *service, int kind, int zero, char *peer_data,
                                    int *handle, int port_limit);
CM_EXPORT int cm_ap_connect_raw(const char *host, unsigned short port, int *handle);
CM_EXPORT int cm_ap_connect_raw_nb(const char *host, unsigned short port, int *handle);
CM_EXPORT int cm_ap_reconnect_enc(const char *host, const char *service, int flags, unsigned short port, int *handle);
CM_EXPORT int cm_ap_reconnect_enc_str(const char *host, const char *service, int flags, unsigned short port,
                                      const char *peer, int *handle);
CM_EXPORT int cm_get_agent_port(unsigned short *port);

CM_EXPORT int cm_ap_register_str(const char *service, int kind, const char *peer, int *handle);
/* Waits time-out ms (0: without limit) for a connection on a listening handle. */
CM_EXPORT int cm_ap_accept(int listening, int timeout, int *handle);
/* Waits time-out ms for an event on handle, or on every open handle when it is 65535. */
CM_EXPORT int cm_ready(int handle, int *event, int timeout, int *event_handle);

CM_EXPORT int cm_send_rec(int handle, const void *data, int length, int *sent);
/* Receives one whole record of at most capacity bytes; a longer one is skipped with 12003. */
CM_EXPORT int cm_recv_rec(int handle, void *buffer, int capacity, int *length);
CM_EXPORT int cm_closesocket(int handle);
CM_EXPORT int cm_set_sendtimeout(int handle, int ms);
CM_EXPORT int cm_set_recvtimeout(int handle, int ms);
CM_EXPORT int cm_pkg_socket(int handle, int *descriptor);
CM_EXPORT int cm_getsockport(int handle, unsigned short *port);
CM_EXPORT int cm_getpeerport(int handle, unsigned short *port);
CM_EXPORT int cm_getpeeraddr(int handle, char *buffer, int capacity);
CM_EXPORT int cm_getpeerstring(int handle, char *buffer, int capacity);
CM_EXPORT int cm_gethostaddr(char *buffer, int size);
CM_EXPORT int cm_gethostname(char *buffer, int size);
CM_EXPORT int cm_gethostaddrbyname(const char *name, char *address, int address_size, unsigned long *value,
                                   char *canonical, int canonical_size);

CM_EXPORT int cm_ap_locate_dgram(const char *host, const char *service, int kind, char *address, int size,
                                 unsigned short *port);
CM_EXPORT int cm_socket_dgram(int *handle);
CM_EXPORT int cm_sendto(int handle, const void *data, int length, const char *address, unsigned short port);

#ifdef __cplusplus
}
#endif
#endif
