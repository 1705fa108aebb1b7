#pragma once
#include <QIcon>
#include <QList>

// The main window's pictures, drawn here rather than loaded from files.

// imMuls: 26 icons of 16 x 16 pixels. Icon 1 is the patch, icons 10 to 21
// are the file kinds (their ImageIndex); the others are a plain file.
QList<QIcon> MulImageList();

// The program's window icon.
QIcon ProgramIcon();
