#pragma once
#include <QString>

class cRegistery;

// Where the game's 2D client is installed, from the entry its installer
// leaves in HKEY_LOCAL_MACHINE. Empty when the game was not found.
class cUO
{
  public:
    explicit cUO(const cRegistery& registry);

    QString UO2DPath; // ends in a separator, or empty
};
