// The keyboard sampler: every 25 ms it reads the keys and the mouse buttons
// under the input mutex (a thread with SDL, the virtual clock headless).
#pragma once

void startinputthread();
void stopinputthread();
