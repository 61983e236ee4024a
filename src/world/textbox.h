// Textboxes and the hero and item tags.
#pragma once

void showtextbox(int n);
void advancetextbox();
void drawtextbox(int page);
void refreshherotags();
void refreshitemtags();
void drawtagdisplay(int page);
