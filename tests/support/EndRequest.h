#pragma once

// Asks this process to end the way the system does: SIGTERM on POSIX; on Windows the end of the
// session, as the message reaches the application's native event filters. Callable from any
// thread.
void AskThisProcessToEnd();
