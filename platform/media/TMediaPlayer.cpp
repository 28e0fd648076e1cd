#include "media/TMediaPlayer.h"

#include "audio/AudioOutput.h"
#include "audio/ToneTuner.h"
#include "audio/WaveDecoder.h"
#include "forms/TApplication.h"
#include "layout/LayoutValues.h"

#include <cmath>

using namespace LayoutValues;

namespace {

const PropertyEntry kMediaPlayerProperties[] = {
    PROPERTY(TMediaPlayer, "FileName", self.FileName = Text(v)),
    PROPERTY(TMediaPlayer, "AutoOpen", self.AutoOpen = Bool(v)),
    PROPERTY(TMediaPlayer, "AutoRewind", self.AutoRewind = Bool(v)),
    PROPERTY(TMediaPlayer, "Shareable", self.Shareable = Bool(v)),
    PROPERTY(TMediaPlayer, "DeviceType",
             self.DeviceType = Enum<TMPDeviceTypes>(v, {{"dtAutoSelect", dtAutoSelect}, {"dtWaveAudio", dtWaveAudio}})),
};
const ComponentClass kMediaPlayerClass{"TMediaPlayer",
                                       [](TComponent* owner) -> TComponent* { return new TMediaPlayer(owner); },
                                       kMediaPlayerProperties, &TControl::Class()};

std::uint32_t g_lastDeviceId = 0;

[[noreturn]] void Raise(const AudioError& error)
{
    throw EMCIDeviceError(error.Text());
}

} // namespace

// Makes the player known to layouts and has the application close the audio output as it
// goes, after the players and before the windowing system. This runs as the program starts:
// media/CMakeLists.txt has every program that links the layer link this file too.
extern "C" const bool vt_media_classes_registered = [] {
    ClassRegistry::Register(kMediaPlayerClass);
    TApplication::AddShutdownHook([] { AudioOutput::Instance().Shutdown(); });
    return true;
}();

TMediaPlayer::TMediaPlayer(TComponent* AOwner)
    : TControl(AOwner)
{
    AudioOutput::Instance().PrepareSoon();
}

TMediaPlayer::~TMediaPlayer()
{
    Close();
    AudioOutput::Instance().Settle();
}

bool TMediaPlayer::Refresh()
{
    if (!voice_)
        return false;
    const VoiceState state = AudioOutput::Instance().Query(voice_);
    // A voice that another took the output from keeps its last known place.
    if (state.current)
        position_ = state.position;
    // An output that stopped consuming sound plays nothing more.
    if (!state.current || !state.playing || state.lost)
        voice_ = 0;
    return voice_ != 0;
}

void TMediaPlayer::Stop()
{
    if (!Refresh())
        return;
    AudioOutput::Instance().Stop(voice_);
    // The output may have rendered a little more before it stopped.
    Refresh();
    voice_ = 0;
}

void TMediaPlayer::Close()
{
    if (!deviceId_)
        return;
    // Where the voice stood is forgotten with the file, so the output is not asked.
    if (voice_)
        AudioOutput::Instance().Stop(voice_);
    voice_ = 0;
    sound_.reset();
    end_ = 0;
    options_ = {};
    position_ = 0;
    deviceId_ = 0;
}

void TMediaPlayer::Open()
{
    Close();
    std::shared_ptr<const SoundBuffer> sound;
    SamplerChunk sampler;
    if (const AudioError e = WaveDecoder::Load(FileName, sound, sampler))
        Raise(e);
    const double ratio = Ratio(sampler);
    std::size_t end = sound->size();
    VoiceOptions options;
    if (ratio != 1.0) {
        std::shared_ptr<const TunedSound> tuned;
        if (const AudioError e = ToneTuner::Tune(sound, sampler, ratio, Hold, tuned))
            Raise(e);
        sound = tuned->Samples();
        options = tuned->Options();
        end = sound->size();
    } else if (Hold && sampler.hasLoop) {
        end = sampler.loopEnd + 1;
        options.loopFrom = sampler.loopStart;
    }
    if (const AudioError e = AudioOutput::Instance().Acquire())
        Raise(e);
    sound_ = std::move(sound);
    end_ = end;
    options_ = options;
    if (++g_lastDeviceId == 0)
        ++g_lastDeviceId;
    deviceId_ = g_lastDeviceId;
}

void TMediaPlayer::Prepare()
{
    std::shared_ptr<const SoundBuffer> sound;
    SamplerChunk sampler;
    if (const AudioError e = WaveDecoder::Load(FileName, sound, sampler))
        Raise(e);
    if (const double ratio = Ratio(sampler); ratio != 1.0) {
        if (const AudioError e = ToneTuner::Prepare(sound, sampler, ratio, Hold))
            Raise(e);
    }
}

double TMediaPlayer::Ratio(const SamplerChunk& sampler) const
{
    const double pitch = sampler.pitch > 0 ? sampler.pitch : NominalFrequency;
    const double ratio = Frequency > 0 && pitch > 0 ? Frequency / pitch : 1.0;
    if (std::abs(ratio - 1.0) <= ToneTuner::kUnity || ratio < ToneTuner::kMinRatio || ratio > ToneTuner::kMaxRatio)
        return 1.0;
    return ratio;
}

void TMediaPlayer::Play()
{
    if (!deviceId_)
        throw EMCIDeviceError("No MCI device open");
    Stop();
    if (AutoRewind && position_ == end_)
        position_ = 0;
    if (position_ == end_)
        return;
    // An output that cannot play leaves the voice at 0: the player stays open and silent,
    // and the next Play tries the output again.
    AudioOutput::Instance().Start(sound_, position_, end_, voice_, options_);
}

void TMediaPlayer::Loaded()
{
    if (AutoOpen && !FileName.IsEmpty())
        Open();
}
