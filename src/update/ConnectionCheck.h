#pragma once

// False only when the system knows it has no network connection; when it cannot tell, the
// answer is true and the request itself finds out.
bool HasLiveConnection();
