#pragma once

#include "audio/Voice.h"
#include "audio/SamplerChunk.h"

#include <atomic>
#include <cstddef>
#include <memory>

// A decoded sound played at another pitch: resampled by the ratio of the frequency wanted to
// the one the sound has, with libsoxr (ToneTuner).
//
// A press cannot wait for a whole tone to be resampled, so the first part is resampled at once
// on the GUI thread (kFirstFrames) and the rest in a worker thread of its own (ResampleWorker),
// which publishes the frames it finishes in `ready`; the output plays no further than that
// (VoiceOptions::ready).
//
// A held sound is the file's start followed by its loop, repeated for as long as it is held.
// Resampling a loop on its own would leave a seam wherever the resampler's filter reaches
// across it; instead the start and the loop repeated are resampled as one stream, and the
// sound played is the resampled start and one span of `M` whole frames that holds exactly `k`
// loops of the source. The ratio is nudged by at most kHeldTolerance so that such k and M
// exist; the span then repeats in the resampled stream itself, so the voice can loop over it
// with no seam at all.
struct TunedSound {
    // What a voice needs to play it.
    std::shared_ptr<const SoundBuffer> Samples() const { return {self.lock(), &samples}; }
    VoiceOptions Options() const { return {loopFrom, &ready}; }

    SoundBuffer samples;
    // The frames before this are final.
    std::atomic<std::size_t> ready{0};
    std::size_t loopFrom = VoiceOptions::kNoLoop;
    // The ratio the sound was resampled by, after any nudge.
    double ratio = 1;
    std::weak_ptr<TunedSound> self;
};

class ToneTuner {
public:
    // 0.01 cent: far below what any ear or tuner can tell apart.
    static constexpr double kHeldTolerance = 5.78e-6;
    // Ratios within this of 1 play the sound untouched, bit for bit.
    static constexpr double kUnity = 1e-9;
    // Beyond these a file's pitch is taken to be mislabelled and it plays as it is.
    static constexpr double kMinRatio = 0.25;
    static constexpr double kMaxRatio = 4.0;
    // Resampled on the GUI thread before the voice starts, the rest following in the worker.
    // Outputs queue no further than the worker has got (StreamRenderer::Renderable), so this
    // needs only to last until the worker is ahead of what is heard; a longer part delays the
    // press (bench row "Press handler right after a change of A").
    static constexpr std::size_t kFirstFrames = 300 * kOutputRate / 1000;

    // The k loops of L source frames in M whole output frames nearest to `ratio` within
    // kHeldTolerance, with the smallest k; false when the loop is too long to find one.
    static bool FindHeldSpan(std::size_t loopFrames, double ratio, std::size_t& k, std::size_t& m);

    // `source` (with what its sampler chunk says) resampled by `ratio`, held or not; recently
    // tuned sounds come from a cache. A sound held without a loop plays once. Fails with
    // libsoxr's own words when it cannot resample, or when memory runs out.
    static AudioError Tune(const std::shared_ptr<const SoundBuffer>& source, const SamplerChunk& sampler, double ratio,
                           bool hold, std::shared_ptr<const TunedSound>& out);

    // Starts tuning a sound in the worker alone, so that a press that wants it soon finds it
    // ready: for the other strings when the pitch changes.
    static AudioError Prepare(const std::shared_ptr<const SoundBuffer>& source, const SamplerChunk& sampler,
                              double ratio, bool hold);

private:
    friend class AudioProbe;

    static std::shared_ptr<const TunedSound> Cached(const std::shared_ptr<const SoundBuffer>& source, double ratio,
                                                    bool hold);
    // A new sound, with its first part resampled at once or all of it left to the worker.
    static AudioError Begin(const std::shared_ptr<const SoundBuffer>& source, const SamplerChunk& sampler, double ratio,
                            bool hold, bool firstPartNow, std::shared_ptr<const TunedSound>& out);
    static void ClearCache();
    static std::size_t CachedSounds();
};
