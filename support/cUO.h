#pragma once
#include <QString>

class cRegistery;

// Where the game's 2D client is installed, as one answer for the window and
// the command line: the folder named by the environment variable
// MENDKIT_GAME_DIR, else the one saved in the program's settings (the
// window's Game Folder dialog), else the one its installer left in
// HKEY_LOCAL_MACHINE (under Wine: the prefix's system.reg). Empty when
// none is known. Read when the service is created; the window creates it
// again on New and Open, so a changed setting counts from there.
class cUO
{
  public:
    enum class Origin { None, Environment, Setting, Registry };
    static constexpr const char* kEnvironmentVariable = "MENDKIT_GAME_DIR";

    explicit cUO(const cRegistery& registry);

    QString UO2DPath; // ends in a separator, or empty
    Origin origin = Origin::None;

    // Where UO2DPath comes from, for the user: "from MENDKIT_GAME_DIR", ...
    QString OriginText() const;

    // The folder saved in the program's settings; empty: none saved, the
    // registry's counts. Saving an empty name forgets the saved one.
    static QString SavedFolder();
    static void SaveFolder(const QString& folder);
};
