#pragma once
// Sound blocks: one sound effect.
//
//   name 20 (the original .wav file) | unknown 20 | samples: 16-bit signed,
//   mono, 22050 per second
//
// ToWav wraps the samples in a RIFF/WAVE file any player opens: a fmt chunk
// of 16-bit mono PCM at the game's rate and a data chunk of the samples.
// FromWav takes such a file back: only 16-bit mono PCM at 22050 Hz, since
// the game plays every sound at its own rate and does not convert.

#include "pictures/EncodedBlock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace mSoundWave
{

constexpr int kHeaderSize = 40;
constexpr int kNameSize = 20;
constexpr int kSampleRate = 22050;
constexpr int kChannels = 1;
constexpr int kBitsPerSample = 16;
constexpr int kBytesPerSample = kChannels * kBitsPerSample / 8;

struct Sound {
    QString name;
    qint64 samples = 0; // an odd last byte is no sample
    qint64 milliseconds = 0;
    QString reason; // why the block is no sound; empty when it is one
};

struct Wave {
    QByteArray bytes;
    QString reason; // why there is no file; empty when there is one
};

Sound Decode(QByteArrayView block);

Wave ToWav(QByteArrayView block);

// The block of a WAV file's samples, named name (cut to 20 bytes).
EncodedBlock FromWav(QByteArrayView wav, const QString& name);

} // namespace mSoundWave
