#pragma once

// What the browser engine needs before the application object exists: shared GL contexts, and
// when running as root its sandbox off (it refuses to start otherwise).
void PrepareBrowserEngine();
