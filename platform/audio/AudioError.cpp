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
    // In the order of Kind.
    static constexpr const char* kSentences[] = {
        "",
        "Cannot find the sound file",
        "The sound file cannot be read",
        "The file is not a WAV file",
        "The WAV file is in a format that cannot be played",
        "There is not enough memory to load the sound",
        "No sound output is available",
    };
    const String sentence(kSentences[static_cast<int>(kind_)]);
    return reason_.IsEmpty() ? sentence : sentence + ": " + reason_;
}
