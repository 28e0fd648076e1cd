/*
 * Registers the media player class with its property setters and a shutdown hook for the audio
 * output, all inside one run-once initializer.
 */
#include "media/MediaClasses.h"

#include "forms/StandardClasses.h"
#include "forms/TApplication.h"
#include "layout/LayoutValues.h"
#include "media/AudioOutput.h"
#include "media/TMediaPlayer.h"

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

} // namespace

void RegisterMediaClasses()
{
    // The language runs a local static's initializer once, even with threads racing to it, so
    // repeated calls add neither a second registration nor a second hook.
    static const bool registered = [] {
        // Static, so the description lives on after this function returns.
        static const ComponentClass mediaPlayerClass{
            "TMediaPlayer", [](TComponent* owner) -> TComponent* { return new TMediaPlayer(owner); },
            kMediaPlayerProperties, &ControlClass()};
        ClassRegistry::Register(mediaPlayerClass);
        // The audio device closes after the players and before the windowing system goes.
        TApplication::AddShutdownHook([] { AudioOutput::Instance().Shutdown(); });
        return true;
    }();
    (void)registered;
}
