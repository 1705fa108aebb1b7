#pragma once
// How the window program starts: the services for its working folder before
// any window, then the main window shown, its first patch with the radar
// colours (whose wait display is the window's first picture) and its pages.
// The program and the start-up benchmark share it.

class QtUserInterface;
class frmStart;

void CreateProgramServices();
void ShowWithFirstPatch(frmStart& start, QtUserInterface& ui);
