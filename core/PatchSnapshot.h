#pragma once
// A change of the patch kept as the entries it changed, to undo and redo
// it: the bytes stay in the data file, which only grows, so a change costs
// memory in proportion to the entries it touched, not to their data.
//
// A snapshot copies the tables of the kinds an operation may change before
// it runs; afterwards the entries that differ, and the verdata flags,
// become the change. Kinds whose generation did not move are not compared.

#include "core/BlockStore.h"

#include <array>
#include <vector>

class Patch;

struct EntryChange {
    int fileId;
    qint32 block;
    BlockEntry before;
    BlockEntry after;
};

class PatchChange
{
  public:
    std::vector<EntryChange> Entries;
    std::array<quint8, kFileIdCount> VerdataBefore{};
    std::array<quint8, kFileIdCount> VerdataAfter{};

    bool IsEmpty() const { return Entries.empty() && VerdataBefore == VerdataAfter; }
    // The patch as it was before the change, or after it again; the kinds
    // are recounted and announced.
    void Undo(Patch& patch) const;
    void Redo(Patch& patch) const;
};

class PatchSnapshot
{
  public:
    // Every kind, or only the one given.
    static constexpr int kAllKinds = -1;
    explicit PatchSnapshot(const Patch& patch, int onlyKind = kAllKinds);

    // What differs between the snapshot and the patch now.
    PatchChange ChangeSince(const Patch& patch) const;

  private:
    bool Covers(int fileId) const { return m_onlyKind == kAllKinds || m_onlyKind == fileId; }

    int m_onlyKind;
    std::array<std::vector<BlockEntry>, kFileIdCount> m_tables;
    std::array<quint64, kFileIdCount> m_generations{};
    std::array<quint8, kFileIdCount> m_verdata{};
};
