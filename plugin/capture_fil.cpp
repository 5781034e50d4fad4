// Writing the capture's file image to disk.

#include "plugin/capture.h"

#include <juce_core/juce_core.h>

bool Capture::write(const juce::File& file, double bpm) const
{
    std::vector<uint8_t> bytes;
    if (!bild(bpm, bytes))
        return false;

    {
        juce::FileOutputStream ut(file, 16384);
        if (ut.failedToOpen())
            return false;
        if (!ut.setPosition(0) || ut.truncate().failed())
            return false;
        if (!ut.write(bytes.data(), bytes.size()))
            return false;
        ut.flush();
        if (ut.getStatus().failed())
            return false;
    }
    // A short write (a full disk) leaves no error status behind; the size tells.
    return file.getSize() == juce::int64(bytes.size());
}
