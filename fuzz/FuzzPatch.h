#pragma once
// A real patch for the fuzz targets: services, the standard file kinds and a
// data file, all in a folder of the target's own (in /dev/shm where there is
// one, so that the per-input file writes stay in memory), and an interface
// that shows nothing. The readers take file names, so every input is written
// to a file of that folder first.

#include "core/Patch.h"

#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

class FuzzPatch
{
  public:
    // The one patch of the run, made at the first input and set up afresh
    // for each: an empty store, the kinds' flags as registered, no log.
    static FuzzPatch& ForInput();

    // Writes the bytes to name in the patch's folder; returns the full path.
    QString WriteInput(const QString& name, const std::uint8_t* data, std::size_t size) const;

    Patch& Store() { return m_store; }

    ~FuzzPatch();

  private:
    // A new data file once the old one holds this much: blocks are only ever
    // appended to it, so it would otherwise grow with every input.
    static constexpr qint64 kLargestDataFile = 16 << 20;

    FuzzPatch();
    void Reset();

    QTemporaryDir m_dir;
    Patch m_store;
};
