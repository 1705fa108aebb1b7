/*
 * Holds the three service objects in file-local owning pointers, filled at start-up or by the
 * accessors on first use. Creating a service again destroys the earlier object, so a reference
 * taken from its accessor before that must not be used afterwards.
 */
#include "support/Services.h"
#include "support/Failure.h"
#include "support/cRegistery.h"

#include <memory>

namespace
{
// Statics are destroyed in reverse order, so the log outlives the other two.
std::unique_ptr<cError> g_error;
std::unique_ptr<cFileIO> g_fileIO;
std::unique_ptr<cUO> g_uo;
} // namespace

void CreateErrorService(const QString& programFolder)
{
    g_error = std::make_unique<cError>(programFolder);
}
void CreateFileIOService(const QString& programFolder)
{
    g_fileIO = std::make_unique<cFileIO>(programFolder);
}
void CreateUOService()
{
    g_uo = std::make_unique<cUO>(cRegistery());
}

void CreateServices(const QString& programFolder)
{
    CreateErrorService(programFolder);
    CreateFileIOService(programFolder);
    CreateUOService();
}

cError& Error()
{
    if (!g_error) CreateErrorService(ProgramFolder());
    return *g_error;
}

cFileIO& FileIO()
{
    if (!g_fileIO) CreateFileIOService(ProgramFolder());
    return *g_fileIO;
}

cUO& UO()
{
    if (!g_uo) CreateUOService();
    return *g_uo;
}

bool ErrorTrappingOn()
{
    return Error().isNotIDE;
}
void LogFailure(const QString& proc, const QString& description)
{
    Error().Log(proc, description);
}
