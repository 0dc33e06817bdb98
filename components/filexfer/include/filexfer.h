/* filexfer: file transfer between the members of a meeting. The client calls these four
 * functions on its user-interface thread (a Qt application must exist); every result is
 * ignored by the client. Text arguments are zero-terminated GBK text.
 *
 * JOV_LOCAL_ADDRESS, when set in the environment, is the dotted IPv4 address the component
 * listens on and connects from (several clients on one machine each take their own loopback
 * address); unset, it listens on every address. */
#ifndef FILEXFER_H
#define FILEXFER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(FILEXFER_BUILDING)
#define FILEXFER_API __attribute__((visibility("default")))
#else
#define FILEXFER_API
#endif

/* Once, at the conference window's start-up: the own user number, the port to listen on and
 * the server's address text. Returns 1 when the component listens, 0 otherwise. */
FILEXFER_API int WvFile_init(uint32_t ownId, int port, const char* serverAddress);
/* A member files can be sent to and received from. */
FILEXFER_API int WvFile_AddPoint(uint32_t memberId, const char* ip, int port, const char* name);
FILEXFER_API int WvFile_RemovePoint(uint32_t memberId);
/* Shows the file-sending window, offering the members added and not removed. */
FILEXFER_API int WvFile_SHOW(void);

#ifdef __cplusplus
}
#endif

#endif /* FILEXFER_H */
