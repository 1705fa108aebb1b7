#pragma once
// A real patch for the fuzz targets: services and a data file in a folder
// of the target's own (in /dev/shm where there is one, so that the data
// file's writes stay in memory), and an interface that shows nothing. The
// inputs reach the loaders as memory devices.

#include "core/Patch.h"

#include <QBuffer>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

class FuzzPatch
{
  public:
    // The one patch of the run, made at the first input and set up afresh
    // for each (a new patch costs no tables until blocks come), no log.
    static FuzzPatch& ForInput();

    // The bytes as a device open for reading; they are not copied.
    static std::unique_ptr<QBuffer> Input(const std::uint8_t* data, std::size_t size);

    Patch& Store() { return m_store; }

    ~FuzzPatch();

  private:
    FuzzPatch();
    void Reset();

    QTemporaryDir m_dir;
    Patch m_store;
};
