// The browser screen.
#include "browser/browser.h"

BrowserState browser;

void resetbrowser() { browser = BrowserState{}; }
