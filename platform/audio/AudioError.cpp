#include "audio/AudioError.h"

AudioError::AudioError(Kind kind, String reason)
    : kind_(kind)
    , reason_(std::move(reason))
{
}

AudioError AudioError::FromLibrary(Kind kind, const char* what, const char* reason)
{
    // SDL may have set no error text, and libpulse has none for codes it does not know.
    const String words = reason && *reason ? String(reason) : String("Unknown error code");
    return AudioError(kind, what && *what ? String(what) + ": " + words : words);
}

String AudioError::Text() const
{
    const char* sentence = "";
    switch (kind_) {
    case Kind::None:
        return {};
    case Kind::NoSuchFile:
        sentence = "Cannot find the sound file";
        break;
    case Kind::Unreadable:
        sentence = "The sound file cannot be read";
        break;
    case Kind::NotWave:
        sentence = "The file is not a WAV file";
        break;
    case Kind::CannotPlay:
        sentence = "The WAV file is in a format that cannot be played";
        break;
    case Kind::OutOfMemory:
        sentence = "There is not enough memory to load the sound";
        break;
    case Kind::NoOutput:
        sentence = "No sound output is available";
        break;
    }
    return reason_.IsEmpty() ? String(sentence) : String(sentence) + ": " + reason_;
}
