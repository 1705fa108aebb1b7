#pragma once
// The game's .uop containers on the command line: what info says of one,
// and the load that list and info make of the kind it holds.

#include <QString>

class Patch;

void InfoOfContainer(const QString& fileName);
void LoadContainerFile(Patch& patch, const QString& fileName);
