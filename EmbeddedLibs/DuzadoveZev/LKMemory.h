/* Memory of the engine's records.

   Out of memory has one rule in the engine and in every caller that builds or
   fills engine records: the process ends. The records' Init and Copy
   functions and the pipeline functions that return new records have no
   failure return, and a half-built record is of no use to anyone, so nothing
   reports the failure upward. Every allocation of engine memory goes through
   LKAllocate or LKDuplicateText, which never return NULL (the one C++ object,
   the Kalman filter behind its handle, comes from a non-throwing new that is
   checked the same way); the utarray and uthash macros are routed to the same
   rule below, for the engine and for every source that includes an engine
   header. When the system refuses memory, LKOutOfMemory writes "DuzadoveZev:
   out of memory" to standard error and ends the process at once with exit
   status -1 (255), without running exit handlers or static destructors, which
   could need memory themselves.

   A record from LKAllocate is released with free(), after its Deinit. */
#ifndef DUZADOVEZEV_LKMEMORY_H
#define DUZADOVEZEV_LKMEMORY_H

#include <stddef.h>
#include <utarray.h>
#include <uthash.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Ends the process as described above. */
__attribute__((noreturn)) void LKOutOfMemory(void);
/* size zero-filled bytes (at least one byte is allocated for size 0). */
void* LKAllocate(size_t size);
/* A copy of the NUL-terminated text; NULL for NULL. */
char* LKDuplicateText(const char* text);

#ifdef __cplusplus
}
#endif

#undef utarray_oom
#define utarray_oom() LKOutOfMemory()
#undef uthash_fatal
#define uthash_fatal(message) LKOutOfMemory()

#endif
