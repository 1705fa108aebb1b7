#pragma once
// How the window program starts: the services for its working folder before
// any window, then the main window shown and painted, its first patch with
// the radar colours and its pages. The program and the start-up benchmark
// share it.

class QtUserInterface;
class frmStart;

void CreateProgramServices();
void ShowWithFirstPatch(frmStart& start, QtUserInterface& ui);
