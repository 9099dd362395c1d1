#pragma once
#include "support/XvfbDesktop.h"

// The desktop the tests of app_desktop_test run on.
XvfbDesktop& Desktop();
