/*
 * Opens one of the game's containers, either to print its version, its entry counts and the kind
 * its entry names belong to, or to load its blocks into a patch. Both ways refuse a container that
 * cannot be opened, but names that fit no kind are only reported by the printout, while they stop
 * the load.
 */
#include "cli/ContainerFiles.h"
#include "cli/Arguments.h"
#include "core/BlockStore.h"
#include "core/FileTypes.h"
#include "gamefiles/cMYP.h"
#include "gamefiles/mContainers.h"
#include "gamefiles/mGameFolder.h"

namespace
{

// Returns -1 just for a container without entries. Emptiness is tested before the kind, so that an
// empty container is not refused for names it does not have.
int KindOrRefuse(const QString& fileName)
{
    cMYP container;
    if (container.cOpen(fileName) != FileResult::Success)
        Refuse(QStringLiteral("%1: cannot be read as one of the game's containers (%2)")
                   .arg(fileName, container.ErrorString()));
    if (container.Entries().empty()) return -1;
    const int kind = mGameFolder::KindOfContainer(container);
    if (kind < 0)
        Refuse(QStringLiteral("%1: the names of its entries belong to none of the kinds the game keeps in "
                              "containers")
                   .arg(fileName));
    return kind;
}

} // namespace

void InfoOfContainer(const QString& fileName)
{
    cMYP container;
    if (container.cOpen(fileName) != FileResult::Success)
        Refuse(QStringLiteral("%1: cannot be read as one of the game's containers (%2)")
                   .arg(fileName, container.ErrorString()));
    int number = 0;
    const int kind = mGameFolder::KindOfContainer(container, &number);
    const cMYP::Header& header = container.FileHeader();
    Out() << "the game's .uop container (not a UOP patch file), version " << header.version
          << "\nEntries: " << container.Entries().size() << " in " << container.TableBlocks()
          << " table blocks (the header says " << header.declaredEntries << ")\nNames of: ";
    if (kind < 0)
        Out() << (container.Entries().empty() ? "no entries" : "none of the kinds") << '\n';
    else if (kind == FileId::Map)
        Out() << "Map " << number << '\n';
    else
        Out() << FileTypes[size_t(kind)].Name << '\n';
}

// An empty container leaves the patch untouched and is no error. Otherwise the file is opened a
// second time by name, now for the blocks from 0 up to the open limit.
void LoadContainerFile(Patch& patch, const QString& fileName)
{
    const int kind = KindOrRefuse(fileName);
    if (kind < 0) return;
    const Status loaded =
        mContainers::LoadContainer(patch, fileName, quint8(kind), 0, mPatch::kOpenLimits.blockTo);
    if (!loaded) Refuse(QStringLiteral("%1: cannot be read completely (%2)").arg(fileName, Reason(loaded)));
}
