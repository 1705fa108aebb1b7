/*
 * Sets the extra value of one block that is already in a patch. The kind, the block and the value
 * are parsed before the patch is opened, so a bad argument is told first. The change itself runs
 * as a callback of ChangeExistingPatch, where a failure throws but an unfitting picture size
 * merely warns.
 */
#include "cli/SetExtra.h"
#include "cli/Arguments.h"
#include "cli/ImportImages.h"
#include "core/BlockExtras.h"
#include "core/BlockRow.h"
#include "core/BlockStore.h"
#include "core/Patch.h"

namespace
{

// Any 32 bits: hexadecimal after 0x, or decimal with a sign (-1 is
// FFFFFFFF).
qint32 ParseExtra(const QString& text)
{
    const std::optional<qint64> value = WholeNumber(text);
    // WholeNumber gives 64 bits, so the limits of both the signed and the unsigned reading can be
    // tested before narrowing.
    if (!value || *value < INT32_MIN || *value > qint64(UINT32_MAX))
        Refuse(QStringLiteral("VALUE wants 32 bits, %1 (0x00280030 is width 40, height 48), not '%2'")
                   .arg(kNumberForms, text));
    // Both readings end in the same bits: 4294901760 and -65536 each store 0xFFFF0000.
    return qint32(quint32(*value));
}

int SetExtra(const QCommandLineParser& parser, const QStringList& args)
{
    const int fileId = RequiredKind(parser);
    const qint32 block = BlockOption(parser, fileId);
    const qint32 extra = ParseExtra(args[1]);
    ChangeExistingPatch(args[0], [&](Patch& patch) {
        const Status set = mBlocks::SetExtra(patch, fileId, block, extra);
        if (!set) Refuse(set.reason + QStringLiteral("; the patch is unchanged"));
        const BlockEntry& entry = patch.Entry(fileId, block);
        // The entry is looked up after the change for the size of the block's data. The new extra
        // stays even when it does not fit, as the data may be replaced later.
        if (const QString problem = mBlocks::ExtraSizeProblem(fileId, extra, entry.Size); !problem.isEmpty())
            std::fprintf(stderr, "mendkit-cli: warning: %s block %s: %s\n",
                         FileTypes[size_t(fileId)].Name.toLocal8Bit().constData(),
                         QString::number(block, 16).toUpper().toLocal8Bit().constData(),
                         problem.toLocal8Bit().constData());
    });
    // The unsigned cast shows a negative extra as its 32 bits, without a sign.
    Out() << FileTypes[size_t(fileId)].Name << " block " << mPatch::BlockNumberText(block) << ": extra 0x"
          << QString::number(quint32(extra), 16).toUpper();
    if (mBlocks::ExtraCarriesSize(fileId)) Out() << " (" << mBlocks::ExtraSizeText(extra) << ')';
    Out() << '\n';
    return 0;
}

} // namespace

Command SetExtraCommand()
{
    return {QStringLiteral("set-extra PATCH.muo --kind K --block N VALUE"),
            QStringLiteral("Sets the extra value of a block (Gumps and Light: width << 16 | height), "
                           "hexadecimal after 0x or decimal."),
            [](QCommandLineParser& parser) {
                parser.addOptions({kKind, kBlock});
            },
            2,
            2,
            SetExtra};
}
