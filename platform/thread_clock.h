// CPU time used by the calling thread.
#ifndef QUENTA_PLATFORM_THREAD_CLOCK_H
#define QUENTA_PLATFORM_THREAD_CLOCK_H

namespace platform {

// Milliseconds of processor time the calling thread has used since it
// started; -1 when the system cannot tell.
double ThreadCpuMilliseconds();

}  // namespace platform

#endif
