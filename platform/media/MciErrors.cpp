/*
 * Finds the words for an error and builds errors that bring their own words.
 * MciRegisterDriverError stores a library's text inside the MciError it returns, so no list of
 * registered texts is kept between calls. MciGetErrorString takes such a carried text first and
 * otherwise looks the number up in a constant table.
 */
#include "media/MciErrors.h"

namespace {

struct KnownError {
    std::uint32_t code;
    const char* text;
};

// Each number in MciErr except None has a row here. A number added there without a row makes
// MciGetErrorString return false for it.
constexpr KnownError kKnownErrors[] = {
    {MciErr::InvalidDeviceId, "The media device identifier is not valid. Open the device first."},
    {MciErr::UnrecognizedCommand, "The media device does not know this command."},
    {MciErr::InvalidFlag, "A flag given with the command is not valid for it."},
    {MciErr::MissingParameter, "The command needs a parameter that was not given."},
    {MciErr::FileNotFound, "Cannot find the sound file. Check that the path and file name are right."},
    {MciErr::FileAccessDenied, "The sound file cannot be opened: permission denied."},
    {MciErr::NotAFile,
     "The name does not refer to an ordinary file (it is a folder, a pipe or a device), so it cannot be played."},
    {MciErr::FileTooLarge, "The sound file is far too large or too long to be played."},
    {MciErr::CannotPlayFile,
     "The file cannot be played on the wave-audio device. It may be damaged, or not a WAV file in a format "
     "this device can play."},
    {MciErr::FileReadError, "The sound file could not be read from the disk."},
    {MciErr::UnsupportedDeviceType, "This kind of media device is not available."},
    {MciErr::OutputUnavailable, "No sound output is available. Check that a sound card or sound server is working."},
    {MciErr::OutsideRange, "The position given is outside the length of the media."},
    {MciErr::UnsupportedFunction, "The media device cannot do this."},
    {MciErr::OutOfMemory, "There is not enough memory to load the sound."},
    {MciErr::BadTimeFormat, "The time format is not supported by the media device."},
    {MciErr::MissingFileName, "No file name was given for the media device to open."},
    {MciErr::EmptyFile, "The sound file is empty."},
};

} // namespace

bool MciGetErrorString(const MciError& error, String& text)
{
    // A driver error built from an empty text falls through to the table, finds no row for 512,
    // and so counts as having no text.
    if (!error.text_.IsEmpty()) {
        text = error.text_;
        return true;
    }
    for (const KnownError& e : kKnownErrors) {
        if (e.code == error.code_) {
            text = String(e.text);
            return true;
        }
    }
    return false;
}

MciError MciRegisterDriverError(const String& text)
{
    // All driver errors share the number 512, so two with different texts still compare equal.
    MciError error(kMciDriverErrorBase);
    error.text_ = text;
    return error;
}
